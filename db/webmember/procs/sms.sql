-- Operator texts about silent channels.
DROP PROCEDURE IF EXISTS TP_SMS_insert;
DELIMITER //
CREATE PROCEDURE TP_SMS_insert(IN p_message VARCHAR(32))
BEGIN
    INSERT INTO tp_sms (message) VALUES (IFNULL(p_message, ''));
END //
DELIMITER ;
