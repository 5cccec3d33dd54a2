-- A character's last fortune: its text and value, shown to the others, and five dates the reading kinds run until.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_FORTUNE (
    character_idx INT         NOT NULL PRIMARY KEY,
    date1         DATETIME    NOT NULL DEFAULT '1900-01-01 00:00:00',
    date2         DATETIME    NOT NULL DEFAULT '1900-01-01 00:00:00',
    date3         DATETIME    NOT NULL DEFAULT '1900-01-01 00:00:00',
    date4         DATETIME    NOT NULL DEFAULT '1900-01-01 00:00:00',
    date5         DATETIME    NOT NULL DEFAULT '1900-01-01 00:00:00',
    fortune_text  VARCHAR(12) NOT NULL DEFAULT '',
    fortune_value INT         NOT NULL DEFAULT 0
) ENGINE=InnoDB;
