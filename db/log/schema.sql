-- Tables of the log database (nyra_log). Every statement is re-runnable: scripts/db start loads this file on a
-- live instance, so tables are created with CREATE TABLE IF NOT EXISTS and never dropped here.
-- One table per stored record kind. Every row is one record (one entry for the drop-item and
-- paid-influence kinds) as the collector received it. Times keep their milliseconds; the 32-bit values of the
-- records are stored as they come (INT holds their bits, TINYINT UNSIGNED the 8-bit codes). A time that is no
-- calendar date reaches the server as the zero date: the checks refuse it, so such a record is reported as a
-- failed call instead of being stored with a time that never was.

CREATE TABLE IF NOT EXISTS TB_SERVER_EVENT (
    id           BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time     DATETIME(3) CHECK (log_time >= '1000-01-01'),
    service_name VARCHAR(50),
    message      MEDIUMTEXT,
    host_name    VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_MEMBER_EVENT (
    id           BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time     DATETIME(3) CHECK (log_time >= '1000-01-01'),
    audit        VARCHAR(50),
    service_name VARCHAR(50),
    event        VARCHAR(50),
    member_idx   INT,
    message      MEDIUMTEXT,
    host_name    VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_CHARACTER_EVENT (
    id           BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time     DATETIME(3) CHECK (log_time >= '1000-01-01'),
    service_name VARCHAR(50),
    event        VARCHAR(50),
    value1       INT,
    server_no    INT,
    value2       INT,
    byte1        TINYINT UNSIGNED,
    value3       INT,
    byte2        TINYINT UNSIGNED,
    value4       INT,
    value5       INT,
    message      MEDIUMTEXT,
    host_name    VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_MONEY_EVENT (
    id            BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time      DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no     INT,
    character_idx INT,
    value         INT,
    money_after   INT,
    message       MEDIUMTEXT,
    host_name     VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_DEPOSIT_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    value1    INT,
    value2    INT,
    value3    INT,
    message   MEDIUMTEXT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_INVENTORY_EVENT (
    id         BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time   DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no  INT,
    reason     VARCHAR(50),
    record_idx INT,
    value      INT,
    item_value INT,
    item_count SMALLINT,
    item_byte  TINYINT UNSIGNED,
    item_low   TINYINT UNSIGNED,
    message    MEDIUMTEXT,
    host_name  VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_CONCURRENT_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    min_users INT,
    max_users INT,
    message   MEDIUMTEXT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_QUEST_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    event     VARCHAR(50),
    value1    INT,
    value2    INT,
    message   MEDIUMTEXT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_GUILD_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    value1    INT,
    value2    INT,
    byte1     TINYINT UNSIGNED,
    message   MEDIUMTEXT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_DROPITEM_EVENT (
    id         BIGINT AUTO_INCREMENT PRIMARY KEY,
    drop_key   INT,
    value1     INT,
    value2     INT,
    item_index INT,
    item_count INT,
    list       TINYINT UNSIGNED,
    server_no  INT,
    channel_no INT,
    host_name  VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_SKILL_EVENT (
    id            BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time      DATETIME(3) CHECK (log_time >= '1000-01-01'),
    character_idx INT,
    event         TINYINT UNSIGNED,
    skill         INT,
    value         TINYINT UNSIGNED,
    server_no     INT,
    host_name     VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_ITEM_BILL_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    value1    INT,
    value2    INT,
    value3    INT,
    value4    INT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_INFCASH_EVENT (
    id            BIGINT AUTO_INCREMENT PRIMARY KEY,
    server_no     INT,
    character_idx INT,
    action        VARCHAR(50),
    value04       INT,
    value08       INT,
    value12       INT,
    value16       INT,
    byte20        TINYINT UNSIGNED,
    value21       INT,
    entry_time    DATETIME(3) CHECK (entry_time >= '1000-01-01'),
    value41       INT,
    value45       INT,
    value49       INT,
    value53       INT,
    value57       INT,
    byte58        TINYINT UNSIGNED,
    value59       INT,
    value63       INT,
    value67       INT,
    byte71        TINYINT UNSIGNED,
    value72       SMALLINT,
    byte74        TINYINT UNSIGNED,
    host_name     VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_RESERVED_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    event     SMALLINT,
    value1    INT,
    value2    INT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS TB_POST_EVENT (
    id        BIGINT AUTO_INCREMENT PRIMARY KEY,
    log_time  DATETIME(3) CHECK (log_time >= '1000-01-01'),
    server_no INT,
    value1    INT,
    value2    INT,
    value3    INT,
    value4    INT,
    value5    INT,
    value6    INT,
    host_name VARCHAR(132)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;
