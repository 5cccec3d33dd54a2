-- The item password. Every procedure takes the hash the world server made of the given digits with the stored salt.
-- Results: 0 done, 2 no password stored (for the insert: one is stored already), 3 wrong password, 5 too many
-- failures: no comparison until the wait is over. Three failures in a row start a wait of 30 s, doubled with each
-- further failure up to an hour; a right password clears the count.
DELIMITER //

-- Compares the hash with the stored one inside the caller's transaction, counting a failure.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_VERIFY(IN p_character_idx INT, IN p_hash VARCHAR(64),
                                                        OUT p_result INT)
BEGIN
    DECLARE v_hash CHAR(64) DEFAULT NULL;
    DECLARE v_wait DATETIME(3) DEFAULT NULL;
    DECLARE v_fails INT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_hash = NULL;
    SELECT item_pwd_hash, item_pwd_wait_until, item_pwd_fails INTO v_hash, v_wait, v_fails
      FROM TB_CHARACTER WHERE character_idx = p_character_idx FOR UPDATE;
    IF v_hash IS NULL THEN
        SET p_result = 2;
    ELSEIF v_wait IS NOT NULL AND v_wait > NOW(3) THEN
        SET p_result = 5;
    ELSEIF p_hash IS NULL OR p_hash <> v_hash THEN
        SET v_fails = v_fails + 1;
        UPDATE TB_CHARACTER
           SET item_pwd_fails = v_fails,
               item_pwd_wait_until = IF(v_fails >= 3,
                                        NOW(3) + INTERVAL LEAST(30 * POW(2, LEAST(v_fails - 3, 7)), 3600) SECOND,
                                        NULL)
         WHERE character_idx = p_character_idx;
        SET p_result = 3;
    ELSE
        UPDATE TB_CHARACTER SET item_pwd_fails = 0, item_pwd_wait_until = NULL
         WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_INSERT(IN p_character_idx INT, IN p_salt VARCHAR(24),
                                                        IN p_hash VARCHAR(64), INOUT p_option INT UNSIGNED,
                                                        OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER
       SET item_pwd_salt = p_salt, item_pwd_hash = p_hash, item_pwd_fails = 0, item_pwd_wait_until = NULL,
           option_word = p_option
     WHERE character_idx = p_character_idx AND item_pwd_hash IS NULL;
    SET p_result = IF(ROW_COUNT() = 1, 0, 2);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_UPDATE(IN p_character_idx INT, IN p_hash VARCHAR(64),
                                                        IN p_salt VARCHAR(24), IN p_new_hash VARCHAR(64),
                                                        INOUT p_option INT UNSIGNED, OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    CALL GP_CHARACTER_ITEMPWD_VERIFY(p_character_idx, p_hash, p_result);
    IF p_result = 0 THEN
        UPDATE TB_CHARACTER SET item_pwd_salt = p_salt, item_pwd_hash = p_new_hash, option_word = p_option
         WHERE character_idx = p_character_idx;
    END IF;
    COMMIT;
END //

-- The right password stores the option word. With p_without_password, a lock switched off is stored also while no
-- password is stored.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_APPLY(IN p_character_idx INT, IN p_hash VARCHAR(64),
                                                       IN p_option INT UNSIGNED, IN p_without_password BOOLEAN,
                                                       OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    CALL GP_CHARACTER_ITEMPWD_VERIFY(p_character_idx, p_hash, p_result);
    IF p_result = 2 AND p_without_password AND (p_option & 1) = 0 THEN
        SET p_result = 0;
    END IF;
    IF p_result = 0 THEN
        UPDATE TB_CHARACTER SET option_word = p_option WHERE character_idx = p_character_idx;
    END IF;
    COMMIT;
END //

-- Unlocks for the session: the option word carries the unlock bit.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_CHECK(IN p_character_idx INT, IN p_hash VARCHAR(64),
                                                       INOUT p_option INT UNSIGNED, OUT p_result INT)
BEGIN
    CALL GP_CHARACTER_ITEMPWD_APPLY(p_character_idx, p_hash, p_option, FALSE, p_result);
END //

-- Switches the lock: on needs the stored password; off is also allowed while none is stored.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_USE(IN p_character_idx INT, IN p_hash VARCHAR(64),
                                                     INOUT p_option INT UNSIGNED, OUT p_result INT)
BEGIN
    CALL GP_CHARACTER_ITEMPWD_APPLY(p_character_idx, p_hash, p_option, TRUE, p_result);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_ITEMPWD_OPTION(IN p_character_idx INT, INOUT p_option INT UNSIGNED,
                                                        OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET option_word = p_option WHERE character_idx = p_character_idx;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx), 0, 1);
END //

-- A one-time key for the shop's login of the character from the address; empty for an unknown character.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_GAMESHOP_LOGIN(IN p_character_idx INT, IN p_address VARCHAR(20),
                                                        INOUT p_key VARCHAR(32))
BEGIN
    SET p_key = '';
    IF EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx) THEN
        SET p_key = LOWER(HEX(RANDOM_BYTES(16)));
        INSERT INTO TB_GAMESHOP_LOGIN (character_idx, address, login_key)
        VALUES (p_character_idx, p_address, p_key)
        ON DUPLICATE KEY UPDATE address = p_address, login_key = p_key, created_at = CURRENT_TIMESTAMP;
    END IF;
END //

DELIMITER ;
