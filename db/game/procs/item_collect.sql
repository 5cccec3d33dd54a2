-- The album's collection, each request in one transaction (the catalogue's flag): a failing step raises and every
-- row stays as it was.
DELIMITER //

-- The album item a placement replaces goes; its use mark answers 1.
CREATE OR REPLACE PROCEDURE GP_ITEM_COLLECT_REMOVE(IN p_character_idx INT, IN p_inventory_idx INT,
                                                   OUT p_mark TINYINT)
BEGIN
    DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_COLLECT_REMOVE: no such item';
    END IF;
    SET p_mark = 1;
END //

-- The bag stack that gave one unit keeps p_count units.
CREATE OR REPLACE PROCEDURE GP_ITEM_COLLECT_UPDATE(IN p_character_idx INT, IN p_inventory_idx INT,
                                                   IN p_count SMALLINT)
BEGIN
    UPDATE TB_INVENTORY SET item_count = p_count
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_count = p_count + 1
       AND p_count > 0;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_COLLECT_UPDATE: no such stack';
    END IF;
END //

-- The unit placed in an empty album slot.
CREATE OR REPLACE PROCEDURE GP_ITEM_COLLECT_INSERT(IN p_character_idx INT, OUT p_inventory_idx INT, IN p_item_idx INT,
                                                   IN p_item_id INT, IN p_slot SMALLINT, IN p_count SMALLINT,
                                                   IN p_enhanced TINYINT, IN p_seal TINYINT)
BEGIN
    IF EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place = 0 AND slot = p_slot) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_COLLECT_INSERT: the slot holds an item';
    END IF;
    INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value16, value41)
    VALUES (p_character_idx, 0, p_item_idx, p_item_id, p_slot, p_count, p_enhanced, p_seal);
    SET p_inventory_idx = LAST_INSERT_ID();
END //

-- The page's reward: p_inventory_idx 0 adds a stack of p_count units in the slot; else the stored stack grows to
-- p_count by one unit.
CREATE OR REPLACE PROCEDURE GP_ITEM_COLLECT_CARD_CHANGE(IN p_character_idx INT, INOUT p_inventory_idx INT,
                                                        IN p_item_idx INT, IN p_item_id INT, IN p_slot SMALLINT,
                                                        IN p_count SMALLINT)
BEGIN
    IF p_inventory_idx = 0 THEN
        IF EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place = 0 AND slot = p_slot)
        THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_COLLECT_CARD_CHANGE: the slot holds an item';
        END IF;
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count)
        VALUES (p_character_idx, 0, p_item_idx, p_item_id, p_slot, p_count);
        SET p_inventory_idx = LAST_INSERT_ID();
    ELSE
        UPDATE TB_INVENTORY SET item_count = p_count
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND slot = p_slot AND item_count = p_count - 1;
        IF ROW_COUNT() <> 1 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_COLLECT_CARD_CHANGE: no such stack';
        END IF;
    END IF;
END //

-- One unit of a card taken: the row keeps p_count units, or goes at 0 (its use mark answers 1).
CREATE OR REPLACE PROCEDURE GP_ITEM_COLLECT_SELECT_INVENTORY(IN p_character_idx INT, IN p_inventory_idx INT,
                                                             IN p_slot SMALLINT, INOUT p_count SMALLINT,
                                                             OUT p_mark TINYINT)
BEGIN
    DECLARE v_rows INT DEFAULT 0;
    IF p_count = 0 THEN
        DELETE FROM TB_INVENTORY
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND slot = p_slot
           AND item_count = 1;
        SET v_rows = ROW_COUNT();
    ELSE
        UPDATE TB_INVENTORY SET item_count = p_count
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND slot = p_slot
           AND item_count = p_count + 1;
        SET v_rows = ROW_COUNT();
    END IF;
    IF v_rows <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_COLLECT_SELECT_INVENTORY: no such card';
    END IF;
    SET p_mark = IF(p_count = 0, 1, 0);
END //

DELIMITER ;
