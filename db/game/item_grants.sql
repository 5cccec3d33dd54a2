-- Items the database grants by event: what an NPC's event (kind 2) and the level-up event (kind 3, from a level
-- on) hand out, each once a character; and the items every hour played brings while their event runs.
CREATE TABLE IF NOT EXISTS TB_NPC_EVENT_ITEM (
    event_kind TINYINT  NOT NULL,
    min_level  SMALLINT NOT NULL DEFAULT 0,
    item_id    INT      NOT NULL,
    item_count SMALLINT NOT NULL DEFAULT 1,
    PRIMARY KEY (event_kind, min_level, item_id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_NPC_EVENT_GIVEN (
    character_idx INT      NOT NULL,
    event_kind    TINYINT  NOT NULL,
    min_level     SMALLINT NOT NULL,
    item_id       INT      NOT NULL,
    PRIMARY KEY (character_idx, event_kind, min_level, item_id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_TIME_EVENT_ITEM (
    event_idx  INT      NOT NULL AUTO_INCREMENT PRIMARY KEY,
    item_id    INT      NOT NULL,
    item_count SMALLINT NOT NULL DEFAULT 1,
    starts_at  DATETIME NOT NULL,
    ends_at    DATETIME NOT NULL
) ENGINE=InnoDB;
