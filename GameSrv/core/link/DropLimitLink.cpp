// Type 24: another channel's drop moved a drop window; this channel's copy follows.
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/skill/Drop.h"
#include "common/GameThreadCheck.h"

// 5 u32 drop-limit index (the item), 9 the window end, 25 the window start.
void cWorldLink::DropLimit(const sDropLimitMsg& message)
{
    AssertGameThread();
    if (cDrop* drop = DROP)
        drop->ApplyRemoteDropLimit(message.dropLimitIdx, message.from, message.to);
}
