-- The guild storage and the guild log. A stored item of a guild is a TB_INVENTORY row of place 4 with its guild's
-- index and no character; its slot is the storage slot (458 to 607).
ALTER TABLE TB_INVENTORY
    ADD COLUMN IF NOT EXISTS guild_idx INT NOT NULL DEFAULT 0,
    ADD INDEX IF NOT EXISTS ix_inventory_guild (guild_idx, place);

-- One line per item or money move between a member and the storage.
CREATE TABLE IF NOT EXISTS TB_GUILD_LOG (
    log_idx       BIGINT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    guild_idx     INT         NOT NULL,
    character_idx INT         NOT NULL,
    name          VARCHAR(16) NOT NULL DEFAULT '',
    kind          TINYINT     NOT NULL,
    value1        INT         NOT NULL DEFAULT 0,
    value2        INT         NOT NULL DEFAULT 0,
    value3        SMALLINT    NOT NULL DEFAULT 0,
    value4        TINYINT     NOT NULL DEFAULT 0,
    logged_at     DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    KEY ix_guild_log_guild (guild_idx, log_idx)
) ENGINE=InnoDB;
