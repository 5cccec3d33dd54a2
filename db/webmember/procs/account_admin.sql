-- Operator procedures behind tools/accounts: create, list and block accounts, set a new password.
DROP PROCEDURE IF EXISTS sp_account_create;
DROP PROCEDURE IF EXISTS sp_account_password;
DROP PROCEDURE IF EXISTS sp_account_list;
DROP PROCEDURE IF EXISTS sp_account_block;
DELIMITER //
-- p_result: 0 created, 1 the name is taken, 2 the name or password is not acceptable.
CREATE PROCEDURE sp_account_create(IN p_loginid VARCHAR(16), IN p_password VARCHAR(16), IN p_level TINYINT,
                                   IN p_age INT, OUT p_member_idx INT, OUT p_result INT)
BEGIN
    DECLARE v_salt BINARY(16) DEFAULT RANDOM_BYTES(16);
    DECLARE v_rounds INT DEFAULT 8192;
    SET p_member_idx = 0;
    IF p_loginid IS NULL OR p_loginid NOT REGEXP '^[A-Za-z0-9]{1,16}$' OR p_password IS NULL
       OR CHAR_LENGTH(p_password) < 4 THEN
        SET p_result = 2;
    ELSEIF EXISTS (SELECT 1 FROM member_account WHERE id_loginid = p_loginid) THEN
        SET p_result = 1;
    ELSE
        INSERT INTO member_account (id_loginid, pw_salt, pw_hash, pw_rounds, s_level, age)
        VALUES (p_loginid, v_salt, fn_password_hash(v_salt, p_password, v_rounds), v_rounds, p_level, p_age);
        SET p_member_idx = LAST_INSERT_ID();
        SET p_result = 0;
    END IF;
END //

-- p_result: 0 changed (a fresh salt with it), 1 no such account, 2 the password is not acceptable.
CREATE PROCEDURE sp_account_password(IN p_loginid VARCHAR(16), IN p_password VARCHAR(16), OUT p_result INT)
BEGIN
    DECLARE v_salt BINARY(16) DEFAULT RANDOM_BYTES(16);
    DECLARE v_rounds INT DEFAULT 8192;
    IF p_password IS NULL OR CHAR_LENGTH(p_password) < 4 THEN
        SET p_result = 2;
    ELSE
        UPDATE member_account SET pw_salt = v_salt, pw_hash = fn_password_hash(v_salt, p_password, v_rounds),
                                  pw_rounds = v_rounds
         WHERE id_loginid = p_loginid;
        SET p_result = IF(ROW_COUNT() = 1, 0, 1);
    END IF;
END //

CREATE PROCEDURE sp_account_list()
BEGIN
    SELECT id_idx, id_loginid, s_level, age, blocked FROM member_account ORDER BY id_idx;
END //

-- p_result: 0 changed, 1 no such account.
CREATE PROCEDURE sp_account_block(IN p_loginid VARCHAR(16), IN p_blocked TINYINT, OUT p_result INT)
BEGIN
    UPDATE member_account SET blocked = IF(p_blocked = 0, 0, 1) WHERE id_loginid = p_loginid;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //
DELIMITER ;
