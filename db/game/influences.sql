-- A character's saved influences: one row per influence kept across logouts. A row read at the selection is
-- marked deleted until the next save writes it again; an ended paid influence is saved deleted.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_INFLUENCE (
    influence_row BIGINT  NOT NULL AUTO_INCREMENT PRIMARY KEY,
    IS_DEL        TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB;
ALTER TABLE TB_CHARACTER_INFLUENCE
    ADD COLUMN IF NOT EXISTS character_idx INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS influence_idx INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS attacker_id   INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS attacker_type INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS real_time     TINYINT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS remain_ms     INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS end_date      DATETIME     NULL,
    ADD COLUMN IF NOT EXISTS dot_remain1   INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS dot_remain2   INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS dot_value1    INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS dot_value2    INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS saved_flag    INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS attacker_lv   INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS min_attack    INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS max_attack    INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS heal_power    INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS guard_count   INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS guard_value   INT          NOT NULL DEFAULT 0,
    ADD INDEX IF NOT EXISTS ix_influence_character (character_idx, IS_DEL);
