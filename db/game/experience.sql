-- A character's progression beyond the saved row: the entries of the level-up mails (messages, items, job
-- changes) and the force points.
ALTER TABLE TB_EVENT_POST_LEVELUP
    ADD COLUMN IF NOT EXISTS message       TINYINT NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS job           INT     NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS job_change    INT     NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item1         INT     NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS count1        INT     NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item2         INT     NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS count2        INT     NOT NULL DEFAULT 0;

ALTER TABLE TB_CHARACTER
    ADD COLUMN IF NOT EXISTS force_point   INT UNSIGNED NOT NULL DEFAULT 0;
