-- Procedures that only the database tests call (see db/README.md, "Test procedures").
DELIMITER //

-- Waits (at most 60 s) until the named lock is free, takes it and lets it go again; answers 1 when it was had.
CREATE OR REPLACE PROCEDURE GP_TEST_WAIT_LOCK(IN p_name VARCHAR(32), OUT o_had INT)
BEGIN
    SET o_had = GET_LOCK(p_name, 60);
    DO RELEASE_LOCK(p_name);
END //

-- A verify call that refuses its table.
CREATE OR REPLACE PROCEDURE GP_TEST_VERIFY_REFUSED(OUT o_count INT, OUT o_result INT)
BEGIN
    SET o_count = 0, o_result = 7;
END //

DELIMITER ;
