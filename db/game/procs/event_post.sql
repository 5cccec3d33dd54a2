-- The event mails: the database writes each as a mail of its receiver's mailbox (list kind 1, no title, with the
-- message it shows; a prize mail is listed with its title and body). Gifts are new inventory rows held by no
-- character (place 5) and attached to the mail until the receiver downloads them. Each procedure writes its mail
-- and its gifts in one transaction. Result codes: 0 written, 1 no such character, 2 the receiver is the sender,
-- 3 a gift names no known item or a count outside 1 to 32767.
DELIMITER //

-- A gift's row, attached to no character; 0 when there is no gift (item 0).
CREATE OR REPLACE PROCEDURE GP_EVENT_POST_GIFT(IN p_item_id INT, IN p_count INT, OUT p_inventory_idx INT,
                                               INOUT p_result INT)
BEGIN
    DECLARE v_define INT DEFAULT NULL;
    SET p_inventory_idx = 0;
    IF p_item_id <> 0 AND p_result = 0 THEN
        SELECT MIN(idx) INTO v_define FROM TB_ITEM_DEFINE WHERE c11 = p_item_id;
        IF v_define IS NULL OR p_count < 1 OR p_count > 32767 THEN
            SET p_result = 3;
        ELSE
            INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count)
            VALUES (0, 5, v_define, p_item_id, 0, p_count);
            SET p_inventory_idx = LAST_INSERT_ID();
        END IF;
    END IF;
END //

-- An event mail with up to three gifts to a character; the caller's transaction holds it.
CREATE OR REPLACE PROCEDURE GP_EVENT_POST_WRITE(IN p_character_idx INT, IN p_kind TINYINT, IN p_message INT,
                                                IN p_item1 INT, IN p_count1 INT, IN p_item2 INT, IN p_count2 INT,
                                                IN p_item3 INT, IN p_count3 INT, OUT p_result INT)
BEGIN
    DECLARE v_row1, v_row2, v_row3 INT DEFAULT 0;
    SET p_result = IF(EXISTS (SELECT 1 FROM TB_CHARACTER WHERE character_idx = p_character_idx), 0, 1);
    CALL GP_EVENT_POST_GIFT(p_item1, p_count1, v_row1, p_result);
    CALL GP_EVENT_POST_GIFT(p_item2, p_count2, v_row2, p_result);
    CALL GP_EVENT_POST_GIFT(p_item3, p_count3, v_row3, p_result);
    IF p_result = 0 THEN
        INSERT INTO TB_POST (receiver_idx, sender_idx, sender_name, kind, kind2, event_value, item1, item2, item3,
                             money, STATUS, taken)
        VALUES (p_character_idx, 0, '', p_kind, 1, p_message, v_row1, v_row2, v_row3, 0, 0, 0);
    END IF;
END //

-- The hourly internet-cafe gifts.
CREATE OR REPLACE PROCEDURE GP_EVENT_PCBANG_POST_INSERT(IN p_character_idx INT, IN p_kind TINYINT, IN p_item1 INT,
                                                        IN p_count1 SMALLINT, IN p_item2 INT, IN p_count2 SMALLINT,
                                                        IN p_item3 INT, IN p_count3 SMALLINT, IN p_value INT,
                                                        OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN ROLLBACK; RESIGNAL; END;
    START TRANSACTION;
    CALL GP_EVENT_POST_WRITE(p_character_idx, p_kind, 0, p_item1, p_count1, p_item2, p_count2, p_item3, p_count3,
                             p_result);
    IF p_result = 0 THEN COMMIT; ELSE ROLLBACK; END IF;
END //

-- A game master's prize mail: a title and a body to a character named (compared without regard to case).
CREATE OR REPLACE PROCEDURE GP_EVENT_PRIZE_POST_INSERT(OUT p_receiver_idx INT, IN p_receiver VARCHAR(16),
                                                       IN p_kind TINYINT, IN p_kind2 TINYINT, IN p_sender_idx INT,
                                                       IN p_sender VARCHAR(16), IN p_title VARCHAR(30),
                                                       IN p_body VARCHAR(150), OUT p_result INT)
BEGIN
    CALL GP_POST_RECEIVER(p_receiver, p_sender_idx, p_receiver_idx, p_result);
    IF p_result = 0 THEN
        INSERT INTO TB_POST (receiver_idx, sender_idx, sender_name, kind, kind2, title, body, money, STATUS, taken)
        VALUES (p_receiver_idx, p_sender_idx, IFNULL(p_sender, ''), p_kind, p_kind2, IFNULL(p_title, ''),
                IFNULL(p_body, ''), 0, 0, 0);
    END IF;
END //

-- The level-up mails, one per entry kind: a message, a message with up to two items, a job change's message. Each
-- is also kept in the level-up event table with the number of items it brought.
CREATE OR REPLACE PROCEDURE GP_EVENT_POST_LEVELUP(IN p_character_idx INT, IN p_name VARCHAR(16), IN p_level TINYINT,
                                                  IN p_kind TINYINT, IN p_message TINYINT, IN p_item1 INT,
                                                  IN p_count1 INT, IN p_item2 INT, IN p_count2 INT,
                                                  OUT p_result INT)
BEGIN
    DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN ROLLBACK; RESIGNAL; END;
    START TRANSACTION;
    CALL GP_EVENT_POST_WRITE(p_character_idx, p_kind, p_message, p_item1, p_count1, p_item2, p_count2, 0, 0,
                             p_result);
    IF p_result = 0 THEN
        INSERT INTO TB_EVENT_POST_LEVELUP (character_idx, name, kind, level, item_count)
        VALUES (p_character_idx, IFNULL(p_name, ''), p_kind, p_level, (p_item1 <> 0) + (p_item2 <> 0));
        COMMIT;
    ELSE
        ROLLBACK;
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_EVENT_POST_INSERT_LEVELUP_MSG(IN p_character_idx INT, IN p_name VARCHAR(16),
                                                             IN p_level TINYINT, IN p_kind TINYINT,
                                                             IN p_message TINYINT, OUT p_result INT)
BEGIN
    CALL GP_EVENT_POST_LEVELUP(p_character_idx, p_name, p_level, p_kind, p_message, 0, 0, 0, 0, p_result);
END //

CREATE OR REPLACE PROCEDURE GP_EVENT_POST_INSERT_LEVELUP_ITEM(IN p_character_idx INT, IN p_name VARCHAR(16),
                                                              IN p_level TINYINT, IN p_job INT, IN p_kind TINYINT,
                                                              IN p_message TINYINT, IN p_item1 INT, IN p_count1 INT,
                                                              IN p_item2 INT, IN p_count2 INT, OUT p_result INT)
BEGIN
    CALL GP_EVENT_POST_LEVELUP(p_character_idx, p_name, p_level, p_kind, p_message, p_item1, p_count1, p_item2,
                               p_count2, p_result);
END //

CREATE OR REPLACE PROCEDURE GP_EVENT_POST_INSERT_LEVELUP_JOB_CHANGE(IN p_character_idx INT, IN p_name VARCHAR(16),
                                                                    IN p_level TINYINT, IN p_job_change INT,
                                                                    IN p_kind TINYINT, IN p_message TINYINT,
                                                                    OUT p_result INT)
BEGIN
    CALL GP_EVENT_POST_LEVELUP(p_character_idx, p_name, p_level, p_kind, p_message, 0, 0, 0, 0, p_result);
END //

DELIMITER ;
