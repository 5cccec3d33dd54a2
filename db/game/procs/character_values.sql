-- The character's single-value writes and the game masters' look-ups by name. Result codes:
--   GP_CHARACTER_MONEY           0 changed, 1 the amount would go below zero, 2 no such character
--   GP_CHARACTER_DEPOSIT         the amount from the purse into the warehouse (negative: back), both sums in one
--                                statement: 0 moved, 1 the paying sum does not hold it, 2 no such character, 3 the
--                                receiving sum would pass 3,000,000,000
--   GP_CHARACTER_OPTION, GP_CHARACTER_FORCE, GP_CHARACTER_INVEN_SIZE  0 written, 1 no such character
--   GP_CHARACTER_CHANNEL         the channel the character is on, 0 when it is not in the world or unknown
--   GP_CHARACTER_GM_KICK_SELECT  the character (0 unknown) and its channel, -1 when it is not in the world
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_MONEY(IN p_character_idx INT, IN p_amount BIGINT, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET money = money + p_amount
     WHERE character_idx = p_character_idx AND money + p_amount >= 0;
    SET p_result = IF(ROW_COUNT() = 1, 0,
                      IF(EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx), 1, 2));
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_DEPOSIT(IN p_character_idx INT, IN p_amount BIGINT, OUT p_result INT)
BEGIN
    DECLARE v_money BIGINT;
    DECLARE v_deposit BIGINT;
    UPDATE TB_CHARACTER SET money = money - p_amount, deposit_money = deposit_money + p_amount
     WHERE character_idx = p_character_idx
       AND money - p_amount BETWEEN 0 AND 3000000000
       AND deposit_money + p_amount BETWEEN 0 AND 3000000000;
    IF ROW_COUNT() = 1 THEN
        SET p_result = 0;
    ELSE
        SET v_money = (SELECT money FROM TB_CHARACTER WHERE character_idx = p_character_idx);
        SET v_deposit = (SELECT deposit_money FROM TB_CHARACTER WHERE character_idx = p_character_idx);
        SET p_result = CASE
            WHEN v_money IS NULL THEN 2
            WHEN v_money - p_amount < 0 OR v_deposit + p_amount < 0 THEN 1
            ELSE 3
        END;
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_TAROT_POINT(IN p_character_idx INT, IN p_points INT)
BEGIN
    UPDATE TB_CHARACTER SET tarot_point = p_points WHERE character_idx = p_character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_ACTIVE_WEAPON(IN p_character_idx INT UNSIGNED, IN p_weapon TINYINT)
BEGIN
    UPDATE TB_CHARACTER SET active_weapon = p_weapon WHERE character_idx = p_character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_OPTION(IN p_character_idx INT, IN p_option INT, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET option_word = p_option & 0xFFFFFFFF WHERE character_idx = p_character_idx;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_FORCE(IN p_character_idx INT UNSIGNED, IN p_force INT, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET force_type = p_force & 0xFF WHERE character_idx = p_character_idx;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_INVEN_SIZE(IN p_character_idx INT, IN p_bag SMALLINT UNSIGNED,
                                                    IN p_wear SMALLINT UNSIGNED, IN p_warehouse SMALLINT UNSIGNED,
                                                    IN p_makeskill SMALLINT UNSIGNED, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET bag_end = p_bag, wear_end = p_wear, warehouse_end = p_warehouse,
                            makeskill_end = p_makeskill
     WHERE character_idx = p_character_idx;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx), 0, 1);
END //

-- The presence of a character in the world: on the channel for the given milliseconds from now.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_TTL(IN p_character_idx INT, IN p_ms INT, IN p_channel SMALLINT)
BEGIN
    UPDATE TB_CHARACTER
       SET online_channel = p_channel, online_until = NOW() + INTERVAL GREATEST(p_ms, 0) * 1000 MICROSECOND
     WHERE character_idx = p_character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_CHANNEL(OUT p_channel INT, IN p_name VARCHAR(16))
BEGIN
    SET p_channel = COALESCE((SELECT online_channel FROM TB_CHARACTER
                               WHERE name = p_name AND online_until > NOW()), 0);
END //

CREATE OR REPLACE PROCEDURE GP_CHARACTER_GM_KICK_SELECT(IN p_name VARCHAR(16), OUT p_character_idx INT,
                                                        OUT p_state INT)
BEGIN
    SET p_character_idx = COALESCE((SELECT character_idx FROM TB_CHARACTER WHERE name = p_name), 0);
    SET p_state = COALESCE((SELECT online_channel FROM TB_CHARACTER
                             WHERE name = p_name AND online_until > NOW()), -1);
END //
DELIMITER ;
