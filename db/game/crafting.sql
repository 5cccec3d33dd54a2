-- Crafting: each of a character's two make-skill slots keeps its type and level here (its experience is the
-- character's make_skill1 or make_skill2, saved with the character), and the recipes each type has learned with
-- the cool time left at the last logout.
ALTER TABLE TB_CHARACTER
    ADD COLUMN IF NOT EXISTS make_skill1_type  TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS make_skill1_level TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS make_skill2_type  TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS make_skill2_level TINYINT UNSIGNED NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS TB_CHARACTER_RECIPE (
    character_idx   INT UNSIGNED     NOT NULL,
    make_skill_type TINYINT UNSIGNED NOT NULL,
    recipe_idx      INT UNSIGNED     NOT NULL,
    cool_time_ms    INT UNSIGNED     NOT NULL DEFAULT 0, -- left at the last logout
    PRIMARY KEY (character_idx, recipe_idx)
) ENGINE=InnoDB;
