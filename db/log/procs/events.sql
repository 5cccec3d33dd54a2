-- The fifteen log procedures, one per stored record kind. Parameters follow the collector's binding order;
-- all are inputs. Each procedure stores one row (the drop-item and paid-influence procedures one row per call,
-- the collector calling them once per entry).

CREATE OR REPLACE PROCEDURE GP_SERVER_EVENT(
    IN p_log_time DATETIME(3), IN p_service_name VARCHAR(50), IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_SERVER_EVENT (log_time, service_name, message, host_name)
    VALUES (p_log_time, p_service_name, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_MEMBER_EVENT(
    IN p_log_time DATETIME(3), IN p_audit VARCHAR(50), IN p_service_name VARCHAR(50), IN p_event VARCHAR(50),
    IN p_member_idx INT, IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_MEMBER_EVENT (log_time, audit, service_name, event, member_idx, message, host_name)
    VALUES (p_log_time, p_audit, p_service_name, p_event, p_member_idx, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_CHARACTER_EVENT(
    IN p_log_time DATETIME(3), IN p_service_name VARCHAR(50), IN p_event VARCHAR(50), IN p_value1 INT,
    IN p_server_no INT, IN p_value2 INT, IN p_byte1 TINYINT UNSIGNED, IN p_value3 INT, IN p_byte2 TINYINT UNSIGNED,
    IN p_value4 INT, IN p_value5 INT, IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_CHARACTER_EVENT (log_time, service_name, event, value1, server_no, value2, byte1, value3, byte2,
                                    value4, value5, message, host_name)
    VALUES (p_log_time, p_service_name, p_event, p_value1, p_server_no, p_value2, p_byte1, p_value3, p_byte2,
            p_value4, p_value5, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_MONEY_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_character_idx INT, IN p_value INT, IN p_money_after INT,
    IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_MONEY_EVENT (log_time, server_no, character_idx, value, money_after, message, host_name)
    VALUES (p_log_time, p_server_no, p_character_idx, p_value, p_money_after, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_DEPOSIT_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_value1 INT, IN p_value2 INT, IN p_value3 INT,
    IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_DEPOSIT_EVENT (log_time, server_no, value1, value2, value3, message, host_name)
    VALUES (p_log_time, p_server_no, p_value1, p_value2, p_value3, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_INVENTORY_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_reason VARCHAR(50), IN p_record_idx INT, IN p_value INT,
    IN p_item_value INT, IN p_item_count SMALLINT, IN p_item_byte TINYINT UNSIGNED, IN p_item_low TINYINT UNSIGNED,
    IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_INVENTORY_EVENT (log_time, server_no, reason, record_idx, value, item_value, item_count,
                                    item_byte, item_low, message, host_name)
    VALUES (p_log_time, p_server_no, p_reason, p_record_idx, p_value, p_item_value, p_item_count, p_item_byte,
            p_item_low, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_CONCURRENT_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_min_users INT, IN p_max_users INT, IN p_message MEDIUMTEXT,
    IN p_host_name VARCHAR(132))
    INSERT INTO TB_CONCURRENT_EVENT (log_time, server_no, min_users, max_users, message, host_name)
    VALUES (p_log_time, p_server_no, p_min_users, p_max_users, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_QUEST_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_event VARCHAR(50), IN p_value1 INT, IN p_value2 INT,
    IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_QUEST_EVENT (log_time, server_no, event, value1, value2, message, host_name)
    VALUES (p_log_time, p_server_no, p_event, p_value1, p_value2, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_GUILD_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_value1 INT, IN p_value2 INT, IN p_byte1 TINYINT UNSIGNED,
    IN p_message MEDIUMTEXT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_GUILD_EVENT (log_time, server_no, value1, value2, byte1, message, host_name)
    VALUES (p_log_time, p_server_no, p_value1, p_value2, p_byte1, p_message, p_host_name);

CREATE OR REPLACE PROCEDURE GP_DROPITEM_EVENT(
    IN p_drop_key INT, IN p_value1 INT, IN p_value2 INT, IN p_item_index INT, IN p_item_count INT,
    IN p_list TINYINT UNSIGNED, IN p_server_no INT, IN p_channel_no INT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_DROPITEM_EVENT (drop_key, value1, value2, item_index, item_count, list, server_no, channel_no,
                                   host_name)
    VALUES (p_drop_key, p_value1, p_value2, p_item_index, p_item_count, p_list, p_server_no, p_channel_no,
            p_host_name);

CREATE OR REPLACE PROCEDURE GP_SKILL_EVENT(
    IN p_log_time DATETIME(3), IN p_character_idx INT, IN p_event TINYINT UNSIGNED, IN p_skill INT,
    IN p_value TINYINT UNSIGNED, IN p_server_no INT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_SKILL_EVENT (log_time, character_idx, event, skill, value, server_no, host_name)
    VALUES (p_log_time, p_character_idx, p_event, p_skill, p_value, p_server_no, p_host_name);

CREATE OR REPLACE PROCEDURE GP_ITEM_BILL_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_value1 INT, IN p_value2 INT, IN p_value3 INT,
    IN p_value4 INT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_ITEM_BILL_EVENT (log_time, server_no, value1, value2, value3, value4, host_name)
    VALUES (p_log_time, p_server_no, p_value1, p_value2, p_value3, p_value4, p_host_name);

CREATE OR REPLACE PROCEDURE GP_INFCASH_EVENT(
    IN p_server_no INT, IN p_character_idx INT, IN p_action VARCHAR(50), IN p_value04 INT, IN p_value08 INT,
    IN p_value12 INT, IN p_value16 INT, IN p_byte20 TINYINT UNSIGNED, IN p_value21 INT, IN p_entry_time DATETIME(3),
    IN p_value41 INT, IN p_value45 INT, IN p_value49 INT, IN p_value53 INT, IN p_value57 INT,
    IN p_byte58 TINYINT UNSIGNED, IN p_value59 INT, IN p_value63 INT, IN p_value67 INT, IN p_byte71 TINYINT UNSIGNED,
    IN p_value72 SMALLINT, IN p_byte74 TINYINT UNSIGNED, IN p_host_name VARCHAR(132))
    INSERT INTO TB_INFCASH_EVENT (server_no, character_idx, action, value04, value08, value12, value16, byte20,
                                  value21, entry_time, value41, value45, value49, value53, value57, byte58, value59,
                                  value63, value67, byte71, value72, byte74, host_name)
    VALUES (p_server_no, p_character_idx, p_action, p_value04, p_value08, p_value12, p_value16, p_byte20, p_value21,
            p_entry_time, p_value41, p_value45, p_value49, p_value53, p_value57, p_byte58, p_value59, p_value63,
            p_value67, p_byte71, p_value72, p_byte74, p_host_name);

CREATE OR REPLACE PROCEDURE GP_RESERVED_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_event SMALLINT, IN p_value1 INT, IN p_value2 INT,
    IN p_host_name VARCHAR(132))
    INSERT INTO TB_RESERVED_EVENT (log_time, server_no, event, value1, value2, host_name)
    VALUES (p_log_time, p_server_no, p_event, p_value1, p_value2, p_host_name);

CREATE OR REPLACE PROCEDURE GP_POST_EVENT(
    IN p_log_time DATETIME(3), IN p_server_no INT, IN p_value1 INT, IN p_value2 INT, IN p_value3 INT,
    IN p_value4 INT, IN p_value5 INT, IN p_value6 INT, IN p_host_name VARCHAR(132))
    INSERT INTO TB_POST_EVENT (log_time, server_no, value1, value2, value3, value4, value5, value6, host_name)
    VALUES (p_log_time, p_server_no, p_value1, p_value2, p_value3, p_value4, p_value5, p_value6, p_host_name);
