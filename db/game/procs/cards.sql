-- Cards in an item's card positions (the card word of position 1 to 5 is slot_value2 to slot_value6): a card put
-- into a position, a position opened with a slot tool, a card placed with a placement tool. Each runs inside its
-- request's transaction; a row that is not the character's bag row it should be raises, and every row stays as it
-- was. Each answers the changed rows whole, the item first: a unit's row with its count left and use mark 1 when its
-- last unit went (the row is deleted after the answer is read). p_result is 0 once stored.
DELIMITER //

-- The owner of an item in a bag, locked for the change.
CREATE OR REPLACE PROCEDURE GP_CARD_ITEM_OWNER(IN p_item_idx INT, IN p_position TINYINT, OUT p_character_idx INT)
BEGIN
    SET p_character_idx = NULL;
    SELECT character_idx INTO p_character_idx FROM TB_INVENTORY
     WHERE inventory_idx = p_item_idx AND place = 0 AND item_count >= 1
       FOR UPDATE;
    IF p_character_idx IS NULL OR p_position NOT BETWEEN 1 AND 5 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_CARD_ITEM_OWNER: no such item or position';
    END IF;
END //

-- One unit of the character's bag row taken: the units left (the row stays until the answer is read).
CREATE OR REPLACE PROCEDURE GP_CARD_UNIT_TAKE(IN p_character_idx INT, IN p_inventory_idx INT, IN p_item_id INT,
                                              OUT p_left SMALLINT)
BEGIN
    SET p_left = NULL;
    SELECT item_count - 1 INTO p_left FROM TB_INVENTORY
     WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0
       AND item_id = p_item_id AND item_count >= 1
       FOR UPDATE;
    IF p_left IS NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_CARD_UNIT_TAKE: no such unit';
    END IF;
    IF p_left > 0 THEN
        UPDATE TB_INVENTORY SET item_count = p_left WHERE inventory_idx = p_inventory_idx;
    END IF;
END //

-- The item's card word of the position set to p_word.
CREATE OR REPLACE PROCEDURE GP_CARD_WORD_SET(IN p_item_idx INT, IN p_position TINYINT, IN p_word INT)
BEGIN
    UPDATE TB_INVENTORY
       SET slot_value2 = IF(p_position = 1, p_word, slot_value2),
           slot_value3 = IF(p_position = 2, p_word, slot_value3),
           slot_value4 = IF(p_position = 3, p_word, slot_value4),
           slot_value5 = IF(p_position = 4, p_word, slot_value5),
           slot_value6 = IF(p_position = 5, p_word, slot_value6)
     WHERE inventory_idx = p_item_idx;
END //

-- The item and up to two units' rows as answered, then the rows whose last unit went deleted.
CREATE OR REPLACE PROCEDURE GP_CARD_ANSWER(IN p_item_idx INT, IN p_first_idx INT, IN p_first_left SMALLINT,
                                           IN p_second_idx INT, IN p_second_left SMALLINT)
BEGIN
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, use_mark, value46
      FROM TB_INVENTORY WHERE inventory_idx = p_item_idx
    UNION ALL
    SELECT inventory_idx, item_idx, item_id, slot, p_first_left, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, IF(p_first_left = 0, 1, 0), value46
      FROM TB_INVENTORY WHERE inventory_idx = p_first_idx
    UNION ALL
    SELECT inventory_idx, item_idx, item_id, slot, p_second_left, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, IF(p_second_left = 0, 1, 0), value46
      FROM TB_INVENTORY WHERE inventory_idx = p_second_idx AND p_second_idx <> 0;
    DELETE FROM TB_INVENTORY
     WHERE (inventory_idx = p_first_idx AND p_first_left = 0) OR (inventory_idx = p_second_idx AND p_second_left = 0);
END //

CREATE OR REPLACE PROCEDURE GP_INVENTORY_PUT_CARD(IN p_item_idx INT, IN p_position TINYINT, IN p_card_idx INT,
                                                  IN p_card_item_id INT, OUT p_result INT)
BEGIN
    DECLARE v_character_idx INT;
    DECLARE v_left SMALLINT;
    CALL GP_CARD_ITEM_OWNER(p_item_idx, p_position, v_character_idx);
    CALL GP_CARD_UNIT_TAKE(v_character_idx, p_card_idx, p_card_item_id, v_left);
    CALL GP_CARD_WORD_SET(p_item_idx, p_position, p_card_item_id);
    SET p_result = 0;
    CALL GP_CARD_ANSWER(p_item_idx, p_card_idx, v_left, 0, 0);
END //

-- The position opened holds the open mark (1) until a card goes into it.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_ADD_SLOT_CARD(IN p_item_idx INT, IN p_position TINYINT, IN p_tool_idx INT,
                                                       IN p_tool_item_id INT, OUT p_result INT)
BEGIN
    DECLARE v_character_idx INT;
    DECLARE v_left SMALLINT;
    CALL GP_CARD_ITEM_OWNER(p_item_idx, p_position, v_character_idx);
    IF EXISTS (SELECT 1 FROM TB_INVENTORY
                WHERE inventory_idx = p_item_idx
                  AND ELT(p_position, slot_value2, slot_value3, slot_value4, slot_value5, slot_value6) > 0) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_ADD_SLOT_CARD: the position is open already';
    END IF;
    CALL GP_CARD_UNIT_TAKE(v_character_idx, p_tool_idx, p_tool_item_id, v_left);
    CALL GP_CARD_WORD_SET(p_item_idx, p_position, 1);
    SET p_result = 0;
    CALL GP_CARD_ANSWER(p_item_idx, p_tool_idx, v_left, 0, 0);
END //

CREATE OR REPLACE PROCEDURE GP_INVENTORY_FREE_PUT_CARD(IN p_item_idx INT, IN p_tool_idx INT, IN p_card_idx INT,
                                                       IN p_position TINYINT, IN p_card_item_id INT,
                                                       OUT p_result INT)
BEGIN
    DECLARE v_character_idx INT;
    DECLARE v_tool_left SMALLINT;
    DECLARE v_card_left SMALLINT;
    DECLARE v_tool_item_id INT;
    CALL GP_CARD_ITEM_OWNER(p_item_idx, p_position, v_character_idx);
    SELECT item_id INTO v_tool_item_id FROM TB_INVENTORY WHERE inventory_idx = p_tool_idx;
    CALL GP_CARD_UNIT_TAKE(v_character_idx, p_tool_idx, v_tool_item_id, v_tool_left);
    CALL GP_CARD_UNIT_TAKE(v_character_idx, p_card_idx, p_card_item_id, v_card_left);
    CALL GP_CARD_WORD_SET(p_item_idx, p_position, p_card_item_id);
    SET p_result = 0;
    CALL GP_CARD_ANSWER(p_item_idx, p_tool_idx, v_tool_left, p_card_idx, v_card_left);
END //

DELIMITER ;
