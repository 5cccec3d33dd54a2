-- Sealing with seal papers: a record sealed with papers (value41, its seal, 2) opened in its owner's bag. Result
-- codes:
--   GP_INVENTORY_SEAL_OFF  0 opened, 2 the character holds no such record sealed with papers
DELIMITER //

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
