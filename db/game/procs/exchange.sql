-- The exchange between two characters: one call per record a character receives, inside the request's transaction
-- (with both purses' changes through GP_CHARACTER_MONEY). The row must be the giver's: anything else raises, and
-- every row and purse of the trade stays as it was.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_ITEM_EXCHANGE(IN p_character_idx INT, IN p_from_idx INT, IN p_inventory_idx INT,
                                             IN p_slot SMALLINT)
BEGIN
    UPDATE TB_INVENTORY SET character_idx = p_character_idx, slot = p_slot
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_from_idx AND p_from_idx <> p_character_idx;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_EXCHANGE: not the giver''s row';
    END IF;
END //

DELIMITER ;
