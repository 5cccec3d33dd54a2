-- The item-table reads of the world server's start-up: a verify call answers a table's row count (result 0 when its
-- row numbers run from 1 to the count without a gap), a select returns one row by its number.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_DEFINE(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_DEFINE;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_ABILITY(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_ABILITY;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_LIMIT(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_LIMIT;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_CARD(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_CARD;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_CARD_SLOT(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_CARD_SLOT;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_TAROT(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_TAROT;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_ENHANCED(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_ENHANCED;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_ENHANCED_RATE(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_ENHANCED_RATE;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_DISJOINT(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_DISJOINT;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_CHANGE(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(*), MIN(idx), MAX(idx) INTO p_count, v_low, v_high FROM TB_ITEM_CHANGE;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

CREATE OR REPLACE PROCEDURE GP_VERIFY_ITEM_COOLTIME2(OUT p_count INT, OUT p_result INT)
BEGIN
    DECLARE v_low INT DEFAULT NULL;
    DECLARE v_high INT DEFAULT NULL;
    SELECT COUNT(DISTINCT cooltime_idx), MIN(cooltime_idx), MAX(cooltime_idx) INTO p_count, v_low, v_high FROM TB_ITEM_COOLTIME2;
    SET p_result = IF(p_count = 0 OR (v_low = 1 AND v_high = p_count), 0, 1);
END //

-- Every default item must name a defined item: result 0, or the number of those that do not.
CREATE OR REPLACE PROCEDURE GP_VERIFY_DEFAULT_ITEMS(OUT p_count INT, OUT p_result INT)
BEGIN
    SELECT COUNT(*) INTO p_count FROM TB_DEFAULT_ITEMS;
    SELECT COUNT(*) INTO p_result FROM TB_DEFAULT_ITEMS d
     WHERE NOT EXISTS (SELECT 1 FROM TB_ITEM_DEFINE i WHERE i.c11 = d.item_id);
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_DEFINE_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, item_name, c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31, c32, c33, c34, c35, c36, c37, c38, c39, c40, c41, c42, c43, c44 FROM TB_ITEM_DEFINE WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ABILITY_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29 FROM TB_ITEM_ABILITY WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_COOLTIME2_SELECT(IN p_idx INT)
BEGIN
    SELECT c1, c2, c3 FROM TB_ITEM_COOLTIME2 WHERE cooltime_idx = p_idx ORDER BY seq;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_LIMIT_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12 FROM TB_ITEM_LIMIT WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_CARD_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2 FROM TB_ITEM_CARD WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_CARD_SLOT_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2, c3, c4, c5, c6, c7 FROM TB_ITEM_CARD_SLOT WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_TAROT_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2, c3, c4, c5, c6, c7, c8 FROM TB_ITEM_TAROT WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, value_key FROM TB_ITEM_ENHANCED WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_VALUE_SELECT(IN p_key INT)
BEGIN
    SELECT c1, c2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12 FROM TB_ITEM_ENHANCED_VALUE WHERE value_key = p_key ORDER BY seq;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_RATE_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, rate_key FROM TB_ITEM_ENHANCED_RATE WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_SUCCESS_SELECT(IN p_key INT, IN p_grade TINYINT)
BEGIN
    SELECT r1, r2, r3, r4, r5, r6, r7, r8, r9, r10 FROM TB_ITEM_ENHANCED_RATE_GRADE WHERE rate_key = p_key AND grade = p_grade AND kind = 1;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_DOWN_SELECT(IN p_key INT, IN p_grade TINYINT)
BEGIN
    SELECT r1, r2, r3, r4, r5, r6, r7, r8, r9, r10 FROM TB_ITEM_ENHANCED_RATE_GRADE WHERE rate_key = p_key AND grade = p_grade AND kind = 2;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_DESTRUCT_SELECT(IN p_key INT, IN p_grade TINYINT)
BEGIN
    SELECT r1, r2, r3, r4, r5, r6, r7, r8, r9, r10 FROM TB_ITEM_ENHANCED_RATE_GRADE WHERE rate_key = p_key AND grade = p_grade AND kind = 3;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_DISJOINT_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15 FROM TB_ITEM_DISJOINT WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_CHANGE_SELECT(IN p_idx INT)
BEGIN
    SELECT idx, change_key, money1, money2, rate FROM TB_ITEM_CHANGE WHERE idx = p_idx;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_CHANGE_ITEMS_SELECT(IN p_key INT)
BEGIN
    SELECT item_id, item_count, enhanced, change_rate FROM TB_ITEM_CHANGE_ITEMS WHERE change_key = p_key ORDER BY seq;
END //

DELIMITER ;
