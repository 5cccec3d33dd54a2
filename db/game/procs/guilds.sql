-- Guilds: loading, creation and dissolution, members and their grades, saves. Result codes:
--   GP_GUILD_CREATE            0 created, 2 too little money, 3 already in a guild, 5 name taken
--   GP_GUILD_CREATE_BEGINNER   0 created, 3 already in a guild
--   GP_GUILD_DELETE(_BEGINNER) 0 deleted, 1 no such guild of that master, 3 other members, 4 money left,
--                              6 in a union
--   GP_GUILDUSER_ADD           0 added, 1 no such guild, 2 already in a guild, 5 the guild is full
--   GP_GUILDUSER_OUT           0 out (p_rejoin_at: the end of the rejoin block), 1 not a member
--   GP_GUILDUSER_GIVEPOSITION  0 changed, 1 not a member
--   GP_GUILD_UPDATE            0 saved, 1 no such guild
--   GP_GUILD_LEVELUP           0 raised, 1 no such guild
--   GP_GUILD_POINT_ADD         0 added, 1 no such guild
--   GP_GUILDUSER_DAYCHECK      0 checked, 1 not a member, 2 already checked until a later time
--   GP_GUILDSKILL_ADD          0 learned, 1 no such guild, 5 too few points
--   GP_GUILDINVEN_GRADE        0 set, 1 no such guild
--   GP_GUILDMARK_UPDATE        0 stored, 1 no such guild (or a beginner guild)
--   GP_GUILDUNION_ADD          0 allied, 1 either guild missing, 4 already allied, 6 a waiting time runs
--                              (p_until: its end)
--   GP_GUILDUNION_BREAK        0 broken (both guilds wait a day before a new union), 3 not allied
DELIMITER //

-- The guild row's columns in its order; the creation leaves out the kind.
CREATE OR REPLACE PROCEDURE GP_GUILD_SELECT(IN p_guild_idx INT)
BEGIN
    SELECT guild_idx, name, master_idx, master_name, kind, level, capacity, storage_size, exp, remain_point,
           total_point, money, finance, inven_limit, money_grade, item_grade, notice, mark_date, mark, deleted
      FROM TB_GUILD WHERE guild_idx = p_guild_idx;
END //

CREATE OR REPLACE PROCEDURE GP_GUILDUSER_SELECT(IN p_guild_idx INT)
BEGIN
    SELECT u.character_idx, IFNULL(c.name, ''), IFNULL(c.level, 1), IFNULL(c.job, 0), IFNULL(c.map_idx, 0),
           u.grade, u.day_check
      FROM TB_GUILD_USER u LEFT JOIN TB_CHARACTER c ON c.character_idx = u.character_idx
     WHERE u.guild_idx = p_guild_idx ORDER BY u.character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_GUILDSKILL_SELECT(IN p_guild_idx INT)
BEGIN
    SELECT skill_idx, step FROM TB_GUILD_SKILL WHERE guild_idx = p_guild_idx ORDER BY skill_idx;
END //

CREATE OR REPLACE PROCEDURE GP_GUILDUNION_SELECT(IN p_guild_idx INT)
BEGIN
    SELECT union_idx FROM TB_GUILD_UNION WHERE guild_idx = p_guild_idx ORDER BY union_idx;
END //

-- The founder pays the fee (p_money is negative) and becomes the master.
CREATE OR REPLACE PROCEDURE GP_GUILD_CREATE(IN p_name VARCHAR(21), IN p_character_idx INT,
                                            IN p_master_name VARCHAR(16), IN p_money INT, OUT p_result INT)
BEGIN
    DECLARE v_guild INT DEFAULT 0;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    IF EXISTS (SELECT 1 FROM TB_GUILD_USER WHERE character_idx = p_character_idx) THEN
        SET p_result = 3;
    ELSEIF p_name IS NULL OR CHAR_LENGTH(p_name) > 16 OR EXISTS (SELECT 1 FROM TB_GUILD WHERE name = p_name) THEN
        SET p_result = 5;
    ELSEIF NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx
                                                    AND money + p_money >= 0 FOR UPDATE) THEN
        SET p_result = 2;
    ELSE
        INSERT INTO TB_GUILD (name, master_idx, master_name, kind, level, capacity)
             VALUES (p_name, p_character_idx, IFNULL(p_master_name, ''), 0, 1, 20);
        SET v_guild = LAST_INSERT_ID();
        INSERT INTO TB_GUILD_USER (character_idx, guild_idx, grade) VALUES (p_character_idx, v_guild, 1);
        UPDATE TB_CHARACTER SET money = money + p_money, guild_idx = v_guild, guild_grade = 1
         WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
    SELECT guild_idx, name, master_idx, master_name, level, capacity, storage_size, exp, remain_point, total_point,
           money, finance, inven_limit, money_grade, item_grade, notice, mark_date, mark, deleted
      FROM TB_GUILD WHERE guild_idx = v_guild;
END //

-- A beginner guild for its first member, named after its index; p_master_idx and p_kind are the requester's
-- preset values (3 and 1).
CREATE OR REPLACE PROCEDURE GP_GUILD_CREATE_BEGINNER(IN p_character_idx INT, IN p_master_idx INT, IN p_kind TINYINT,
                                                     OUT p_result INT)
BEGIN
    DECLARE v_guild INT DEFAULT 0;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    IF EXISTS (SELECT 1 FROM TB_GUILD_USER WHERE character_idx = p_character_idx) THEN
        SET p_result = 3;
    ELSE
        INSERT INTO TB_GUILD (name, master_idx, master_name, kind, level, capacity)
             VALUES (UUID_SHORT() MOD 10000000000000000, p_master_idx, '', p_kind, 1, 50);
        SET v_guild = LAST_INSERT_ID();
        UPDATE TB_GUILD SET name = CONCAT('Beginners ', v_guild) WHERE guild_idx = v_guild;
        INSERT INTO TB_GUILD_USER (character_idx, guild_idx, grade) VALUES (p_character_idx, v_guild, 6);
        UPDATE TB_CHARACTER SET guild_idx = v_guild, guild_grade = 6 WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
    SELECT guild_idx, name, master_idx, master_name, kind, level, capacity, storage_size, exp, remain_point,
           total_point, money, finance, inven_limit, money_grade, item_grade, notice, mark_date, mark, deleted
      FROM TB_GUILD WHERE guild_idx = v_guild;
END //

CREATE OR REPLACE PROCEDURE GP_GUILD_DELETE(IN p_guild_idx INT, IN p_character_idx INT, OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    IF NOT EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND master_idx = p_character_idx
                                            AND deleted = 0 FOR UPDATE) THEN
        SET p_result = 1;
    ELSEIF (SELECT COUNT(*) FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx) > 1 THEN
        SET p_result = 3;
    ELSEIF EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND money > 0) THEN
        SET p_result = 4;
    ELSEIF EXISTS (SELECT 1 FROM TB_GUILD_UNION WHERE guild_idx = p_guild_idx) THEN
        SET p_result = 6;
    ELSE
        CALL GP_GUILD_DROP(p_guild_idx);
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- The last member of a beginner guild takes it with him.
CREATE OR REPLACE PROCEDURE GP_GUILD_DELETE_BEGINNER(IN p_guild_idx INT, IN p_character_idx INT, OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    IF NOT EXISTS (SELECT 1 FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx AND character_idx = p_character_idx)
       OR NOT EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND kind = 1) THEN
        SET p_result = 1;
    ELSEIF (SELECT COUNT(*) FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx) > 1 THEN
        SET p_result = 3;
    ELSE
        CALL GP_GUILD_DROP(p_guild_idx);
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- The guild and everything of it; its members' characters are left without a guild.
CREATE OR REPLACE PROCEDURE GP_GUILD_DROP(IN p_guild_idx INT)
BEGIN
    UPDATE TB_CHARACTER SET guild_idx = 0, guild_grade = 0 WHERE guild_idx = p_guild_idx;
    DELETE FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx;
    DELETE FROM TB_GUILD_SKILL WHERE guild_idx = p_guild_idx;
    DELETE FROM TB_GUILD_UNION WHERE guild_idx = p_guild_idx OR union_idx = p_guild_idx;
    DELETE FROM TB_GUILD WHERE guild_idx = p_guild_idx;
END //

-- Every new member starts with grade 6 (p_position is the requester's kind of addition).
CREATE OR REPLACE PROCEDURE GP_GUILDUSER_ADD(IN p_guild_idx INT, IN p_character_idx INT, IN p_position TINYINT,
                                             OUT p_result INT)
BEGIN
    DECLARE v_capacity INT DEFAULT 0;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    SELECT capacity INTO v_capacity FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0 FOR UPDATE;
    IF NOT EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0) THEN
        SET p_result = 1;
    ELSEIF EXISTS (SELECT 1 FROM TB_GUILD_USER WHERE character_idx = p_character_idx) THEN
        SET p_result = 2;
    ELSEIF p_position = 1 AND (SELECT COUNT(*) FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx) >= v_capacity THEN
        SET p_result = 5;
    ELSE
        INSERT INTO TB_GUILD_USER (character_idx, guild_idx, grade) VALUES (p_character_idx, p_guild_idx, 6);
        UPDATE TB_CHARACTER SET guild_idx = p_guild_idx, guild_grade = 6 WHERE character_idx = p_character_idx;
        DELETE FROM TB_GUILD_REJOIN WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- Leaving or expulsion: an ordinary guild's former member waits a day before another guild may invite him.
CREATE OR REPLACE PROCEDURE GP_GUILDUSER_OUT(IN p_guild_idx INT, IN p_character_idx INT, OUT p_rejoin_at DATETIME,
                                             OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    SET p_rejoin_at = NOW();
    IF NOT EXISTS (SELECT 1 FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx AND character_idx = p_character_idx) THEN
        SET p_result = 1;
    ELSE
        IF EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND kind <> 1) THEN
            SET p_rejoin_at = NOW() + INTERVAL 1 DAY;
            INSERT INTO TB_GUILD_REJOIN (character_idx, rejoin_at) VALUES (p_character_idx, p_rejoin_at)
                ON DUPLICATE KEY UPDATE rejoin_at = p_rejoin_at;
        END IF;
        DELETE FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx AND character_idx = p_character_idx;
        UPDATE TB_CHARACTER SET guild_idx = 0, guild_grade = 0 WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- Grade 1 hands the mastership over: the old master becomes grade 6.
CREATE OR REPLACE PROCEDURE GP_GUILDUSER_GIVEPOSITION(IN p_guild_idx INT, IN p_character_idx INT,
                                                      IN p_position TINYINT, OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    IF NOT EXISTS (SELECT 1 FROM TB_GUILD_USER WHERE guild_idx = p_guild_idx AND character_idx = p_character_idx)
       OR p_position NOT IN (1, 2, 3, 6) THEN
        SET p_result = 1;
    ELSE
        IF p_position = 1 THEN
            UPDATE TB_GUILD_USER SET grade = 6 WHERE guild_idx = p_guild_idx AND grade = 1;
            UPDATE TB_CHARACTER SET guild_grade = 6 WHERE guild_idx = p_guild_idx AND guild_grade = 1;
            UPDATE TB_GUILD g JOIN TB_CHARACTER c ON c.character_idx = p_character_idx
               SET g.master_idx = p_character_idx, g.master_name = c.name WHERE g.guild_idx = p_guild_idx;
        END IF;
        UPDATE TB_GUILD_USER SET grade = p_position WHERE guild_idx = p_guild_idx AND character_idx = p_character_idx;
        UPDATE TB_CHARACTER SET guild_grade = p_position WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- The periodic save; the notice only when p_notice_kept is 0.
CREATE OR REPLACE PROCEDURE GP_GUILD_UPDATE(IN p_guild_idx INT, IN p_level TINYINT, IN p_exp INT UNSIGNED,
                                            IN p_notice_kept TINYINT, IN p_notice VARCHAR(41), OUT p_result INT)
BEGIN
    UPDATE TB_GUILD SET level = p_level, exp = p_exp,
                        notice = IF(p_notice_kept = 0, IFNULL(p_notice, ''), notice)
     WHERE guild_idx = p_guild_idx AND deleted = 0;
    SET p_result = IF(ROW_COUNT() > 0 OR EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx), 0, 1);
END //

-- A level reached: level and experience as the world server computed them, the points granted added; the stored
-- level, experience and points come back.
CREATE OR REPLACE PROCEDURE GP_GUILD_LEVELUP(IN p_guild_idx INT, IN p_level TINYINT, IN p_exp INT UNSIGNED,
                                             IN p_points INT, OUT p_result INT)
BEGIN
    IF EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0) THEN
        UPDATE TB_GUILD SET level = p_level, exp = p_exp, remain_point = remain_point + p_points,
                            total_point = total_point + p_points
         WHERE guild_idx = p_guild_idx;
        SET p_result = 0;
    ELSE
        SET p_result = 1;
    END IF;
    SELECT level, exp, remain_point, total_point FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0;
END //

CREATE OR REPLACE PROCEDURE GP_GUILD_POINT_ADD(IN p_guild_idx INT, IN p_points INT, OUT p_result INT)
BEGIN
    IF EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0) THEN
        UPDATE TB_GUILD SET remain_point = remain_point + p_points, total_point = total_point + p_points
         WHERE guild_idx = p_guild_idx;
        SET p_result = 0;
    ELSE
        SET p_result = 1;
    END IF;
    SELECT remain_point, total_point FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0;
END //

-- A member's day check: refused while the one stored still lies ahead.
CREATE OR REPLACE PROCEDURE GP_GUILDUSER_DAYCHECK(IN p_guild_idx INT, IN p_character_idx INT, IN p_next DATETIME,
                                                  OUT p_result INT)
BEGIN
    DECLARE v_due DATETIME DEFAULT NULL;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    SELECT day_check INTO v_due FROM TB_GUILD_USER
     WHERE guild_idx = p_guild_idx AND character_idx = p_character_idx FOR UPDATE;
    IF v_due IS NULL THEN
        SET p_result = 1;
    ELSEIF v_due > NOW() THEN
        SET p_result = 2;
    ELSE
        UPDATE TB_GUILD_USER SET day_check = p_next WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- A guild skill's step learned for its cost (p_points is negative); the guild's points come back.
CREATE OR REPLACE PROCEDURE GP_GUILDSKILL_ADD(IN p_guild_idx INT, IN p_skill_idx INT, IN p_step SMALLINT,
                                              IN p_slot SMALLINT, IN p_value INT UNSIGNED, IN p_points INT,
                                              OUT p_result INT)
BEGIN
    DECLARE v_remain BIGINT DEFAULT NULL;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    SELECT remain_point INTO v_remain FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0 FOR UPDATE;
    IF v_remain IS NULL THEN
        SET p_result = 1;
    ELSEIF v_remain + p_points < 0 THEN
        SET p_result = 5;
    ELSE
        UPDATE TB_GUILD SET remain_point = remain_point + p_points WHERE guild_idx = p_guild_idx;
        INSERT INTO TB_GUILD_SKILL (guild_idx, skill_idx, step) VALUES (p_guild_idx, p_skill_idx, p_step)
            ON DUPLICATE KEY UPDATE step = p_step;
        SET p_result = 0;
    END IF;
    COMMIT;
    SELECT remain_point, total_point FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0;
END //

-- The guild storage's withdrawal limit and the highest grades that may take money and items out.
CREATE OR REPLACE PROCEDURE GP_GUILDINVEN_GRADE(IN p_guild_idx INT, IN p_limit INT UNSIGNED,
                                                IN p_money_grade TINYINT UNSIGNED, IN p_item_grade TINYINT UNSIGNED,
                                                OUT p_result INT)
BEGIN
    UPDATE TB_GUILD SET inven_limit = p_limit, money_grade = p_money_grade, item_grade = p_item_grade
     WHERE guild_idx = p_guild_idx AND deleted = 0;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0), 0, 1);
END //

-- The guild mark's image and its registration date.
CREATE OR REPLACE PROCEDURE GP_GUILDMARK_UPDATE(IN p_guild_idx INT, IN p_date DATETIME, IN p_mark VARBINARY(2360),
                                                OUT p_result INT)
BEGIN
    UPDATE TB_GUILD SET mark_date = p_date, mark = p_mark WHERE guild_idx = p_guild_idx AND deleted = 0 AND kind <> 1;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0 AND kind <> 1),
                      0, 1);
END //

-- Two guilds become allies, stored once for each side; while either guild still waits after a broken union the
-- later of the two ends comes back with 6.
CREATE OR REPLACE PROCEDURE GP_GUILDUNION_ADD(IN p_guild_idx INT, IN p_other_idx INT, OUT p_until DATETIME,
                                              OUT p_result INT)
BEGIN
    DECLARE v_guilds INT DEFAULT 0;
    DECLARE v_wait DATETIME DEFAULT NULL;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    SET p_until = NULL;
    START TRANSACTION;
    SELECT COUNT(*), MAX(union_wait) INTO v_guilds, v_wait FROM TB_GUILD
     WHERE guild_idx IN (p_guild_idx, p_other_idx) AND deleted = 0 AND kind <> 1 FOR UPDATE;
    IF v_guilds <> 2 OR p_guild_idx = p_other_idx THEN
        SET p_result = 1;
    ELSEIF EXISTS (SELECT 1 FROM TB_GUILD_UNION WHERE guild_idx = p_guild_idx AND union_idx = p_other_idx) THEN
        SET p_result = 4;
    ELSEIF v_wait > NOW() THEN
        SET p_until = v_wait;
        SET p_result = 6;
    ELSE
        INSERT INTO TB_GUILD_UNION (guild_idx, union_idx) VALUES (p_guild_idx, p_other_idx), (p_other_idx, p_guild_idx);
        SET p_result = 0;
    END IF;
    COMMIT;
END //

-- Either side breaks the union; both former allies then wait a day before another.
CREATE OR REPLACE PROCEDURE GP_GUILDUNION_BREAK(IN p_guild_idx INT, IN p_other_idx INT, OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    DELETE FROM TB_GUILD_UNION WHERE (guild_idx = p_guild_idx AND union_idx = p_other_idx)
                                  OR (guild_idx = p_other_idx AND union_idx = p_guild_idx);
    IF ROW_COUNT() > 0 THEN
        UPDATE TB_GUILD SET union_wait = NOW() + INTERVAL 1 DAY WHERE guild_idx IN (p_guild_idx, p_other_idx);
        SET p_result = 0;
    ELSE
        SET p_result = 3;
    END IF;
    COMMIT;
END //

DELIMITER ;
