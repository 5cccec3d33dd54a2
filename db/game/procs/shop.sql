-- The NPC shop: one call per inventory record of a sale or a purchase, inside the request's transaction (with the
-- purse's change through GP_CHARACTER_MONEY, or the points' through GP_ITEM_SHOP_POINTS). A record that does not
-- match its row raises, and every row of the request stays as it was. Each call answers the row's idx and count as
-- stored; count 0 means the row went.
DELIMITER //

-- A stack as the shop leaves it: a new row (idx 0x7FFFFFFF) with the count, or a stored row of the character in
-- that slot holding that item, set to the count.
CREATE OR REPLACE PROCEDURE GP_ITEM_SHOP_STACK(IN p_character_idx INT, INOUT p_inventory_idx INT, IN p_item_id INT,
                                               INOUT p_count SMALLINT, IN p_slot SMALLINT, IN p_seal TINYINT)
BEGIN
    IF p_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_SHOP_STACK: no units';
    END IF;
    IF p_inventory_idx = 2147483647 THEN
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value41)
        VALUES (p_character_idx, 0,
                IFNULL((SELECT MIN(d.idx) FROM TB_ITEM_DEFINE d WHERE d.c11 = p_item_id), 0),
                p_item_id, p_slot, p_count, p_seal);
        SET p_inventory_idx = LAST_INSERT_ID();
    ELSE
        UPDATE TB_INVENTORY SET item_count = p_count
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND slot = p_slot;
        IF ROW_COUNT() <> 1 AND NOT EXISTS (SELECT 1 FROM TB_INVENTORY
                                             WHERE inventory_idx = p_inventory_idx AND item_count = p_count
                                               AND character_idx = p_character_idx AND item_id = p_item_id
                                               AND slot = p_slot) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_SHOP_STACK: no such stack';
        END IF;
    END IF;
END //

-- A sale: the sold stack (count: minus the units sold) loses them, and goes when none is left; the token stacks
-- the sale fills are set as GP_ITEM_SHOP_STACK sets them.
CREATE OR REPLACE PROCEDURE GP_ITEM_SELL(IN p_character_idx INT, INOUT p_inventory_idx INT, IN p_item_id INT,
                                         INOUT p_count SMALLINT, IN p_slot SMALLINT, IN p_seal TINYINT)
BEGIN
    DECLARE v_left INT DEFAULT NULL;
    IF p_count >= 0 THEN
        CALL GP_ITEM_SHOP_STACK(p_character_idx, p_inventory_idx, p_item_id, p_count, p_slot, p_seal);
    ELSE
        SELECT item_count + p_count INTO v_left FROM TB_INVENTORY
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND slot = p_slot
           FOR UPDATE;
        IF v_left IS NULL OR v_left < 0 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_SELL: the stack does not hold the units';
        END IF;
        IF v_left = 0 THEN
            DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
        ELSE
            UPDATE TB_INVENTORY SET item_count = v_left WHERE inventory_idx = p_inventory_idx;
        END IF;
        SET p_count = v_left;
    END IF;
END //

-- A purchase: the stacks it fills, then the token stacks it takes from (a count of 0: the stack went).
CREATE OR REPLACE PROCEDURE GP_ITEM_BUY(IN p_character_idx INT, INOUT p_inventory_idx INT, IN p_item_id INT,
                                        INOUT p_count SMALLINT, IN p_slot SMALLINT, IN p_seal TINYINT)
BEGIN
    IF p_count = 0 THEN
        DELETE FROM TB_INVENTORY
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND slot = p_slot;
        IF ROW_COUNT() <> 1 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_BUY: no such token stack';
        END IF;
    ELSE
        CALL GP_ITEM_SHOP_STACK(p_character_idx, p_inventory_idx, p_item_id, p_count, p_slot, p_seal);
    END IF;
END //

-- A price in points, a step of the sale's or purchase's transaction: the force points (currency 2) or the tarot
-- points (3) changed by p_amount, never below 0 nor past 4,294,967,294. 0 changed, 1 the balance cannot take it
-- (or no such character or currency).
CREATE OR REPLACE PROCEDURE GP_ITEM_SHOP_POINTS(IN p_character_idx INT, IN p_currency INT, IN p_amount BIGINT,
                                                OUT p_result INT)
BEGIN
    SET p_result = 1;
    IF p_currency = 2 THEN
        UPDATE TB_CHARACTER SET force_point = CAST(force_point AS SIGNED) + p_amount
         WHERE character_idx = p_character_idx AND CAST(force_point AS SIGNED) + p_amount BETWEEN 0 AND 4294967294;
        SET p_result = IF(ROW_COUNT() = 1, 0, 1);
    ELSEIF p_currency = 3 THEN
        UPDATE TB_CHARACTER SET tarot_point = CAST(tarot_point AS SIGNED) + p_amount
         WHERE character_idx = p_character_idx AND CAST(tarot_point AS SIGNED) + p_amount BETWEEN 0 AND 4294967294;
        SET p_result = IF(ROW_COUNT() = 1, 0, 1);
    END IF;
END //

DELIMITER ;
