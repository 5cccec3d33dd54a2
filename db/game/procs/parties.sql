-- Parties. GP_PARTY_INSERT gives a new party its index (above 0); the index passed in is not read.
DELIMITER //

CREATE OR REPLACE PROCEDURE GP_PARTY_INSERT(INOUT p_party_idx INT, IN p_leader_idx INT)
BEGIN
    INSERT INTO TB_PARTY (leader_idx, created_at) VALUES (p_leader_idx, NOW());
    SET p_party_idx = LAST_INSERT_ID();
END //

DELIMITER ;
