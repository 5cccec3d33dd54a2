// Object manager services for other subsystems: the model lists a client loads when it enters a map, and the PvP
// notice and invitation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/HandlerChecks.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Copies a set of model numbers into a contiguous vector, which SendModelList can copy into a
// message in one block. A null set becomes an empty list, so callers need no separate case for a
// missing table or map.
template <class Set>
std::vector<std::uint32_t> Models(const Set* set)
{
    return set != nullptr ? std::vector<std::uint32_t>(set->begin(), set->end()) : std::vector<std::uint32_t>();
}
} // namespace

void cObjectManager::SendMsgMonsterModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const
{
    const cMonsterTable* monsters = MONSTERTABLE;
    // A missing table or a null set still leads to a message, one with a count of 0, because
    // SendModelList sends an empty list too.
    SendModelList(connectionKey, NM_MONSTER, Models(monsters != nullptr ? monsters->GetMonsterModels(map) : nullptr),
                  "cObjectManager::SendMsgMonsterModelNumberToPlayer modelNumber[%d]==0");
}

void cObjectManager::SendMsgNpcModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const
{
    const cNPCScript* npcs = NPCSCRIPT;
    SendModelList(connectionKey, NM_NPC, Models(npcs != nullptr ? npcs->GetMapNpcSet(map) : nullptr),
                  "cObjectManager::SendMsgNpcModelNumberToPlayer modelNumber[%d]==0");
}

// The model list head, then count u32 models; a list longer than one send buffer goes in several messages.
void cObjectManager::SendModelList(std::uint32_t connectionKey, std::uint8_t category,
                                   const std::vector<std::uint32_t>& models, const char* zeroLine) const
{
    // One zero model number cancels the whole list: the line is logged and the client gets no part
    // of it. The check runs before the first send, so a list is never cut off halfway for this
    // reason.
    if (std::find(models.begin(), models.end(), 0u) != models.end())
    {
        cServerLog::WriteLog(zeroLine, 0);
        return;
    }
    // The division rounds down, so head and models together stay within WORLD_MESSAGE_MAX. If 100
    // models fitted, a list of 250 would go out as messages of 100, 100 and 50, each with its own
    // head and count.
    constexpr std::size_t perMessage = (WORLD_MESSAGE_MAX - sizeof(MsgModelListHead)) / sizeof(std::uint32_t);
    std::size_t first = 0;
    // The test comes after the body so that an empty list still sends one message, with count 0.
    do
    {
        const auto count = static_cast<std::uint16_t>(std::min(perMessage, models.size() - first));
        std::vector<std::uint8_t> message(sizeof(MsgModelListHead) + sizeof(std::uint32_t) * count);
        // Protocol 0 is the model list in both categories (NM_NPC_MODEL_LIST, NM_MONSTER_MODEL_LIST).
        const MsgModelListHead head{{category, NM_NPC_MODEL_LIST}, count};
        std::memcpy(message.data(), &head, sizeof(head));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (count > 0)
            std::memcpy(message.data() + sizeof(head), models.data() + first, sizeof(std::uint32_t) * count);
        SendToConnection(connectionKey, message.data(), message.size());
        first += count;
    } while (first < models.size());
}

namespace
{
// One minute, in milliseconds: the answer time sent when the whole server is invited. The overload
// for a single player takes its own value.
constexpr std::uint32_t PVP_ANSWER_MS = 60'000;

// Both ends belong to the bracket: with levels 10 to 20, a player of level 10 or 20 is inside and
// one of 21 is not.
bool InBracket(cBaseObject& player, const PvPLevelBracket& bracket)
{
    const std::uint8_t level = player.GetLevel();
    return level >= bracket.minLevel && level <= bracket.maxLevel;
}
} // namespace

// Sends the notice to players who are in the game and whose level lies in the bracket. A bracket
// index for which the PvP manager has no levels sends nothing.
void cObjectManager::SendPvPNotice(std::uint8_t code, std::uint16_t value, std::uint32_t bracket) const
{
    const cPVPManager* pvp = PVPMANAGER;
    const PvPLevelBracket* levels = pvp != nullptr ? pvp->GetLevelBracket(bracket) : nullptr;
    const cPlayerPort* players = PLAYERPORT;
    if (levels == nullptr || players == nullptr)
        return;
    const MsgPvPNotice message{{NM_PVP, NM_PVP_NOTICE}, value, code};
    for (const auto& [id, player] : mPlayerMap)
    {
        if (player == nullptr)
        {
            cServerLog::WriteLog("cObjectManager::SendNotice player == NULL");
            continue;
        }
        if (players->IsGameIn(*player) && InBracket(*player, *levels))
            SendToConnection(player->GetConnectionKey(), &message, sizeof(message));
    }
}

// Only null entries are filtered here; whether a player may be invited is decided for each one by
// the overload below.
void cObjectManager::SendPvPInvite(std::uint16_t pvpMap, std::uint32_t bracket) const
{
    for (const auto& [id, player] : mPlayerMap)
        if (player != nullptr)
            SendPvPInvite(*player, pvpMap, bracket, PVP_ANSWER_MS);
}

// The arena's level range that holds the player's level goes with the invitation; a level it has none for is not
// invited.
void cObjectManager::SendPvPInvite(cBaseObject& player, std::uint16_t pvpMap, std::uint32_t bracket,
                                   std::uint32_t answerMs) const
{
    const cPVPManager* pvp = PVPMANAGER;
    const PvPLevelBracket* levels = pvp != nullptr ? pvp->GetLevelBracket(bracket) : nullptr;
    const cPvPScript* script = PVPSCRIPT;
    const PvPMapRecord* map = script != nullptr ? script->GetPvPMap(pvpMap) : nullptr;
    const cPlayerPort* players = PLAYERPORT;
    // Every condition must hold before anything is sent, and a player who fails one is passed over
    // without a log line or an answer.
    if (levels == nullptr || map == nullptr || players == nullptr || !players->IsGameIn(player) ||
        !players->IsPvPFree(player) || !InBracket(player, *levels))
        return;
    // Two ranges are involved: the manager's bracket decides who may be invited, while the arena's
    // narrower entry supplies the levels in the message. A level 35 player whose entry spans 30 to
    // 39 is sent 30 and 39.
    const PvPBracketRecord* entry = FindRangeEntry(map->mBrackets, player.GetLevel());
    if (entry == nullptr)
        return;
    const MsgPvPInvite message{{NM_PVP, NM_PVP_INVITE}, pvpMap, entry->mLowestLevel, entry->mHighestLevel, answerMs};
    SendToConnection(player.GetConnectionKey(), &message, sizeof(message));
}
