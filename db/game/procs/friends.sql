-- The friend list and the whisper target's look-up. Result codes:
--   GP_FRIEND_INSERT  0 added, 1 no such character (or the character's own name), 2 already listed,
--                     3 the list holds 50 friends
--   GP_FRIEND_UPDATE  0 the entry's inactive mark flipped, 1 no such entry
--   GP_FRIEND_DELETE  0 removed, 1 no such entry
DELIMITER //

-- A character's friends in list order, with the level, job and map they were saved with, and the channel of those
-- in the world (their presence has not run out; 0 for the others), so that a friend on another channel shows
-- online in a list loaded after his arrival.
CREATE OR REPLACE PROCEDURE GP_FRIEND_SELECT(IN p_character_idx INT)
BEGIN
    SELECT f.friend_idx, f.friend_character_idx, c.name, f.value1, f.value2, c.map_idx, c.level, c.job,
           IF(c.online_until > NOW(), c.online_channel, 0), f.value3, f.inactive
      FROM TB_FRIEND f JOIN TB_CHARACTER c ON c.character_idx = f.friend_character_idx
     WHERE f.character_idx = p_character_idx ORDER BY f.friend_idx LIMIT 50;
END //

CREATE OR REPLACE PROCEDURE GP_FRIEND_INSERT(IN p_character_idx INT, OUT p_friend_idx INT, IN p_name VARCHAR(16),
                                             OUT p_result INT)
BEGIN
    DECLARE v_owner INT DEFAULT NULL;
    DECLARE v_friend INT DEFAULT NULL;
    DECLARE v_count INT DEFAULT 0;
    DECLARE v_listed INT DEFAULT 0;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    SET p_friend_idx = 0;
    START TRANSACTION;
    -- The owner's character row is locked first, so two inserts into one list run one after the other and cannot
    -- both take the 50th place. Locking that one row (not a range of the list's index) keeps inserts into
    -- different lists from deadlocking on each other's gaps; taken before any plain read, the lock also makes the
    -- count below see what the previous insert committed.
    SELECT character_idx INTO v_owner FROM TB_CHARACTER WHERE character_idx = p_character_idx FOR UPDATE;
    SELECT character_idx INTO v_friend FROM TB_CHARACTER WHERE name = p_name LIMIT 1;
    SELECT COUNT(*), COALESCE(SUM(friend_character_idx = v_friend), 0) INTO v_count, v_listed
      FROM TB_FRIEND WHERE character_idx = p_character_idx;
    IF v_friend IS NULL OR v_friend = p_character_idx THEN
        SET p_result = 1;
    ELSEIF v_listed > 0 THEN
        SET p_friend_idx = v_friend;
        SET p_result = 2;
    ELSEIF v_count >= 50 THEN
        SET p_friend_idx = v_friend;
        SET p_result = 3;
    ELSE
        INSERT INTO TB_FRIEND (character_idx, friend_character_idx) VALUES (p_character_idx, v_friend);
        SET p_friend_idx = v_friend;
        SET p_result = 0;
    END IF;
    COMMIT;
END //

CREATE OR REPLACE PROCEDURE GP_FRIEND_UPDATE(IN p_friend_character_idx INT, IN p_character_idx INT,
                                             OUT p_result INT)
BEGIN
    UPDATE TB_FRIEND SET inactive = IF(inactive = 0, 1, 0)
     WHERE character_idx = p_character_idx AND friend_character_idx = p_friend_character_idx;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_FRIEND_DELETE(IN p_friend_character_idx INT, IN p_character_idx INT,
                                             OUT p_result INT)
BEGIN
    DELETE FROM TB_FRIEND WHERE character_idx = p_character_idx AND friend_character_idx = p_friend_character_idx;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //

-- The whisper target: the character of that name while he is in the world (his presence, GP_CHARACTER_TTL, has
-- not run out), 0 when there is none or he is not, so that the whisperer is answered at once instead of never.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_LOGIN(OUT p_character_idx INT, IN p_name VARCHAR(16))
BEGIN
    SET p_character_idx = COALESCE((SELECT character_idx FROM TB_CHARACTER
                                     WHERE name = p_name AND online_until > NOW() LIMIT 1), 0);
END //

DELIMITER ;
