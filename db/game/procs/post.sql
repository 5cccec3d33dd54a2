-- The mailbox. A written mail takes its attached rows and money out of the sender in the request's transaction
-- (the postage follows through GP_CHARACTER_MONEY); a download puts them into the receiver's bag slots and purse.
-- Result codes:
--   GP_POST_INSERT         0 sent, 1 no such receiver, 2 the receiver is the sender
--   GP_POST_UPDATE         0 taken, 1 no such mail of the character
--   GP_POST_UPDATE_STATUS  0 marked, 1 no such mail
--   GP_POST_DELETE         0 deleted, 1 no such mail, 2 items or money left that have no sender to go back to
-- A row or a sum that does not match what the request names raises: the whole request rolls back.
DELIMITER //

-- One inventory row as a whole record (the look-up that completes an item known by its index).
CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_SELECT_INVENTORY(IN p_inventory_idx INT)
BEGIN
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE inventory_idx = p_inventory_idx;
END //

-- The number of new (unread) mails.
CREATE OR REPLACE PROCEDURE GP_POST_CHECK(IN p_character_idx INT, OUT p_new INT)
BEGIN
    SELECT COUNT(*) INTO p_new FROM TB_POST WHERE receiver_idx = p_character_idx AND STATUS = 0;
END //

-- A page of ten mails, newest first, the attachments as the last three items (the first item is an event's): the page (cut to the last one), the number of pages and of mails.
CREATE OR REPLACE PROCEDURE GP_POST_SELECT(IN p_character_idx INT, INOUT p_page INT, INOUT p_pages INT,
                                           INOUT p_total INT)
BEGIN
    DECLARE v_skip INT DEFAULT 0;
    SELECT COUNT(*) INTO p_total FROM TB_POST WHERE receiver_idx = p_character_idx AND STATUS <> 2;
    SET p_pages = GREATEST(CEIL(p_total / 10), 1);
    SET p_page = LEAST(GREATEST(IFNULL(p_page, 1), 1), p_pages);
    SET v_skip = (p_page - 1) * 10;
    SELECT post_idx, sent_at, event_value, kind2, STATUS, sender_idx, sender_name, title, body, 0, 0, 0, 0, item1, item2,
           item3, money, taken
      FROM TB_POST WHERE receiver_idx = p_character_idx AND STATUS <> 2
     ORDER BY sent_at DESC, post_idx DESC
     LIMIT 10 OFFSET v_skip;
END //

-- A mail's receiver by name (compared without regard to case): 0 found, 1 no such character, 2 the sender himself.
CREATE OR REPLACE PROCEDURE GP_POST_RECEIVER(IN p_receiver VARCHAR(16), IN p_sender_idx INT, OUT p_receiver_idx INT,
                                             OUT p_result INT)
BEGIN
    SET p_receiver_idx = NULL;
    SELECT character_idx INTO p_receiver_idx FROM TB_CHARACTER WHERE name = p_receiver LIMIT 1;
    SET p_result = IF(p_receiver_idx IS NULL, 1, IF(p_receiver_idx = p_sender_idx, 2, 0));
    SET p_receiver_idx = IF(p_result = 0, p_receiver_idx, 0);
END //

CREATE OR REPLACE PROCEDURE GP_POST_INSERT(OUT p_receiver_idx INT, IN p_receiver VARCHAR(16), IN p_kind TINYINT,
                                           IN p_kind2 TINYINT, IN p_sender_idx INT, IN p_sender VARCHAR(16),
                                           IN p_title VARCHAR(30), IN p_body VARCHAR(150), IN p_value9 INT,
                                           IN p_value10 INT, IN p_value11 INT, IN p_value12 SMALLINT,
                                           IN p_item1 INT, IN p_item2 INT, IN p_item3 INT, IN p_money INT,
                                           OUT p_result INT)
BEGIN
    CALL GP_POST_RECEIVER(p_receiver, p_sender_idx, p_receiver_idx, p_result);
    IF p_result = 0 THEN
        IF p_money < 0 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_POST_INSERT: negative money';
        END IF;
        IF p_money > 0 THEN
            UPDATE TB_CHARACTER SET money = money - p_money
             WHERE character_idx = p_sender_idx AND money >= p_money;
            IF ROW_COUNT() <> 1 THEN
                SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_POST_INSERT: the purse does not hold the money';
            END IF;
        END IF;
        -- Each attached row leaves the sender's bag for the mail.
        UPDATE TB_INVENTORY SET character_idx = 0, place = 5, slot = 0
         WHERE inventory_idx IN (p_item1, p_item2, p_item3) AND inventory_idx <> 0
           AND character_idx = p_sender_idx AND place = 0 AND slot >= 33;
        IF ROW_COUNT() <> (p_item1 <> 0) + (p_item2 <> 0) + (p_item3 <> 0) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_POST_INSERT: an attached row is not in the bag';
        END IF;
        INSERT INTO TB_POST (receiver_idx, sender_idx, sender_name, kind, kind2, title, body, item1, item2, item3,
                             money, STATUS, taken)
        VALUES (p_receiver_idx, p_sender_idx, IFNULL(p_sender, ''), p_kind, p_kind2, IFNULL(p_title, ''),
                IFNULL(p_body, ''), p_item1, p_item2, p_item3, p_money, 0, 0);
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_POST_UPDATE_STATUS(IN p_character_idx INT, IN p_post_idx INT, IN p_status TINYINT,
                                                  OUT p_result INT)
BEGIN
    UPDATE TB_POST SET STATUS = p_status
     WHERE post_idx = p_post_idx AND receiver_idx = p_character_idx AND STATUS <> 2;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_POST WHERE post_idx = p_post_idx AND receiver_idx = p_character_idx
                                                      AND STATUS <> 2), 0, 1);
END //

-- Takes the attachments named by a target slot into those bag slots, and the money when asked (p_money 1 in, the
-- sum taken out). Money that would carry the purse past 3,000,000,000 stays in the mail. The rows moved come
-- back as whole records.
CREATE OR REPLACE PROCEDURE GP_POST_UPDATE(IN p_post_idx INT, IN p_character_idx INT, IN p_slot1 SMALLINT,
                                           IN p_slot2 SMALLINT, IN p_slot3 SMALLINT, INOUT p_money INT,
                                           OUT p_result INT)
BEGIN
    DECLARE v_item1, v_item2, v_item3 INT DEFAULT 0;
    DECLARE v_money BIGINT DEFAULT 0;
    DECLARE v_purse BIGINT DEFAULT 0;
    DECLARE v_moved1, v_moved2, v_moved3 INT DEFAULT 0;
    DECLARE v_found INT DEFAULT 0;
    SET p_result = 1;
    SELECT 1, item1, item2, item3, money INTO v_found, v_item1, v_item2, v_item3, v_money FROM TB_POST
     WHERE post_idx = p_post_idx AND receiver_idx = p_character_idx AND STATUS <> 2
       FOR UPDATE;
    IF v_found = 1 THEN
        IF v_item1 <> 0 AND p_slot1 <> 0 THEN
            CALL GP_POST_TAKE_ITEM(p_character_idx, v_item1, p_slot1);
            SET v_moved1 = v_item1, v_item1 = 0;
        END IF;
        IF v_item2 <> 0 AND p_slot2 <> 0 THEN
            CALL GP_POST_TAKE_ITEM(p_character_idx, v_item2, p_slot2);
            SET v_moved2 = v_item2, v_item2 = 0;
        END IF;
        IF v_item3 <> 0 AND p_slot3 <> 0 THEN
            CALL GP_POST_TAKE_ITEM(p_character_idx, v_item3, p_slot3);
            SET v_moved3 = v_item3, v_item3 = 0;
        END IF;
        SELECT money INTO v_purse FROM TB_CHARACTER WHERE character_idx = p_character_idx;
        IF p_money <> 0 AND v_money > 0 AND v_purse + v_money <= 3000000000 THEN
            SET p_money = v_money, v_money = 0;
        ELSE
            SET p_money = 0;
        END IF;
        UPDATE TB_POST SET item1 = v_item1, item2 = v_item2, item3 = v_item3, money = v_money,
                           taken = IF(v_item1 = 0 AND v_item2 = 0 AND v_item3 = 0 AND v_money = 0, 1, 0)
         WHERE post_idx = p_post_idx;
        SET p_result = 0;
    ELSE
        SET p_money = 0;
    END IF;
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE inventory_idx IN (v_moved1, v_moved2, v_moved3) AND inventory_idx <> 0
     ORDER BY slot;
END //

-- An attached row into an empty bag slot of the receiver.
CREATE OR REPLACE PROCEDURE GP_POST_TAKE_ITEM(IN p_character_idx INT, IN p_inventory_idx INT, IN p_slot SMALLINT)
BEGIN
    IF EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place <> 3
                                             AND slot = p_slot) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_POST_UPDATE: the target slot is taken';
    END IF;
    UPDATE TB_INVENTORY SET character_idx = p_character_idx, place = 0, slot = p_slot
     WHERE inventory_idx = p_inventory_idx AND character_idx = 0 AND place = 5;
    IF ROW_COUNT() <> 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_POST_UPDATE: the attached row is gone';
    END IF;
END //

-- A mail that still holds items or money goes back with them to the character who wrote it, as a mail of no
-- sender (so that it cannot bounce); one without such a sender is kept until its receiver takes them.
CREATE OR REPLACE PROCEDURE GP_POST_DELETE(IN p_character_idx INT, IN p_post_idx INT, OUT p_result INT)
BEGIN
    DECLARE v_found INT DEFAULT 0;
    DECLARE v_sender, v_item1, v_item2, v_item3 INT DEFAULT 0;
    DECLARE v_money BIGINT DEFAULT 0;
    DECLARE v_name VARCHAR(16) DEFAULT '';
    SELECT 1, sender_idx, item1, item2, item3, money INTO v_found, v_sender, v_item1, v_item2, v_item3, v_money
      FROM TB_POST WHERE post_idx = p_post_idx AND receiver_idx = p_character_idx AND STATUS <> 2
       FOR UPDATE;
    IF v_found = 0 THEN
        SET p_result = 1;
    ELSEIF v_item1 = 0 AND v_item2 = 0 AND v_item3 = 0 AND v_money <= 0 THEN
        UPDATE TB_POST SET STATUS = 2 WHERE post_idx = p_post_idx;
        SET p_result = 0;
    ELSEIF v_sender = 0 OR v_sender = p_character_idx
        OR NOT EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = v_sender) THEN
        SET p_result = 2;
    ELSE
        SELECT name INTO v_name FROM TB_CHARACTER WHERE character_idx = p_character_idx;
        INSERT INTO TB_POST (receiver_idx, sender_idx, sender_name, kind, kind2, title, body, item1, item2, item3,
                             money, STATUS, taken)
        VALUES (v_sender, 0, IFNULL(v_name, ''), 14, 0, 'Returned', '', v_item1, v_item2, v_item3, v_money, 0, 0);
        UPDATE TB_POST SET STATUS = 2, item1 = 0, item2 = 0, item3 = 0, money = 0, taken = 1
         WHERE post_idx = p_post_idx;
        SET p_result = 0;
    END IF;
END //

DELIMITER ;
