-- The character screen and the selection. Result codes:
--   GP_CHARACTER_NAME           0 free, 1 taken
--   GP_CHARACTER_INSERT         0 created, 1 name taken, 2 no free place (4 characters per member)
--   GP_CHARACTER_DELETE_WAIT    0 marked, 1 no such character of the member, 2 already marked
--   GP_CHARACTER_DELETE_CANCEL  0 cancelled, 1 no such character of the member or not marked
--   GP_CHARACTER_DELETE         0 deleted, 1 no such character of the member
--   GP_CHARACTER_COMBINE_RENAME 0 renamed, 1 name taken, 2 no such character of the member
DELIMITER //

-- The character screen's rows: waiting seconds left are negative once a marked character's wait has run out.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_LIST(IN p_member_idx INT, INOUT p_result INT)
BEGIN
    SET p_result = 0;
    SELECT character_idx, name, level, class_group, class_variant, job, hair1, hair2, face, active_weapon, map_idx,
           slot, 0, 0, 0, 0, 0, CAST(combine_rename AS INT),
           IF(delete_state = 2, TIMESTAMPDIFF(SECOND, NOW(), delete_at), 0), delete_state
      FROM TB_CHARACTER WHERE member_idx = p_member_idx ORDER BY slot;
END //

-- What the character wears: its items in the equipment slots (the moves in the world change slots, not places).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_EQUIP_SELECT(IN p_character_idx INT)
BEGIN
    SELECT item_id, slot, value16 FROM TB_INVENTORY
     WHERE character_idx = p_character_idx AND place <> 3 AND slot BETWEEN 0 AND 24 ORDER BY slot;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_NAME(IN p_name VARCHAR(16), OUT p_result INT)
BEGIN
    SET p_result = IF(p_name IS NULL OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE name = p_name), 1, 0);
END //

-- Creates the character in the member's first free place with the starting items of its job, and returns them.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_INSERT(OUT p_character_idx INT, IN p_name VARCHAR(16),
                                                IN p_class_group TINYINT, IN p_class_variant TINYINT, IN p_job INT,
                                                IN p_hair1 INT, IN p_hair2 SMALLINT, IN p_face INT, IN p_x FLOAT,
                                                IN p_y FLOAT, IN p_hp INT, IN p_mp INT,
                                                IN p_bag_end SMALLINT UNSIGNED, IN p_wear_end SMALLINT UNSIGNED,
                                                IN p_warehouse_end SMALLINT UNSIGNED,
                                                IN p_makeskill_end SMALLINT UNSIGNED, IN p_start_choice TINYINT,
                                                IN p_member_idx INT, OUT p_result INT)
BEGIN
    DECLARE v_slot INT DEFAULT NULL;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        DO RELEASE_LOCK('nyra_character_insert');
        RESIGNAL;
    END;
    SET p_character_idx = 0;
    -- Creations take turns: two at once deadlock on the gaps of the name and inventory indexes, and one of them
    -- would be refused. They are rare enough that waiting costs nothing.
    IF GET_LOCK('nyra_character_insert', 10) IS NOT TRUE THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'character creations are held up';
    END IF;
    START TRANSACTION;
    SELECT MIN(s.n) INTO v_slot FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3) s
     WHERE NOT EXISTS (SELECT 1 FROM TB_CHARACTER c WHERE c.member_idx = p_member_idx AND c.slot = s.n);
    IF p_name IS NULL OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE name = p_name) THEN
        SET p_result = 1;
    ELSEIF v_slot IS NULL THEN
        SET p_result = 2;
    ELSE
        -- SXP levels start at 1 as levels do: the SXP table has no row for level 0, so a character left there
        -- could never gain SXP.
        INSERT INTO TB_CHARACTER (member_idx, name, slot, class_group, class_variant, job, hair1, hair2, face,
                                  start_choice, pos_x, pos_y, hp, mp, bag_end, wear_end, warehouse_end, makeskill_end,
                                  sxp_level)
        VALUES (p_member_idx, p_name, v_slot, p_class_group, p_class_variant, p_job, p_hair1, p_hair2, p_face,
                p_start_choice, p_x, p_y, p_hp, p_mp, p_bag_end, p_wear_end, p_warehouse_end, p_makeskill_end, 1);
        SET p_character_idx = LAST_INSERT_ID();
        -- The starting items fill the bag from its first slot, each with its define row.
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count)
        SELECT p_character_idx, 0, IFNULL((SELECT MIN(d.idx) FROM TB_ITEM_DEFINE d WHERE d.c11 = s.item_id), 0),
               s.item_id, 32 + ROW_NUMBER() OVER (ORDER BY s.seq), s.item_count
          FROM TB_DEFAULT_ITEMS s WHERE s.job = p_job;
        SET p_result = 0;
    END IF;
    COMMIT;
    DO RELEASE_LOCK('nyra_character_insert');
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, use_mark, value46
      FROM TB_INVENTORY WHERE character_idx = p_character_idx AND p_result = 0 AND place = 0 ORDER BY slot;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_COMBINE_RENAME(IN p_member_idx INT, IN p_character_idx INT,
                                                        IN p_name VARCHAR(16), OUT p_old_name VARCHAR(16),
                                                        OUT p_result INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_old_name = NULL;
    SELECT name INTO p_old_name FROM TB_CHARACTER
     WHERE character_idx = p_character_idx AND member_idx = p_member_idx;
    IF p_old_name IS NULL THEN
        SET p_result = 2;
    ELSEIF p_name IS NULL OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE name = p_name) THEN
        SET p_result = 1;
    ELSE
        UPDATE TB_CHARACTER SET name = p_name, combine_rename = 0 WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
END //

-- Marks the character for deletion a day from now; its row answers with the seconds to wait.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_DELETE_WAIT(IN p_character_idx INT, IN p_member_idx INT, OUT p_result INT)
BEGIN
    DECLARE v_state TINYINT DEFAULT NULL;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SELECT delete_state INTO v_state FROM TB_CHARACTER
     WHERE character_idx = p_character_idx AND member_idx = p_member_idx;
    IF v_state IS NULL THEN
        SET p_result = 1;
    ELSEIF v_state = 2 THEN
        SET p_result = 2;
    ELSE
        UPDATE TB_CHARACTER SET delete_state = 2, delete_at = NOW() + INTERVAL 1 DAY
         WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    SELECT level, job, class_group, hair1, face, guild_idx, slot, TIMESTAMPDIFF(SECOND, NOW(), delete_at)
      FROM TB_CHARACTER WHERE character_idx = p_character_idx AND member_idx = p_member_idx AND p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_DELETE_CANCEL(IN p_character_idx INT, IN p_member_idx INT,
                                                       OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET delete_state = 0, delete_at = NULL
     WHERE character_idx = p_character_idx AND member_idx = p_member_idx AND delete_state = 2;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
    SELECT level, job, class_group, hair1, face, guild_idx, slot
      FROM TB_CHARACTER WHERE character_idx = p_character_idx AND member_idx = p_member_idx;
END //

-- Deletes the character and its items; answers its guild and its row as they were.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_DELETE(IN p_character_idx INT, IN p_member_idx INT, INOUT p_guild_idx INT,
                                                OUT p_result INT)
BEGIN
    DECLARE v_level TINYINT DEFAULT NULL;
    DECLARE v_job INT;
    DECLARE v_group TINYINT;
    DECLARE v_hair INT;
    DECLARE v_face INT;
    DECLARE v_slot TINYINT;
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    START TRANSACTION;
    SELECT level, job, class_group, hair1, face, slot, guild_idx
      INTO v_level, v_job, v_group, v_hair, v_face, v_slot, p_guild_idx
      FROM TB_CHARACTER WHERE character_idx = p_character_idx AND member_idx = p_member_idx FOR UPDATE;
    IF v_level IS NULL THEN
        SET p_result = 1, p_guild_idx = 0;
    ELSE
        DELETE FROM TB_INVENTORY WHERE character_idx = p_character_idx;
        DELETE FROM TB_CHARACTER WHERE character_idx = p_character_idx;
        SET p_result = 0;
    END IF;
    COMMIT;
    SELECT v_level, v_job, v_group, v_hair, v_face, v_slot FROM DUAL WHERE v_level IS NOT NULL;
END //

-- The chosen character's stored row (61 columns; 17 the SXP level, 18 the experience, 19 the SXP, 20 and 21 the
-- unspent and earned skill points, 26 the force points, 27 the stored experience, 28 the tarot points, 29 the tarot
-- readings done, 38 to 43 the two make-skill slots' type, level and experience), when it is the member's and not
-- marked for deletion.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_SELECT(IN p_character_idx INT, IN p_member_idx INT)
BEGIN
    SELECT character_idx, name, level, class_group, class_variant, job, hair1, hair2, face, active_weapon,
           map_idx, pos_x, pos_y, hp, mp, 0, sxp_level, exp, sxp, skill_point, total_skill_point, money,
           deposit_money, title, 0,
           force_point, stored_exp, tarot_point, tarot_readings, 0, 0, 0, 0, 0, 0, 0,
           0, make_skill1_type, make_skill1_level, make_skill1, make_skill2_type, make_skill2_level, make_skill2,
           bag_end, wear_end, warehouse_end, makeskill_end, option_word, guild_idx, created_at, item_pwd_salt, 0,
           0, 0, 0, guild_grade, updated_at, 0, updated_at, combine_rename, 0
      FROM TB_CHARACTER
     WHERE character_idx = p_character_idx AND member_idx = p_member_idx AND delete_state <> 2;
END //

-- The save of a character in the world (periodic, at level-ups and at logout). 0 saved, 1 no such character.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_UPDATE(IN p_character_idx INT UNSIGNED, IN p_map SMALLINT UNSIGNED,
                                                IN p_x FLOAT, IN p_y FLOAT, IN p_hp INT UNSIGNED,
                                                IN p_mp INT UNSIGNED, IN p_saved_value INT UNSIGNED,
                                                IN p_title INT UNSIGNED, IN p_guild_idx INT UNSIGNED,
                                                IN p_guild_grade TINYINT UNSIGNED, IN p_level TINYINT UNSIGNED,
                                                IN p_exp INT UNSIGNED, IN p_sxp_level TINYINT UNSIGNED,
                                                IN p_sxp INT UNSIGNED, IN p_skill_point INT UNSIGNED,
                                                IN p_total_skill_point INT UNSIGNED, IN p_make_skill1 INT UNSIGNED,
                                                IN p_make_skill2 INT UNSIGNED, IN p_stored_exp INT UNSIGNED,
                                                IN p_stored_exp_deadline DATETIME, IN p_pvp_wins INT UNSIGNED,
                                                IN p_pvp_losses INT UNSIGNED, IN p_pvp_points INT UNSIGNED,
                                                IN p_pvp_points_changed TINYINT UNSIGNED, IN p_snapshot_at DATETIME,
                                                IN p_cafe_minutes INT UNSIGNED, IN p_played_ms INT UNSIGNED,
                                                OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER
       SET map_idx = p_map, pos_x = p_x, pos_y = p_y, hp = LEAST(p_hp, 2147483647), mp = LEAST(p_mp, 2147483647),
           saved_value = p_saved_value, title = p_title, guild_idx = LEAST(p_guild_idx, 2147483647),
           guild_grade = p_guild_grade, level = LEAST(p_level, 127), exp = LEAST(p_exp, 2147483647),
           sxp_level = p_sxp_level, sxp = p_sxp, skill_point = LEAST(p_skill_point, 2147483647),
           total_skill_point = p_total_skill_point, make_skill1 = p_make_skill1, make_skill2 = p_make_skill2,
           stored_exp = p_stored_exp, stored_exp_deadline = p_stored_exp_deadline, pvp_wins = p_pvp_wins,
           pvp_losses = p_pvp_losses,
           pvp_points = IF(p_pvp_points_changed <> 0, p_pvp_points, pvp_points),
           snapshot_at = COALESCE(p_snapshot_at, snapshot_at), cafe_minutes = p_cafe_minutes,
           played_ms = p_played_ms, updated_at = NOW()
     WHERE character_idx = p_character_idx;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_BLOCK_SELECT(IN p_character_idx INT, OUT p_count INT)
BEGIN
    SELECT COUNT(*) INTO p_count FROM TB_CHARACTER_BLOCK
     WHERE character_idx = p_character_idx AND blocked_until > NOW();
    SELECT TIMESTAMPDIFF(SECOND, NOW(), blocked_until) FROM TB_CHARACTER_BLOCK
     WHERE character_idx = p_character_idx AND blocked_until > NOW();
END //
DELIMITER ;
