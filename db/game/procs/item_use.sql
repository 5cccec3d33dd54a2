-- Units of a stored stack consumed by a skill's cost: the stack keeps what is left, or goes with its last unit.
-- Answers the count left and the use mark (1: the row went); nothing for a row that is not there.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_ITEM_USE(IN p_inventory_idx INT, IN p_count SMALLINT)
BEGIN
    DECLARE v_count INT DEFAULT NULL;
    SELECT MAX(item_count) INTO v_count FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
    IF v_count IS NULL OR p_count < 1 THEN
        SELECT 0, 0 FROM DUAL WHERE FALSE;
    ELSEIF v_count > p_count THEN
        UPDATE TB_INVENTORY SET item_count = item_count - p_count WHERE inventory_idx = p_inventory_idx;
        SELECT v_count - p_count, 0;
    ELSE
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
        SELECT 0, 1;
    END IF;
END //

DELIMITER ;
