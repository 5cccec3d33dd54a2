-- The world server's member-out and the anti-macro trial: cool-down, protection and login limit per member.
DELIMITER //

-- A refused member check: the come-in-game row of that login goes, the live login stays with its own session.
CREATE OR REPLACE PROCEDURE GP_MEMBER_OUT(IN p_login_idx INT, IN p_member_idx INT)
BEGIN
    DELETE FROM TB_GAME_TO_GAME WHERE login_idx = p_login_idx AND member_idx = p_member_idx;
END //

-- Seconds of cool-down and of protection left (0 when none).
CREATE OR REPLACE PROCEDURE GP_MEMBER_TRIAL_SELECT(IN p_member_idx INT, INOUT p_cooldown INT, INOUT p_protection INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_cooldown = 0, p_protection = 0;
    SELECT GREATEST(0, IFNULL(TIMESTAMPDIFF(SECOND, NOW(), cooldown_until), 0)),
           GREATEST(0, IFNULL(TIMESTAMPDIFF(SECOND, NOW(), protected_until), 0))
      INTO p_cooldown, p_protection FROM TB_MEMBER_TRIAL WHERE member_idx = p_member_idx;
END //

-- Whether the member may accuse somebody now: result 0, or 2 while its wait after its last accusation runs
-- (p_value: seconds left).
CREATE OR REPLACE PROCEDURE GP_MEMBER_TRIAL_CHECK(IN p_member_idx INT, OUT p_value INT, OUT p_result INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_value = 0;
    SELECT GREATEST(0, IFNULL(TIMESTAMPDIFF(SECOND, NOW(), cooldown_until), 0)) INTO p_value
      FROM TB_MEMBER_TRIAL WHERE member_idx = p_member_idx;
    SET p_result = IF(p_value > 0, 2, 0);
END //

-- The member may ask for its next trial p_seconds from now.
CREATE OR REPLACE PROCEDURE GP_MEMBER_TRIAL_UPDATE(IN p_member_idx INT, INOUT p_seconds INT, INOUT p_result INT)
BEGIN
    INSERT INTO TB_MEMBER_TRIAL (member_idx, cooldown_until) VALUES (p_member_idx, NOW() + INTERVAL p_seconds SECOND)
    ON DUPLICATE KEY UPDATE cooldown_until = VALUES(cooldown_until);
    SET p_result = 0;
END //

-- Nobody may ask a trial of the member for p_seconds from now.
CREATE OR REPLACE PROCEDURE GP_MEMBER_TRIAL_REJECT_UPDATE(IN p_member_idx INT, IN p_seconds INT, INOUT p_result INT)
BEGIN
    INSERT INTO TB_MEMBER_TRIAL (member_idx, protected_until) VALUES (p_member_idx, NOW() + INTERVAL p_seconds SECOND)
    ON DUPLICATE KEY UPDATE protected_until = VALUES(protected_until);
    SET p_result = 0;
END //

-- One more failed trial of the member (p_flag nonzero), answered with the count so far.
CREATE OR REPLACE PROCEDURE GP_MEMBER_LOGIN_LIMIT_COUNT(IN p_member_idx INT, IN p_flag SMALLINT, INOUT p_count INT)
BEGIN
    INSERT INTO TB_MEMBER_TRIAL (member_idx, limit_count) VALUES (p_member_idx, IF(p_flag <> 0, 1, 0))
    ON DUPLICATE KEY UPDATE limit_count = limit_count + IF(p_flag <> 0, 1, 0);
    SELECT limit_count INTO p_count FROM TB_MEMBER_TRIAL WHERE member_idx = p_member_idx;
END //

-- The member may not log in for an hour per failed trial counted.
CREATE OR REPLACE PROCEDURE GP_MEMBER_LOGIN_LIMIT_TIME(IN p_member_idx INT, INOUT p_result INT)
BEGIN
    UPDATE TB_MEMBER_TRIAL SET blocked_until = NOW() + INTERVAL GREATEST(1, limit_count) HOUR
     WHERE member_idx = p_member_idx;
    SET p_result = 0;
END //

DELIMITER ;
