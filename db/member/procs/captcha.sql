-- Captcha store filled by "Gatehost /INSERT".
DROP PROCEDURE IF EXISTS GP_CAPTCHA_INSERT;
DELIMITER //
CREATE PROCEDURE GP_CAPTCHA_INSERT(IN p_answer VARCHAR(50), IN p_size INT, IN p_image VARBINARY(8000),
                                   OUT p_result INT)
BEGIN
    IF p_image IS NULL OR p_size <> LENGTH(p_image) THEN
        SET p_result = 1;
    ELSE
        INSERT INTO TB_CAPTCHA (answer, image_size, image) VALUES (NULLIF(p_answer, ''), p_size, p_image);
        SET p_result = 0;
    END IF;
END //
DELIMITER ;
