-- The level-up mail's item and job-change entries (its message entry is GP_EVENT_POST_INSERT_LEVELUP_MSG) and the
-- force points' save. Result codes: 0 written; GP_CHARACTER_FORCEPOINT_UPDATE 1 no such character.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_EVENT_POST_INSERT_LEVELUP_ITEM(IN p_character_idx INT, IN p_name VARCHAR(16),
                                                              IN p_level TINYINT, IN p_job INT, IN p_kind TINYINT,
                                                              IN p_message TINYINT, IN p_item1 INT, IN p_count1 INT,
                                                              IN p_item2 INT, IN p_count2 INT, OUT p_result INT)
BEGIN
    INSERT INTO TB_EVENT_POST_LEVELUP (character_idx, name, kind, level, message, job, item1, count1, item2, count2,
                                       item_count)
    VALUES (p_character_idx, p_name, p_kind, p_level, p_message, p_job, p_item1, p_count1, p_item2, p_count2,
            (p_item1 <> 0) + (p_item2 <> 0));
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_EVENT_POST_INSERT_LEVELUP_JOB_CHANGE(IN p_character_idx INT, IN p_name VARCHAR(16),
                                                                    IN p_level TINYINT, IN p_job_change INT,
                                                                    IN p_kind TINYINT, IN p_message TINYINT,
                                                                    OUT p_result INT)
BEGIN
    INSERT INTO TB_EVENT_POST_LEVELUP (character_idx, name, kind, level, message, job_change, item_count)
    VALUES (p_character_idx, p_name, p_kind, p_level, p_message, p_job_change, 0);
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_FORCEPOINT_UPDATE(IN p_character_idx INT UNSIGNED,
                                                           IN p_force_point INT UNSIGNED, IN p_value3 INT UNSIGNED,
                                                           IN p_value4 INT UNSIGNED, IN p_value5 INT UNSIGNED,
                                                           IN p_value6 INT UNSIGNED, IN p_value7 INT UNSIGNED,
                                                           IN p_value8 INT UNSIGNED, IN p_value9 INT UNSIGNED,
                                                           OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET force_point = p_force_point WHERE character_idx = p_character_idx;
    SET p_result = IF(ROW_COUNT() = 1 OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx),
                      0, 1);
END //

DELIMITER ;
