-- The consignment agent: one row per consigned stack, kept by its owner until it is sold, taken back or expires.
-- The stack itself stays a TB_INVENTORY row held by no character (character 0, place 6) while it is consigned.
CREATE TABLE IF NOT EXISTS TB_ITEM_AGENT (
    agent_idx BIGINT  NOT NULL AUTO_INCREMENT PRIMARY KEY,
    APPLY     TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB;
ALTER TABLE TB_ITEM_AGENT
    ADD COLUMN IF NOT EXISTS owner_idx     INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS inventory_idx INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS unit_price    INT      NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS expires_at    DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    ADD INDEX IF NOT EXISTS ix_item_agent_owner (owner_idx, APPLY),
    ADD INDEX IF NOT EXISTS ix_item_agent_expiry (APPLY, expires_at);
