-- Deliberately slow password hash: SHA-256 iterated pw_rounds times over the previous digest, the salt and the
-- password. The round count is kept per account so it can be raised for new passwords.
DROP FUNCTION IF EXISTS fn_password_hash;
DELIMITER //
CREATE FUNCTION fn_password_hash(p_salt BINARY(16), p_password VARCHAR(64), p_rounds INT)
RETURNS BINARY(32) DETERMINISTIC
BEGIN
    DECLARE h BINARY(32) DEFAULT UNHEX(SHA2(CONCAT(p_salt, p_password), 256));
    DECLARE i INT DEFAULT 1;
    WHILE i < p_rounds DO
        SET h = UNHEX(SHA2(CONCAT(h, p_salt, p_password), 256));
        SET i = i + 1;
    END WHILE;
    RETURN h;
END //
DELIMITER ;
