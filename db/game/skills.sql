-- A character's skill cool times saved at logout (more than 5 s left), read and cleared at the next selection. The
-- learned skills themselves are the rows of TB_CHARACTER_SKILL, whose level is the learned step + 1.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_SKILL_COOLTIME (
    character_idx INT          NOT NULL,
    skill_idx     INT UNSIGNED NOT NULL,
    remaining_ms  INT          NOT NULL,
    PRIMARY KEY (character_idx, skill_idx)
) ENGINE=InnoDB;
