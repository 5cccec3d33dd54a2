-- Server and channel table: definitions, channel registration and status, load and shutdown.
DROP PROCEDURE IF EXISTS GP_MATRIX_CREATE;
DROP PROCEDURE IF EXISTS GP_SERVER_LIST;
DROP PROCEDURE IF EXISTS GP_CHANNEL_CHECK;
DROP PROCEDURE IF EXISTS GP_CHANNEL_UPDATE;
DROP PROCEDURE IF EXISTS GP_CONCURRENT_USER;
DROP PROCEDURE IF EXISTS GP_SERVERDOWN;
DELIMITER //
-- Start of a login server: drops come-in-game rows that can no longer be used, with the logins they held (as a
-- login of that member would: once the row is gone nothing else would release them); returns the number of servers.
CREATE PROCEDURE GP_MATRIX_CREATE(OUT p_servers INT)
BEGIN
    DECLARE v_now DATETIME(3) DEFAULT NOW(3);
    DELETE FROM TB_LOGIN WHERE login_idx IN (SELECT login_idx FROM TB_GAME_TO_GAME WHERE expires_at < v_now);
    DELETE FROM TB_GAME_TO_GAME WHERE expires_at < v_now;
    SELECT COUNT(*) INTO p_servers FROM TB_SERVER;
END //

CREATE PROCEDURE GP_SERVER_LIST()
BEGIN
    SELECT server_num, name, description, status, age_limit FROM TB_SERVER ORDER BY server_num;
END //

-- Registration of a world server's channel at its start: p_result 0, or 1 when the server is not defined. The
-- logins the channel held belong to a run that has ended (a killed process logged nobody out) and are released;
-- one being handed over to another channel keeps its row.
CREATE PROCEDURE GP_CHANNEL_CHECK(IN p_server INT, OUT p_name VARCHAR(50), OUT p_description VARCHAR(200),
                                  INOUT p_channel INT, IN p_address VARCHAR(20), IN p_address_num INT,
                                  IN p_port SMALLINT, OUT p_result INT)
BEGIN
    SET p_name = '', p_description = '', p_result = 1;
    IF EXISTS (SELECT 1 FROM TB_SERVER WHERE server_num = p_server) THEN
        SELECT name, description INTO p_name, p_description FROM TB_SERVER WHERE server_num = p_server;
        INSERT INTO TB_CHANNEL (server_num, channel_num, status, address, address_num, port, updated_at)
        VALUES (p_server, p_channel, 1, IFNULL(p_address, ''), p_address_num, p_port, NOW())
        ON DUPLICATE KEY UPDATE status = 1, address = VALUES(address), address_num = VALUES(address_num),
                                port = VALUES(port), updated_at = NOW();
        DELETE FROM TB_LOGIN WHERE server_num = p_server AND channel_num = p_channel AND login_idx NOT IN
            (SELECT login_idx FROM TB_GAME_TO_GAME WHERE expires_at >= NOW(3));
        SET p_result = 0;
    END IF;
END //

-- A status from the link: it changes only a channel that registered at its start and has not stopped since. A
-- status datagram is not proof that a world server runs there: it neither adds a channel nor brings back one that
-- stopped, whose address may belong to another channel by now. p_result 0, or 1 for a channel not registered so
-- (the login server then keeps it off its list).
CREATE PROCEDURE GP_CHANNEL_UPDATE(IN p_server INT, IN p_channel INT, IN p_status TINYINT, OUT p_result INT)
BEGIN
    SET p_result = 1;
    IF EXISTS (SELECT 1 FROM TB_CHANNEL WHERE server_num = p_server AND channel_num = p_channel AND status <> 0
                                          AND address_num <> 0) THEN
        UPDATE TB_CHANNEL SET status = p_status, updated_at = NOW()
         WHERE server_num = p_server AND channel_num = p_channel AND status <> 0 AND address_num <> 0;
        SET p_result = 0;
    END IF;
END //

-- Members logged in on the server's channels (live logins only).
CREATE PROCEDURE GP_CONCURRENT_USER(IN p_server INT, OUT p_users INT)
BEGIN
    SELECT COUNT(*) INTO p_users FROM TB_LOGIN
     WHERE server_num = p_server AND updated_at >= NOW() - INTERVAL 5 MINUTE;
END //

CREATE PROCEDURE GP_SERVERDOWN(IN p_server INT, IN p_channel INT)
BEGIN
    UPDATE TB_CHANNEL SET status = 0, updated_at = NOW() WHERE server_num = p_server AND channel_num = p_channel;
    DELETE FROM TB_GAME_TO_GAME WHERE server_num = p_server AND channel_num = p_channel;
END //
DELIMITER ;
