-- A character's item cool times saved at logout (more than 15 s left), read and cleared at the next selection.
CREATE TABLE IF NOT EXISTS TB_INVENTORY_COOLTIME (
    character_idx INT          NOT NULL,
    item_index    INT          NOT NULL,
    group_idx     INT          NOT NULL DEFAULT 0,
    duration_ms   INT UNSIGNED NOT NULL DEFAULT 0,
    remaining_ms  INT UNSIGNED NOT NULL DEFAULT 0,
    PRIMARY KEY (character_idx, item_index)
) ENGINE=InnoDB;

-- The running contract of a timed item: kind 1 and 3 a calendar period, 2 playing time; state 2 once the
-- player removed the item.
CREATE TABLE IF NOT EXISTS TB_ITEM_BILL (
    bill_idx      INT          NOT NULL AUTO_INCREMENT PRIMARY KEY,
    character_idx INT          NOT NULL,
    inventory_idx INT          NOT NULL,
    kind          TINYINT      NOT NULL,
    ends_at       DATETIME     NULL,
    remaining_s   INT UNSIGNED NOT NULL DEFAULT 0,
    state         TINYINT      NOT NULL DEFAULT 0,
    KEY ix_bill_character (character_idx)
) ENGINE=InnoDB;

-- The client's shortcut bar, kept as the client sends it.
CREATE TABLE IF NOT EXISTS TB_SHORTCUT (
    character_idx INT            NOT NULL PRIMARY KEY,
    shortcut      VARBINARY(500) NOT NULL
) ENGINE=InnoDB;
