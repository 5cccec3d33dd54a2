-- The mailbox: one row per mail, kept by its receiver. STATUS 0 new, 1 read, 2 deleted (the maintenance run
-- removes deleted rows). The attached items stay TB_INVENTORY rows held by no character (character 0, place 5)
-- until the receiver takes them; the attached money waits here.
ALTER TABLE TB_POST
    ADD COLUMN IF NOT EXISTS receiver_idx  INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS sender_idx    INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS sender_name   VARCHAR(16)  NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS kind          TINYINT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS kind2         TINYINT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS title         VARCHAR(30)  NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS body          VARCHAR(150) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS item1         INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item2         INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item3         INT          NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS money         BIGINT       NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS taken         TINYINT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS sent_at       DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
    ADD INDEX IF NOT EXISTS ix_post_receiver (receiver_idx, STATUS);
