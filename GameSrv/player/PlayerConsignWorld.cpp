// The character's side of the consignment agent: the owner's list an agent opens and the frame update's expiry
// check.
#include <algorithm>
#include <cstdint>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/player/Player.h"

bool cPlayerDuties::PostItemAgentCheck()
{
    cWorldServices* game = WorldServices();
    return game &&
           game->Post<SQL_GAME_PROCESS_ITEM_AGENT_CHECK>(sItemAgentCheckRecord{static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), 0, 0, 0});
}

bool cPlayer::ItemAgentOpen(cSQLPort& posts, std::uint32_t page)
{
    sItemAgentOwnerRecord record{};
    record.characterIdx = static_cast<std::int32_t>(GetCharacterIdx());
    record.page = static_cast<std::int32_t>(std::clamp<std::uint32_t>(page, 1, INT32_MAX));
    return posts.Post<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_OWNER>(record, COMMONDB_ITEM_AGENT);
}

void cPlayerDuties::SetItemAgentCheck(const ConsignCheck& check)
{
    mAgentCheckOn = check.enabled;
    mNextAgentCheck = check.next;
}
