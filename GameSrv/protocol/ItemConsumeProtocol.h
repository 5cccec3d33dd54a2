#pragma once
// NM_ITEM 84: what a consumption (a skill's, a map change's) shows the character. Shared by the server, its tests
// and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

#pragma pack(push, 1)
// NM_ITEM 84: one bag record as it stands after a consumption took units from it; count 0 when it was used up.
struct MsgItemUsed
{
    MsgHead head;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemUsed) == 45);
#pragma pack(pop)
