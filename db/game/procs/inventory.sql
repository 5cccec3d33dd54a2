-- A character's items and their loads at selection. Slot numbers are the record numbers 0 to 607 (equipment 0 to
-- 24, bag from 33, warehouse from 158, ...).
DELIMITER //

-- Every stored item of the character as whole records (the engaged mark is never stored: 0).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_SELECT(IN p_character_idx INT)
BEGIN
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place <> 3 ORDER BY slot, inventory_idx;
END //

-- The cash box (place 3): items bought outside the game, each with its bill when it has one (has-bill, the bill's
-- state, then the bill as the bill load gives it).
CREATE OR REPLACE PROCEDURE GP_INVENTORY_CASH_SELECT(IN p_character_idx INT)
BEGIN
    SELECT i.inventory_idx, i.item_idx, i.item_id, i.slot, i.item_count, i.value16, i.slot_value1, i.slot_value2,
           i.slot_value3, i.slot_value4, i.slot_value5, i.slot_value6, i.value41, i.value42, i.value44, 0, i.value46,
           IF(b.bill_idx IS NULL, 0, 1), IFNULL(b.state, 0), IFNULL(b.bill_idx, 0), IFNULL(b.kind, 0),
           GREATEST(IFNULL(TIMESTAMPDIFF(SECOND, NOW(), b.ends_at), 0), 0), IFNULL(b.remaining_s, 0),
           IFNULL(b.inventory_idx, 0), IFNULL(b.state, 0)
      FROM TB_INVENTORY i
      LEFT JOIN TB_ITEM_BILL b ON b.bill_idx = (SELECT MIN(x.bill_idx) FROM TB_ITEM_BILL x
                                                 WHERE x.inventory_idx = i.inventory_idx)
     WHERE i.character_idx = p_character_idx AND i.place = 3
     ORDER BY i.inventory_idx
     LIMIT 100;
END //

-- A row the load refused.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_DELETE(IN p_inventory_idx INT)
BEGIN
    DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
END //

-- The saved cool times (item index, group, remaining, duration), taken: the next logout saves them anew.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_COOLTIME_SELECT(IN p_character_idx INT)
BEGIN
    SELECT item_index, group_idx, remaining_ms, duration_ms
      FROM TB_INVENTORY_COOLTIME WHERE character_idx = p_character_idx ORDER BY item_index;
    DELETE FROM TB_INVENTORY_COOLTIME WHERE character_idx = p_character_idx;
END //

-- The character's running bills: bill, kind, seconds to the calendar end, playing seconds left, item, state.
CREATE OR REPLACE PROCEDURE GP_ITEM_BILL_SELECT(IN p_character_idx INT)
BEGIN
    SELECT bill_idx, kind, GREATEST(IFNULL(TIMESTAMPDIFF(SECOND, NOW(), ends_at), 0), 0), remaining_s,
           inventory_idx, state
      FROM TB_ITEM_BILL WHERE character_idx = p_character_idx ORDER BY bill_idx;
END //

-- The shortcut bar: found 1 and the stored bar, or found 0 and no row.
CREATE OR REPLACE PROCEDURE GP_SHORTCUT_SELECT(IN p_character_idx INT, OUT p_found INT)
BEGIN
    SET p_found = IF(EXISTS (SELECT 1 FROM TB_SHORTCUT WHERE character_idx = p_character_idx), 1, 0);
    SELECT shortcut FROM TB_SHORTCUT WHERE character_idx = p_character_idx;
END //

CREATE OR REPLACE PROCEDURE GP_SHORTCUT_UPDATE(IN p_character_idx INT, IN p_shortcut VARBINARY(500))
BEGIN
    INSERT INTO TB_SHORTCUT (character_idx, shortcut) VALUES (p_character_idx, p_shortcut)
        ON DUPLICATE KEY UPDATE shortcut = p_shortcut;
END //

-- The moves of the character's own items. Each runs in one transaction (the catalogue's flag): a failing step
-- raises, and the rows stay as they were.

-- A destroyed item.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_REMOVE(IN p_inventory_idx INT)
BEGIN
    DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_REMOVE: no such item';
    END IF;
END //

-- One item to another slot (a move, or one side of a list of moves); out of the cash box into the bag.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_MOVE(IN p_inventory_idx INT, IN p_slot SMALLINT)
BEGIN
    UPDATE TB_INVENTORY SET slot = p_slot, place = IF(place = 3, 0, place)
     WHERE inventory_idx = p_inventory_idx AND slot <> p_slot;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_MOVE: no such item elsewhere';
    END IF;
END //

-- An entry of a list of moves: the items an equipment change pushes off and the change itself.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_EXCEPT(IN p_inventory_idx INT, IN p_slot SMALLINT)
BEGIN
    CALL GP_INVENTORY_MOVE(p_inventory_idx, p_slot);
END //

-- Two items change slots; each must lie where the request says.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_SWAP(IN p_first_idx INT, IN p_first_slot SMALLINT, IN p_second_idx INT,
                                              IN p_second_slot SMALLINT, OUT p_result INT)
BEGIN
    SET p_result = 1;
    UPDATE TB_INVENTORY SET slot = p_second_slot WHERE inventory_idx = p_first_idx AND slot = p_first_slot;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_SWAP: first item not in its slot';
    END IF;
    UPDATE TB_INVENTORY SET slot = p_first_slot WHERE inventory_idx = p_second_idx AND slot = p_second_slot;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_SWAP: second item not in its slot';
    END IF;
    SET p_result = 0;
END //

-- The source's units onto the target's stack up to the stack limit; the source keeps the rest or goes. Both rows
-- come back as stored, the target first; a source that went carries the mark 1.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_MERGE(IN p_source_idx INT, IN p_target_idx INT, IN p_stack_limit SMALLINT)
BEGIN
    DECLARE v_source INT DEFAULT NULL;
    DECLARE v_target INT DEFAULT NULL;
    DECLARE v_kept INT;
    SELECT item_count INTO v_source FROM TB_INVENTORY s
     WHERE s.inventory_idx = p_source_idx
       AND EXISTS (SELECT 1 FROM TB_INVENTORY t WHERE t.inventory_idx = p_target_idx AND t.item_id = s.item_id
                      AND t.character_idx = s.character_idx AND t.inventory_idx <> s.inventory_idx)
       FOR UPDATE;
    SELECT item_count INTO v_target FROM TB_INVENTORY WHERE inventory_idx = p_target_idx FOR UPDATE;
    IF v_source IS NULL OR v_target IS NULL OR v_target >= p_stack_limit THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_MERGE: no stack to merge';
    END IF;
    SET v_kept = LEAST(v_source + v_target, p_stack_limit);
    SELECT inventory_idx, item_idx, item_id, slot,
           IF(inventory_idx = p_target_idx, v_kept, v_source + v_target - v_kept), value16, slot_value1,
           slot_value2, slot_value3, slot_value4, slot_value5, slot_value6, value41, value42, value44,
           IF(inventory_idx = p_source_idx AND v_source + v_target = v_kept, 1, 0), value46
      FROM TB_INVENTORY WHERE inventory_idx IN (p_source_idx, p_target_idx)
     ORDER BY inventory_idx = p_target_idx DESC;
    UPDATE TB_INVENTORY SET item_count = v_kept WHERE inventory_idx = p_target_idx;
    IF v_source + v_target > v_kept THEN
        UPDATE TB_INVENTORY SET item_count = v_source + v_target - v_kept WHERE inventory_idx = p_source_idx;
    ELSE
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_source_idx;
    END IF;
END //

-- A stack split: the source keeps its new count and a new row takes the units split off; its index comes back.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_DIVIDE(IN p_character_idx INT, IN p_source_idx INT,
                                                IN p_source_count SMALLINT, IN p_item_idx INT, IN p_item_id INT,
                                                IN p_count SMALLINT, IN p_slot SMALLINT, IN p_seal TINYINT,
                                                OUT p_new_idx INT)
BEGIN
    SET p_new_idx = 0;
    UPDATE TB_INVENTORY SET item_count = p_source_count
     WHERE inventory_idx = p_source_idx AND character_idx = p_character_idx AND item_id = p_item_id
       AND item_count = p_source_count + p_count AND p_source_count >= 1;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_DIVIDE: the source does not hold the units';
    END IF;
    IF p_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_DIVIDE: nothing split off';
    END IF;
    INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value41)
    VALUES (p_character_idx, 0, p_item_idx, p_item_id, p_slot, p_count, p_seal);
    SET p_new_idx = LAST_INSERT_ID();
END //

-- One stack of a warehouse move: a stored stack takes its new slot and count (the whole stack, or what a split
-- leaves it), a new one (index 0) is the part split off and its index comes back.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_MOVE2(IN p_character_idx INT, INOUT p_inventory_idx INT, IN p_item_idx INT,
                                               IN p_item_id INT, IN p_slot SMALLINT, IN p_count SMALLINT,
                                               IN p_seal TINYINT)
BEGIN
    IF p_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_MOVE2: no units';
    END IF;
    IF p_inventory_idx > 0 THEN
        UPDATE TB_INVENTORY SET slot = p_slot, item_count = p_count
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND item_id = p_item_id
           AND item_count >= p_count;
        IF ROW_COUNT() <> 1 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_MOVE2: no such stack';
        END IF;
    ELSE
        INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value41)
        VALUES (p_character_idx, 0, p_item_idx, p_item_id, p_slot, p_count, p_seal);
        SET p_inventory_idx = LAST_INSERT_ID();
    END IF;
END //

-- A game master's new item; its index comes back.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_INSERT(IN p_character_idx INT, OUT p_inventory_idx INT, IN p_item_idx INT,
                                                IN p_item_id INT, IN p_slot SMALLINT, IN p_count SMALLINT,
                                                IN p_enhanced TINYINT, IN p_value1 INT, IN p_value2 INT,
                                                IN p_value3 INT, IN p_value4 INT, IN p_value5 INT, IN p_value6 INT,
                                                IN p_seal TINYINT)
BEGIN
    SET p_inventory_idx = 0;
    IF p_count < 1 OR EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place <> 3
                                                            AND slot = p_slot) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_INSERT: no units or the slot is taken';
    END IF;
    INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value16, slot_value1,
                              slot_value2, slot_value3, slot_value4, slot_value5, slot_value6, value41)
    VALUES (p_character_idx, 0, p_item_idx, p_item_id, p_slot, p_count, p_enhanced, p_value1, p_value2, p_value3,
            p_value4, p_value5, p_value6, p_seal);
    SET p_inventory_idx = LAST_INSERT_ID();
END //

-- A cool time kept over the logout.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_COOLTIME_INSERT(IN p_character_idx INT, IN p_item_index INT,
                                                         IN p_group INT, IN p_duration_ms INT,
                                                         IN p_remaining_ms INT)
BEGIN
    INSERT INTO TB_INVENTORY_COOLTIME (character_idx, item_index, group_idx, duration_ms, remaining_ms)
    VALUES (p_character_idx, p_item_index, p_group, p_duration_ms, p_remaining_ms)
        ON DUPLICATE KEY UPDATE group_idx = p_group, duration_ms = p_duration_ms, remaining_ms = p_remaining_ms;
END //

-- A playing-time bill ran `p_elapsed` seconds: its time left shrinks, never below 0.
CREATE OR REPLACE PROCEDURE GP_ITEM_BILL_UPDATE(IN p_bill_idx INT, IN p_elapsed INT, OUT p_result INT)
BEGIN
    UPDATE TB_ITEM_BILL SET remaining_s = remaining_s - LEAST(remaining_s, GREATEST(p_elapsed, 0))
     WHERE bill_idx = p_bill_idx;
    SET p_result = 0;
END //

-- A bill ended: the bill and its item go together.
CREATE OR REPLACE PROCEDURE GP_ITEM_BILL_REMOVE(IN p_bill_idx INT, INOUT p_inventory_idx INT, OUT p_result INT)
BEGIN
    DELETE FROM TB_ITEM_BILL WHERE bill_idx = p_bill_idx;
    IF p_inventory_idx > 0 THEN
        DELETE FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
    END IF;
    SET p_result = 0;
END //

DELIMITER ;
