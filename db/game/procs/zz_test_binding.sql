-- Procedures that only the database tests call (see db/README.md, "Test procedures").
DELIMITER //

-- Every type of the record notation in, out and in-out, then p_rows rows with a column of every type.
CREATE OR REPLACE PROCEDURE GP_TEST_BINDING(
    IN p_i8 TINYINT, IN p_i16 SMALLINT, IN p_i32 INT, IN p_i64 BIGINT,
    IN p_u8 TINYINT UNSIGNED, IN p_u16 SMALLINT UNSIGNED, IN p_u32 INT UNSIGNED, IN p_f32 FLOAT,
    IN p_time DATETIME(3), IN p_wtext VARCHAR(16), IN p_text VARCHAR(20), IN p_bin VARBINARY(8),
    OUT o_i8 TINYINT, OUT o_i16 SMALLINT, OUT o_i32 INT, OUT o_i64 BIGINT,
    OUT o_u8 TINYINT UNSIGNED, OUT o_u16 SMALLINT UNSIGNED, OUT o_u32 INT UNSIGNED, OUT o_f32 FLOAT,
    OUT o_time DATETIME(3), OUT o_wtext VARCHAR(16), OUT o_text VARCHAR(20), OUT o_bin VARBINARY(8),
    INOUT x_i8 TINYINT, INOUT x_i16 SMALLINT, INOUT x_i32 INT, INOUT x_i64 BIGINT,
    INOUT x_u8 TINYINT UNSIGNED, INOUT x_u16 SMALLINT UNSIGNED, INOUT x_u32 INT UNSIGNED, INOUT x_f32 FLOAT,
    INOUT x_time DATETIME(3), INOUT x_wtext VARCHAR(16), INOUT x_text VARCHAR(20), INOUT x_bin VARBINARY(8),
    IN p_rows INT)
BEGIN
    SET o_i8 = -p_i8, o_i16 = -p_i16, o_i32 = -p_i32, o_i64 = -p_i64;
    SET o_u8 = 255 - p_u8, o_u16 = 65535 - p_u16, o_u32 = 4294967295 - p_u32, o_f32 = p_f32 * 2;
    SET o_time = p_time + INTERVAL 1 DAY, o_wtext = REVERSE(p_wtext), o_text = UPPER(p_text), o_bin = REVERSE(p_bin);
    SET x_i8 = x_i8 + 1, x_i16 = x_i16 + 1, x_i32 = x_i32 + 1, x_i64 = x_i64 + 1;
    SET x_u8 = x_u8 + 1, x_u16 = x_u16 + 1, x_u32 = x_u32 + 1, x_f32 = x_f32 + 1;
    SET x_time = x_time + INTERVAL 1 SECOND, x_wtext = CONCAT(x_wtext, '語'), x_text = CONCAT(x_text, '+'),
        x_bin = CONCAT(x_bin, 0x7F);
    SELECT CAST(seq AS SIGNED) - 128, CAST(seq AS SIGNED) * -1000, seq * 100000, seq * 1000000000000, 200 + seq, 60000 + seq, 4000000000 + seq,
           seq + 0.5, TIMESTAMP'2024-02-29 23:59:58.250' + INTERVAL seq SECOND, CONCAT('행', seq, 'テ'),
           CONCAT('row', seq), CONCAT(UNHEX('FFFFFFFFFFFFFF'), CHAR(seq))
      FROM seq_1_to_1000 WHERE seq <= p_rows ORDER BY seq;
END //

-- The numbers 1 to p_count as rows.
CREATE OR REPLACE PROCEDURE GP_TEST_SEQUENCE(IN p_count INT)
BEGIN
    SELECT seq FROM seq_1_to_100000 WHERE seq <= p_count ORDER BY seq;
END //

-- One entry of an array: its value doubled.
CREATE OR REPLACE PROCEDURE GP_TEST_DOUBLE(IN p_value INT, OUT o_value INT)
BEGIN
    SET o_value = p_value * 2;
END //

-- The id of the calling connection, so that a test can end it from another one.
CREATE OR REPLACE PROCEDURE GP_TEST_CONNECTION(OUT o_id BIGINT)
BEGIN
    SET o_id = CONNECTION_ID();
END //

-- A refusal signalled before any row.
CREATE OR REPLACE PROCEDURE GP_TEST_SIGNAL(IN p_code INT)
BEGIN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test refusal', MYSQL_ERRNO = 3001;
END //

-- A row set, then an error.
CREATE OR REPLACE PROCEDURE GP_TEST_SIGNAL_AFTER_ROWS(OUT o_value INT)
BEGIN
    SET o_value = 7;
    SELECT seq FROM seq_1_to_3;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test failure after rows', MYSQL_ERRNO = 3002;
END //

-- A row whose text is longer than the caller's slot: reading it succeeds with information.
CREATE OR REPLACE PROCEDURE GP_TEST_WARNING(OUT o_value INT)
BEGIN
    SET o_value = 5;
    SELECT 'a text longer than its slot';
END //

-- An empty row set on every path.
CREATE OR REPLACE PROCEDURE GP_TEST_NO_ROWS(IN p_key INT)
BEGIN
    SELECT seq FROM seq_1_to_3 WHERE seq = p_key AND FALSE;
END //

-- The benchmark's call: update one row by key, return it, one output.
CREATE TABLE IF NOT EXISTS TB_TEST_COUNTER (id INT NOT NULL PRIMARY KEY, hits BIGINT NOT NULL DEFAULT 0) ENGINE=InnoDB //

CREATE OR REPLACE PROCEDURE GP_TEST_COUNTER_HIT(IN p_id INT, OUT o_hits BIGINT)
BEGIN
    INSERT INTO TB_TEST_COUNTER (id, hits) VALUES (p_id, 1) ON DUPLICATE KEY UPDATE hits = hits + 1;
    SELECT id, hits FROM TB_TEST_COUNTER WHERE id = p_id;
    SELECT hits INTO o_hits FROM TB_TEST_COUNTER WHERE id = p_id;
END //

DELIMITER ;

DELIMITER //
-- A long binary input: its length and a few of its bytes as hex.
CREATE OR REPLACE PROCEDURE GP_TEST_BLOB(IN p_data MEDIUMBLOB, OUT o_length INT, OUT o_bytes VARCHAR(32))
BEGIN
    SET o_length = LENGTH(p_data), o_bytes = CONCAT(HEX(SUBSTRING(p_data, 4095, 4)), HEX(RIGHT(p_data, 2)));
END //
DELIMITER ;

DELIMITER //
-- Outputs left NULL or longer than the caller's slot, and a row with a NULL and a short binary value.
CREATE OR REPLACE PROCEDURE GP_TEST_NULLS(OUT o_i32 INT, OUT o_bin VARBINARY(8), OUT o_time DATETIME,
                                          OUT o_wtext VARCHAR(32))
BEGIN
    SET o_wtext = CONCAT('a', REPEAT(_utf8mb4 0xF09F9880, 6));
    SELECT NULL AS n, x'0102' AS b;
END //
DELIMITER ;

DELIMITER //
-- A millisecond timestamp, a computed label, a signed integer and a long text sent at execution, echoed back.
CREATE OR REPLACE PROCEDURE GP_TEST_EXTENDED(IN p_time DATETIME(3), IN p_label VARCHAR(20), IN p_bits INT,
                                             IN p_message LONGTEXT, OUT o_echo VARCHAR(200))
BEGIN
    SET o_echo = CONCAT(DATE_FORMAT(p_time, '%H:%i:%s.%f'), '|', p_label, '|', p_bits, '|',
                        IFNULL(LEFT(p_message, 40), 'NULL'), '|', IFNULL(LENGTH(p_message), -1));
END //
DELIMITER ;
