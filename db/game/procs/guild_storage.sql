-- The guild storage: its list and log, moves inside it, moves between a member's bag and it, and its money. The
-- requests that move items or money between a member and the guild run these calls in one transaction (the
-- catalogue's flag); a refusal changes nothing. Result codes:
--   GP_GUILD_DEPOSIT     0 done, 1 no such guild, 3 the storage money does not hold the withdrawal (or 0),
--                        6 the storage money would pass 100,000,000
--   GP_GUILDINVEN_MOVE   0 done, 1 nothing at the source slot
--   GP_GUILDINVEN_MOVE2  0 done, 1 no such guild or not its member, 2 the target slot is taken, 4 no such item there
--   GP_GUILDLOG_ADD      0 written
--   GP_GUILD_FINANCE_ADD 0 done, 1 no such guild, 3 the finance does not hold the withdrawal
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_GUILDINVEN_SELECT(IN p_guild_idx INT)
BEGIN
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE guild_idx = p_guild_idx AND place = 4 ORDER BY slot, inventory_idx;
END //

-- The latest 100 lines, newest first.
CREATE OR REPLACE PROCEDURE GP_GUILDLOG_SELECT(IN p_guild_idx INT)
BEGIN
    SELECT logged_at, name, kind, value1, value2, value3, value4
      FROM TB_GUILD_LOG WHERE guild_idx = p_guild_idx ORDER BY log_idx DESC LIMIT 100;
END //

CREATE OR REPLACE PROCEDURE GP_GUILDLOG_ADD(IN p_guild_idx INT, IN p_character_idx INT, IN p_name VARCHAR(16),
                                            IN p_kind TINYINT, IN p_value1 INT, IN p_value2 INT,
                                            IN p_value3 SMALLINT, IN p_value4 TINYINT, OUT p_result INT)
BEGIN
    INSERT INTO TB_GUILD_LOG (guild_idx, character_idx, name, kind, value1, value2, value3, value4)
    VALUES (p_guild_idx, p_character_idx, IFNULL(p_name, ''), p_kind, p_value1, p_value2, p_value3, p_value4);
    SET p_result = 0;
    SELECT logged_at FROM TB_GUILD_LOG WHERE log_idx = LAST_INSERT_ID();
END //

-- The storage money changed by p_amount (positive in, negative out); p_money is the sum after it, or as it
-- stands on a refusal.
CREATE OR REPLACE PROCEDURE GP_GUILD_DEPOSIT(IN p_guild_idx INT, IN p_amount INT, OUT p_money INT UNSIGNED,
                                             OUT p_result INT)
BEGIN
    DECLARE v_money BIGINT DEFAULT NULL;
    SELECT money INTO v_money FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0 FOR UPDATE;
    SET p_money = IFNULL(v_money, 0);
    IF v_money IS NULL THEN
        SET p_result = 1;
    ELSEIF p_amount = 0 OR v_money + p_amount < 0 THEN
        SET p_result = 3;
    ELSEIF v_money + p_amount > 100000000 THEN
        SET p_result = 6;
    ELSE
        UPDATE TB_GUILD SET money = money + p_amount WHERE guild_idx = p_guild_idx;
        SET p_money = v_money + p_amount;
        SET p_result = 0;
    END IF;
END //

-- The item at p_from goes to p_to, exchanged with the item there; the moved item and the other come back.
CREATE OR REPLACE PROCEDURE GP_GUILDINVEN_MOVE(IN p_guild_idx INT, IN p_from SMALLINT, IN p_to SMALLINT,
                                               IN p_value1 INT, IN p_value2 INT, OUT p_result INT)
BEGIN
    DECLARE v_moved BIGINT DEFAULT NULL;
    DECLARE v_other BIGINT DEFAULT NULL;
    SELECT inventory_idx INTO v_moved FROM TB_INVENTORY
     WHERE guild_idx = p_guild_idx AND place = 4 AND slot = p_from LIMIT 1 FOR UPDATE;
    SELECT inventory_idx INTO v_other FROM TB_INVENTORY
     WHERE guild_idx = p_guild_idx AND place = 4 AND slot = p_to LIMIT 1 FOR UPDATE;
    IF v_moved IS NULL OR p_from = p_to OR p_to < 458 OR p_to > 607 THEN
        SET p_result = 1;
    ELSE
        UPDATE TB_INVENTORY SET slot = p_to WHERE inventory_idx = v_moved;
        UPDATE TB_INVENTORY SET slot = p_from WHERE inventory_idx = v_other;
        SET p_result = 0;
    END IF;
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE p_result = 0 AND inventory_idx IN (v_moved, v_other)
     ORDER BY inventory_idx = v_moved DESC;
END //

-- Direction 0: the member's bag item p_inventory_idx at p_from goes into the storage slot p_to; direction 1: the
-- storage item at p_from goes to the member's empty bag slot p_to. The moved item comes back.
CREATE OR REPLACE PROCEDURE GP_GUILDINVEN_MOVE2(IN p_guild_idx INT, IN p_direction TINYINT, IN p_inventory_idx INT,
                                                IN p_character_idx INT, IN p_from SMALLINT, IN p_to SMALLINT,
                                                IN p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_member INT DEFAULT 0;
    DECLARE v_taken INT DEFAULT 0;
    SELECT COUNT(*) INTO v_member FROM TB_GUILD g JOIN TB_GUILD_USER u ON u.guild_idx = g.guild_idx
     WHERE g.guild_idx = p_guild_idx AND g.deleted = 0 AND u.character_idx = p_character_idx FOR UPDATE;
    IF p_direction = 0 THEN
        SELECT COUNT(*) INTO v_taken FROM TB_INVENTORY
         WHERE guild_idx = p_guild_idx AND place = 4 AND slot = p_to FOR UPDATE;
    ELSE
        SELECT COUNT(*) INTO v_taken FROM TB_INVENTORY
         WHERE character_idx = p_character_idx AND place <> 3 AND slot = p_to FOR UPDATE;
    END IF;
    IF v_member = 0 THEN
        SET p_result = 1;
    ELSEIF v_taken > 0 OR (p_direction = 0 AND (p_to < 458 OR p_to > 607)) THEN
        SET p_result = 2;
    ELSEIF p_direction = 0 THEN
        UPDATE TB_INVENTORY SET character_idx = 0, guild_idx = p_guild_idx, place = 4, slot = p_to
         WHERE inventory_idx = p_inventory_idx AND character_idx = p_character_idx AND place = 0 AND slot = p_from;
        SET p_result = IF(ROW_COUNT() = 1, 0, 4);
    ELSE
        UPDATE TB_INVENTORY SET character_idx = p_character_idx, guild_idx = 0, place = 0, slot = p_to
         WHERE inventory_idx = p_inventory_idx AND guild_idx = p_guild_idx AND place = 4 AND slot = p_from;
        SET p_result = IF(ROW_COUNT() = 1, 0, 4);
    END IF;
    SELECT inventory_idx, item_idx, item_id, slot, item_count, value16, slot_value1, slot_value2, slot_value3,
           slot_value4, slot_value5, slot_value6, value41, value42, value44, 0, value46
      FROM TB_INVENTORY WHERE p_result = 0 AND inventory_idx = p_inventory_idx;
END //

-- The guild's finance changed by p_amount (a gain's share, up to the cap, or minus a withdrawal), never below 0 and
-- cut at 3,000,000,000; the finance after it (or as it stands on a refusal) comes back as the row.
CREATE OR REPLACE PROCEDURE GP_GUILD_FINANCE_ADD(IN p_guild_idx INT, IN p_amount BIGINT, OUT p_result INT)
BEGIN
    DECLARE v_finance BIGINT DEFAULT NULL;
    SELECT finance INTO v_finance FROM TB_GUILD WHERE guild_idx = p_guild_idx AND deleted = 0 FOR UPDATE;
    IF v_finance IS NULL THEN
        SET p_result = 1;
    ELSEIF v_finance + p_amount < 0 THEN
        SET p_result = 3;
    ELSE
        SET v_finance = LEAST(v_finance + p_amount, 3000000000);
        UPDATE TB_GUILD SET finance = v_finance WHERE guild_idx = p_guild_idx;
        SET p_result = 0;
    END IF;
    SELECT IFNULL(v_finance, 0);
END //

DELIMITER ;
