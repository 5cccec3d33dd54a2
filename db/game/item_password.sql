-- The item password of a character: a salted SHA-256 of the four digits (the digits are never stored), and the
-- failed attempts with the time before which no further attempt is compared. The game shop's one-time logins.
ALTER TABLE TB_CHARACTER
    ADD COLUMN IF NOT EXISTS item_pwd_salt       VARCHAR(24) NULL,
    ADD COLUMN IF NOT EXISTS item_pwd_hash       CHAR(64)    NULL,
    ADD COLUMN IF NOT EXISTS item_pwd_fails      INT         NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS item_pwd_wait_until DATETIME(3) NULL;

CREATE TABLE IF NOT EXISTS TB_GAMESHOP_LOGIN (
    character_idx INT         NOT NULL PRIMARY KEY,
    address       VARCHAR(20) NOT NULL,
    login_key     CHAR(32)    NOT NULL,
    created_at    DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB;
