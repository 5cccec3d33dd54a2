-- The clean-up mode's tests: a table with its marks, steps that record their order, and a step that fails.
CREATE TABLE IF NOT EXISTS TB_TEST_MAINT (
    row_idx INT     NOT NULL AUTO_INCREMENT PRIMARY KEY,
    marked  TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_TEST_MAINT_STEP (
    seq  INT         NOT NULL AUTO_INCREMENT PRIMARY KEY,
    step VARCHAR(16) NOT NULL
) ENGINE=InnoDB;

DELIMITER //
CREATE OR REPLACE PROCEDURE GP_TEST_MAINT_REMOVE()
BEGIN
    DELETE FROM TB_TEST_MAINT WHERE marked = 1;
    INSERT INTO TB_TEST_MAINT_STEP (step) VALUES ('remove');
END //

CREATE OR REPLACE PROCEDURE GP_TEST_MAINT_DELETE()
BEGIN
    INSERT INTO TB_TEST_MAINT_STEP (step) VALUES ('delete');
END //

CREATE OR REPLACE PROCEDURE GP_TEST_MAINT_REINDEX()
BEGIN
    INSERT INTO TB_TEST_MAINT_STEP (step) VALUES ('reindex');
END //

CREATE OR REPLACE PROCEDURE GP_TEST_MAINT_FAIL()
BEGIN
    INSERT INTO TB_TEST_MAINT_STEP (step) VALUES ('fail');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'maintenance step refused';
END //
DELIMITER ;

-- The row upload's tests: a table, and a row procedure that refuses a negative key through its result.
CREATE TABLE IF NOT EXISTS TB_TEST_ROWS (
    row_key  INT         NOT NULL PRIMARY KEY,
    row_name VARCHAR(50) NULL,
    small    SMALLINT    NOT NULL
) ENGINE=InnoDB;

DELIMITER //
CREATE OR REPLACE PROCEDURE GP_TEST_ROWS_INSERT(IN p_key INT, IN p_name VARCHAR(50), IN p_small SMALLINT,
                                                OUT o_result INT)
BEGIN
    IF p_key < 0 THEN
        SET o_result = 1;
    ELSE
        INSERT INTO TB_TEST_ROWS (row_key, row_name, small) VALUES (p_key, p_name, p_small);
        SET o_result = 0;
    END IF;
END //
DELIMITER ;
