-- A character's owned titles: a gain (one already owned is kept as it is) and the load at the selection.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_TITLE_INSERT(IN p_character_idx INT, IN p_title_idx INT, IN p_value TINYINT)
BEGIN
    IF p_title_idx <= 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_TITLE_INSERT: no title';
    END IF;
    INSERT IGNORE INTO TB_CHARACTER_TITLE (character_idx, title_idx, value)
    VALUES (p_character_idx, p_title_idx, p_value);
END //

CREATE OR REPLACE PROCEDURE GP_TITLE_SELECT(IN p_character_idx INT)
BEGIN
    SELECT title_idx, value FROM TB_CHARACTER_TITLE WHERE character_idx = p_character_idx ORDER BY title_idx;
END //

DELIMITER ;
