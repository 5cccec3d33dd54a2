-- Captcha store: filled by "Gatehost /INSERT", read by the world servers' in-game trial. Captchas are numbered
-- from 1 after each upload.
DROP PROCEDURE IF EXISTS GP_CAPTCHA_INSERT;
DROP PROCEDURE IF EXISTS GP_CAPTCHA_OFFSET;
DROP PROCEDURE IF EXISTS GP_CAPTCHA_SELECT;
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

-- The number of captchas: a world server picks one of 1 to this number.
CREATE PROCEDURE GP_CAPTCHA_OFFSET(OUT p_offset INT UNSIGNED)
BEGIN
    SELECT COUNT(*) INTO p_offset FROM TB_CAPTCHA;
END //

-- One captcha's answer, image size and image; no row for an unknown number.
CREATE PROCEDURE GP_CAPTCHA_SELECT(IN p_number INT UNSIGNED)
BEGIN
    SELECT answer, image_size, image FROM TB_CAPTCHA WHERE captcha_idx = p_number;
END //
DELIMITER ;
