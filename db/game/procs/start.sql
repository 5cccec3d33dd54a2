-- The guild, event and drop-limit reads of the world server's start.
DELIMITER //

-- The number of guilds the start is to load, the highest guild index (each index up to it is asked for), and 0.
CREATE OR REPLACE PROCEDURE GP_VERIFY_GUILD(OUT p_expected INT UNSIGNED, OUT p_rows INT, OUT p_result INT)
BEGIN
    SELECT COUNT(*) INTO p_expected FROM TB_GUILD WHERE deleted = 0;
    SELECT IFNULL(MAX(guild_idx), 0) INTO p_rows FROM TB_GUILD;
    SET p_result = 0;
END //

-- The events that have not ended.
CREATE OR REPLACE PROCEDURE GP_VERIFY_GM_EVENT()
BEGIN
    SELECT event_idx, influence_idx, start_at, end_at FROM TB_GM_EVENT WHERE end_at > NOW() ORDER BY event_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_DROPLIMIT_SELECT()
BEGIN
    SELECT drop_key, limit_count, window_end, dropped, delay_min, delay_max, delay_ms, window_start, day_factor,
           night_factor
    FROM TB_ITEM_DROPLIMIT ORDER BY drop_key;
END //

-- A drop moved the item's window: the next drop waits for the new start.
CREATE OR REPLACE PROCEDURE GP_ITEM_DROPLIMIT_UPDATE(IN p_item INT, IN p_window_end DATETIME, IN p_delay INT,
                                                     IN p_window_start DATETIME)
BEGIN
    UPDATE TB_ITEM_DROPLIMIT
    SET window_end = p_window_end, delay_ms = p_delay, window_start = p_window_start, dropped = 1
    WHERE drop_key = p_item;
END //

DELIMITER ;
