-- Crafting: make skills and recipes learned from items of the bag, forgotten make skills, the recipes' load and
-- their cool times saved at logout, and a crafting step's item changes. A refusal signals, so that a request's
-- calls all stay undone and the caller sees a failure.
DELIMITER //

-- One unit of a book or recipe item in the character's bag: the units left and the use mark (1: the row went).
CREATE OR REPLACE PROCEDURE GP_MAKESKILL_ITEM_TAKE(IN p_character_idx INT UNSIGNED, IN p_inventory_idx INT,
                                                   OUT p_count SMALLINT, OUT p_mark TINYINT)
BEGIN
    DECLARE v_count INT DEFAULT NULL;
    SELECT item_count INTO v_count FROM TB_INVENTORY
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0 FOR UPDATE;
    IF v_count IS NULL OR v_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_MAKESKILL_ITEM_TAKE: no such item';
    END IF;
    IF v_count > 1 THEN
        UPDATE TB_INVENTORY SET item_count = v_count - 1 WHERE inventory_idx = p_inventory_idx;
        SET p_count = v_count - 1, p_mark = 0;
    ELSE
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
        SET p_count = 0, p_mark = 1;
    END IF;
END //

-- A make skill learned from a book: slot 1 (p_slot_one 1) or 2 takes the type at the level, when it holds the type
-- one level below or is empty and the level is 0; the book loses a unit.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_MAKESKILL_INSERT(IN p_character_idx INT UNSIGNED,
                                                          IN p_slot_one TINYINT UNSIGNED,
                                                          IN p_type TINYINT UNSIGNED, IN p_level TINYINT UNSIGNED,
                                                          IN p_book_idx INT, OUT p_result INT,
                                                          OUT p_count SMALLINT, OUT p_mark TINYINT)
BEGIN
    DECLARE v_type INT DEFAULT NULL;
    DECLARE v_level INT DEFAULT NULL;
    SELECT IF(p_slot_one = 1, make_skill1_type, make_skill2_type),
           IF(p_slot_one = 1, make_skill1_level, make_skill2_level)
      INTO v_type, v_level
      FROM TB_CHARACTER WHERE character_idx = p_character_idx FOR UPDATE;
    IF v_type IS NULL OR p_type = 0 OR
       NOT ((v_type = p_type AND v_level + 1 = p_level) OR (v_type = 0 AND p_level = 0)) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_CHARACTER_MAKESKILL_INSERT: the slot does not take the book';
    END IF;
    CALL GP_MAKESKILL_ITEM_TAKE(p_character_idx, p_book_idx, p_count, p_mark);
    IF p_slot_one = 1 THEN
        UPDATE TB_CHARACTER SET make_skill1_type = p_type, make_skill1_level = p_level
         WHERE character_idx = p_character_idx;
    ELSE
        UPDATE TB_CHARACTER SET make_skill2_type = p_type, make_skill2_level = p_level
         WHERE character_idx = p_character_idx;
    END IF;
    SET p_result = 0;
END //

-- A make skill forgotten: its slot emptied (type, level and experience) and its recipes gone. 1: not held.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_MAKESKILL_DELETE(IN p_character_idx INT UNSIGNED,
                                                          IN p_type TINYINT UNSIGNED, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER SET make_skill1_type = 0, make_skill1_level = 0, make_skill1 = 0
     WHERE character_idx = p_character_idx AND make_skill1_type = p_type AND p_type <> 0;
    SET p_result = ROW_COUNT();
    UPDATE TB_CHARACTER SET make_skill2_type = 0, make_skill2_level = 0, make_skill2 = 0
     WHERE character_idx = p_character_idx AND make_skill2_type = p_type AND p_type <> 0;
    SET p_result = IF(p_result + ROW_COUNT() > 0, 0, 1);
    IF p_result = 0 THEN
        DELETE FROM TB_CHARACTER_RECIPE WHERE character_idx = p_character_idx AND make_skill_type = p_type;
    END IF;
END //

-- A recipe learned by a held make skill; the item that taught it (p_item_idx, 0 none) loses a unit.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_RECIPE_INSERT(IN p_character_idx INT UNSIGNED, IN p_type TINYINT UNSIGNED,
                                                       IN p_recipe_idx INT UNSIGNED, IN p_item_idx INT,
                                                       OUT p_result INT, OUT p_count SMALLINT, OUT p_mark TINYINT)
BEGIN
    IF NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx AND p_type <> 0 AND
                   (make_skill1_type = p_type OR make_skill2_type = p_type)) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_CHARACTER_RECIPE_INSERT: the make skill is not held';
    END IF;
    IF EXISTS (SELECT 1 FROM TB_CHARACTER_RECIPE WHERE character_idx = p_character_idx AND recipe_idx = p_recipe_idx)
    THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_CHARACTER_RECIPE_INSERT: the recipe is known';
    END IF;
    INSERT INTO TB_CHARACTER_RECIPE (character_idx, make_skill_type, recipe_idx) VALUES
        (p_character_idx, p_type, p_recipe_idx);
    SET p_count = 0, p_mark = 0;
    IF p_item_idx <> 0 THEN
        CALL GP_MAKESKILL_ITEM_TAKE(p_character_idx, p_item_idx, p_count, p_mark);
    END IF;
    SET p_result = 0;
END //

-- The learned recipes with the cool time each had left at the last logout; the cool times are taken with the load
-- (the next logout saves those still running).
CREATE OR REPLACE PROCEDURE GP_CHARACTER_MAKESKILL_SELECT(IN p_character_idx INT)
BEGIN
    SELECT make_skill_type, recipe_idx, cool_time_ms FROM TB_CHARACTER_RECIPE
     WHERE character_idx = p_character_idx ORDER BY recipe_idx;
    UPDATE TB_CHARACTER_RECIPE SET cool_time_ms = 0 WHERE character_idx = p_character_idx AND cool_time_ms <> 0;
END //

-- A recipe's cool time left at logout, in milliseconds.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_RECIPE_COOLTIME(IN p_character_idx INT, IN p_type INT UNSIGNED,
                                                         IN p_recipe_idx INT, IN p_remaining_ms INT UNSIGNED)
BEGIN
    UPDATE TB_CHARACTER_RECIPE SET cool_time_ms = p_remaining_ms
     WHERE character_idx = p_character_idx AND recipe_idx = p_recipe_idx AND make_skill_type = p_type;
END //

-- A game master's grant, one call per recipe inside the request's transaction: the slot holding the type takes
-- the level and experience, and the recipe joins it.
CREATE OR REPLACE PROCEDURE GP_CHARACTER_GM_RECIPE_INSERT(IN p_character_idx INT UNSIGNED, IN p_type TINYINT UNSIGNED,
                                                          IN p_level TINYINT UNSIGNED, IN p_exp INT UNSIGNED,
                                                          IN p_recipe_idx INT UNSIGNED, OUT p_result INT)
BEGIN
    UPDATE TB_CHARACTER
       SET make_skill1_level = IF(make_skill1_type = p_type, p_level, make_skill1_level),
           make_skill1 = IF(make_skill1_type = p_type, p_exp, make_skill1),
           make_skill2_level = IF(make_skill2_type = p_type, p_level, make_skill2_level),
           make_skill2 = IF(make_skill2_type = p_type, p_exp, make_skill2)
     WHERE character_idx = p_character_idx AND p_type <> 0 AND (make_skill1_type = p_type OR make_skill2_type = p_type);
    IF ROW_COUNT() = 0 AND NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx AND
                                       (make_skill1_type = p_type OR make_skill2_type = p_type)) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_CHARACTER_GM_RECIPE_INSERT: the make skill is not held';
    END IF;
    INSERT IGNORE INTO TB_CHARACTER_RECIPE (character_idx, make_skill_type, recipe_idx) VALUES
        (p_character_idx, p_type, p_recipe_idx);
    SET p_result = 0;
END //

-- One stack a crafting step changes, inside the step's transaction: p_inventory_idx 0 a new stack of p_count units
-- in the slot, else p_count more (or, a material, fewer) units on that stored stack, which goes with its last unit.
-- Answers the row's idx and its count as stored (0: gone).
CREATE OR REPLACE PROCEDURE GP_ITEM_MIX(IN p_character_idx INT, INOUT p_inventory_idx INT, IN p_item_id INT,
                                       INOUT p_count SMALLINT, IN p_slot SMALLINT)
BEGIN
    DECLARE v_count INT DEFAULT NULL;
    IF p_inventory_idx = 0 THEN
        IF p_count < 1 OR EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place = 0 AND
                                  slot = p_slot) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_MIX: no room for a new stack';
        END IF;
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count)
        VALUES (p_character_idx, 0, IFNULL((SELECT MIN(d.idx) FROM TB_ITEM_DEFINE d WHERE d.c11 = p_item_id), 0),
                p_item_id, p_slot, p_count);
        SET p_inventory_idx = LAST_INSERT_ID();
    ELSE
        SELECT item_count + p_count INTO v_count FROM TB_INVENTORY
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND place = 0 AND slot = p_slot
           FOR UPDATE;
        IF v_count IS NULL OR v_count < 0 OR v_count > 32767 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_MIX: no such stack';
        END IF;
        IF v_count = 0 THEN
            DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
        ELSE
            UPDATE TB_INVENTORY SET item_count = v_count WHERE inventory_idx = p_inventory_idx;
        END IF;
        SET p_count = v_count;
    END IF;
END //

DELIMITER ;
