-- Member database, shared by Gatehost and every Worldhost: server definitions, channel states, the logins and the
-- come-in-game rows through which a member passes from the login server to a world server.

CREATE TABLE IF NOT EXISTS TB_SERVER (
    server_num    INT           NOT NULL PRIMARY KEY,
    name          VARCHAR(50)   NOT NULL,
    description   VARCHAR(200)  NOT NULL DEFAULT '',
    status        TINYINT       NOT NULL DEFAULT 0,
    age_limit     TINYINT       NOT NULL DEFAULT 0
) ENGINE=InnoDB;

-- One row per world server process; address_num is the address as the sockets library packs it (first number of
-- the dotted text in the low byte), as the login server hands it to the client.
CREATE TABLE IF NOT EXISTS TB_CHANNEL (
    server_num    INT           NOT NULL,
    channel_num   INT           NOT NULL,
    status        TINYINT       NOT NULL DEFAULT 0,
    address       VARCHAR(15)   NOT NULL DEFAULT '',
    address_num   INT           NOT NULL DEFAULT 0,
    port          SMALLINT      NOT NULL DEFAULT 0,
    updated_at    DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (server_num, channel_num)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_MEMBER (
    member_idx    INT           NOT NULL PRIMARY KEY,
    last_server   INT           NOT NULL DEFAULT 0,
    last_channel  INT           NOT NULL DEFAULT 0,
    twitter_id    VARCHAR(100)  NULL,
    twitter_pw    VARCHAR(100)  NULL
) ENGINE=InnoDB;

-- A live login. login_idx is random so that it cannot be guessed from another member's; a row not refreshed
-- (GP_LOGIN_UPDATE) for 5 minutes counts as abandoned.
CREATE TABLE IF NOT EXISTS TB_LOGIN (
    login_idx     INT           NOT NULL PRIMARY KEY,
    member_idx    INT           NOT NULL,
    s_level       TINYINT       NOT NULL DEFAULT 0,
    pc_bang       INT           NOT NULL DEFAULT 0,
    server_num    INT           NOT NULL DEFAULT 0,
    channel_num   INT           NOT NULL DEFAULT 0,
    login_at      DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at    DATETIME      NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE KEY uq_login_member (member_idx)
) ENGINE=InnoDB;

-- The come-in-game row: admits one member check on one channel, once, within 60 seconds.
CREATE TABLE IF NOT EXISTS TB_GAME_TO_GAME (
    login_idx     INT           NOT NULL PRIMARY KEY,
    member_idx    INT           NOT NULL,
    server_num    INT           NOT NULL,
    channel_num   INT           NOT NULL,
    from_channel  INT           NOT NULL DEFAULT 0,
    character_idx INT           NOT NULL DEFAULT 0,
    expires_at    DATETIME(3)   NOT NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS TB_CAPTCHA (
    captcha_idx   INT           NOT NULL AUTO_INCREMENT PRIMARY KEY,
    answer        VARCHAR(50)   NULL,
    image_size    INT           NOT NULL,
    image         VARBINARY(8000) NOT NULL
) ENGINE=InnoDB;

-- The anti-macro trial of a member: until when it may not ask for another trial, until when nobody may ask one of
-- it, and the logins its failed trials have cost it.
CREATE TABLE IF NOT EXISTS TB_MEMBER_TRIAL (
    member_idx      INT      NOT NULL PRIMARY KEY,
    cooldown_until  DATETIME NULL,
    protected_until DATETIME NULL,
    limit_count     INT      NOT NULL DEFAULT 0,
    blocked_until   DATETIME NULL
) ENGINE=InnoDB;
