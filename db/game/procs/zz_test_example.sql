-- The worked example of adding a procedure (GameSrv/core/tests/PostedProcedure_dbtest.cpp, docs/database.md): a
-- tally that adds to a counter of the test counters' table and returns its total.
DELIMITER //
CREATE OR REPLACE PROCEDURE GP_TEST_EXAMPLE_TALLY(IN p_id INT, IN p_add INT, OUT o_total BIGINT)
BEGIN
    INSERT INTO TB_TEST_COUNTER (id, hits) VALUES (p_id, p_add) ON DUPLICATE KEY UPDATE hits = hits + p_add;
    SELECT hits INTO o_total FROM TB_TEST_COUNTER WHERE id = p_id;
END //
DELIMITER ;
