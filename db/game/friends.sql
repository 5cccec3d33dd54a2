-- Friend lists of the game database: one row per listed friend, in the order they were added.
-- value1 to value3 are the client's display bytes; inactive marks an entry that status news skips.
CREATE TABLE IF NOT EXISTS TB_FRIEND (
    friend_idx           INT     NOT NULL AUTO_INCREMENT PRIMARY KEY,
    character_idx        INT     NOT NULL,
    friend_character_idx INT     NOT NULL,
    value1               TINYINT NOT NULL DEFAULT 0,
    value2               TINYINT NOT NULL DEFAULT 0,
    value3               TINYINT NOT NULL DEFAULT 0,
    inactive             TINYINT NOT NULL DEFAULT 0,
    UNIQUE KEY uq_friend_pair (character_idx, friend_character_idx)
) ENGINE=InnoDB;
