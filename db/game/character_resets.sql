-- The character's skills as the resets leave them, and the log of character blocks by game masters.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_SKILL (
    character_idx INT              NOT NULL,
    skill_idx     INT UNSIGNED     NOT NULL,
    level         TINYINT UNSIGNED NOT NULL DEFAULT 1,
    PRIMARY KEY (character_idx, skill_idx)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_CHARACTER_BLOCK_LOG (
    log_idx       INT           NOT NULL AUTO_INCREMENT PRIMARY KEY,
    character_idx INT           NOT NULL,
    gm_idx        INT           NOT NULL,
    blocked_from  DATETIME      NOT NULL,
    blocked_until DATETIME      NOT NULL,
    KEY ix_block_log_character (character_idx)
) ENGINE=InnoDB;
