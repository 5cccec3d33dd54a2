-- Tarot readings and the fortune.
--   GP_ITEM_SPREAD_VALUE   one card of a spread: its value as read at its position. The first three positions
--                          (past, present, future) count the card twice; every position adds the offering's spread
--                          value.
--   GP_ITEM_TAROT_RESULT   the influences a reading grants: the TB_ITEM_TAROT_RESULT row of the offering whose value
--                          range holds the reading's total (c2 offering item id, c3 to c4 the range, c5 to c7 three
--                          influences, 0 none); no row grants nothing.
--   GP_FORTUNE_SELECT      the stored fortune, no row for a character without one.
--   GP_FORTUNE_UPDATE      the fortune stored: 0 written, 1 no such character.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_ITEM_SPREAD_VALUE(IN p_spread INT, IN p_position INT, IN p_orientation TINYINT UNSIGNED,
                                                 INOUT p_value INT)
BEGIN
    IF p_position < 1 OR p_position > 10 OR p_orientation NOT IN (1, 2) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_SPREAD_VALUE: no such card position or orientation';
    END IF;
    SET p_value = p_value * IF(p_position <= 3, 2, 1) + p_spread;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_TAROT_RESULT(IN p_item INT, IN p_value INT)
BEGIN
    SELECT c5, c6, c7 FROM TB_ITEM_TAROT_RESULT
     WHERE c2 = p_item AND p_value BETWEEN c3 AND c4
     ORDER BY idx LIMIT 1;
END //

CREATE OR REPLACE PROCEDURE GP_FORTUNE_SELECT(IN p_character_idx INT)
BEGIN
    SELECT date1, date2, date3, date4, date5, fortune_text, fortune_value FROM TB_CHARACTER_FORTUNE
     WHERE character_idx = p_character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_FORTUNE_UPDATE(IN p_character_idx INT, IN p_date1 DATETIME, IN p_date2 DATETIME,
                                              IN p_date3 DATETIME, IN p_date4 DATETIME, IN p_date5 DATETIME,
                                              IN p_text VARCHAR(12), IN p_value INT, OUT p_result INT)
BEGIN
    IF NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx) THEN
        SET p_result = 1;
    ELSE
        INSERT INTO TB_CHARACTER_FORTUNE (character_idx, date1, date2, date3, date4, date5, fortune_text,
                                          fortune_value)
        VALUES (p_character_idx, p_date1, p_date2, p_date3, p_date4, p_date5, IFNULL(p_text, ''), p_value)
        ON DUPLICATE KEY UPDATE date1 = p_date1, date2 = p_date2, date3 = p_date3, date4 = p_date4,
                                date5 = p_date5, fortune_text = IFNULL(p_text, ''), fortune_value = p_value;
        SET p_result = 0;
    END IF;
END //

DELIMITER ;

-- A seeker's payment for a reading: one unit of the reader's reading item goes (the row with it when none is left)
-- inside the request's transaction with both purses' changes through GP_CHARACTER_MONEY, and the reader's readings
-- done count one more (up to 65,535). A row that is not the reader's or holds no unit raises, and both purses stay
-- as they were.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_TAROT_PAY(IN p_inventory_idx INT, IN p_reader_idx INT, OUT p_left SMALLINT,
                                         OUT p_result INT)
BEGIN
    DECLARE v_left INT DEFAULT NULL;
    SELECT item_count - 1 INTO v_left FROM TB_INVENTORY
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_reader_idx AND place = 0
       FOR UPDATE;
    IF v_left IS NULL OR v_left < 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_TAROT_PAY: the reader holds no reading item';
    END IF;
    IF v_left = 0 THEN
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
    ELSE
        UPDATE TB_INVENTORY SET item_count = v_left WHERE inventory_idx = p_inventory_idx;
    END IF;
    UPDATE TB_CHARACTER SET tarot_readings = LEAST(tarot_readings + 1, 65535) WHERE character_idx = p_reader_idx;
    SET p_left = v_left;
    SET p_result = 0;
END //

DELIMITER ;
