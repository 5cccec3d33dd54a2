-- Guilds: the guild rows, their members, learned guild skills and unions. The start's and the clean-up mode's
-- shorter forms of TB_GUILD and TB_GUILD_USER get their columns added here (whichever form exists).
CREATE TABLE IF NOT EXISTS TB_GUILD (
    guild_idx  INT         NOT NULL AUTO_INCREMENT PRIMARY KEY,
    name       VARCHAR(16) NOT NULL,
    created_at DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE KEY uq_guild_name (name)
) ENGINE=InnoDB;
-- kind 1 is a beginner guild; deleted rows are kept but never loaded. union_wait: no new union before it (set when
-- one of the guild's unions is broken).
ALTER TABLE TB_GUILD
    ADD COLUMN IF NOT EXISTS master_idx   INT               NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS master_name  VARCHAR(16)       NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS kind         TINYINT           NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS level        TINYINT           NOT NULL DEFAULT 1,
    ADD COLUMN IF NOT EXISTS capacity     SMALLINT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS storage_size SMALLINT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS exp          INT UNSIGNED      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS remain_point INT UNSIGNED      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS total_point  INT UNSIGNED      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS money        INT UNSIGNED      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS finance      INT UNSIGNED      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS inven_limit  INT UNSIGNED      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS money_grade  TINYINT UNSIGNED  NOT NULL DEFAULT 1,
    ADD COLUMN IF NOT EXISTS item_grade   TINYINT UNSIGNED  NOT NULL DEFAULT 1,
    ADD COLUMN IF NOT EXISTS notice       VARCHAR(80)       NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS mark_date    DATETIME          NOT NULL DEFAULT '1900-01-01 00:00:00',
    ADD COLUMN IF NOT EXISTS mark         VARBINARY(2360)   NULL,
    ADD COLUMN IF NOT EXISTS deleted      TINYINT           NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS union_wait   DATETIME          NOT NULL DEFAULT '1900-01-01 00:00:00';

-- One member per character; out_due marks a beginner due to leave (the clean-up mode).
CREATE TABLE IF NOT EXISTS TB_GUILD_USER (
    character_idx INT     NOT NULL PRIMARY KEY,
    guild_idx     INT     NOT NULL,
    grade         TINYINT NOT NULL DEFAULT 0,
    out_due       TINYINT NOT NULL DEFAULT 0,
    KEY ix_guild_user_guild (guild_idx)
) ENGINE=InnoDB;
ALTER TABLE TB_GUILD_USER
    ADD COLUMN IF NOT EXISTS day_check DATETIME NOT NULL DEFAULT '1900-01-01 00:00:00';

-- A character who left or was expelled cannot be invited again before rejoin_at.
CREATE TABLE IF NOT EXISTS TB_GUILD_REJOIN (
    character_idx INT      NOT NULL PRIMARY KEY,
    rejoin_at     DATETIME NOT NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_GUILD_SKILL (
    guild_idx INT      NOT NULL,
    skill_idx INT      NOT NULL,
    step      SMALLINT NOT NULL,
    PRIMARY KEY (guild_idx, skill_idx)
) ENGINE=InnoDB;

-- Each union is stored once per side.
CREATE TABLE IF NOT EXISTS TB_GUILD_UNION (
    guild_idx INT NOT NULL,
    union_idx INT NOT NULL,
    PRIMARY KEY (guild_idx, union_idx)
) ENGINE=InnoDB;
