-- A character's learned skills (TB_CHARACTER_SKILL, level = step + 1) and their saved cool times.
DELIMITER //

-- Skill, step and the cool time left in ms of every learned skill; the saved cool times are taken: the next logout
-- saves them anew.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_SELECT(IN p_character_idx INT)
BEGIN
    SELECT s.skill_idx, GREATEST(s.level, 1) - 1, IFNULL(c.remaining_ms, 0)
      FROM TB_CHARACTER_SKILL s
      LEFT JOIN TB_CHARACTER_SKILL_COOLTIME c ON c.character_idx = s.character_idx AND c.skill_idx = s.skill_idx
     WHERE s.character_idx = p_character_idx ORDER BY s.skill_idx;
    DELETE FROM TB_CHARACTER_SKILL_COOLTIME WHERE character_idx = p_character_idx;
END //

-- The skill points left after a learned skill or step (one row changed): result 0; nothing learned: 1.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_PAY(IN p_learned INT, IN p_character_idx INT UNSIGNED,
                                                   IN p_points_left INT UNSIGNED, OUT p_result INT)
BEGIN
    IF p_learned = 1 THEN
        UPDATE TB_CHARACTER SET skill_point = p_points_left WHERE character_idx = p_character_idx;
        SET p_result = 0;
    ELSE
        SET p_result = 1;
    END IF;
END //

-- A new skill at step 0 and the character's skill points left after paying for it; result 1 when the skill is
-- learned already.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_INSERT(IN p_character_idx INT UNSIGNED, IN p_skill_idx INT UNSIGNED,
                                                      IN p_points SMALLINT UNSIGNED, IN p_step TINYINT UNSIGNED,
                                                      IN p_points_left INT UNSIGNED, OUT p_result INT)
BEGIN
    INSERT IGNORE INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level)
        VALUES (p_character_idx, p_skill_idx, p_step + 1);
    CALL GP_CHARACTER_SKILL_PAY(ROW_COUNT(), p_character_idx, p_points_left, p_result);
END //

-- The next step of a learned skill and the skill points left; result 1 when the skill is not at the step before.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_UPDATE(IN p_character_idx INT UNSIGNED, IN p_skill_idx INT UNSIGNED,
                                                      IN p_step TINYINT UNSIGNED, IN p_points SMALLINT UNSIGNED,
                                                      IN p_points_left INT UNSIGNED, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER_SKILL SET level = p_step + 1
     WHERE character_idx = p_character_idx AND skill_idx = p_skill_idx AND level = p_step;
    CALL GP_CHARACTER_SKILL_PAY(ROW_COUNT(), p_character_idx, p_points_left, p_result);
END //

-- One cool time left at logout, in ms.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_COOLTIME(IN p_character_idx INT, IN p_skill_idx INT UNSIGNED,
                                                        IN p_remaining_ms INT)
BEGIN
    INSERT INTO TB_CHARACTER_SKILL_COOLTIME (character_idx, skill_idx, remaining_ms)
        VALUES (p_character_idx, p_skill_idx, p_remaining_ms)
        ON DUPLICATE KEY UPDATE remaining_ms = p_remaining_ms;
END //

-- The game master's grant: the skill at that step whether it is held or not, as the grant in memory sets it; result
-- 1 when there is no such character.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_CHEAT_SET(IN p_character_idx INT UNSIGNED, IN p_skill_idx INT UNSIGNED,
                                                         IN p_step TINYINT UNSIGNED, OUT p_result INT)
BEGIN
    IF EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx) THEN
        INSERT INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level)
            VALUES (p_character_idx, p_skill_idx, p_step + 1)
            ON DUPLICATE KEY UPDATE level = p_step + 1;
        SET p_result = 0;
    ELSE
        SET p_result = 1;
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_CHEAT_INSERT(IN p_character_idx INT UNSIGNED,
                                                            IN p_skill_idx INT UNSIGNED, IN p_step TINYINT UNSIGNED,
                                                            OUT p_result INT)
BEGIN
    CALL GP_CHARACTER_SKILL_CHEAT_SET(p_character_idx, p_skill_idx, p_step, p_result);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_SKILL_CHEAT_UPDATE(IN p_character_idx INT UNSIGNED,
                                                            IN p_skill_idx INT UNSIGNED, IN p_step TINYINT UNSIGNED,
                                                            OUT p_result INT)
BEGIN
    CALL GP_CHARACTER_SKILL_CHEAT_SET(p_character_idx, p_skill_idx, p_step, p_result);
END //

DELIMITER ;
