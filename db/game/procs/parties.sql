-- Parties. GP_PARTY_INSERT gives a new party its index (above 0); the index passed in is not read.
-- The party board: an entry per leader, listed newest first in pages of 10; a page asked for beyond the last
-- gives the last (the page used comes back with the number of pages).
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_PARTY_INSERT(INOUT p_party_idx INT, IN p_leader_idx INT)
BEGIN
    INSERT INTO TB_PARTY (leader_idx, created_at) VALUES (p_leader_idx, NOW());
    SET p_party_idx = LAST_INSERT_ID();
END //

-- A leader's entry replaces the one he had (the index passed in, or his own).
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_INSERT(INOUT p_match_idx INT, IN p_title VARCHAR(25),
    IN p_leader_idx INT, IN p_party_idx INT, IN p_level_min SMALLINT, IN p_level_max SMALLINT, IN p_cond1 TINYINT,
    IN p_map SMALLINT, IN p_cond2 TINYINT, IN p_flags SMALLINT, IN p_name VARCHAR(16), IN p_level TINYINT,
    IN p_job INT, OUT p_result INT)
BEGIN
    IF p_leader_idx < 1 THEN
        SET p_result = 1;
    ELSE
        DELETE FROM TB_PARTY_MATCH WHERE leader_idx = p_leader_idx OR match_idx = p_match_idx;
        INSERT INTO TB_PARTY_MATCH (leader_idx, party_idx, title, level_min, level_max, cond1, map_idx, cond2, flags,
                                    leader_name, leader_level, leader_job, created_at)
            VALUES (p_leader_idx, IFNULL(p_party_idx, 0), p_title, p_level_min, p_level_max, p_cond1, p_map, p_cond2,
                    p_flags, p_name, p_level, p_job, NOW());
        SET p_match_idx = LAST_INSERT_ID();
        SET p_result = 0;
    END IF;
END //

-- The entry of the leader p_leader_idx passes to p_new_leader, unless the party dissolves (then it stays); 7 when
-- the leader has no entry.
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_LEADERCHANGE(IN p_leader_idx INT, IN p_new_leader INT,
    IN p_name VARCHAR(16), IN p_level TINYINT, IN p_job INT, IN p_dissolving TINYINT, OUT p_result INT)
BEGIN
    IF NOT EXISTS (SELECT 1 FROM TB_PARTY_MATCH WHERE leader_idx = p_leader_idx) THEN
        SET p_result = 7;
    ELSEIF p_dissolving <> 0 OR p_new_leader = p_leader_idx THEN
        SET p_result = 0;
    ELSE
        DELETE FROM TB_PARTY_MATCH WHERE leader_idx = p_new_leader;
        UPDATE TB_PARTY_MATCH SET leader_idx = p_new_leader, leader_name = p_name, leader_level = p_level,
                                  leader_job = p_job
            WHERE leader_idx = p_leader_idx;
        SET p_result = 0;
    END IF;
END //

-- The party a leader's entry advertises (0 for none); 7 when the leader has no entry.
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_PARTYIDX_UPDATE(IN p_leader_idx INT, IN p_party_idx INT,
    OUT p_result INT)
BEGIN
    UPDATE TB_PARTY_MATCH SET party_idx = p_party_idx WHERE leader_idx = p_leader_idx;
    SET p_result = IF(ROW_COUNT() = 1, 0, 7);
END //

-- Removes a leader's entry: 0, or 7 when the board held not exactly one.
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_DELETE(IN p_leader_idx INT, OUT p_result INT)
BEGIN
    DELETE FROM TB_PARTY_MATCH WHERE leader_idx = p_leader_idx;
    SET p_result = IF(ROW_COUNT() = 1, 0, 7);
END //

-- The entry of a leader: its index, title and conditions; no row when he has none.
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_INFOSELECT(IN p_leader_idx INT)
BEGIN
    SELECT match_idx, title, level_min, level_max, cond1, map_idx, cond2, flags
        FROM TB_PARTY_MATCH WHERE leader_idx = p_leader_idx;
END //

-- One page of the entries that pass the filter (NULL passes all): the page is clamped to 1..pages.
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_PAGE(INOUT p_position INT, OUT p_total INT, IN p_level_min SMALLINT,
    IN p_level_max SMALLINT, IN p_cond1 TINYINT, IN p_map SMALLINT, IN p_cond2 TINYINT, IN p_flags SMALLINT)
BEGIN
    DECLARE v_count INT;
    DECLARE v_skip INT;
    SELECT COUNT(*) INTO v_count FROM TB_PARTY_MATCH
        WHERE (p_level_min IS NULL OR level_max >= p_level_min) AND (p_level_max IS NULL OR level_min <= p_level_max)
          AND (p_cond1 IS NULL OR p_cond1 = 0 OR cond1 = p_cond1) AND (p_map IS NULL OR p_map = 0 OR map_idx = p_map)
          AND (p_cond2 IS NULL OR p_cond2 = 0 OR cond2 = p_cond2) AND (p_flags IS NULL OR (flags & p_flags) <> 0);
    SET p_total = GREATEST(1, CEIL(v_count / 10));
    SET p_position = LEAST(GREATEST(IFNULL(p_position, 1), 1), p_total);
    SET v_skip = (p_position - 1) * 10;
    SELECT title, level_min, level_max, cond1, map_idx, cond2, flags, party_idx, leader_idx, leader_name,
           leader_level, leader_job
        FROM TB_PARTY_MATCH
        WHERE (p_level_min IS NULL OR level_max >= p_level_min) AND (p_level_max IS NULL OR level_min <= p_level_max)
          AND (p_cond1 IS NULL OR p_cond1 = 0 OR cond1 = p_cond1) AND (p_map IS NULL OR p_map = 0 OR map_idx = p_map)
          AND (p_cond2 IS NULL OR p_cond2 = 0 OR cond2 = p_cond2) AND (p_flags IS NULL OR (flags & p_flags) <> 0)
        ORDER BY match_idx DESC
        LIMIT 10 OFFSET v_skip;
END //

CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_SELECT(INOUT p_position INT, OUT p_total INT)
BEGIN
    CALL GP_PARTY_MATCH_PAGE(p_position, p_total, NULL, NULL, NULL, NULL, NULL, NULL);
END //

-- p_extra is the client's search value beyond the filter; it selects nothing here.
CREATE OR REPLACE PROCEDURE GP_PARTY_MATCH_SELECT_BY_ALL(INOUT p_position INT, OUT p_total INT, IN p_extra TINYINT,
    IN p_level_min SMALLINT, IN p_level_max SMALLINT, IN p_cond1 TINYINT, IN p_map SMALLINT, IN p_cond2 TINYINT,
    IN p_flags SMALLINT)
BEGIN
    CALL GP_PARTY_MATCH_PAGE(p_position, p_total, p_level_min, p_level_max, p_cond1, p_map, p_cond2, p_flags);
END //

DELIMITER ;
