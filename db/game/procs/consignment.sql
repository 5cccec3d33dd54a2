-- The consignment agent. A consigned stack leaves its owner's bag for the agent (character 0, place 6); the fee
-- follows through GP_CHARACTER_MONEY in the request's transaction. A purchase charges the buyer the same way and
-- sends, in that transaction, the stack to the buyer and the price to the seller, each as a mail; an expired
-- entry goes back to its owner as a mail. A row or a sum that does not match what the request names raises: the
-- whole request rolls back. Result codes:
--   GP_ITEM_AGENT_INSERT  0 consigned, 3 the owner has 10 entries already
--   GP_ITEM_AGENT_DELETE  0 taken back, 5 no such entry of the character
--   GP_ITEM_AGENT_UPDATE  0 bought, 4 no such entry (sold, taken back or expired), 5 the buyer's own entry,
--                         6 the purse cannot pay
--   GP_ITEM_AGENT_CHECK   0 checked
-- Lists come in pages of 10 entries; the time value of an entry is the seconds it has left. The market's name
-- filter matches the beginning of the seller's name; its other filter values are taken and not used.
DELIMITER //

-- A mail of the agent to a character, with one item row (0: none) and money; the row must be the agent's or an
-- unowned mail row.
CREATE OR REPLACE PROCEDURE GP_POST_SEND_ITEM(IN p_receiver_idx INT, IN p_sender VARCHAR(16), IN p_title VARCHAR(30),
                                              IN p_item INT, IN p_money BIGINT)
BEGIN
    IF p_item <> 0 THEN
        UPDATE TB_INVENTORY SET character_idx = 0, place = 5, slot = 0
         WHERE inventory_idx = p_item AND character_idx = 0 AND place IN (5, 6);
        IF ROW_COUNT() <> 1 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_POST_SEND_ITEM: the item row is not unowned';
        END IF;
    END IF;
    INSERT INTO TB_POST (receiver_idx, sender_idx, sender_name, kind, kind2, title, body, item1, item2, item3,
                         money, STATUS, taken)
    VALUES (p_receiver_idx, 0, p_sender, 14, 0, p_title, '', p_item, 0, 0, p_money, 0, 0);
END //

-- A page of the character's entries, oldest first: the page (cut to the last one) and the number of pages.
CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_SELECT_BY_OWNER(IN p_character_idx INT, INOUT p_page INT,
                                                          OUT p_pages INT)
BEGIN
    DECLARE v_total INT DEFAULT 0;
    DECLARE v_skip INT DEFAULT 0;
    SELECT COUNT(*) INTO v_total FROM TB_ITEM_AGENT WHERE owner_idx = p_character_idx AND APPLY = 0;
    SET p_pages = GREATEST(CEIL(v_total / 10), 1);
    SET p_page = LEAST(GREATEST(IFNULL(p_page, 1), 1), p_pages);
    SET v_skip = (p_page - 1) * 10;
    SELECT agent_idx, unit_price, GREATEST(TIMESTAMPDIFF(SECOND, NOW(), expires_at), 0), inventory_idx
      FROM TB_ITEM_AGENT WHERE owner_idx = p_character_idx AND APPLY = 0
     ORDER BY agent_idx
     LIMIT 10 OFFSET v_skip;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_INSERT(IN p_character_idx INT, IN p_inventory_idx INT,
                                                 IN p_hours TINYINT, OUT p_next_ms INT, IN p_unit_price INT,
                                                 OUT p_result INT)
BEGIN
    SET p_next_ms = 0;
    IF p_hours NOT IN (24, 48, 72) OR p_unit_price < 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_AGENT_INSERT: a duration or price out of range';
    END IF;
    IF (SELECT COUNT(*) FROM TB_ITEM_AGENT WHERE owner_idx = p_character_idx AND APPLY = 0) >= 10 THEN
        SET p_result = 3;
    ELSE
        UPDATE TB_INVENTORY SET character_idx = 0, place = 6, slot = 0
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0 AND slot >= 33
           AND use_mark = 0;
        IF ROW_COUNT() <> 1 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_AGENT_INSERT: the row is not in the bag';
        END IF;
        INSERT INTO TB_ITEM_AGENT (owner_idx, inventory_idx, unit_price, expires_at)
        VALUES (p_character_idx, p_inventory_idx, p_unit_price, NOW() + INTERVAL p_hours HOUR);
        SELECT LEAST(GREATEST(MIN(TIMESTAMPDIFF(SECOND, NOW(), expires_at)), 0), 2000000) * 1000 INTO p_next_ms
          FROM TB_ITEM_AGENT WHERE owner_idx = p_character_idx AND APPLY = 0;
        SET p_result = 0;
    END IF;
END //

-- The entry's stack back into an empty bag slot of its owner; the row comes back whole.
CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_DELETE(IN p_agent_idx INT, IN p_character_idx INT, IN p_slot SMALLINT,
                                                 OUT p_result INT)
BEGIN
    DECLARE v_item INT DEFAULT NULL;
    SELECT inventory_idx INTO v_item FROM TB_ITEM_AGENT
     WHERE agent_idx = p_agent_idx AND owner_idx = p_character_idx AND APPLY = 0
       FOR UPDATE;
    IF v_item IS NULL THEN
        SET p_result = 5;
    ELSE
        IF p_slot < 33 OR EXISTS (SELECT 1 FROM TB_INVENTORY WHERE character_idx = p_character_idx AND place = 0
                                                              AND slot = p_slot) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_AGENT_DELETE: the target slot is taken';
        END IF;
        UPDATE TB_INVENTORY SET character_idx = p_character_idx, place = 0, slot = p_slot
         WHERE inventory_idx = v_item AND character_idx = 0 AND place = 6;
        IF ROW_COUNT() <> 1 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_ITEM_AGENT_DELETE: the consigned row is gone';
        END IF;
        UPDATE TB_ITEM_AGENT SET APPLY = 1 WHERE agent_idx = p_agent_idx;
        SET p_result = 0;
    END IF;
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE inventory_idx = v_item AND p_result = 0;
END //

-- A purchase of the whole entry: the price (count x unit price) is checked against the buyer's purse here and
-- taken by the request's GP_CHARACTER_MONEY step; the stack goes to the buyer and the price to the seller by mail.
CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_UPDATE(IN p_character_idx INT, IN p_agent_idx INT, IN p_slot SMALLINT,
                                                 OUT p_price INT, OUT p_result INT, OUT p_seller_idx INT,
                                                 OUT p_seller_item INT, OUT p_buyer_item INT)
BEGIN
    DECLARE v_owner, v_item INT DEFAULT NULL;
    DECLARE v_price BIGINT DEFAULT 0;
    DECLARE v_purse BIGINT DEFAULT 0;
    DECLARE v_buyer VARCHAR(16) DEFAULT '';
    SET p_price = 0, p_seller_idx = 0, p_seller_item = 0, p_buyer_item = 0;
    SELECT a.owner_idx, a.inventory_idx, CAST(a.unit_price AS SIGNED) * i.item_count
      INTO v_owner, v_item, v_price
      FROM TB_ITEM_AGENT a JOIN TB_INVENTORY i ON i.inventory_idx = a.inventory_idx
     WHERE a.agent_idx = p_agent_idx AND a.APPLY = 0 AND a.expires_at > NOW()
       FOR UPDATE;
    SELECT money, name INTO v_purse, v_buyer FROM TB_CHARACTER WHERE character_idx = p_character_idx FOR UPDATE;
    IF v_owner IS NULL THEN
        SET p_result = 4;
    ELSEIF v_owner = p_character_idx THEN
        SET p_result = 5;
    ELSEIF v_price > v_purse OR v_price > 1000000000 THEN
        SET p_result = 6;
    ELSE
        UPDATE TB_ITEM_AGENT SET APPLY = 1 WHERE agent_idx = p_agent_idx;
        CALL GP_POST_SEND_ITEM(p_character_idx, 'Consignment', 'Bought', v_item, 0);
        CALL GP_POST_SEND_ITEM(v_owner, IFNULL(v_buyer, ''), 'Sold', 0, v_price);
        SET p_price = v_price, p_seller_idx = v_owner, p_seller_item = v_item, p_buyer_item = v_item;
        SET p_result = 0;
    END IF;
END //

-- Every expired entry of the character back to it by mail: how many went, and the milliseconds to the next
-- expiry (0: no entry left).
CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_CHECK(IN p_character_idx INT, OUT p_returned INT, OUT p_next_ms INT,
                                                OUT p_result INT)
BEGIN
    DECLARE v_done INT DEFAULT 0;
    DECLARE v_agent, v_item INT;
    DECLARE expired CURSOR FOR
        SELECT agent_idx, inventory_idx FROM TB_ITEM_AGENT
         WHERE owner_idx = p_character_idx AND APPLY = 0 AND expires_at <= NOW()
         ORDER BY agent_idx FOR UPDATE;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = 1;
    SET p_returned = 0;
    OPEN expired;
    walk: LOOP
        FETCH expired INTO v_agent, v_item;
        IF v_done = 1 THEN
            LEAVE walk;
        END IF;
        UPDATE TB_ITEM_AGENT SET APPLY = 1 WHERE agent_idx = v_agent;
        CALL GP_POST_SEND_ITEM(p_character_idx, 'Consignment', 'Expired', v_item, 0);
        SET p_returned = p_returned + 1;
    END LOOP;
    CLOSE expired;
    SELECT IFNULL(LEAST(GREATEST(MIN(TIMESTAMPDIFF(SECOND, NOW(), expires_at)), 1), 2000000) * 1000, 0)
      INTO p_next_ms
      FROM TB_ITEM_AGENT WHERE owner_idx = p_character_idx AND APPLY = 0;
    SET p_result = 0;
END //

-- A market page of the entries of other sellers still on sale, newest first.
CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_MARKET(IN p_name VARCHAR(50), INOUT p_page INT, OUT p_pages INT)
BEGIN
    DECLARE v_total INT DEFAULT 0;
    DECLARE v_skip INT DEFAULT 0;
    SELECT COUNT(*) INTO v_total
      FROM TB_ITEM_AGENT a JOIN TB_CHARACTER c ON c.character_idx = a.owner_idx
     WHERE a.APPLY = 0 AND a.expires_at > NOW() AND (p_name IS NULL OR c.name LIKE CONCAT(p_name, '%'));
    SET p_pages = GREATEST(CEIL(v_total / 10), 1);
    SET p_page = LEAST(GREATEST(IFNULL(p_page, 1), 1), p_pages);
    SET v_skip = (p_page - 1) * 10;
    SELECT a.agent_idx, c.name, a.unit_price, GREATEST(TIMESTAMPDIFF(SECOND, NOW(), a.expires_at), 0),
           a.inventory_idx
      FROM TB_ITEM_AGENT a JOIN TB_CHARACTER c ON c.character_idx = a.owner_idx
     WHERE a.APPLY = 0 AND a.expires_at > NOW() AND (p_name IS NULL OR c.name LIKE CONCAT(p_name, '%'))
     ORDER BY a.agent_idx DESC
     LIMIT 10 OFFSET v_skip;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_SELECT(INOUT p_page INT, OUT p_pages INT, IN p_f1 TINYINT, IN p_f2 TINYINT,
                                                 IN p_f3 TINYINT, IN p_f4 TINYINT, IN p_f5 TINYINT)
BEGIN
    CALL GP_ITEM_AGENT_MARKET(NULL, p_page, p_pages);
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_SELECT_BY_NAME(INOUT p_page INT, OUT p_pages INT, IN p_kind TINYINT,
                                                         IN p_name VARCHAR(50), IN p_f1 TINYINT, IN p_f2 TINYINT,
                                                         IN p_f3 TINYINT, IN p_f4 TINYINT)
BEGIN
    CALL GP_ITEM_AGENT_MARKET(p_name, p_page, p_pages);
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_SELECT_BY_TYPE(INOUT p_page INT, OUT p_pages INT, IN p_kind TINYINT,
                                                         IN p_grade TINYINT, IN p_level SMALLINT, IN p_f1 TINYINT,
                                                         IN p_f2 TINYINT, IN p_f3 TINYINT, IN p_f4 TINYINT)
BEGIN
    CALL GP_ITEM_AGENT_MARKET(NULL, p_page, p_pages);
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_AGENT_SELECT_BY_ALL(INOUT p_page INT, OUT p_pages INT, IN p_kind TINYINT,
                                                        IN p_name VARCHAR(50), IN p_sort TINYINT, IN p_level SMALLINT,
                                                        IN p_f1 TINYINT, IN p_f2 TINYINT, IN p_f3 TINYINT,
                                                        IN p_f4 TINYINT)
BEGIN
    CALL GP_ITEM_AGENT_MARKET(p_name, p_page, p_pages);
END //

DELIMITER ;
