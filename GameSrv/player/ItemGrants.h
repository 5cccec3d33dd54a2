#pragma once
// Items the database grants into the cash box without the bag in memory (PlayerItemGrants.cpp): the internet-cafe
// gift when billed play from a cafe starts, an NPC's event items and the items of every hour played. Each post
// holds the cash box's item request bit until its answer (GameSrv/core/database/ItemGrantResults.cpp), which logs
// what came and tells the client; the items show when the cash box is next loaded.
#include <cstdint>

#include "GameSrv/db/ItemGrantRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/CashBox.h"

class cPlayer;

inline constexpr std::uint32_t INVENTORY_PENDING_GRANT = INVENTORY_PENDING_CASH;

// The gift: one of each listed cafe item that has a define; false (logged) when it did not go.
bool PostPcItemGive(cPlayer& player, cSQLPort& posts);
// NM_NPC 57 after the NPC check: 0 posted, else the refusal (eNpcEventItemResult).
std::uint32_t PostNpcEventItems(cPlayer& player, std::uint32_t kind, cSQLPort& posts);
bool PostTimeEventItems(cPlayer& player, cSQLPort& posts);
// An answer takes the bit: false when it was clear (a late answer, dropped).
bool EndItemGrant(cPlayer& player);
