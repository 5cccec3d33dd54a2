-- The character's resets by item and the game masters' character commands. Results:
--   GP_CHARACTER_SKILL_RESET     0 reset, 1 no such item of the character
--   GP_CHARACTER_THEME_RESET     0 reset, 1 no such item of the character, 2 no such theme entry
--   GP_CHARACTER_GM_THEME_RESET  0 reset, 2 no such theme entry
--   GP_CHARACTER_BLOCK_INSERT    target 0: no such character; state 0 done, -1 no block to lift
--   GP_CHARACTER_BLOCK_SELECT_LOG 0 listed, 1 no such character
--   GP_CHARACTER_GM_NAME         0 renamed, 1 the name is taken, 2 no such character
--   GP_CHARACTER_OUTLOOK_UPDATE  0 changed, 1 no such character
DELIMITER //

-- One unit of the character's bag item p_item is used: the item's row as it is now follows as its own result set
-- (a last unit is gone: count 0, mark 1). False when the character has no such item.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_USE_ITEM(IN p_character_idx INT, IN p_item INT, OUT p_used TINYINT)
BEGIN
    DECLARE v_count SMALLINT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_count = 0;
    SELECT item_count INTO v_count FROM TB_INVENTORY
     WHERE inventory_idx = p_item AND character_idx = p_character_idx AND place = 0 FOR UPDATE;
    SET p_used = v_count > 0;
    IF v_count > 1 THEN
        UPDATE TB_INVENTORY SET item_count = item_count - 1 WHERE inventory_idx = p_item;
        SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
               slot_value4, slot_value5, slot_value6, value41, value42, value44, use_mark, value46
          FROM TB_INVENTORY WHERE inventory_idx = p_item;
    ELSEIF v_count = 1 THEN
        SELECT inventory_idx, item_idx, item_id, slot, 0, value16, slot_value1, slot_value2, slot_value3,
               slot_value4, slot_value5, slot_value6, value41, value42, value44, 1, value46
          FROM TB_INVENTORY WHERE inventory_idx = p_item;
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_item;
    END IF;
END //

-- The character's skills go back to the job's default skills; the skills left, then the used item.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_RESET(IN p_character_idx INT UNSIGNED, IN p_class TINYINT,
                                                     IN p_tree_count TINYINT, IN p_job INT, IN p_item INT,
                                                     OUT p_result INT)
BEGIN
    DECLARE v_used TINYINT DEFAULT 0;
    START TRANSACTION;
    IF NOT EXISTS (SELECT 1 FROM TB_INVENTORY
                    WHERE inventory_idx = p_item AND character_idx = p_character_idx AND place = 0) THEN
        SET p_result = 1;
        ROLLBACK;
        SELECT skill_idx, level FROM TB_CHARACTER_SKILL WHERE FALSE;
    ELSE
        DELETE FROM TB_CHARACTER_SKILL WHERE character_idx = p_character_idx;
        INSERT IGNORE INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level)
            SELECT p_character_idx, skill_idx, 1 FROM TB_DEFAULT_SKILL WHERE job_idx = p_job;
        SELECT skill_idx, level FROM TB_CHARACTER_SKILL WHERE character_idx = p_character_idx ORDER BY skill_idx;
        CALL GP_CHARACTER_USE_ITEM(p_character_idx, p_item, v_used);
        SET p_result = 0;
        COMMIT;
    END IF;
END //

-- The waiting time of one theme entry (channel and mode) ends now; the character's entries, then the used item.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_THEME_RESET(IN p_character_idx INT, IN p_channel SMALLINT, IN p_mode TINYINT,
                                                     IN p_item INT, OUT p_result INT)
BEGIN
    DECLARE v_used TINYINT DEFAULT 0;
    START TRANSACTION;
    IF NOT EXISTS (SELECT 1 FROM TB_INVENTORY
                    WHERE inventory_idx = p_item AND character_idx = p_character_idx AND place = 0) THEN
        SET p_result = 1;
        ROLLBACK;
    ELSE
        UPDATE TB_THEME_USER SET valid_thru = NOW()
         WHERE character_idx = p_character_idx AND channel_num = p_channel AND mode = p_mode;
        IF ROW_COUNT() = 0 THEN
            SET p_result = 2;
            ROLLBACK;
        ELSE
            SET p_result = 0;
        END IF;
    END IF;
    -- The rows come in every case (none after a refusal), so that the caller always finds its result set.
    SELECT channel_num, room_idx, mode, enter_date, valid_thru FROM TB_THEME_USER
     WHERE character_idx = p_character_idx AND p_result = 0 ORDER BY channel_num;
    IF p_result = 0 THEN
        CALL GP_CHARACTER_USE_ITEM(p_character_idx, p_item, v_used);
        COMMIT;
    END IF;
END //

-- A game master ends the waiting time of a character's theme entry; the character's entries.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_GM_THEME_RESET(IN p_gm_idx INT, IN p_character_idx INT,
                                                        IN p_channel SMALLINT, IN p_mode TINYINT, OUT p_result INT)
BEGIN
    UPDATE TB_THEME_USER SET valid_thru = NOW()
     WHERE character_idx = p_character_idx AND channel_num = p_channel AND mode = p_mode;
    SET p_result = IF(ROW_COUNT() = 0, 2, 0);
    SELECT channel_num, room_idx, mode, enter_date, valid_thru FROM TB_THEME_USER
     WHERE character_idx = p_character_idx AND p_result = 0 ORDER BY channel_num;
END //

-- A game master blocks the named character for p_seconds, or lifts its block (0); every block is logged.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_BLOCK_INSERT(IN p_name VARCHAR(16), IN p_gm_idx INT, IN p_seconds INT,
                                                      OUT p_target INT, OUT p_state INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET p_target = 0;
    SET p_target = 0, p_state = 0;
    SELECT character_idx INTO p_target FROM TB_CHARACTER WHERE name = p_name;
    IF p_target <> 0 AND p_seconds > 0 THEN
        INSERT INTO TB_CHARACTER_BLOCK (character_idx, blocked_until)
             VALUES (p_target, NOW() + INTERVAL p_seconds SECOND)
            ON DUPLICATE KEY UPDATE blocked_until = VALUES(blocked_until);
        INSERT INTO TB_CHARACTER_BLOCK_LOG (character_idx, gm_idx, blocked_from, blocked_until)
             VALUES (p_target, p_gm_idx, NOW(), NOW() + INTERVAL p_seconds SECOND);
    ELSEIF p_target <> 0 THEN
        DELETE FROM TB_CHARACTER_BLOCK WHERE character_idx = p_target AND blocked_until > NOW();
        IF ROW_COUNT() = 0 THEN
            SET p_state = -1;
        END IF;
    END IF;
END //

-- The named character's blocks, latest first: its name, the game master's name, from and until.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_BLOCK_SELECT_LOG(IN p_name VARCHAR(16), OUT p_result INT)
BEGIN
    DECLARE v_target INT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_target = 0;
    SELECT character_idx INTO v_target FROM TB_CHARACTER WHERE name = p_name;
    SET p_result = IF(v_target = 0, 1, 0);
    SELECT c.name, IFNULL(g.name, ''), l.blocked_from, l.blocked_until
      FROM TB_CHARACTER_BLOCK_LOG l JOIN TB_CHARACTER c ON c.character_idx = l.character_idx
      LEFT JOIN TB_CHARACTER g ON g.character_idx = l.gm_idx
     WHERE l.character_idx = v_target ORDER BY l.log_idx DESC LIMIT 100;
END //

-- A game master renames a character.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_GM_NAME(IN p_character_idx INT, IN p_name VARCHAR(16), OUT p_result INT)
BEGIN
    IF p_name IS NULL OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE name = p_name) THEN
        SET p_result = 1;
    ELSE
        UPDATE TB_CHARACTER SET name = p_name WHERE character_idx = p_character_idx;
        SET p_result = IF(ROW_COUNT() = 1, 0, 2);
    END IF;
END //
-- The character's looks by kind: 1 class variant, hair and face; 2 the face; 3 the hair. The stored looks come back.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_OUTLOOK_UPDATE(IN p_kind TINYINT, IN p_character_idx INT,
                                                        INOUT p_variant TINYINT, INOUT p_face INT, INOUT p_hair1 INT,
                                                        INOUT p_hair2 INT, INOUT p_result INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET p_result = 1;
    SET p_result = 0;
    UPDATE TB_CHARACTER
       SET class_variant = IF(p_kind = 1, p_variant, class_variant),
           face = IF(p_kind IN (1, 2), p_face, face),
           hair1 = IF(p_kind IN (1, 3), p_hair1, hair1),
           hair2 = IF(p_kind IN (1, 3), p_hair2, hair2)
     WHERE character_idx = p_character_idx AND p_kind IN (1, 2, 3);
    SELECT class_variant, face, hair1, hair2 INTO p_variant, p_face, p_hair1, p_hair2
      FROM TB_CHARACTER WHERE character_idx = p_character_idx AND p_kind IN (1, 2, 3);
END //

-- One unit of a bag item is used: its count left and its use mark (1: the last unit went, the row with it).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_USE(IN p_inventory_idx INT)
BEGIN
    DECLARE v_count SMALLINT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_count = 0;
    SELECT item_count INTO v_count FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx FOR UPDATE;
    IF v_count > 1 THEN
        UPDATE TB_INVENTORY SET item_count = item_count - 1 WHERE inventory_idx = p_inventory_idx;
        SELECT v_count - 1, 0;
    ELSEIF v_count = 1 THEN
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
        SELECT 0, 1;
    ELSE
        SELECT 0, 0 FROM DUAL WHERE FALSE;
    END IF;
END //
DELIMITER ;
