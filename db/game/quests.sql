-- A character's quests: the quests held (20 at most), the quests ended and the time before which an ended quest
-- may not be taken again. A held quest that is given up, rewarded or removed is marked DELETEWAIT = 1, as is a
-- waiting time that has passed; marked rows leave every list and the clean-up mode removes them.
ALTER TABLE TB_QUEST_PROGRESS
    ADD COLUMN IF NOT EXISTS character_idx INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS quest_idx     INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS progress      BIGINT   NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS time_value    INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS state         TINYINT  NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS started_at    DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    ADD INDEX IF NOT EXISTS ix_quest_progress_character (character_idx, DELETEWAIT);

ALTER TABLE TB_QUEST_VALID
    ADD COLUMN IF NOT EXISTS character_idx INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS quest_idx     INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valid_until   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    ADD INDEX IF NOT EXISTS ix_quest_valid_character (character_idx, DELETEWAIT);

CREATE TABLE IF NOT EXISTS TB_QUEST_END (
    character_idx INT      NOT NULL,
    quest_idx     INT      NOT NULL,
    ended_at      DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (character_idx, quest_idx)
) ENGINE=InnoDB;
