-- The guild and game-master event tables as far as the world server's start reads them, and the drop limits.
CREATE TABLE IF NOT EXISTS TB_GUILD (
    guild_idx  INT         NOT NULL AUTO_INCREMENT PRIMARY KEY,
    name       VARCHAR(16) NOT NULL,
    created_at DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE KEY uq_guild_name (name)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_GM_EVENT (
    event_idx     INT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    influence_idx INT      NOT NULL,
    start_at      DATETIME NOT NULL,
    end_at        DATETIME NOT NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_ITEM_DROPLIMIT (
    drop_key INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB;
