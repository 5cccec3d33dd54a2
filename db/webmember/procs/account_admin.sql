-- Operator procedures behind tools/accounts: create, list and block accounts, set a new password or level.
DROP PROCEDURE IF EXISTS sp_account_create;
DROP PROCEDURE IF EXISTS sp_account_password;
DROP PROCEDURE IF EXISTS sp_account_list;
DROP PROCEDURE IF EXISTS sp_account_block;
DROP PROCEDURE IF EXISTS sp_account_level;
DELIMITER //
-- p_stored: the password's stored text, made by the tool. p_result: 0 created, 1 the name is taken, 2 the name or
-- the stored text is not acceptable.
CREATE PROCEDURE sp_account_create(IN p_loginid VARCHAR(16), IN p_stored VARCHAR(255), IN p_level TINYINT,
                                   IN p_age INT, OUT p_member_idx INT, OUT p_result INT)
BEGIN
    SET p_member_idx = 0;
    IF p_loginid IS NULL OR p_loginid NOT REGEXP '^[A-Za-z0-9]{1,16}$' OR p_stored IS NULL
       OR p_stored NOT LIKE '$argon2id$%' THEN
        SET p_result = 2;
    ELSEIF EXISTS (SELECT 1 FROM member_account WHERE id_loginid = p_loginid) THEN
        SET p_result = 1;
    ELSE
        INSERT INTO member_account (id_loginid, pw_stored, s_level, age) VALUES (p_loginid, p_stored, p_level, p_age);
        SET p_member_idx = LAST_INSERT_ID();
        SET p_result = 0;
    END IF;
END //

-- p_result: 0 changed, 1 no such account, 2 the stored text is not acceptable.
CREATE PROCEDURE sp_account_password(IN p_loginid VARCHAR(16), IN p_stored VARCHAR(255), OUT p_result INT)
BEGIN
    IF p_stored IS NULL OR p_stored NOT LIKE '$argon2id$%' THEN
        SET p_result = 2;
    ELSE
        UPDATE member_account SET pw_stored = p_stored, pw_salt = NULL, pw_hash = NULL, pw_rounds = NULL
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

-- p_result: 0 changed, 1 no such account.
CREATE PROCEDURE sp_account_level(IN p_loginid VARCHAR(16), IN p_level TINYINT, OUT p_result INT)
BEGIN
    UPDATE member_account SET s_level = p_level WHERE id_loginid = p_loginid;
    SET p_result = IF(EXISTS (SELECT 1 FROM member_account WHERE id_loginid = p_loginid), 0, 1);
END //
DELIMITER ;
