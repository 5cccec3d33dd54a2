-- The force points' save. Result codes: 0 written, 1 no such character.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_FORCEPOINT_UPDATE(IN p_character_idx INT UNSIGNED,
                                                           IN p_force_point INT UNSIGNED, IN p_value3 INT UNSIGNED,
                                                           IN p_value4 INT UNSIGNED, IN p_value5 INT UNSIGNED,
                                                           IN p_value6 INT UNSIGNED, IN p_value7 INT UNSIGNED,
                                                           IN p_value8 INT UNSIGNED, IN p_value9 INT UNSIGNED,
                                                           OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET force_point = p_force_point WHERE character_idx = p_character_idx;
    SET p_result = IF(ROW_COUNT() = 1 OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx),
                      0, 1);
END //

DELIMITER ;
