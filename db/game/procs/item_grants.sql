-- Items granted by the database into the character's cash box (place 3): the internet-cafe gift, an NPC's event
-- the hourly items and the disjoin results a character leaves untaken. Each answers the rows it wrote as whole inventory rows; the requests run in one
-- transaction, so an event is marked given only with its items.
DELIMITER //

-- One granted item: onto a cash-box row of the same item, origin and seal that has room when p_merge is 1 (p_added
-- 1), else a new row.
CREATE OR REPLACE PROCEDURE GP_ITEM_GRANT_ROW(IN p_character_idx INT, IN p_item_id INT, IN p_count SMALLINT,
                                              IN p_seal TINYINT, IN p_origin TINYINT, IN p_merge TINYINT,
                                              OUT p_inventory_idx BIGINT, OUT p_added TINYINT)
BEGIN
    DECLARE v_idx BIGINT DEFAULT NULL;
    IF p_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_GRANT_ROW: no units';
    END IF;
    SET p_added = 0;
    IF p_merge = 1 THEN
        SELECT MIN(inventory_idx) INTO v_idx FROM TB_INVENTORY
         WHERE character_idx = p_character_idx AND place = 3 AND item_id = p_item_id AND value44 = p_origin
           AND value41 = p_seal AND item_count + p_count <= 32767;
    END IF;
    IF v_idx IS NULL THEN
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value41, value44)
        VALUES (p_character_idx, 3, IFNULL((SELECT MIN(d.idx) FROM TB_ITEM_DEFINE d WHERE d.c11 = p_item_id), 0),
                p_item_id, 0, p_count, p_seal, p_origin);
        SET p_inventory_idx = LAST_INSERT_ID();
    ELSE
        UPDATE TB_INVENTORY SET item_count = item_count + p_count WHERE inventory_idx = v_idx;
        SET p_inventory_idx = v_idx;
        SET p_added = 1;
    END IF;
END //

-- The rows of TMP_ITEM_GRANTED as inventory rows.
CREATE OR REPLACE PROCEDURE GP_ITEM_GRANT_ROWS()
BEGIN
    SELECT i.inventory_idx, i.item_idx, i.item_id, i.slot, i.item_count, i.value16, i.slot_value1, i.slot_value2,
           i.slot_value3, i.slot_value4, i.slot_value5, i.slot_value6, i.value41, i.value42, i.value44, 0, i.value46
      FROM TB_INVENTORY i JOIN TMP_ITEM_GRANTED g ON g.inventory_idx = i.inventory_idx
     ORDER BY i.inventory_idx;
    DROP TEMPORARY TABLE IF EXISTS TMP_ITEM_GRANTED;
END //

-- One internet-cafe gift (origin 2) into the cash box; p_added 1 when it went onto a row already there.
CREATE OR REPLACE PROCEDURE GP_ITEM_PC_INSERT(IN p_character_idx INT, IN p_item_id INT, IN p_count SMALLINT,
                                              IN p_seal TINYINT, INOUT p_added TINYINT)
BEGIN
    DECLARE v_idx BIGINT;
    IF NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_PC_INSERT: no such character';
    END IF;
    CALL GP_ITEM_GRANT_ROW(p_character_idx, p_item_id, p_count, p_seal, 2, 1, v_idx, p_added);
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE inventory_idx = v_idx;
END //

-- The event items of a kind from the character's level down that it has not had yet: granted and marked given.
-- p_result 0 when something was granted, 3 when there was nothing left to give, 1 for no such character.
CREATE OR REPLACE PROCEDURE GP_ITEM_GRANT_EVENT(IN p_character_idx INT, IN p_kind TINYINT, IN p_any_level TINYINT,
                                                OUT p_result INT)
BEGIN
    DECLARE v_level SMALLINT DEFAULT NULL;
    DECLARE v_done TINYINT DEFAULT 0;
    DECLARE v_min SMALLINT;
    DECLARE v_item INT;
    DECLARE v_count SMALLINT;
    DECLARE v_idx BIGINT;
    DECLARE v_added TINYINT;
    DECLARE due CURSOR FOR
        SELECT e.min_level, e.item_id, e.item_count FROM TB_NPC_EVENT_ITEM e
         WHERE e.event_kind = p_kind AND (p_any_level = 1 OR e.min_level <= v_level) AND e.item_count > 0
           AND NOT EXISTS (SELECT 1 FROM TB_NPC_EVENT_GIVEN g
                            WHERE g.character_idx = p_character_idx AND g.event_kind = e.event_kind
                              AND g.min_level = e.min_level AND g.item_id = e.item_id)
         ORDER BY e.min_level, e.item_id;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = 1;
    DROP TEMPORARY TABLE IF EXISTS TMP_ITEM_GRANTED;
    CREATE TEMPORARY TABLE TMP_ITEM_GRANTED (inventory_idx BIGINT NOT NULL PRIMARY KEY);
    SELECT MAX(level) INTO v_level FROM TB_CHARACTER WHERE character_idx = p_character_idx;
    IF v_level IS NULL THEN
        SET p_result = 1;
    ELSE
        OPEN due;
        grant_loop: LOOP
            FETCH due INTO v_min, v_item, v_count;
            IF v_done = 1 THEN
                LEAVE grant_loop;
            END IF;
            CALL GP_ITEM_GRANT_ROW(p_character_idx, v_item, v_count, 0, 0, 0, v_idx, v_added);
            INSERT INTO TMP_ITEM_GRANTED VALUES (v_idx);
            INSERT INTO TB_NPC_EVENT_GIVEN VALUES (p_character_idx, p_kind, v_min, v_item);
        END LOOP;
        CLOSE due;
        SET p_result = IF(EXISTS (SELECT 1 FROM TMP_ITEM_GRANTED), 0, 3);
    END IF;
    CALL GP_ITEM_GRANT_ROWS();
END //

CREATE OR REPLACE PROCEDURE GP_INVENTORY_NPC_EVENT(IN p_connection_idx INT, IN p_character_idx INT, IN p_kind INT,
                                                   OUT p_result INT)
BEGIN
    CALL GP_ITEM_GRANT_EVENT(p_character_idx, 2, 1, p_result);
END //

CREATE OR REPLACE PROCEDURE GP_INVENTORY_NPC_EVENT_LEVELUP(IN p_connection_idx INT, IN p_character_idx INT,
                                                           IN p_kind INT, OUT p_result INT)
BEGIN
    CALL GP_ITEM_GRANT_EVENT(p_character_idx, 3, 0, p_result);
END //

-- The items of the hourly events running now. p_result 1 for no such character.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_TIME_EVENT(IN p_character_idx INT, OUT p_result INT)
BEGIN
    DECLARE v_done TINYINT DEFAULT 0;
    DECLARE v_item INT;
    DECLARE v_count SMALLINT;
    DECLARE v_idx BIGINT;
    DECLARE v_added TINYINT;
    DECLARE running CURSOR FOR
        SELECT item_id, item_count FROM TB_TIME_EVENT_ITEM
         WHERE NOW() >= starts_at AND NOW() < ends_at AND item_count > 0 ORDER BY event_idx;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = 1;
    DROP TEMPORARY TABLE IF EXISTS TMP_ITEM_GRANTED;
    CREATE TEMPORARY TABLE TMP_ITEM_GRANTED (inventory_idx BIGINT NOT NULL PRIMARY KEY);
    SET p_result = 0;
    IF NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx) THEN
        SET p_result = 1;
    ELSE
        OPEN running;
        grant_loop: LOOP
            FETCH running INTO v_item, v_count;
            IF v_done = 1 THEN
                LEAVE grant_loop;
            END IF;
            CALL GP_ITEM_GRANT_ROW(p_character_idx, v_item, v_count, 0, 0, 0, v_idx, v_added);
            INSERT INTO TMP_ITEM_GRANTED VALUES (v_idx);
        END LOOP;
        CLOSE running;
    END IF;
    CALL GP_ITEM_GRANT_ROWS();
END //

-- One disjoin result the character left untaken at logout: into the cash box, onto a row of the same item when one
-- has room. The request runs one call per result in one transaction, so the results are kept all or none.
CREATE OR REPLACE PROCEDURE GP_DISJOINT_RESULT_KEEP(IN p_character_idx INT, IN p_item_id INT, IN p_count SMALLINT)
BEGIN
    DECLARE v_idx BIGINT;
    DECLARE v_added TINYINT;
    IF NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_DISJOINT_RESULT_KEEP: no such character';
    END IF;
    CALL GP_ITEM_GRANT_ROW(p_character_idx, p_item_id, p_count, 0, 0, 1, v_idx, v_added);
END //

DELIMITER ;
