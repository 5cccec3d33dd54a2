-- The web checks of Gatehost. Result codes handed to the client unchanged:
--   launcher check: 0 passed, -1 unknown account, -2 no launcher session or wrong key, -3 session expired,
--                   4 account blocked
--   id/password and code checks: 0 passed, 3 unknown account or wrong password, 5 account blocked,
--                   6 the account's login code is missing or wrong
DROP PROCEDURE IF EXISTS GameLogin_SessionLog_Proc;
DROP PROCEDURE IF EXISTS sp_member_check;
DROP PROCEDURE IF EXISTS sp_member_login_ver2;
DROP PROCEDURE IF EXISTS sp_password_check;
DELIMITER //
CREATE PROCEDURE GameLogin_SessionLog_Proc(IN p_loginid VARCHAR(32), IN p_kind INT, IN p_address VARCHAR(15),
                                          IN p_key VARCHAR(4), IN p_mode0 TINYINT, OUT p_ret INT,
                                          OUT p_member_idx INT, OUT p_level TINYINT, OUT p_age INT,
                                          OUT p_pc_bang INT)
BEGIN
    DECLARE v_idx INT DEFAULT NULL;
    DECLARE v_blocked TINYINT DEFAULT 0;
    DECLARE v_key VARCHAR(4) DEFAULT NULL;
    DECLARE v_expires DATETIME DEFAULT NULL;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; -- a missing row leaves the defaults
    SET p_ret = -1, p_member_idx = 0, p_level = 0, p_age = 0, p_pc_bang = 0;
    SELECT id_idx, blocked, s_level, age, pc_bang INTO v_idx, v_blocked, p_level, p_age, p_pc_bang
      FROM member_account WHERE id_loginid = p_loginid LIMIT 1;
    IF v_idx IS NOT NULL THEN
        SET p_member_idx = v_idx;
        SELECT launcher_key, expires_at INTO v_key, v_expires FROM launcher_session WHERE id_loginid = p_loginid;
        IF v_key IS NULL OR p_key IS NULL OR v_key <> p_key THEN
            SET p_ret = -2;
        ELSEIF v_expires < NOW() THEN
            SET p_ret = -3;
        ELSEIF v_blocked <> 0 THEN
            SET p_ret = 4;
        ELSE
            SET p_ret = 0;
            DELETE FROM launcher_session WHERE id_loginid = p_loginid;
            UPDATE member_account SET last_login_at = NOW(), last_address = p_address WHERE id_idx = v_idx;
        END IF;
    END IF;
    IF p_ret <> 0 THEN
        SET p_level = 0, p_age = 0, p_pc_bang = 0;
    END IF;
    INSERT INTO launcher_session_log (id_loginid, address, result) VALUES (p_loginid, IFNULL(p_address, ''), p_ret);
END //

-- Shared by the two password checks: p_verified is the stored text that Gatehost found the password to match
-- (empty when it did not); the check passes only while the account still holds that text.
CREATE PROCEDURE sp_password_check(IN p_loginid VARCHAR(20), IN p_verified VARCHAR(255), IN p_code VARCHAR(4),
                                   OUT p_member_idx INT, OUT p_level TINYINT, OUT p_age INT, OUT p_pc_bang INT,
                                   OUT p_error INT)
BEGIN
    DECLARE v_stored VARCHAR(255) DEFAULT NULL;
    DECLARE v_code VARCHAR(4) DEFAULT NULL;
    DECLARE v_blocked TINYINT DEFAULT 0;
    DECLARE v_idx INT DEFAULT NULL;
    DECLARE v_level TINYINT DEFAULT 0;
    DECLARE v_age INT DEFAULT 0;
    DECLARE v_pc INT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; -- a missing row leaves the defaults
    SET p_member_idx = 0, p_level = 0, p_age = 0, p_pc_bang = 0, p_error = 3;
    SELECT id_idx, fn_password_stored(pw_stored, pw_salt, pw_hash, pw_rounds), login_code, blocked, s_level, age,
           pc_bang
      INTO v_idx, v_stored, v_code, v_blocked, v_level, v_age, v_pc
      FROM member_account WHERE id_loginid = p_loginid LIMIT 1;
    IF v_idx IS NOT NULL AND p_verified IS NOT NULL AND p_verified <> '' AND v_stored = p_verified THEN
        IF v_blocked <> 0 THEN
            SET p_error = 5;
        ELSEIF v_code IS NOT NULL AND v_code <> '' AND (p_code IS NULL OR p_code <> v_code) THEN
            SET p_error = 6;
        ELSE
            SET p_error = 0, p_member_idx = v_idx, p_level = v_level, p_age = v_age, p_pc_bang = v_pc;
        END IF;
    END IF;
END //

CREATE PROCEDURE sp_member_check(OUT p_member_idx INT, IN p_loginid VARCHAR(20), IN p_verified VARCHAR(255),
                                 IN p_code VARCHAR(4), OUT p_level TINYINT, IN p_mode0 TINYINT, OUT p_error INT)
BEGIN
    DECLARE v_age INT;
    DECLARE v_pc INT;
    CALL sp_password_check(p_loginid, p_verified, p_code, p_member_idx, p_level, v_age, v_pc, p_error);
    IF p_error = 0 THEN
        UPDATE member_account SET last_login_at = NOW() WHERE id_idx = p_member_idx;
    END IF;
END //

CREATE PROCEDURE sp_member_login_ver2(OUT p_member_idx INT, IN p_loginid VARCHAR(16), IN p_verified VARCHAR(255),
                                      IN p_code VARCHAR(4), IN p_address VARCHAR(15), OUT p_level TINYINT,
                                      IN p_mode0 TINYINT, OUT p_error INT, OUT p_age INT, OUT p_pc_bang INT)
BEGIN
    CALL sp_password_check(p_loginid, p_verified, p_code, p_member_idx, p_level, p_age, p_pc_bang, p_error);
    IF p_error = 0 THEN
        UPDATE member_account SET last_login_at = NOW(), last_address = p_address WHERE id_idx = p_member_idx;
    END IF;
END //
DELIMITER ;
