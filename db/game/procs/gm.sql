-- A game master's job change and the timed events.
--   GP_CHARACTER_GM_JOB_UPDATE  the character's job; the default skills of his class for the job come back as rows
--   GP_GM_EVENT_INSERT          the new event's index (0 when the times are reversed) and 0
--   GP_GM_EVENT_UPDATE          the event ends now: its influence and 0, or 1 when there is no such running event
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_GM_JOB_UPDATE(IN p_character_idx INT, IN p_job INT, IN p_tree_length INT,
                                                       IN p_class_group TINYINT)
BEGIN
    UPDATE TB_CHARACTER SET job = p_job WHERE character_idx = p_character_idx;
    SELECT skill_idx FROM TB_DEFAULT_SKILL
     WHERE job_class = p_class_group AND job_idx = p_job AND p_tree_length > 0
     ORDER BY row_idx;
END //

CREATE OR REPLACE PROCEDURE GP_GM_EVENT_INSERT(OUT p_event_idx INT, IN p_influence_idx INT, IN p_start DATETIME,
                                               IN p_end DATETIME, OUT p_result INT)
BEGIN
    SET p_event_idx = 0;
    SET p_result = 0;
    IF p_start < p_end THEN
        INSERT INTO TB_GM_EVENT (influence_idx, start_at, end_at) VALUES (p_influence_idx, p_start, p_end);
        SET p_event_idx = LAST_INSERT_ID();
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_GM_EVENT_UPDATE(IN p_event_idx INT, OUT p_influence_idx INT, OUT p_result INT)
BEGIN
    SET p_influence_idx = COALESCE((SELECT influence_idx FROM TB_GM_EVENT
                                     WHERE event_idx = p_event_idx AND end_at > NOW()), 0);
    IF p_influence_idx = 0 THEN
        SET p_result = 1;
    ELSE
        UPDATE TB_GM_EVENT SET end_at = NOW() WHERE event_idx = p_event_idx;
        SET p_result = 0;
    END IF;
END //

DELIMITER ;
