-- Characters of the game database: the character rows, their items (bag, equipment and warehouse) and the
-- level-up mail that a new character receives.

-- One character. delete_state 2 marks a character waiting for its deletion until delete_at; slot is its place on
-- the character screen (0 to 3).
CREATE TABLE IF NOT EXISTS TB_CHARACTER (
    character_idx   INT           NOT NULL AUTO_INCREMENT PRIMARY KEY,
    member_idx      INT           NOT NULL,
    name            VARCHAR(16)   NOT NULL,
    slot            TINYINT       NOT NULL,
    level           TINYINT       NOT NULL DEFAULT 1,
    class_group     TINYINT       NOT NULL,
    class_variant   TINYINT       NOT NULL,
    job             INT           NOT NULL,
    hair1           INT           NOT NULL,
    hair2           SMALLINT      NOT NULL,
    face            INT           NOT NULL,
    start_choice    TINYINT       NOT NULL DEFAULT 0,
    active_weapon   TINYINT       NOT NULL DEFAULT 0,
    map_idx         SMALLINT      NOT NULL DEFAULT 0,
    pos_x           FLOAT         NOT NULL DEFAULT 0,
    pos_y           FLOAT         NOT NULL DEFAULT 0,
    hp              INT           NOT NULL,
    mp              INT           NOT NULL,
    exp             INT           NOT NULL DEFAULT 0,
    skill_point     INT           NOT NULL DEFAULT 0,
    money           BIGINT        NOT NULL DEFAULT 0,
    deposit_money   BIGINT        NOT NULL DEFAULT 0,
    bag_end         SMALLINT UNSIGNED NOT NULL,
    wear_end        SMALLINT UNSIGNED NOT NULL,
    warehouse_end   SMALLINT UNSIGNED NOT NULL,
    makeskill_end   SMALLINT UNSIGNED NOT NULL,
    option_word     INT UNSIGNED  NOT NULL DEFAULT 0,
    guild_idx       INT           NOT NULL DEFAULT 0,
    combine_rename  TINYINT       NOT NULL DEFAULT 0,
    delete_state    TINYINT       NOT NULL DEFAULT 0,
    delete_at       DATETIME      NULL,
    created_at      DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at      DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE KEY uq_character_name (name),
    KEY ix_character_member (member_idx)
) ENGINE=InnoDB;

-- What the save writes beyond the columns above (whichever form of the table exists).
ALTER TABLE TB_CHARACTER
    ADD COLUMN IF NOT EXISTS saved_value     INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS title           INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS guild_grade     TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS sxp_level       TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS sxp             INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS total_skill_point INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS make_skill1     INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS make_skill2     INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS stored_exp      INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS stored_exp_deadline DATETIME NULL,
    ADD COLUMN IF NOT EXISTS pvp_wins        INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS pvp_losses      INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS pvp_points      INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS snapshot_at     DATETIME NULL,
    ADD COLUMN IF NOT EXISTS cafe_minutes    INT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS played_ms       INT UNSIGNED NOT NULL DEFAULT 0;

-- One item of a character. place 0 is the bag, 1 the equipment (slot = equipment slot 0 to 24), 2 the warehouse,
-- 3 the cash box (stored with slot -90; taking it out moves it to the bag).
-- The clean-up mode shares the table (its APPLY mark), so the columns are added to whichever form exists.
CREATE TABLE IF NOT EXISTS TB_INVENTORY (
    inventory_idx BIGINT  NOT NULL AUTO_INCREMENT PRIMARY KEY,
    APPLY         TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB;
ALTER TABLE TB_INVENTORY
    ADD COLUMN IF NOT EXISTS character_idx INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS place         TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item_idx      INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item_id       INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot          SMALLINT NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item_count    SMALLINT NOT NULL DEFAULT 1,
    ADD COLUMN IF NOT EXISTS value16       TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot_value1   INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot_value2   INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot_value3   INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot_value4   INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot_value5   INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS slot_value6   INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS value41       TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS value42       SMALLINT NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS value44       TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS use_mark      TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS value46       SMALLINT NOT NULL DEFAULT 0,
    ADD INDEX IF NOT EXISTS ix_inventory_character (character_idx, place);

-- The mail a character receives when it reaches a level (the level-up event post); kind and count as posted.
CREATE TABLE IF NOT EXISTS TB_EVENT_POST_LEVELUP (
    post_idx        INT           NOT NULL AUTO_INCREMENT PRIMARY KEY,
    character_idx   INT           NOT NULL,
    name            VARCHAR(16)   NOT NULL,
    kind            TINYINT       NOT NULL,
    level           TINYINT       NOT NULL,
    item_count      TINYINT       NOT NULL,
    created_at      DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
    KEY ix_post_character (character_idx)
) ENGINE=InnoDB;

-- A character's block: until when it may not act.
CREATE TABLE IF NOT EXISTS TB_CHARACTER_BLOCK (
    character_idx   INT           NOT NULL PRIMARY KEY,
    blocked_until   DATETIME      NOT NULL
) ENGINE=InnoDB;

-- The single values written one at a time, and the presence: the channel a character is on until its presence
-- runs out (renewed while it is in the world).
ALTER TABLE TB_CHARACTER
    ADD COLUMN IF NOT EXISTS tarot_point     INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS force_type      TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS online_channel  SMALLINT     NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS online_until    DATETIME     NULL;
-- The tarot points reach 4,294,967,294, as the force points do.
ALTER TABLE TB_CHARACTER MODIFY COLUMN tarot_point INT UNSIGNED NOT NULL DEFAULT 0;

-- The readings a tarot reader has been paid for, counted by each stored payment (GP_TAROT_PAY).
ALTER TABLE TB_CHARACTER ADD COLUMN IF NOT EXISTS tarot_readings SMALLINT UNSIGNED NOT NULL DEFAULT 0;
