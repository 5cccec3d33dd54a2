-- Stored passwords. Gatehost reads an account's stored text (sp_password_get), checks the password against it
-- itself, stores a new text when the old one is stale (sp_password_rehash), and hands the text the password
-- matched to the login procedures, which admit the login only while the account still holds that text.
-- A text names its algorithm and parameters: "$argon2id$v=19$m=...,t=...,p=...$<salt>$<hash>", or, for an account
-- from before the texts, "$nyra-sha256$r=<rounds>$<salt hex>$<hash hex>" built from its older columns.
DROP FUNCTION IF EXISTS fn_password_hash;
DROP FUNCTION IF EXISTS fn_password_stored;
DROP PROCEDURE IF EXISTS sp_password_get;
DROP PROCEDURE IF EXISTS sp_password_rehash;
DELIMITER //
-- The older hash: SHA-256 iterated p_rounds times over the previous digest, the salt and the password.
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

-- An account's stored text, from its older columns while it has none.
CREATE FUNCTION fn_password_stored(p_stored VARCHAR(255), p_salt BINARY(16), p_hash BINARY(32), p_rounds INT)
RETURNS VARCHAR(255) DETERMINISTIC
BEGIN
    IF p_stored IS NOT NULL OR p_hash IS NULL OR p_salt IS NULL OR p_rounds IS NULL THEN
        RETURN p_stored;
    END IF;
    RETURN CONCAT('$nyra-sha256$r=', p_rounds, '$', LOWER(HEX(p_salt)), '$', LOWER(HEX(p_hash)));
END //

-- NULL for an unknown account.
CREATE PROCEDURE sp_password_get(IN p_loginid VARCHAR(20), OUT p_stored VARCHAR(255))
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_stored = NULL;
    SELECT fn_password_stored(pw_stored, pw_salt, pw_hash, pw_rounds) INTO p_stored
      FROM member_account WHERE id_loginid = p_loginid LIMIT 1;
END //

-- p_result: 1 stored, 0 the account no longer holds p_old (its password changed meanwhile).
CREATE PROCEDURE sp_password_rehash(IN p_loginid VARCHAR(20), IN p_old VARCHAR(255), IN p_new VARCHAR(255),
                                    OUT p_result INT)
BEGIN
    UPDATE member_account SET pw_stored = p_new, pw_salt = NULL, pw_hash = NULL, pw_rounds = NULL
     WHERE id_loginid = p_loginid AND fn_password_stored(pw_stored, pw_salt, pw_hash, pw_rounds) = p_old;
    SET p_result = ROW_COUNT();
END //
DELIMITER ;
