-- A character's PvP points, and the registrations for a PvP channel's event: register, withdraw, the draw's list and
-- the clear at the PvP server's start.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_PVPPOINT_UPDATE(IN p_character_idx INT UNSIGNED,
                                                         IN p_pvp_points INT UNSIGNED, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET pvp_points = p_pvp_points WHERE character_idx = p_character_idx;
    SET p_result = IF(ROW_COUNT() = 1 OR EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx),
                      0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_PVP_USER_INSERT(IN p_pvp_channel SMALLINT, IN p_channel SMALLINT,
                                               IN p_character_idx INT, IN p_level TINYINT, OUT p_result INT)
BEGIN
    INSERT IGNORE INTO TB_PVP_USER (pvp_channel, channel, character_idx, level)
    VALUES (p_pvp_channel, p_channel, p_character_idx, p_level);
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_PVP_USER_DELETE(IN p_pvp_channel SMALLINT, IN p_character_idx INT, OUT p_result INT)
BEGIN
    DELETE FROM TB_PVP_USER WHERE pvp_channel = p_pvp_channel AND character_idx = p_character_idx;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_PVP_USER_CLEAR(IN p_pvp_channel SMALLINT, IN p_min_level TINYINT,
                                              IN p_max_level TINYINT, OUT p_result INT)
BEGIN
    DELETE FROM TB_PVP_USER WHERE pvp_channel = p_pvp_channel AND level BETWEEN p_min_level AND p_max_level;
    SET p_result = 0;
END //

CREATE OR REPLACE PROCEDURE GP_PVP_USER_SELECT(IN p_pvp_channel SMALLINT, IN p_min_level TINYINT,
                                               IN p_max_level TINYINT)
BEGIN
    SELECT channel, character_idx, level, value FROM TB_PVP_USER
    WHERE pvp_channel = p_pvp_channel AND level BETWEEN p_min_level AND p_max_level ORDER BY seq;
END //

DELIMITER ;
