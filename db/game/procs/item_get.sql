-- Items taken into the bag from the ground or handed over by a party member: one call per stack the units go to,
-- inside the request's transaction. A stack that does not match its row, or a new stack in a slot already holding
-- a row, raises, and every row of the request stays as it was. Each call answers the row's idx and its count as
-- stored.
DELIMITER //

-- p_inventory_idx 0: a new stack of p_count units in the slot (p_seal its seal byte); else p_count more units on
-- that stored stack of the character.
CREATE OR REPLACE PROCEDURE GP_ITEM_GET(INOUT p_inventory_idx INT, IN p_character_idx INT, IN p_item_id INT,
                                        IN p_slot SMALLINT, INOUT p_count SMALLINT, IN p_seal TINYINT)
BEGIN
    DECLARE v_count INT DEFAULT NULL;
    IF p_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_GET: no units';
    END IF;
    IF p_inventory_idx = 0 THEN
        IF EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place = 0 AND slot = p_slot)
        THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_GET: the slot holds an item';
        END IF;
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value41)
        VALUES (p_character_idx, 0,
                IFNULL((SELECT MIN(d.idx) FROM TB_ITEM_DEFINE d WHERE d.c11 = p_item_id), 0),
                p_item_id, p_slot, p_count, p_seal);
        SET p_inventory_idx = LAST_INSERT_ID();
    ELSE
        SELECT item_count + p_count INTO v_count FROM TB_INVENTORY
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND slot = p_slot
           FOR UPDATE;
        IF v_count IS NULL OR v_count > 32767 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_GET: no such stack';
        END IF;
        UPDATE TB_INVENTORY SET item_count = v_count WHERE inventory_idx = p_inventory_idx;
        SET p_count = v_count;
    END IF;
END //

DELIMITER ;
