-- The titles a character owns (the worn one is TB_CHARACTER.title); value is the byte the gain was stored with.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_TITLE (
    character_idx INT      NOT NULL,
    title_idx     INT      NOT NULL,
    value         TINYINT  NOT NULL DEFAULT 0,
    gained_at     DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (character_idx, title_idx)
) ENGINE=InnoDB;
