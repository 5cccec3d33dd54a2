-- The registrations for a PvP channel's next event, in the order they came (seq); one per character and PvP channel.
CREATE TABLE IF NOT EXISTS TB_PVP_USER (
    seq           BIGINT UNSIGNED   NOT NULL AUTO_INCREMENT,
    pvp_channel   SMALLINT          NOT NULL,
    channel       SMALLINT          NOT NULL,
    character_idx INT               NOT NULL,
    level         TINYINT           NOT NULL,
    value         TINYINT           NOT NULL DEFAULT 0,
    PRIMARY KEY (seq),
    UNIQUE KEY (pvp_channel, character_idx)
) ENGINE=InnoDB;
