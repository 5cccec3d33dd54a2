-- Parties: the database hands out the index of every party two characters form; the row keeps who founded it.
CREATE TABLE IF NOT EXISTS TB_PARTY (
    party_idx  INT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    leader_idx INT      NOT NULL,
    created_at DATETIME NOT NULL
) ENGINE=InnoDB;

-- The party board: one entry per leader (a character advertising for members, alone or for his party). The
-- conditions are the client's; the server checks their ranges and stores them as they come.
CREATE TABLE IF NOT EXISTS TB_PARTY_MATCH (
    match_idx    INT         NOT NULL AUTO_INCREMENT PRIMARY KEY,
    leader_idx   INT         NOT NULL,
    party_idx    INT         NOT NULL DEFAULT 0,
    title        VARCHAR(25) NULL,
    level_min    SMALLINT    NOT NULL,
    level_max    SMALLINT    NOT NULL,
    cond1        TINYINT     NOT NULL,
    map_idx      SMALLINT    NOT NULL,
    cond2        TINYINT     NOT NULL,
    flags        SMALLINT    NOT NULL,
    leader_name  VARCHAR(16) NULL,
    leader_level TINYINT     NOT NULL,
    leader_job   INT         NOT NULL,
    created_at   DATETIME    NOT NULL,
    UNIQUE KEY uq_party_match_leader (leader_idx)
) ENGINE=InnoDB;
