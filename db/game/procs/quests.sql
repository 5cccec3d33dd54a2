-- A character's quests. The requests that move items or money run in one transaction (the catalogue's flag): the
-- quest call, then GP_INVENTORY_UPDATE once per item row the request carries; a call that raises rolls every
-- change of the request back. Result codes (the refusals the client is told):
--   GP_QUEST_INSERT    0 taken, 3 the quest is held already, 6 twenty quests are held, 10 the purse does not hold
--                      the cost
--   GP_QUEST_UPDATE    0 saved, 1 no such quest in progress
--   GP_QUEST_DELETE    0 given up, 1 no such quest
--   GP_QUEST_COMPLETE  0 completed, 2 no such quest or one that has ended otherwise, 7 completed already
-- GP_QUEST_REWARD and GP_QUEST_REMOVE raise when the character holds no such quest (completed, for the reward).
DELIMITER //

-- A stack of the character's bag or equipment changes by p_count units (negative: taken), or, with
-- p_inventory_idx 0, a new stack of p_count units goes into the free slot (p_seal its seal byte); gains go through
-- GP_ITEM_GET. Answers the stack as stored (its short row); a stack taken to 0 units is deleted and answered with
-- count 0 and use mark 1.
CREATE OR REPLACE PROCEDURE GP_INVENTORY_UPDATE(IN p_character_idx INT, IN p_inventory_idx INT, IN p_item_id INT,
                                                IN p_count SMALLINT, IN p_slot SMALLINT, IN p_seal TINYINT)
BEGIN
    DECLARE v_idx INT DEFAULT p_inventory_idx;
    DECLARE v_gain SMALLINT DEFAULT p_count;
    DECLARE v_count INT DEFAULT NULL;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_count = NULL;
    IF p_count > 0 OR v_idx = 0 THEN
        CALL GP_ITEM_GET(v_idx, p_character_idx, p_item_id, p_slot, v_gain, p_seal);
    ELSE
        SELECT item_count + p_count INTO v_count FROM TB_INVENTORY
         WHERE inventory_idx = v_idx AND character_idx = p_character_idx AND place = 0 AND item_id = p_item_id
           AND slot = p_slot
           FOR UPDATE;
        IF v_count IS NULL OR v_count < 0 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_INVENTORY_UPDATE: no such stack, or too few units';
        END IF;
        IF v_count = 0 THEN
            SELECT inventory_idx, item_id, slot, 0, value16, slot_value1, value41, value42, 1
              FROM TB_INVENTORY WHERE inventory_idx = v_idx;
            DELETE FROM TB_INVENTORY WHERE inventory_idx = v_idx;
        ELSE
            UPDATE TB_INVENTORY SET item_count = v_count WHERE inventory_idx = v_idx;
        END IF;
    END IF;
    IF v_count IS NULL OR v_count > 0 THEN
        SELECT inventory_idx, item_id, slot, item_count, value16, slot_value1, value41, value42, use_mark
          FROM TB_INVENTORY WHERE inventory_idx = v_idx;
    END IF;
END //

-- A quest taken: its cost leaves the purse (p_money 0 or negative) and the new quest is answered as its row.
CREATE OR REPLACE PROCEDURE GP_QUEST_INSERT(IN p_character_idx INT, IN p_quest_idx INT, IN p_progress BIGINT,
                                            IN p_time_kind TINYINT, IN p_time_limit INT, IN p_money INT,
                                            OUT p_result INT)
BEGIN
    DECLARE v_money BIGINT DEFAULT NULL;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_money = NULL;
    IF p_money > 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_QUEST_INSERT: a quest costs money, never gives it';
    END IF;
    SELECT money INTO v_money FROM TB_CHARACTER WHERE character_idx = p_character_idx FOR UPDATE;
    IF v_money IS NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_QUEST_INSERT: no such character';
    END IF;
    IF EXISTS (SELECT 1 FROM TB_QUEST_PROGRESS WHERE character_idx = p_character_idx AND DELETEWAIT = 0
                                                 AND quest_idx = p_quest_idx) THEN
        SET p_result = 3;
    ELSEIF (SELECT COUNT(*) FROM TB_QUEST_PROGRESS WHERE character_idx = p_character_idx AND DELETEWAIT = 0) >= 20
    THEN
        SET p_result = 6;
    ELSEIF v_money + p_money < 0 THEN
        SET p_result = 10;
    ELSE
        UPDATE TB_CHARACTER SET money = money + p_money WHERE character_idx = p_character_idx;
        INSERT INTO TB_QUEST_PROGRESS (character_idx, quest_idx, progress, time_value, state)
        VALUES (p_character_idx, p_quest_idx, p_progress, IF(p_time_kind <> 0, p_time_limit, 0), 0);
        SET p_result = 0;
        SELECT progress_row, quest_idx, progress, time_value FROM TB_QUEST_PROGRESS
         WHERE progress_row = LAST_INSERT_ID();
    END IF;
    IF p_result <> 0 THEN
        SELECT progress_row, quest_idx, progress, time_value FROM TB_QUEST_PROGRESS WHERE FALSE;
    END IF;
END //

CREATE OR REPLACE PROCEDURE GP_QUEST_SELECT(IN p_character_idx INT)
BEGIN
    SELECT progress_row, quest_idx, progress, time_value, state FROM TB_QUEST_PROGRESS
     WHERE character_idx = p_character_idx AND DELETEWAIT = 0
     ORDER BY progress_row;
END //

-- The progress of one quest in progress of the character, saved.
CREATE OR REPLACE PROCEDURE GP_QUEST_UPDATE(IN p_quest_key INT, IN p_character_idx INT, IN p_progress BIGINT,
                                            IN p_time_value INT, OUT p_result INT)
BEGIN
    IF EXISTS (SELECT 1 FROM TB_QUEST_PROGRESS
                WHERE progress_row = p_quest_key AND character_idx = p_character_idx AND DELETEWAIT = 0
                  AND state = 0) THEN
        UPDATE TB_QUEST_PROGRESS SET progress = p_progress, time_value = p_time_value
         WHERE progress_row = p_quest_key;
        SET p_result = 0;
    ELSE
        SET p_result = 1;
    END IF;
END //

-- A quest given up, or dropped by the server.
CREATE OR REPLACE PROCEDURE GP_QUEST_DELETE(IN p_quest_key INT, IN p_character_idx INT, OUT p_result INT)
BEGIN
    UPDATE TB_QUEST_PROGRESS SET DELETEWAIT = 1
     WHERE progress_row = p_quest_key AND character_idx = p_character_idx AND DELETEWAIT = 0;
    SET p_result = IF(ROW_COUNT() = 1, 0, 1);
END //

-- A quest in progress completed: answered as its key and its new state.
CREATE OR REPLACE PROCEDURE GP_QUEST_COMPLETE(IN p_quest_key INT, IN p_character_idx INT, OUT p_result INT)
BEGIN
    DECLARE v_state TINYINT DEFAULT NULL;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_state = NULL;
    SELECT state INTO v_state FROM TB_QUEST_PROGRESS
     WHERE progress_row = p_quest_key AND character_idx = p_character_idx AND DELETEWAIT = 0
       FOR UPDATE;
    SET p_result = CASE WHEN v_state = 0 THEN 0 WHEN v_state = 2 THEN 7 ELSE 2 END;
    IF p_result = 0 THEN
        UPDATE TB_QUEST_PROGRESS SET state = 2 WHERE progress_row = p_quest_key;
        SELECT progress_row, state FROM TB_QUEST_PROGRESS WHERE progress_row = p_quest_key;
    ELSE
        SELECT progress_row, state FROM TB_QUEST_PROGRESS WHERE FALSE;
    END IF;
END //

-- A completed quest rewarded: it leaves the held quests and enters the ended ones; with p_valid_until (not NULL) it
-- may not be taken again before then. The reward's money goes to the purse, its skill points to the character,
-- its title to the owned titles, and its job (not 0) becomes the character's with the job's default skills, which
-- are answered as rows (none without a job).
CREATE OR REPLACE PROCEDURE GP_QUEST_REWARD(IN p_quest_key INT, IN p_character_idx INT, IN p_valid_until DATETIME,
                                            IN p_money INT, IN p_job INT, IN p_title INT,
                                            IN p_skill_points INT UNSIGNED)
BEGIN
    DECLARE v_quest INT DEFAULT NULL;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_quest = NULL;
    SELECT quest_idx INTO v_quest FROM TB_QUEST_PROGRESS
     WHERE progress_row = p_quest_key AND character_idx = p_character_idx AND DELETEWAIT = 0 AND state = 2
       FOR UPDATE;
    IF v_quest IS NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_QUEST_REWARD: no such completed quest';
    END IF;
    IF p_money < 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_QUEST_REWARD: a reward never takes money';
    END IF;
    UPDATE TB_QUEST_PROGRESS SET DELETEWAIT = 1 WHERE progress_row = p_quest_key;
    INSERT IGNORE INTO TB_QUEST_END (character_idx, quest_idx) VALUES (p_character_idx, v_quest);
    IF p_valid_until IS NOT NULL THEN
        UPDATE TB_QUEST_VALID SET valid_until = p_valid_until
         WHERE character_idx = p_character_idx AND quest_idx = v_quest AND DELETEWAIT = 0;
        IF ROW_COUNT() = 0 THEN
            INSERT INTO TB_QUEST_VALID (character_idx, quest_idx, valid_until)
            VALUES (p_character_idx, v_quest, p_valid_until);
        END IF;
    END IF;
    UPDATE TB_CHARACTER
       SET money = money + p_money, skill_point = skill_point + p_skill_points,
           total_skill_point = total_skill_point + p_skill_points, job = IF(p_job <> 0, p_job, job)
     WHERE character_idx = p_character_idx;
    IF p_title > 0 THEN
        INSERT IGNORE INTO TB_CHARACTER_TITLE (character_idx, title_idx) VALUES (p_character_idx, p_title);
    END IF;
    IF p_job <> 0 THEN
        INSERT IGNORE INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level)
            SELECT p_character_idx, skill_idx, 1 FROM TB_DEFAULT_SKILL WHERE job_idx = p_job;
    END IF;
    SELECT CAST(skill_idx AS SIGNED) FROM TB_DEFAULT_SKILL WHERE p_job <> 0 AND job_idx = p_job ORDER BY row_idx;
END //

CREATE OR REPLACE PROCEDURE GP_QUEST_ENDLISTSELECT(IN p_character_idx INT)
BEGIN
    SELECT quest_idx FROM TB_QUEST_END WHERE character_idx = p_character_idx ORDER BY quest_idx;
END //

-- The quests the character may not take again yet, each with the time it may; the times passed are marked.
CREATE OR REPLACE PROCEDURE GP_QUESTVALID_LISTSELECT(IN p_character_idx INT)
BEGIN
    UPDATE TB_QUEST_VALID SET DELETEWAIT = 1
     WHERE character_idx = p_character_idx AND DELETEWAIT = 0 AND valid_until <= NOW();
    SELECT quest_idx, valid_until FROM TB_QUEST_VALID
     WHERE character_idx = p_character_idx AND DELETEWAIT = 0
     ORDER BY quest_idx;
END //

-- One stale quest row of the character (its quest is gone from the quest table, or no longer valid) removed.
CREATE OR REPLACE PROCEDURE GP_QUEST_REMOVE(IN p_quest_key INT, IN p_character_idx INT)
BEGIN
    UPDATE TB_QUEST_PROGRESS SET DELETEWAIT = 1
     WHERE progress_row = p_quest_key AND character_idx = p_character_idx AND DELETEWAIT = 0;
    IF ROW_COUNT() = 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'GP_QUEST_REMOVE: no such quest';
    END IF;
END //

DELIMITER ;
