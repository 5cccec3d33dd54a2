-- Logins and the hand-over between the login server and the world servers. Error codes:
--   GP_MEMBER_LOGIN   0 logged in, 7 the member is logged in elsewhere (request 34 ends that session) or
--                     handed over to a world server within the last 60 seconds, 9 the login limit of a failed
--                     anti-macro trial runs (GP_MEMBER_LOGIN_LIMIT_TIME)
--   GP_MEMBER_LOGOUT  0 logged out, 1 no such login
--   GP_GAME_TO_GAME   0 row written, 1 no such login, 2 the channel is not running or has no address
--   GP_MEMBER_CHECK   0 admitted, 1 no come-in-game row for this login, member and channel, 2 it expired
DROP PROCEDURE IF EXISTS GP_MEMBER_LOGIN;
DROP PROCEDURE IF EXISTS GP_MEMBER_LOGOUT;
DROP PROCEDURE IF EXISTS GP_LOGIN_UPDATE;
DROP PROCEDURE IF EXISTS GP_GAME_TO_GAME;
DROP PROCEDURE IF EXISTS GP_MEMBER_CHECK;
DROP PROCEDURE IF EXISTS GP_MEMBER_TWITTER;
DELIMITER //
CREATE PROCEDURE GP_MEMBER_LOGIN(IN p_member_idx INT, IN p_level TINYINT, IN p_pc_bang INT, OUT p_login_idx INT,
                                 OUT p_last_server INT, OUT p_last_channel INT, OUT p_twitter_id VARCHAR(20),
                                 OUT p_twitter_pw VARCHAR(30), OUT p_error INT)
BEGIN
    DECLARE v_idx INT DEFAULT 0;
    DECLARE v_tries INT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; -- a missing row leaves the defaults
    SET p_login_idx = 0, p_last_server = 0, p_last_channel = 0, p_twitter_id = NULL, p_twitter_pw = NULL;
    -- A login not refreshed for 5 minutes is abandoned; one handed over whose come-in-game row expired unused
    -- (no world server took the client) is released with that row.
    DELETE FROM TB_LOGIN WHERE member_idx = p_member_idx AND (updated_at < NOW() - INTERVAL 5 MINUTE OR login_idx IN
        (SELECT login_idx FROM TB_GAME_TO_GAME WHERE member_idx = p_member_idx AND expires_at < NOW(3)));
    DELETE FROM TB_GAME_TO_GAME WHERE member_idx = p_member_idx AND expires_at < NOW(3);
    -- Checked first: a barred member is told so, not asked to end a session it could not take up.
    IF EXISTS (SELECT 1 FROM TB_MEMBER_TRIAL WHERE member_idx = p_member_idx AND blocked_until > NOW()) THEN
        SET p_error = 9;
    ELSEIF EXISTS (SELECT 1 FROM TB_LOGIN WHERE member_idx = p_member_idx) THEN
        SET p_error = 7;
    ELSE
        -- A random positive index that no live login uses.
        REPEAT
            SET v_idx = 1 + FLOOR(RAND() * 2147483646), v_tries = v_tries + 1;
        UNTIL NOT EXISTS (SELECT 1 FROM TB_LOGIN WHERE login_idx = v_idx) OR v_tries > 8 END REPEAT;
        INSERT IGNORE INTO TB_MEMBER (member_idx) VALUES (p_member_idx);
        INSERT INTO TB_LOGIN (login_idx, member_idx, s_level, pc_bang) VALUES (v_idx, p_member_idx, p_level, p_pc_bang);
        SELECT last_server, last_channel, LEFT(twitter_id, 20), LEFT(twitter_pw, 30)
          INTO p_last_server, p_last_channel, p_twitter_id, p_twitter_pw
          FROM TB_MEMBER WHERE member_idx = p_member_idx;
        SET p_login_idx = v_idx, p_error = 0;
    END IF;
END //

CREATE PROCEDURE GP_MEMBER_LOGOUT(IN p_login_idx INT, IN p_member_idx INT, OUT p_error INT)
BEGIN
    DELETE FROM TB_GAME_TO_GAME WHERE login_idx = p_login_idx;
    DELETE FROM TB_LOGIN WHERE login_idx = p_login_idx AND member_idx = p_member_idx;
    SET p_error = IF(ROW_COUNT() = 1, 0, 1);
END //

CREATE PROCEDURE GP_LOGIN_UPDATE(IN p_login_idx INT)
BEGIN
    UPDATE TB_LOGIN SET updated_at = NOW() WHERE login_idx = p_login_idx;
END //

-- Writes the come-in-game row for a move to (server, channel) and returns that channel's address and port.
CREATE PROCEDURE GP_GAME_TO_GAME(IN p_login_idx INT, IN p_server INT, IN p_channel INT, IN p_from_channel INT,
                                 IN p_character_idx INT, IN p_flag INT, OUT p_address INT, OUT p_port SMALLINT,
                                 OUT p_error INT)
BEGIN
    DECLARE v_member INT DEFAULT NULL;
    DECLARE v_address INT DEFAULT NULL;
    DECLARE v_port SMALLINT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; -- a missing row leaves the defaults
    SET p_address = 0, p_port = 0, p_error = 1;
    SELECT member_idx INTO v_member FROM TB_LOGIN WHERE login_idx = p_login_idx;
    IF v_member IS NOT NULL THEN
        SELECT address_num, port INTO v_address, v_port FROM TB_CHANNEL
         WHERE server_num = p_server AND channel_num = p_channel AND status BETWEEN 1 AND 5 AND address_num <> 0;
        IF v_address IS NULL THEN
            SET p_error = 2;
        ELSE
            REPLACE INTO TB_GAME_TO_GAME (login_idx, member_idx, server_num, channel_num, from_channel,
                                          character_idx, expires_at)
            VALUES (p_login_idx, v_member, p_server, p_channel, p_from_channel, p_character_idx,
                    NOW(3) + INTERVAL 60 SECOND);
            UPDATE TB_MEMBER SET last_server = p_server, last_channel = p_channel WHERE member_idx = v_member;
            SET p_address = v_address, p_port = v_port, p_error = 0;
        END IF;
    END IF;
END //

-- A world server admits a connecting client: the come-in-game row must name this login, member, server and
-- channel and be unexpired; it is consumed, so it admits one connection only.
CREATE PROCEDURE GP_MEMBER_CHECK(IN p_login_idx INT, IN p_member_idx INT, IN p_server INT, IN p_channel INT,
                                 OUT p_last_channel INT, OUT p_character_idx INT, OUT p_flag TINYINT,
                                 OUT p_level TINYINT, OUT p_pc_bang INT, OUT p_result INT)
BEGIN
    DECLARE v_expires DATETIME(3) DEFAULT NULL;
    DECLARE v_from INT DEFAULT 0;
    DECLARE v_character INT DEFAULT 0;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; -- a missing row leaves the defaults
    SET p_last_channel = 0, p_character_idx = 0, p_flag = 0, p_level = 0, p_pc_bang = 0, p_result = 1;
    START TRANSACTION;
    SELECT expires_at, from_channel, character_idx INTO v_expires, v_from, v_character FROM TB_GAME_TO_GAME
     WHERE login_idx = p_login_idx AND member_idx = p_member_idx AND server_num = p_server
       AND channel_num = p_channel FOR UPDATE;
    IF v_expires IS NOT NULL THEN
        DELETE FROM TB_GAME_TO_GAME WHERE login_idx = p_login_idx;
        IF v_expires < NOW(3) THEN
            SET p_result = 2;
        ELSE
            UPDATE TB_LOGIN SET server_num = p_server, channel_num = p_channel, updated_at = NOW()
             WHERE login_idx = p_login_idx;
            SELECT s_level, pc_bang INTO p_level, p_pc_bang FROM TB_LOGIN WHERE login_idx = p_login_idx;
            SET p_last_channel = v_from, p_character_idx = v_character, p_result = 0;
        END IF;
    END IF;
    COMMIT;
END //

-- The member's linked social-network account, returned with every login; empty texts arrive as NULL and clear it.
CREATE PROCEDURE GP_MEMBER_TWITTER(IN p_member_idx INT, IN p_user_id VARCHAR(100), IN p_password VARCHAR(100))
BEGIN
    INSERT INTO TB_MEMBER (member_idx, twitter_id, twitter_pw) VALUES (p_member_idx, p_user_id, p_password)
    ON DUPLICATE KEY UPDATE twitter_id = VALUES(twitter_id), twitter_pw = VALUES(twitter_pw);
END //
DELIMITER ;
