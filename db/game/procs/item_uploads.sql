-- The row procedures of the item table upload: one call per data row of an item row file, the row number
-- assigned here (the next one), the result 0. A define row names the rows of its item id in the ability, limit,
-- card, card-slot and disjoin tables, whichever of the two is inserted first.
DELIMITER //

-- Item_Define.txt: parameter 32 has no column in the define table.
CREATE OR REPLACE PROCEDURE GP_ITEM_DEFINE_INSERT(
    IN p1 INT,
    IN p2 VARCHAR(50),
    IN p3 TINYINT,
    IN p4 TINYINT,
    IN p5 TINYINT,
    IN p6 SMALLINT,
    IN p7 SMALLINT,
    IN p8 SMALLINT,
    IN p9 INT,
    IN p10 INT,
    IN p11 INT,
    IN p12 INT,
    IN p13 INT,
    IN p14 TINYINT,
    IN p15 INT,
    IN p16 TINYINT,
    IN p17 INT,
    IN p18 TINYINT,
    IN p19 SMALLINT,
    IN p20 INT,
    IN p21 INT,
    IN p22 INT,
    IN p23 INT,
    IN p24 INT,
    IN p25 INT,
    IN p26 INT,
    IN p27 INT,
    IN p28 INT,
    IN p29 INT,
    IN p30 INT,
    IN p31 INT,
    IN p32 INT,
    IN p33 TINYINT,
    IN p34 TINYINT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_DEFINE;
    INSERT INTO TB_ITEM_DEFINE (idx, c2, c3, c4, c5, c9, c11, item_name, c13, c14, c15, c16, c17, c18, c19, c20,
        c21, c22, c24, c27, c28, c29, c30, c25, c26, c31, c32, c33, c34, c35, c36, c37, c38, c39, c40, c41, c42,
        c43, c44)
    VALUES (v_idx,
            IFNULL((SELECT MIN(idx) FROM TB_ITEM_ABILITY WHERE c2 = p1), 0),
            IFNULL((SELECT MIN(idx) FROM TB_ITEM_LIMIT WHERE c2 = p1), 0),
            IFNULL((SELECT MIN(idx) FROM TB_ITEM_CARD WHERE c2 = p1), 0),
            IFNULL((SELECT MIN(idx) FROM TB_ITEM_CARD_SLOT WHERE c2 = p1), 0),
            IFNULL((SELECT MIN(idx) FROM TB_ITEM_DISJOINT WHERE c2 = p1), 0),
            p1, IFNULL(p2, ''), p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p15, p16, p17, p18, p14, p19,
        p20, p21, p22, p23, p24, p25, p26, p27, p28, p29, p30, p31, p33, p34);
    SET o_result = 0;
END //

-- Item_Ability.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_ABILITY_INSERT(
    IN p1 INT,
    IN p2 SMALLINT,
    IN p3 TINYINT,
    IN p4 TINYINT,
    IN p5 SMALLINT,
    IN p6 SMALLINT,
    IN p7 SMALLINT,
    IN p8 SMALLINT,
    IN p9 SMALLINT,
    IN p10 INT,
    IN p11 INT,
    IN p12 SMALLINT,
    IN p13 SMALLINT,
    IN p14 SMALLINT,
    IN p15 SMALLINT,
    IN p16 SMALLINT,
    IN p17 SMALLINT,
    IN p18 FLOAT,
    IN p19 SMALLINT,
    IN p20 FLOAT,
    IN p21 SMALLINT,
    IN p22 FLOAT,
    IN p23 SMALLINT,
    IN p24 FLOAT,
    IN p25 SMALLINT,
    IN p26 FLOAT,
    IN p27 INT,
    IN p28 INT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_ABILITY;
    INSERT INTO TB_ITEM_ABILITY (idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17,
        c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20,
        p21, p22, p23, p24, p25, p26, p27, p28);
    UPDATE TB_ITEM_DEFINE SET c2 = v_idx WHERE c11 = p1 AND c2 = 0;
    SET o_result = 0;
END //

-- Item_Limit.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_LIMIT_INSERT(
    IN p1 INT,
    IN p2 TINYINT,
    IN p3 TINYINT,
    IN p4 INT,
    IN p5 INT,
    IN p6 TINYINT,
    IN p7 TINYINT,
    IN p8 TINYINT,
    IN p9 TINYINT,
    IN p10 INT UNSIGNED,
    IN p11 TINYINT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_LIMIT;
    INSERT INTO TB_ITEM_LIMIT (idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11);
    UPDATE TB_ITEM_DEFINE SET c3 = v_idx WHERE c11 = p1 AND c3 = 0;
    SET o_result = 0;
END //

-- Item_Card.txt: the table keeps the item id of a card row.
CREATE OR REPLACE PROCEDURE GP_ITEM_CARD_INSERT(
    IN p1 INT,
    IN p2 INT,
    IN p3 INT,
    IN p4 TINYINT,
    IN p5 TINYINT,
    IN p6 TINYINT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_CARD;
    INSERT INTO TB_ITEM_CARD (idx, c2)
    VALUES (v_idx, p1);
    UPDATE TB_ITEM_DEFINE SET c4 = v_idx WHERE c11 = p1 AND c4 = 0;
    SET o_result = 0;
END //

-- Item_Card_Slot.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_CARD_SLOT_INSERT(
    IN p1 INT,
    IN p2 TINYINT,
    IN p3 TINYINT,
    IN p4 TINYINT,
    IN p5 TINYINT,
    IN p6 TINYINT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_CARD_SLOT;
    INSERT INTO TB_ITEM_CARD_SLOT (idx, c2, c3, c4, c5, c6, c7)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6);
    UPDATE TB_ITEM_DEFINE SET c5 = v_idx WHERE c11 = p1 AND c5 = 0;
    SET o_result = 0;
END //

-- Item_Tarot.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_TAROT_INSERT(
    IN p1 INT,
    IN p2 INT,
    IN p3 TINYINT,
    IN p4 INT,
    IN p5 INT,
    IN p6 INT,
    IN p7 INT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_TAROT;
    INSERT INTO TB_ITEM_TAROT (idx, c2, c3, c4, c5, c6, c7, c8)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6, p7);
    UPDATE TB_ITEM_DEFINE SET c6 = v_idx WHERE c11 = p1 AND c6 = 0;
    SET o_result = 0;
END //

-- Item_Tarot_Result.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_TAROT_RESULT_INSERT(
    IN p1 INT,
    IN p2 INT,
    IN p3 INT,
    IN p4 INT,
    IN p5 INT,
    IN p6 INT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_TAROT_RESULT;
    INSERT INTO TB_ITEM_TAROT_RESULT (idx, c2, c3, c4, c5, c6, c7)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6);
    SET o_result = 0;
END //

-- Item_Spread.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_SPREAD_INSERT(
    IN p1 INT,
    IN p2 TINYINT,
    IN p3 SMALLINT,
    IN p4 SMALLINT,
    IN p5 TINYINT,
    IN p6 CHAR(1),
    IN p7 SMALLINT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_SPREAD;
    INSERT INTO TB_ITEM_SPREAD (idx, c2, c3, c4, c5, c6, c7, c8)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6, p7);
    SET o_result = 0;
END //

-- Item_Disjoint.txt
CREATE OR REPLACE PROCEDURE GP_ITEM_DISJOINT_INSERT(
    IN p1 INT,
    IN p2 INT,
    IN p3 INT,
    IN p4 INT,
    IN p5 INT,
    IN p6 INT,
    IN p7 INT,
    IN p8 INT,
    IN p9 INT,
    IN p10 INT,
    IN p11 INT,
    IN p12 INT,
    IN p13 INT,
    IN p14 INT,
    OUT o_result INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_DISJOINT;
    INSERT INTO TB_ITEM_DISJOINT (idx, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15)
    VALUES (v_idx, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14);
    UPDATE TB_ITEM_DEFINE SET c9 = v_idx WHERE c11 = p1 AND c9 = 0;
    SET o_result = 0;
END //

-- Default_Items.txt: the rows are numbered across all jobs; the slot column is not kept.
CREATE OR REPLACE PROCEDURE GP_DEFAULT_ITEMS_INSERT(
    IN p1 INT,
    IN p2 INT,
    IN p3 SMALLINT,
    IN p4 SMALLINT,
    OUT o_result INT)
BEGIN
    DECLARE v_seq INT;
    SELECT IFNULL(MAX(seq), 0) + 1 INTO v_seq FROM TB_DEFAULT_ITEMS;
    INSERT INTO TB_DEFAULT_ITEMS (job, seq, item_id, item_count) VALUES (p1, v_seq, p2, p3);
    SET o_result = 0;
END //


-- The block procedures: a head row numbered here, then its entries in the order they come (seq per key).
-- An item's own enhancement values and rates are the blocks whose key is its item id: its define names them.
CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_INSERT(IN p_key INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_ENHANCED;
    INSERT INTO TB_ITEM_ENHANCED (idx, value_key) VALUES (v_idx, p_key);
    UPDATE TB_ITEM_DEFINE SET c7 = v_idx WHERE c11 = p_key AND c7 = 0;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_VALUE_INSERT(
    IN p_key INT, IN p_first TINYINT, IN p_second SMALLINT,
    IN p_v3 FLOAT,
    IN p_v4 FLOAT,
    IN p_v5 FLOAT,
    IN p_v6 FLOAT,
    IN p_v7 FLOAT,
    IN p_v8 FLOAT,
    IN p_v9 FLOAT,
    IN p_v10 FLOAT,
    IN p_v11 FLOAT,
    IN p_v12 FLOAT)
BEGIN
    INSERT INTO TB_ITEM_ENHANCED_VALUE (value_key, seq, c1, c2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12)
    SELECT p_key, IFNULL(MAX(seq), 0) + 1, p_first, p_second, p_v3, p_v4, p_v5, p_v6, p_v7, p_v8, p_v9, p_v10,
        p_v11, p_v12
    FROM TB_ITEM_ENHANCED_VALUE WHERE value_key = p_key;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_RATE_INSERT(IN p_key INT)
BEGIN
    DECLARE v_idx INT;
    SELECT IFNULL(MAX(idx), 0) + 1 INTO v_idx FROM TB_ITEM_ENHANCED_RATE;
    INSERT INTO TB_ITEM_ENHANCED_RATE (idx, rate_key) VALUES (v_idx, p_key);
    UPDATE TB_ITEM_DEFINE SET c8 = v_idx WHERE c11 = p_key AND c8 = 0;
END //

-- Success, downgrade and destruction rates of a grade: kinds 1, 2 and 3 of one table.
CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_GRADE_INSERT(
    IN p_key INT, IN p_grade TINYINT, IN p_kind TINYINT,
    IN p_r1 INT,
    IN p_r2 INT,
    IN p_r3 INT,
    IN p_r4 INT,
    IN p_r5 INT,
    IN p_r6 INT,
    IN p_r7 INT,
    IN p_r8 INT,
    IN p_r9 INT,
    IN p_r10 INT)
BEGIN
    INSERT INTO TB_ITEM_ENHANCED_RATE_GRADE (rate_key, grade, kind, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10)
    VALUES (p_key, p_grade, p_kind, p_r1, p_r2, p_r3, p_r4, p_r5, p_r6, p_r7, p_r8, p_r9, p_r10);
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_SUCCESS_INSERT(
    IN p_key INT, IN p_grade TINYINT, IN p_r1 INT, IN p_r2 INT, IN p_r3 INT, IN p_r4 INT, IN p_r5 INT,
    IN p_r6 INT, IN p_r7 INT, IN p_r8 INT, IN p_r9 INT, IN p_r10 INT)
    CALL GP_ITEM_ENHANCED_GRADE_INSERT(p_key, p_grade, 1, p_r1, p_r2, p_r3, p_r4, p_r5, p_r6, p_r7, p_r8, p_r9,
        p_r10) //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_DOWN_INSERT(
    IN p_key INT, IN p_grade TINYINT, IN p_r1 INT, IN p_r2 INT, IN p_r3 INT, IN p_r4 INT, IN p_r5 INT,
    IN p_r6 INT, IN p_r7 INT, IN p_r8 INT, IN p_r9 INT, IN p_r10 INT)
    CALL GP_ITEM_ENHANCED_GRADE_INSERT(p_key, p_grade, 2, p_r1, p_r2, p_r3, p_r4, p_r5, p_r6, p_r7, p_r8, p_r9,
        p_r10) //

CREATE OR REPLACE PROCEDURE GP_ITEM_ENHANCED_DESTRUCT_INSERT(
    IN p_key INT, IN p_grade TINYINT, IN p_r1 INT, IN p_r2 INT, IN p_r3 INT, IN p_r4 INT, IN p_r5 INT,
    IN p_r6 INT, IN p_r7 INT, IN p_r8 INT, IN p_r9 INT, IN p_r10 INT)
    CALL GP_ITEM_ENHANCED_GRADE_INSERT(p_key, p_grade, 3, p_r1, p_r2, p_r3, p_r4, p_r5, p_r6, p_r7, p_r8, p_r9,
        p_r10) //

CREATE OR REPLACE PROCEDURE GP_ITEM_CHANGE_INSERT(IN p_key INT, IN p_money1 INT, IN p_money2 INT, IN p_rate INT)
BEGIN
    INSERT INTO TB_ITEM_CHANGE (idx, change_key, money1, money2, rate)
    SELECT IFNULL(MAX(idx), 0) + 1, p_key, p_money1, p_money2, p_rate FROM TB_ITEM_CHANGE;
END //

CREATE OR REPLACE PROCEDURE GP_ITEM_CHANGE_ITEMS_INSERT(IN p_key INT, IN p_item INT, IN p_count SMALLINT,
                                                        IN p_enhanced TINYINT, IN p_rate INT)
BEGIN
    INSERT INTO TB_ITEM_CHANGE_ITEMS (change_key, seq, item_id, item_count, enhanced, change_rate)
    SELECT p_key, IFNULL(MAX(seq), 0) + 1, p_item, p_count, p_enhanced, p_rate
    FROM TB_ITEM_CHANGE_ITEMS WHERE change_key = p_key;
END //
DELIMITER ;
