-- Sealing: a record's seal is value41 (0 open, 1 sealed as sold, 2 sealed with seal papers) and value42 the times
-- it was sealed with papers. Each procedure checks its rows before it changes any, so that a refusal changes
-- nothing in the request's transaction. Result codes:
--   GP_INVENTORY_SEAL      0 opened (and the bill made for a timed item), 3 the character holds no such sealed record
--   GP_INVENTORY_SEAL_ON   0 sealed, 1 a row is not the character's bag row it should be
--   GP_INVENTORY_SEAL_OFF  0 opened, 2 the character holds no such record sealed with papers
DELIMITER //

-- An item sold sealed opened in its owner's bag; a timed item's bill (kind 1 a calendar period, 2 playing time)
-- starts now with the define's period.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_SEAL(IN p_inventory_idx INT, IN p_seal TINYINT,
                                              OUT p_bill_idx INT UNSIGNED, IN p_kind TINYINT UNSIGNED,
                                              IN p_period INT UNSIGNED, IN p_remaining INT UNSIGNED,
                                              IN p_character_idx INT, OUT p_result INT)
BEGIN
    SET p_bill_idx = 0;
    IF p_seal <> 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_SEAL: an opened record carries seal 0';
    END IF;
    UPDATE TB_INVENTORY SET value41 = p_seal
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0
       AND value41 IN (1, 2);
    IF ROW_COUNT() <> 1 THEN
        SET p_result = 3;
    ELSE
        IF p_kind IN (1, 2) THEN
            INSERT INTO TB_ITEM_BILL (character_idx, inventory_idx, kind, ends_at, remaining_s, state)
            VALUES (p_character_idx, p_inventory_idx, p_kind,
                    IF(p_kind = 1, NOW() + INTERVAL p_period SECOND, NULL), p_remaining, 0);
            SET p_bill_idx = LAST_INSERT_ID();
        END IF;
        SET p_result = 0;
    END IF;
END //

-- The character's open paper stacks of the item that sealing uses up whole: the bag's rows from the first slot to
-- the last whole one, locked for the sealing that follows in the same transaction.
CREATE OR REPLACE PROCEDURE GP_ITEM_SEAL_PAPER_SELECT_INVENTORY(IN p_character_idx INT, IN p_first_slot SMALLINT,
                                                                IN p_last_slot SMALLINT, IN p_paper_item_id INT)
BEGIN
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY
     WHERE character_idx = p_character_idx AND place = 0 AND item_id = p_paper_item_id
       AND slot BETWEEN p_first_slot AND p_last_slot AND item_count >= 1
     ORDER BY slot
       FOR UPDATE;
END //

-- The item sealed with papers: the whole stacks deleted, `p_paper_count` units taken from the stack used in part
-- (answered as the units left) and the item's seal set, its paper seals counted (answered).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_SEAL_ON(IN p_character_idx INT, IN p_first_slot SMALLINT,
                                                 IN p_last_slot SMALLINT, IN p_paper_item_id INT,
                                                 IN p_paper_idx INT, INOUT p_paper_count SMALLINT,
                                                 IN p_item_idx INT, INOUT p_seal TINYINT, OUT p_extra SMALLINT,
                                                 OUT p_result INT)
BEGIN
    DECLARE v_extra SMALLINT DEFAULT NULL;
    DECLARE v_left SMALLINT DEFAULT NULL;
    DECLARE v_whole INT DEFAULT 0;
    DECLARE v_sealed INT DEFAULT 0;
    seal: BEGIN
        SET p_result = 1;
        IF p_seal <> 2 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_SEAL_ON: a sealed record carries seal 2';
        END IF;
        SELECT value42 INTO v_extra FROM TB_INVENTORY
         WHERE inventory_idx = p_item_idx AND character_idx = p_character_idx AND place = 0 AND value41 = 0
           AND item_id <> p_paper_item_id AND item_count >= 1
           FOR UPDATE;
        IF v_extra IS NULL THEN
            LEAVE seal;
        END IF;
        SELECT COUNT(*), IFNULL(SUM(value41 <> 0), 0) INTO v_whole, v_sealed FROM TB_INVENTORY
         WHERE character_idx = p_character_idx AND place = 0 AND item_id = p_paper_item_id
           AND slot BETWEEN p_first_slot AND p_last_slot AND item_count >= 1;
        IF v_sealed > 0 THEN
            LEAVE seal;
        END IF;
        IF p_paper_idx <> 0 THEN
            SELECT item_count - p_paper_count INTO v_left FROM TB_INVENTORY
             WHERE inventory_idx = p_paper_idx AND character_idx = p_character_idx AND place = 0
               AND item_id = p_paper_item_id AND value41 = 0 AND slot > p_last_slot
               FOR UPDATE;
            IF v_left IS NULL OR v_left < 1 OR p_paper_count < 1 THEN
                LEAVE seal;
            END IF;
        ELSEIF v_whole = 0 THEN
            LEAVE seal;
        END IF;
        DELETE FROM TB_INVENTORY
         WHERE character_idx = p_character_idx AND place = 0 AND item_id = p_paper_item_id
           AND slot BETWEEN p_first_slot AND p_last_slot AND item_count >= 1;
        IF p_paper_idx <> 0 THEN
            UPDATE TB_INVENTORY SET item_count = v_left WHERE inventory_idx = p_paper_idx;
            SET p_paper_count = v_left;
        END IF;
        UPDATE TB_INVENTORY SET value41 = p_seal, value42 = v_extra + 1 WHERE inventory_idx = p_item_idx;
        SET p_extra = v_extra + 1;
        SET p_result = 0;
    END seal;
END //

-- A record sealed with papers opened in its owner's bag.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_SEAL_OFF(IN p_character_idx INT, IN p_inventory_idx INT, IN p_seal TINYINT,
                                                  OUT p_result INT)
BEGIN
    IF p_seal <> 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_SEAL_OFF: an opened record carries seal 0';
    END IF;
    UPDATE TB_INVENTORY SET value41 = p_seal
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0 AND value41 = 2;
    SET p_result = IF(ROW_COUNT() = 1, 0, 2);
END //

DELIMITER ;
