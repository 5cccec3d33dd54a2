-- The event mails' own column of the mailbox: the message a level-up mail shows (0 for other mail).
ALTER TABLE TB_POST
    ADD COLUMN IF NOT EXISTS event_value INT NOT NULL DEFAULT 0;
