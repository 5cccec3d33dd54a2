-- Parties: the database hands out the index of every party two characters form; the row keeps who founded it.
CREATE TABLE IF NOT EXISTS TB_PARTY (
    party_idx  INT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    leader_idx INT      NOT NULL,
    created_at DATETIME NOT NULL
) ENGINE=InnoDB;
