-- A change item opened: the used box and every stack its items go to, one call each inside the request's
-- transaction (the purse's gain runs first through GP_CHARACTER_MONEY). A record that does not match its row, a new
-- stack in a slot already holding a row, or a count out of range raises, and every row and the purse stay as they
-- were. Each call answers the row's idx, its count as stored and its use mark (1: the row went).
DELIMITER //

-- p_inventory_idx 0: a new stack of p_count units in the slot (p_enhanced its level, p_seal its seal byte); else
-- p_count more (negative: fewer) units on that stored stack of the character, the row deleted at 0.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_CHANGE(IN p_character_idx INT, INOUT p_inventory_idx INT, IN p_item_idx INT,
                                                IN p_item_id INT, IN p_slot SMALLINT, INOUT p_count SMALLINT,
                                                IN p_enhanced TINYINT, IN p_seal TINYINT, OUT p_mark TINYINT)
BEGIN
    DECLARE v_count INT DEFAULT NULL;
    IF p_count = 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_CHANGE: no units';
    END IF;
    SET p_mark = 0;
    IF p_inventory_idx = 0 THEN
        IF p_count < 0 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_CHANGE: a new stack without units';
        END IF;
        IF EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place = 0 AND slot = p_slot)
        THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_CHANGE: the slot holds an item';
        END IF;
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value16, value41)
        VALUES (p_character_idx, 0, p_item_idx, p_item_id, p_slot, p_count, p_enhanced, p_seal);
        SET p_inventory_idx = LAST_INSERT_ID();
    ELSE
        SELECT item_count + p_count INTO v_count FROM TB_INVENTORY
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0
           AND item_id = p_item_id AND slot = p_slot
           FOR UPDATE;
        IF v_count IS NULL OR v_count < 0 OR v_count > 32767 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_CHANGE: no such stack';
        END IF;
        IF v_count = 0 THEN
            DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
            SET p_mark = 1;
        ELSE
            UPDATE TB_INVENTORY SET item_count = v_count WHERE inventory_idx = p_inventory_idx;
        END IF;
        SET p_count = v_count;
    END IF;
END //

DELIMITER ;
