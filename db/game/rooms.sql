-- The channels of the game database, their characters' running cool times, and the theme and wave rooms.

-- One row per channel that started: its last start and stop.
CREATE TABLE IF NOT EXISTS TB_GAME_CHANNEL (
    channel_num INT      NOT NULL PRIMARY KEY,
    status      TINYINT  NOT NULL DEFAULT 0,
    started_at  DATETIME NULL,
    stopped_at  DATETIME NULL
) ENGINE=InnoDB;

-- Running cool times of characters; a channel's start and stop remove the ones that have run out.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_COOLTIME (
    character_idx INT      NOT NULL,
    group_key     INT      NOT NULL,
    ends_at       DATETIME NOT NULL,
    PRIMARY KEY (character_idx, group_key)
) ENGINE=InnoDB;

-- The schedule of a theme channel: the current period and its room limit.
CREATE TABLE IF NOT EXISTS TB_THEME_SCHEDULE (
    theme_idx  SMALLINT NOT NULL PRIMARY KEY,
    fix_time   TINYINT  NOT NULL DEFAULT 0,
    var_time   TINYINT  NOT NULL DEFAULT 0,
    max_room   SMALLINT NOT NULL DEFAULT 0,
    last_date  DATETIME NOT NULL,
    valid_thru DATETIME NOT NULL
) ENGINE=InnoDB;

-- A character's entry into a theme (or wave) room.
CREATE TABLE IF NOT EXISTS TB_THEME_USER (
    character_idx INT      NOT NULL,
    channel_num   SMALLINT NOT NULL,
    room_idx      SMALLINT NOT NULL DEFAULT 0,
    mode          TINYINT  NOT NULL DEFAULT 0,
    wave          TINYINT  NOT NULL DEFAULT 0,
    value         INT      NOT NULL DEFAULT 0,
    enter_date    DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    valid_thru    DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (character_idx, channel_num)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_WAVE_REWARD (
    inventory_idx INT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    character_idx INT      NOT NULL,
    item_id       INT      NOT NULL,
    item_count    SMALLINT NOT NULL,
    slot          SMALLINT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_WAVE_RESULT (
    result_idx INT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    party_key  INT      NOT NULL,
    value2     INT      NOT NULL,
    mode       TINYINT  NOT NULL,
    step       TINYINT  NOT NULL,
    deaths     SMALLINT NOT NULL,
    play_time  INT      NOT NULL,
    value7     TINYINT  NOT NULL,
    score      INT      NOT NULL,
    created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_WAVE_MEMBER (
    result_idx    INT         NOT NULL,
    character_idx INT         NOT NULL,
    name          VARCHAR(16) NOT NULL DEFAULT '',
    value38       TINYINT     NOT NULL DEFAULT 0,
    value40       INT         NOT NULL DEFAULT 0,
    PRIMARY KEY (result_idx, character_idx)
) ENGINE=InnoDB;
