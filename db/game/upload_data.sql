-- Tables that only the table upload ("Worldhost /INSERT") fills from the data managers: the player skills, the
-- skills every new character starts with, the job tree, the quest definitions and the guild levels; and the drop
-- limits' window columns beside the key the world server's start reads.
CREATE TABLE IF NOT EXISTS TB_SKILLLIST_PC (
    skill_idx  INT     NOT NULL PRIMARY KEY,
    c2         INT     NOT NULL DEFAULT 0,
    c3         INT     NOT NULL DEFAULT 0,
    slot_type  TINYINT NOT NULL DEFAULT 0,
    c7         TINYINT NOT NULL DEFAULT 0,
    c8         TINYINT NOT NULL DEFAULT 0,
    c9         INT     NOT NULL DEFAULT 0,
    c10        INT     NOT NULL DEFAULT 0,
    c11        INT     NOT NULL DEFAULT 0,
    c12        INT     NOT NULL DEFAULT 0,
    c13        INT     NOT NULL DEFAULT 0,
    c14        INT     NOT NULL DEFAULT 0,
    c16        INT     NOT NULL DEFAULT 0,
    c17        TINYINT NOT NULL DEFAULT 0,
    c18        INT     NOT NULL DEFAULT 0,
    step_count TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB;

-- One row per (job class, skill, slot, job); a class row may name a job twice, so rows need not be unique.
CREATE TABLE IF NOT EXISTS TB_DEFAULT_SKILL (
    row_idx   INT              NOT NULL AUTO_INCREMENT PRIMARY KEY,
    job_class INT UNSIGNED     NOT NULL,
    skill_idx INT UNSIGNED     NOT NULL,
    slot      TINYINT UNSIGNED NOT NULL,
    job_idx   INT UNSIGNED     NOT NULL,
    KEY ix_default_skill_class (job_class, job_idx)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_JOBTREE (
    job_idx      INT UNSIGNED NOT NULL,
    ancestor_idx INT UNSIGNED NOT NULL,
    PRIMARY KEY (job_idx, ancestor_idx)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_QUEST_DEFINE (
    quest_idx    INT      NOT NULL PRIMARY KEY,
    title        INT      NOT NULL DEFAULT 0,
    event_kind   TINYINT  NOT NULL DEFAULT 3,
    quest_group  SMALLINT NOT NULL DEFAULT 0,
    give_npc     INT      NOT NULL DEFAULT 0,
    take_npc     INT      NOT NULL DEFAULT 0,
    repeat_kind  TINYINT  NOT NULL DEFAULT 0,
    select_count SMALLINT NOT NULL DEFAULT 0,
    duty_summary BIGINT   NOT NULL DEFAULT 0,
    is_event     TINYINT  NOT NULL DEFAULT 0
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_GUILD_EXP (
    guild_level INT    NOT NULL PRIMARY KEY,
    point_sum   BIGINT NOT NULL DEFAULT 0
) ENGINE=InnoDB;

ALTER TABLE TB_ITEM_DROPLIMIT
    ADD COLUMN IF NOT EXISTS limit_count  INT   NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS delay_min    INT   NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS delay_max    INT   NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS delay_ms     INT   NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS day_factor   FLOAT NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS night_factor FLOAT NOT NULL DEFAULT 0;

-- The drop window of each limited item, shared by the channels of the server number: it opens with the upload.
ALTER TABLE TB_ITEM_DROPLIMIT
    ADD COLUMN IF NOT EXISTS window_end   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    ADD COLUMN IF NOT EXISTS dropped      TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS window_start DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP;
