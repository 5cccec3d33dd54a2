-- A purchase from a character's stall: the sold units leave the seller's row (which goes when none is left) and
-- become a new row of the buyer in the buyer's slot, inside the request's transaction with both purses' changes
-- through GP_CHARACTER_MONEY. A row that does not hold the units, a buyer's own row or a taken slot raises, and
-- every row and purse of the sale stays as it was. The row answers the units left and the use mark.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_STALL_SELL_GET(IN p_inventory_idx INT, IN p_buyer_idx INT, INOUT p_new_idx INT,
                                              IN p_slot SMALLINT, IN p_count SMALLINT, OUT p_result INT)
BEGIN
    DECLARE v_left INT DEFAULT NULL;
    IF p_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_STALL_SELL_GET: no units';
    END IF;
    SELECT item_count - p_count INTO v_left FROM TB_INVENTORY
     WHERE inventory_idx = p_inventory_idx AND place = 0 AND character_idx <> p_buyer_idx
       FOR UPDATE;
    IF v_left IS NULL OR v_left < 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_STALL_SELL_GET: the row does not hold the units';
    END IF;
    IF EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_buyer_idx AND slot = p_slot) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_STALL_SELL_GET: the buyer''s slot is taken';
    END IF;
    INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value16, slot_value1,
                              slot_value2, slot_value3, slot_value4, slot_value5, slot_value6, value41, value42,
                              value44, use_mark, value46)
    SELECT p_buyer_idx, 0, item_idx, item_id, p_slot, p_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
    SET p_new_idx = LAST_INSERT_ID();
    IF v_left = 0 THEN
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
    ELSE
        UPDATE TB_INVENTORY SET item_count = v_left WHERE inventory_idx = p_inventory_idx;
    END IF;
    SET p_result = 0;
    SELECT v_left, 0;
END //

DELIMITER ;
