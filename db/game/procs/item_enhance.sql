-- Enhancement: the outcome of an enhancement with its material and protection used, an enhancement reset and an
-- enhanced change. Each acts on the character's own rows and signals when a row is not as the server sent it, so
-- that the request fails and (under the catalogue's transaction) nothing of it is kept.
DELIMITER //

-- One unit of a stack used: the row keeps the rest or goes (its mark answers 1).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_ENHANCED_USE(IN p_character_idx INT, IN p_inventory_idx INT,
                                                      OUT p_count SMALLINT, OUT p_mark TINYINT)
BEGIN
    DECLARE v_count SMALLINT DEFAULT NULL;
    SELECT item_count INTO v_count FROM TB_INVENTORY
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place <> 3 AND use_mark = 0
       FOR UPDATE;
    IF v_count IS NULL OR v_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_ENHANCED: no such material';
    END IF;
    IF v_count = 1 THEN
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
        SET p_count = 0, p_mark = 1;
    ELSE
        UPDATE TB_INVENTORY SET item_count = v_count - 1 WHERE inventory_idx = p_inventory_idx;
        SET p_count = v_count - 1, p_mark = 0;
    END IF;
END //

-- The outcome: 0 one level up (and the key, when one is given), 1 one level down, 2 the item destroyed, 3 nothing.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_ENHANCED(IN p_character_idx INT, IN p_item_idx INT, IN p_material_idx INT,
                                                  IN p_protection_idx INT, IN p_key INT UNSIGNED,
                                                  IN p_outcome TINYINT, OUT p_count SMALLINT,
                                                  OUT p_enhanced TINYINT, OUT p_spread INT, OUT p_extra SMALLINT,
                                                  OUT p_mark TINYINT, OUT p_material_count SMALLINT,
                                                  OUT p_material_mark TINYINT, OUT p_protection_count SMALLINT,
                                                  OUT p_protection_mark TINYINT)
BEGIN
    DECLARE v_found INT DEFAULT 0;
    SELECT COUNT(*) INTO v_found FROM TB_INVENTORY
     WHERE inventory_idx = p_item_idx AND character_idx = p_character_idx AND place <> 3 AND use_mark = 0
       AND item_count >= 1
       AND ((p_outcome = 0 AND value16 < 10) OR (p_outcome = 1 AND value16 > 0) OR p_outcome IN (2, 3));
    IF v_found <> 1 OR p_outcome NOT IN (0, 1, 2, 3) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_ENHANCED: no such item';
    END IF;
    CALL GP_INVENTORY_ENHANCED_USE(p_character_idx, p_material_idx, p_material_count, p_material_mark);
    SET p_protection_count = 0, p_protection_mark = 0;
    IF p_protection_idx <> 0 THEN
        CALL GP_INVENTORY_ENHANCED_USE(p_character_idx, p_protection_idx, p_protection_count, p_protection_mark);
    END IF;
    IF p_outcome = 0 THEN
        UPDATE TB_INVENTORY SET value16 = value16 + 1,
                                slot_value1 = IF(p_key <> 0, CAST(p_key AS SIGNED), slot_value1)
         WHERE inventory_idx = p_item_idx;
    ELSEIF p_outcome = 1 THEN
        UPDATE TB_INVENTORY SET value16 = value16 - 1 WHERE inventory_idx = p_item_idx;
    END IF;
    IF p_outcome = 2 THEN
        SELECT item_count, value16, slot_value1, value46 INTO p_count, p_enhanced, p_spread, p_extra
          FROM TB_INVENTORY WHERE inventory_idx = p_item_idx;
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_item_idx;
        SET p_mark = 1;
    ELSE
        SELECT item_count, value16, slot_value1, value46 INTO p_count, p_enhanced, p_spread, p_extra
          FROM TB_INVENTORY WHERE inventory_idx = p_item_idx;
        SET p_mark = 0;
    END IF;
END //

-- The item's level and key back to 0.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_ENHANCED_RESET(IN p_character_idx INT, IN p_item_idx INT,
                                                        OUT p_enhanced TINYINT, OUT p_spread INT,
                                                        OUT p_extra SMALLINT)
BEGIN
    UPDATE TB_INVENTORY SET value16 = 0, slot_value1 = 0
     WHERE inventory_idx = p_item_idx AND character_idx = p_character_idx AND place <> 3 AND use_mark = 0
       AND value16 > 0;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_ENHANCED_RESET: no such enhanced item';
    END IF;
    SELECT value16, slot_value1, value46 INTO p_enhanced, p_spread, p_extra
      FROM TB_INVENTORY WHERE inventory_idx = p_item_idx;
END //

-- An enhanced item without a key takes the key.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_ENHANCED_CHANGE(IN p_character_idx INT, IN p_item_idx INT,
                                                         IN p_key INT UNSIGNED, OUT p_enhanced TINYINT,
                                                         OUT p_spread INT, OUT p_extra SMALLINT)
BEGIN
    UPDATE TB_INVENTORY SET slot_value1 = CAST(p_key AS SIGNED)
     WHERE inventory_idx = p_item_idx AND character_idx = p_character_idx AND place <> 3 AND use_mark = 0
       AND value16 > 0 AND slot_value1 = 0 AND value46 = 0 AND p_key <> 0;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_ENHANCED_CHANGE: no such item without a key';
    END IF;
    SELECT value16, slot_value1, value46 INTO p_enhanced, p_spread, p_extra
      FROM TB_INVENTORY WHERE inventory_idx = p_item_idx;
END //

DELIMITER ;
