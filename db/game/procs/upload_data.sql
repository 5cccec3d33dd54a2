-- The row procedures of the data managers' table uploads: one call per row, the result 0 where the call has one.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_SKILLLIST_PC_INSERT(
    IN p_skill INT, IN p2 INT, IN p3 INT, IN p_slot_type TINYINT, IN p7 TINYINT, IN p8 TINYINT,
    IN p9 INT, IN p10 INT, IN p11 INT, IN p12 INT, IN p13 INT, IN p14 INT, IN p16 INT, IN p17 TINYINT,
    IN p18 INT, IN p_steps TINYINT, OUT p_result INT)
BEGIN
    INSERT INTO TB_SKILLLIST_PC (skill_idx, c2, c3, slot_type, c7, c8, c9, c10, c11, c12, c13, c14, c16, c17, c18,
                                 step_count)
    VALUES (p_skill, p2, p3, p_slot_type, p7, p8, p9, p10, p11, p12, p13, p14, p16, p17, p18, p_steps);
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_DEFAULT_SKILL_INSERT(
    IN p_class INT UNSIGNED, IN p_skill INT UNSIGNED, IN p_slot TINYINT UNSIGNED, IN p_job INT UNSIGNED,
    OUT p_result INT)
BEGIN
    INSERT INTO TB_DEFAULT_SKILL (job_class, skill_idx, slot, job_idx) VALUES (p_class, p_skill, p_slot, p_job);
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_JOBTREE_INSERT(IN p_job INT UNSIGNED, IN p_ancestor INT UNSIGNED, OUT p_result INT)
BEGIN
    INSERT INTO TB_JOBTREE (job_idx, ancestor_idx) VALUES (p_job, p_ancestor);
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_QUEST_DEFINE_INSERT(
    IN p_quest INT, IN p_title INT, IN p_event_kind TINYINT, IN p_group SMALLINT, IN p_give_npc INT,
    IN p_take_npc INT, IN p_repeat TINYINT, IN p_select_count SMALLINT, IN p_duty_summary BIGINT,
    IN p_is_event TINYINT)
BEGIN
    INSERT INTO TB_QUEST_DEFINE (quest_idx, title, event_kind, quest_group, give_npc, take_npc, repeat_kind,
                                 select_count, duty_summary, is_event)
    VALUES (p_quest, p_title, p_event_kind, p_group, p_give_npc, p_take_npc, p_repeat, p_select_count,
            p_duty_summary, p_is_event);
END //

-- Empties the drop limits in place of a truncation.
CREATE OR REPLACE PROCEDURE GP_ITEM_DROPLIMIT_CLEAR(OUT p_result INT)
BEGIN
    DELETE FROM TB_ITEM_DROPLIMIT;
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_DROPLIMIT_INSERT(
    IN p_item INT, IN p_limit INT, IN p_min INT, IN p_max INT, IN p_delay INT, IN p_day FLOAT, IN p_night FLOAT,
    OUT p_result INT)
BEGIN
    INSERT INTO TB_ITEM_DROPLIMIT (drop_key, limit_count, delay_min, delay_max, delay_ms, day_factor, night_factor)
    VALUES (p_item, p_limit, p_min, p_max, p_delay, p_day, p_night);
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_GUILD_EXP_INSERT(IN p_level INT, IN p_point_sum BIGINT)
BEGIN
    INSERT INTO TB_GUILD_EXP (guild_level, point_sum) VALUES (p_level, p_point_sum);
END //

DELIMITER ;
