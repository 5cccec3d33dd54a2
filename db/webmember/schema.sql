-- Web member database: the accounts that log in through Gatehost. Passwords are never stored: each account keeps
-- a text that names its hash algorithm and parameters (pw_stored, made and checked by Gatehost and
-- tools/accounts). Accounts from before it keep their salt, iterated SHA-256 and round count (pw_salt, pw_hash,
-- pw_rounds, see fn_password_hash) until their next login stores a new text.

CREATE TABLE IF NOT EXISTS member_account (
    id_idx        INT          NOT NULL AUTO_INCREMENT PRIMARY KEY,
    id_loginid    VARCHAR(16)  NOT NULL,
    pw_stored     VARCHAR(255) NULL,
    pw_salt       BINARY(16)   NULL,
    pw_hash       BINARY(32)   NULL,
    pw_rounds     INT          NULL,
    login_code    VARCHAR(4)   NULL,     -- second step of an id/password login when set
    s_level       TINYINT      NOT NULL DEFAULT 3,
    age           INT          NOT NULL DEFAULT 20,
    pc_bang       INT          NOT NULL DEFAULT 0,
    blocked       TINYINT      NOT NULL DEFAULT 0,
    created_at    DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_login_at DATETIME     NULL,
    last_address  VARCHAR(15)  NULL,
    UNIQUE KEY uq_member_account_loginid (id_loginid)
) ENGINE=InnoDB;

-- Databases made before the stored text get its column; their older columns may be empty from now on.
ALTER TABLE member_account ADD COLUMN IF NOT EXISTS pw_stored VARCHAR(255) NULL AFTER id_loginid;
ALTER TABLE member_account MODIFY pw_salt BINARY(16) NULL, MODIFY pw_hash BINARY(32) NULL, MODIFY pw_rounds INT NULL;

-- Sessions the launcher opened on the web site: one key per account, consumed by the first login that shows it.
CREATE TABLE IF NOT EXISTS launcher_session (
    id_loginid    VARCHAR(32)  NOT NULL PRIMARY KEY,
    launcher_key  VARCHAR(4)   NOT NULL,
    expires_at    DATETIME     NOT NULL
) ENGINE=InnoDB;

-- One row per launcher login attempt.
CREATE TABLE IF NOT EXISTS launcher_session_log (
    log_idx       BIGINT       NOT NULL AUTO_INCREMENT PRIMARY KEY,
    id_loginid    VARCHAR(32)  NOT NULL,
    address       VARCHAR(15)  NOT NULL,
    result        INT          NOT NULL,
    logged_at     DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB;

-- Short operator texts about channels that went silent.
CREATE TABLE IF NOT EXISTS tp_sms (
    sms_idx       BIGINT       NOT NULL AUTO_INCREMENT PRIMARY KEY,
    message       VARCHAR(32)  NOT NULL,
    created_at    DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB;
