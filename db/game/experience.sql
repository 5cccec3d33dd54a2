-- A character's progression beyond the saved row: the force points.
ALTER TABLE TB_CHARACTER
    ADD COLUMN IF NOT EXISTS force_point   INT UNSIGNED NOT NULL DEFAULT 0;
