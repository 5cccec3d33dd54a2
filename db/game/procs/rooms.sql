-- The channel's start and stop in the game database, the theme schedule, and the theme and wave room records.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_INIT(IN p_channel INT, OUT p_removed INT)
BEGIN
    DELETE FROM TB_CHARACTER_COOLTIME WHERE ends_at < NOW();
    SET p_removed = ROW_COUNT();
    INSERT INTO TB_GAME_CHANNEL (channel_num, status, started_at) VALUES (p_channel, 1, NOW())
    ON DUPLICATE KEY UPDATE status = 1, started_at = NOW();
END //

CREATE OR REPLACE PROCEDURE GP_SHUTDOWN(IN p_channel INT, OUT p_removed INT)
BEGIN
    DELETE FROM TB_CHARACTER_COOLTIME WHERE ends_at < NOW();
    SET p_removed = ROW_COUNT();
    INSERT INTO TB_GAME_CHANNEL (channel_num, status, stopped_at) VALUES (p_channel, 0, NOW())
    ON DUPLICATE KEY UPDATE status = 0, stopped_at = NOW();
END //

-- The current period of a theme channel; a period that has run out is followed by one of fix + var hours.
CREATE OR REPLACE PROCEDURE GP_THEME_CREATE(IN p_theme SMALLINT, IN p_fix TINYINT, IN p_var TINYINT,
                                            IN p_max_room SMALLINT, OUT p_last DATETIME, OUT p_valid DATETIME,
                                            OUT p_result INT)
BEGIN
    INSERT INTO TB_THEME_SCHEDULE (theme_idx, fix_time, var_time, max_room, last_date, valid_thru)
    VALUES (p_theme, p_fix, p_var, p_max_room, NOW(), NOW() + INTERVAL GREATEST(1, p_fix + p_var) HOUR)
    ON DUPLICATE KEY UPDATE
        last_date = IF(valid_thru <= NOW(), NOW(), last_date),
        valid_thru = IF(valid_thru <= NOW(), NOW() + INTERVAL GREATEST(1, p_fix + p_var) HOUR, valid_thru),
        fix_time = p_fix, var_time = p_var, max_room = p_max_room;
    SELECT last_date, valid_thru INTO p_last, p_valid FROM TB_THEME_SCHEDULE WHERE theme_idx = p_theme;
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_CHECK(IN p_channel SMALLINT, OUT p_room SMALLINT, OUT p_mode TINYINT,
                                                IN p_character INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_room = 0, p_mode = 0;
    SELECT room_idx, mode INTO p_room, p_mode FROM TB_THEME_USER
     WHERE character_idx = p_character AND channel_num = p_channel AND valid_thru > NOW();
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_INSERT(IN p_channel SMALLINT, IN p_mode TINYINT, IN p_room SMALLINT,
                                                 IN p_character INT, IN p_value INT, OUT p_result INT)
BEGIN
    INSERT INTO TB_THEME_USER (character_idx, channel_num, room_idx, mode, wave, value, enter_date, valid_thru)
    VALUES (p_character, p_channel, p_room, p_mode, 0, p_value, NOW(), NOW() + INTERVAL 1 DAY)
    ON DUPLICATE KEY UPDATE room_idx = p_room, mode = p_mode, value = p_value, enter_date = NOW();
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_WAVEUSER_INSERT(IN p_channel SMALLINT, IN p_mode TINYINT, IN p_room SMALLINT,
                                                     IN p_character INT, IN p_value INT, OUT p_result INT)
BEGIN
    INSERT INTO TB_THEME_USER (character_idx, channel_num, room_idx, mode, wave, value, enter_date, valid_thru)
    VALUES (p_character, p_channel, p_room, p_mode, 1, p_value, NOW(), NOW() + INTERVAL 1 DAY)
    ON DUPLICATE KEY UPDATE room_idx = p_room, mode = p_mode, wave = 1, value = p_value, enter_date = NOW();
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_SELECT(IN p_character INT)
BEGIN
    SELECT channel_num, room_idx, mode, enter_date, valid_thru FROM TB_THEME_USER
     WHERE character_idx = p_character ORDER BY channel_num;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_UPDATE(IN p_channel SMALLINT, IN p_mode TINYINT, OUT p_room SMALLINT,
                                                 IN p_character INT, IN p_value INT, OUT p_result INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_room = 0, p_result = 1;
    UPDATE TB_THEME_USER SET mode = p_mode, value = p_value WHERE character_idx = p_character AND channel_num = p_channel;
    IF ROW_COUNT() > 0 THEN
        SELECT room_idx INTO p_room FROM TB_THEME_USER WHERE character_idx = p_character AND channel_num = p_channel;
        SET p_result = 0;
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_DELETE(IN p_channel SMALLINT, IN p_mode TINYINT, IN p_room SMALLINT,
                                                 IN p_character INT, OUT p_result INT)
BEGIN
    DELETE FROM TB_THEME_USER WHERE character_idx = p_character AND channel_num = p_channel AND room_idx = p_room;
    SET p_result = IF(ROW_COUNT() > 0, 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_SAVE(IN p_channel SMALLINT, OUT p_mode TINYINT, IN p_room SMALLINT,
                                               OUT p_enter DATETIME, OUT p_valid DATETIME, IN p_character INT,
                                               OUT p_result INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_mode = 0, p_enter = NULL, p_valid = NULL, p_result = 1;
    SELECT mode, enter_date, valid_thru, 0 INTO p_mode, p_enter, p_valid, p_result FROM TB_THEME_USER
     WHERE character_idx = p_character AND channel_num = p_channel AND room_idx = p_room;
END //

-- The named character's index (0 when there is none) and its theme and wave room records.
CREATE OR REPLACE PROCEDURE GP_THEME_GM_USER_SELECT(IN p_name VARCHAR(16), OUT p_character INT)
BEGIN
    DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END;
    SET p_character = 0;
    SELECT character_idx INTO p_character FROM TB_CHARACTER WHERE name = p_name LIMIT 1;
    SELECT channel_num, room_idx, mode, enter_date, valid_thru FROM TB_THEME_USER
     WHERE character_idx = p_character ORDER BY channel_num;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_USER_TEST(IN p_channel SMALLINT, IN p_mode TINYINT, IN p_value INT,
                                               OUT p_result INT)
BEGIN
    SELECT COUNT(*) INTO p_result FROM TB_THEME_USER
     WHERE channel_num = p_channel AND mode = p_mode AND value = p_value AND wave = 0;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_WAVEUSER_TEST(IN p_channel SMALLINT, IN p_mode TINYINT, IN p_value INT,
                                                   OUT p_result INT)
BEGIN
    SELECT COUNT(*) INTO p_result FROM TB_THEME_USER
     WHERE channel_num = p_channel AND mode = p_mode AND value = p_value AND wave = 1;
END //

-- The first free room number of the channel (1 when none is taken), and 0.
CREATE OR REPLACE PROCEDURE GP_THEME_ROOM_CHECK(IN p_channel SMALLINT, OUT p_room SMALLINT, IN p_mode TINYINT,
                                                OUT p_result INT)
BEGIN
    SELECT IFNULL(MAX(room_idx), 0) + 1 INTO p_room FROM TB_THEME_USER WHERE channel_num = p_channel;
    SET p_result = 0;
END //

-- The candidate's room when the character holds one on the channel, else 0.
CREATE OR REPLACE PROCEDURE GP_THEME_PARTYROOM_SELECT(IN p_character INT, IN p_channel SMALLINT, IN p_mode TINYINT,
                                                      OUT p_room INT)
BEGIN
    SELECT IFNULL(MAX(room_idx), 0) INTO p_room FROM TB_THEME_USER
     WHERE character_idx = p_character AND channel_num = p_channel AND wave = 0;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_PARTYWAVEROOM_SELECT(IN p_character INT, IN p_channel SMALLINT,
                                                          IN p_mode TINYINT, OUT p_room INT)
BEGIN
    SELECT IFNULL(MAX(room_idx), 0) INTO p_room FROM TB_THEME_USER
     WHERE character_idx = p_character AND channel_num = p_channel AND wave = 1;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_PARTY_SELECT(IN p_character INT, IN p_channel SMALLINT)
BEGIN
    SELECT mode, wave, 0, room_idx FROM TB_THEME_USER WHERE character_idx = p_character AND channel_num = p_channel;
END //

CREATE OR REPLACE PROCEDURE GP_THEME_PARTY_WAVESELECT(IN p_character INT, IN p_channel SMALLINT)
BEGIN
    SELECT mode, wave, 0, room_idx, value FROM TB_THEME_USER
     WHERE character_idx = p_character AND channel_num = p_channel;
END //

-- A reward item of a wave: stored under a new inventory index (an index above 0 is kept), its count answered.
CREATE OR REPLACE PROCEDURE GP_THEME_WAVE_REWARD_INSERT(IN p_character INT, INOUT p_inventory INT, IN p_item INT,
                                                        IN p_count SMALLINT, IN p_slot SMALLINT)
BEGIN
    INSERT INTO TB_WAVE_REWARD (inventory_idx, character_idx, item_id, item_count, slot)
    VALUES (IF(p_inventory > 0, p_inventory, NULL), p_character, p_item, p_count, p_slot);
    SET p_inventory = LAST_INSERT_ID();
    SELECT p_count, 0;
END //

CREATE OR REPLACE PROCEDURE GP_WAVE_RESULT_INSERT(IN p_party INT, IN p_value2 INT, IN p_mode TINYINT, IN p_step TINYINT,
                                                  IN p_deaths SMALLINT, IN p_time INT, IN p_value7 TINYINT,
                                                  IN p_score INT, OUT p_result INT)
BEGIN
    INSERT INTO TB_WAVE_RESULT (party_key, value2, mode, step, deaths, play_time, value7, score)
    VALUES (p_party, p_value2, p_mode, p_step, p_deaths, p_time, p_value7, p_score);
    SET p_result = LAST_INSERT_ID();
END //

CREATE OR REPLACE PROCEDURE GP_WAVE_MEMBER_INSERT(IN p_result INT, IN p_party INT, IN p_character INT,
                                                  IN p_name VARCHAR(16), IN p_value38 TINYINT, IN p_value40 INT)
BEGIN
    INSERT INTO TB_WAVE_MEMBER (result_idx, character_idx, name, value38, value40)
    VALUES (p_result, p_character, IFNULL(p_name, ''), p_value38, p_value40)
    ON DUPLICATE KEY UPDATE name = VALUES(name), value38 = VALUES(value38), value40 = VALUES(value40);
END //

-- The three best results of a mode.
CREATE OR REPLACE PROCEDURE GP_WAVE_RESULT_SELECT_TOP3(IN p_key INT UNSIGNED, IN p_mode SMALLINT, OUT p_count TINYINT)
BEGIN
    SELECT COUNT(*) INTO p_count FROM (SELECT 1 FROM TB_WAVE_RESULT WHERE mode = p_mode LIMIT 3) AS best;
    SELECT mode, deaths, play_time, step, score FROM TB_WAVE_RESULT WHERE mode = p_mode
     ORDER BY score DESC, result_idx LIMIT 3;
END //

DELIMITER ;
