-- A character's saved influences (TB_CHARACTER_INFLUENCE).
DELIMITER //

-- The rows kept for the character, oldest first; they are marked deleted: the next save writes the live ones
-- again under the same index.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_INFLUENCE_SELECT(IN p_character_idx INT)
BEGIN
    SELECT influence_row, influence_idx, attacker_id, attacker_type, real_time, remain_ms, end_date, dot_remain1,
           dot_remain2, dot_value1, dot_value2, saved_flag, attacker_lv, min_attack, max_attack, heal_power,
           guard_count, guard_value
      FROM TB_CHARACTER_INFLUENCE
     WHERE character_idx = p_character_idx AND IS_DEL = 0 ORDER BY influence_row;
    UPDATE TB_CHARACTER_INFLUENCE SET IS_DEL = 1 WHERE character_idx = p_character_idx AND IS_DEL = 0;
END //

-- One influence: a row index of 0 (or one no longer there) makes a new row, whose index comes back; p_ended 1
-- stores the row deleted (a paid influence that ended). Result 0.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_INFLUENCE_UPDATE(
    IN p_character_idx INT, IN p_influence_idx INT, IN p_attacker_id INT, IN p_attacker_type INT,
    IN p_real_time TINYINT, IN p_remain_ms INT UNSIGNED, IN p_end_date DATETIME, IN p_dot_remain1 INT UNSIGNED,
    IN p_dot_remain2 INT UNSIGNED, IN p_dot_value1 INT, IN p_dot_value2 INT, IN p_saved_flag INT,
    IN p_attacker_lv TINYINT UNSIGNED, IN p_min_attack INT UNSIGNED, IN p_max_attack INT UNSIGNED,
    IN p_heal_power INT UNSIGNED, IN p_guard_count TINYINT UNSIGNED, IN p_guard_value SMALLINT UNSIGNED,
    OUT p_result INT, INOUT p_row INT, IN p_ended TINYINT)
BEGIN
    UPDATE TB_CHARACTER_INFLUENCE
       SET influence_idx = p_influence_idx, attacker_id = p_attacker_id, attacker_type = p_attacker_type,
           real_time = p_real_time, remain_ms = p_remain_ms, end_date = p_end_date, dot_remain1 = p_dot_remain1,
           dot_remain2 = p_dot_remain2, dot_value1 = p_dot_value1, dot_value2 = p_dot_value2,
           saved_flag = p_saved_flag, attacker_lv = p_attacker_lv, min_attack = p_min_attack,
           max_attack = p_max_attack, heal_power = p_heal_power, guard_count = p_guard_count,
           guard_value = p_guard_value, IS_DEL = IF(p_ended = 1, 1, 0)
     WHERE influence_row = p_row AND character_idx = p_character_idx AND p_row <> 0;
    IF ROW_COUNT() = 0 AND NOT EXISTS (SELECT 1 FROM TB_CHARACTER_INFLUENCE
                                        WHERE influence_row = p_row AND character_idx = p_character_idx) THEN
        INSERT INTO TB_CHARACTER_INFLUENCE (character_idx, influence_idx, attacker_id, attacker_type, real_time,
                                            remain_ms, end_date, dot_remain1, dot_remain2, dot_value1, dot_value2,
                                            saved_flag, attacker_lv, min_attack, max_attack, heal_power,
                                            guard_count, guard_value, IS_DEL)
             VALUES (p_character_idx, p_influence_idx, p_attacker_id, p_attacker_type, p_real_time, p_remain_ms,
                     p_end_date, p_dot_remain1, p_dot_remain2, p_dot_value1, p_dot_value2, p_saved_flag,
                     p_attacker_lv, p_min_attack, p_max_attack, p_heal_power, p_guard_count, p_guard_value,
                     IF(p_ended = 1, 1, 0));
        SET p_row = LAST_INSERT_ID();
    END IF;
    SET p_result = 0;
END //

DELIMITER ;
