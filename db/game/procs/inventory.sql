-- A character's items and their loads at selection. Slot numbers are the record numbers 0 to 607 (equipment 0 to
-- 24, bag from 33, warehouse from 158, ...).
DELIMITER //

-- Every stored item of the character as whole records (the engaged mark is never stored: 0).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_SELECT(IN p_character_idx INT)
BEGIN
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE character_idx = p_character_idx ORDER BY slot, inventory_idx;
END //

-- A row the load refused.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_DELETE(IN p_inventory_idx INT)
BEGIN
    DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
END //

-- The saved cool times (item index, group, remaining, duration), taken: the next logout saves them anew.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_COOLTIME_SELECT(IN p_character_idx INT)
BEGIN
    SELECT item_index, group_idx, remaining_ms, duration_ms
      FROM TB_INVENTORY_COOLTIME WHERE character_idx = p_character_idx ORDER BY item_index;
    DELETE FROM TB_INVENTORY_COOLTIME WHERE character_idx = p_character_idx;
END //

-- The character's running bills: bill, kind, seconds to the calendar end, playing seconds left, item, state.
CREATE OR REPLACE PROCEDURE GP_ITEM_BILL_SELECT(IN p_character_idx INT)
BEGIN
    SELECT bill_idx, kind, GREATEST(IFNULL(TIMESTAMPDIFF(SECOND, NOW(), ends_at), 0), 0), remaining_s,
           inventory_idx, state
      FROM TB_ITEM_BILL WHERE character_idx = p_character_idx ORDER BY bill_idx;
END //

-- The shortcut bar: found 1 and the stored bar, or found 0 and no row.
CREATE OR REPLACE PROCEDURE GP_SHORTCUT_SELECT(IN p_character_idx INT, OUT p_found INT)
BEGIN
    SET p_found = IF(EXISTS (SELECT 1 FROM TB_SHORTCUT WHERE character_idx = p_character_idx), 1, 0);
    SELECT shortcut FROM TB_SHORTCUT WHERE character_idx = p_character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_SHORTCUT_UPDATE(IN p_character_idx INT, IN p_shortcut VARBINARY(500))
BEGIN
    INSERT INTO TB_SHORTCUT (character_idx, shortcut) VALUES (p_character_idx, p_shortcut)
        ON DUPLICATE KEY UPDATE shortcut = p_shortcut;
END //

DELIMITER ;
