// Object manager services for other subsystems: the model lists a client loads when it enters a map, the NPC
// talk check, and the PvP notice and invitation.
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
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
template <class Set>
std::vector<std::uint32_t> Models(const Set* set)
{
    return set != nullptr ? std::vector<std::uint32_t>(set->begin(), set->end()) : std::vector<std::uint32_t>();
}
} // namespace

void cObjectManager::SendMsgMonsterModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const
{
    const cMonsterTable* monsters = MONSTERTABLE;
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
    if (std::find(models.begin(), models.end(), 0u) != models.end())
    {
        cServerLog::WriteLog(zeroLine, 0);
        return;
    }
    constexpr std::size_t perMessage = (WORLD_MESSAGE_MAX - sizeof(MsgModelListHead)) / sizeof(std::uint32_t);
    std::size_t first = 0;
    do
    {
        const auto count = static_cast<std::uint16_t>(std::min(perMessage, models.size() - first));
        std::vector<std::uint8_t> message(sizeof(MsgModelListHead) + sizeof(std::uint32_t) * count);
        // Protocol 0 is the model list in both categories (NM_NPC_MODEL_LIST, NM_MONSTER_MODEL_LIST).
        const MsgModelListHead head{{category, NM_NPC_MODEL_LIST}, count};
        std::memcpy(message.data(), &head, sizeof(head));
        if (count > 0)
            std::memcpy(message.data() + sizeof(head), models.data() + first, sizeof(std::uint32_t) * count);
        SendToConnection(connectionKey, message.data(), message.size());
        first += count;
    } while (first < models.size());
}

namespace
{
constexpr std::uint16_t NPC_TYPE_MAIL = 3;
constexpr float NPCTALK_REACH = 350.0f + 300.0f;
constexpr std::int32_t NONE = -1;

// By talk type: the item-password lock code checked, the NPC function needed, and the answer when it is missing.
struct NpcTalkRule
{
    std::int32_t lockCode;
    std::int32_t function;
    std::uint32_t missing;
    bool needsFuncRecord; // no function record at all answers `missing` too
};
constexpr NpcTalkRule NPCTALK_RULES[NPCTALK_LAST + 1] = {
    {NONE, NONE, 0, false},          // 0 open
    {0, 0, NPCTALK_NO_FUNC, false},  {0, 0, NPCTALK_NO_FUNC, false},   {1, 1, NPCTALK_NO_FUNC, false},
    {NONE, NONE, 0, false},          {NONE, NONE, 0, false}, // 4, 5 quests
    {3, 3, NPCTALK_NO_FUNC, false},  {NONE, 4, NPCTALK_FAR, true},     {NONE, 5, NPCTALK_BUSY, true},
    {6, 6, NPCTALK_NO_FUNC, false},  {NONE, 7, NPCTALK_NO_FUNC, false},
    {8, NONE, NPCTALK_NO_FUNC, false}, // 11 mail
    {12, 12, NPCTALK_NO_FUNC, false}, {2, 2, NPCTALK_NO_FUNC, false},  {13, 13, NPCTALK_NO_FUNC, false},
    {NONE, 14, NPCTALK_NO_FUNC, false}, {15, 15, NPCTALK_NO_FUNC, false}, {NONE, 17, NPCTALK_NO_FUNC, false},
};

constexpr std::uint32_t PVP_ANSWER_MS = 60'000;

bool InBracket(cPlayer& player, const PvPLevelBracket& bracket)
{
    const std::uint8_t level = player.GetLevel();
    return level >= bracket.minLevel && level <= bracket.maxLevel;
}
} // namespace

std::uint32_t cObjectManager::IsNpcTalk(std::uint32_t npcId, cPlayer* player, std::uint32_t talkType,
                                        std::uint32_t questIdx, PerSocketContext* connection) const
{
    if (player == nullptr)
    {
        cServerLog::WriteLog("cObjectManager::IsNpcTalk pPlayer == NULL");
        return NPCTALK_BUSY;
    }
    player->Movement().SaveLastPosition();
    const cGridManager* grid = GRIDMANAGER;
    cBaseObject* npc = grid != nullptr ? grid->GetNpc(npcId) : nullptr;
    const auto logLine = [&](const char* line) {
        cServerLog::WriteLog(line, npcId, player->GetNpcIdx(), player->GetObjectId(), player->States().GetState(),
                               player->States().GetStopState());
    };
    if (npc == nullptr)
    {
        logLine("cObjectManager::IsNpcTalk pNpc == NULL[%d,%d,%d,%d,%d]");
        return NPCTALK_OTHER_NPC;
    }
    const auto npcIdx = static_cast<std::uint32_t>(npc->GetClassIdx());
    if (npc->GetMapIndex() != player->GetMapIndex())
        return NPCTALK_FAR;
    if (player->Trial().IsAutoTrial())
        return NPCTALK_BUSY;
    const float reach = GetContactDistance(player, npc, NPCTALK_REACH);
    const float dx = player->GetX() - npc->GetX();
    const float dy = player->GetY() - npc->GetY();
    if (dx * dx + dy * dy > reach * reach)
        return NPCTALK_FAR;
    if (talkType != eNPCTALK_OPEN)
    {
        if (player->GetNpcIdx() != npcId)
        {
            logLine("cObjectManager::IsNpcTalk pPlayer->GetNpcIdx() != npcIdx && npcTalkType != "
                    "eNPCTALK_OPEN[%d,%d,%d,%d,%d]");
            return NPCTALK_OTHER_NPC;
        }
        if (player->States().GetStopState() != eSTOP_NPC_TALK)
            return NPCTALK_BUSY;
    }
    if (talkType > NPCTALK_LAST)
    {
        cServerLog::WriteLog("IsNpcTalk eNPC_TALK_TYPE error[%d]", talkType);
        return NPCTALK_OK;
    }
    const cNPCScript* npcs = NPCSCRIPT;
    if (talkType == eNPCTALK_OPEN)
        return OpenNpcTalk(npcId, npcIdx, *player, connection);
    const NpcTalkRule& rule = NPCTALK_RULES[talkType];
    if (talkType == eNPCTALK_MAIL)
    {
        const NpcListRecord* record = npcs != nullptr ? npcs->GetNPCList(npcIdx) : nullptr;
        if (record == nullptr)
        {
            cServerLog::WriteLog("GetNPCList : failed to find npc info(%d)", npcIdx);
            return NPCTALK_NO_FUNC;
        }
        if (record->mType == NPC_TYPE_MAIL)
            return player->ItemPassword().CheckItemPwdLock(static_cast<std::uint32_t>(rule.lockCode));
        cServerLog::WriteLog("eNPCTALK_MAIL type Error(%d,%d)", npcIdx, 8);
        return NPCTALK_NO_FUNC;
    }
    if (rule.lockCode != NONE)
        if (const std::uint32_t locked =
                player->ItemPassword().CheckItemPwdLock(static_cast<std::uint32_t>(rule.lockCode)))
            return locked;
    if (talkType == NPCTALK_QUEST_START || talkType == NPCTALK_QUEST_END)
    {
        const cQuestManager* quests = QUESTMANAGER;
        const sQuestDefine* quest = quests != nullptr ? quests->GetQuestDefine(questIdx) : nullptr;
        if (quest == nullptr)
            return NPCTALK_NO_FUNC;
        if (talkType == NPCTALK_QUEST_START)
            return quest->mGiveNpc == 0 || quest->mGiveNpc == npcIdx ? NPCTALK_OK : NPCTALK_NO_FUNC;
        return quest->mTakeNpc == npcIdx ? NPCTALK_OK : NPCTALK_NO_FUNC;
    }
    if (rule.needsFuncRecord && (npcs == nullptr || npcs->GetNpcFunc(npcIdx) == nullptr))
        return rule.missing;
    if (npcs != nullptr && npcs->IsHaveNpcFunc(npcIdx, rule.function))
        return NPCTALK_OK;
    cServerLog::WriteLog("IsHaveNpcFunc error(%d,%d)", npcIdx, rule.function);
    return rule.missing;
}

std::uint32_t cObjectManager::OpenNpcTalk(std::uint32_t npcId, std::uint32_t npcIdx, cPlayer& player,
                                          PerSocketContext* connection) const
{
    const auto logLine = [&](const char* line) {
        cServerLog::WriteLog(line, npcId, player.GetNpcIdx(), player.GetObjectId(), player.States().GetState(),
                               player.States().GetStopState());
    };
    if (player.GetNpcIdx() == npcId)
        return NPCTALK_ALREADY;
    if (player.GetNpcIdx() != 0)
    {
        logLine("cObjectManager::IsNpcTalk pPlayer->GetNpcIdx() != npcIdx && && npcTalkType == "
                "eNPCTALK_OPEN[%d,%d,%d,%d,%d]");
        return NPCTALK_OTHER_NPC;
    }
    if (player.States().IsRequestRejection())
    {
        cServerLog::WriteLog("cObjectManager::IsNpcTalk pPlayer->IsRequestRejection() == true[%d,%d,%d,%d,%d,%d]",
                               npcId, player.GetNpcIdx(), player.GetObjectId(), player.States().GetState(),
                               player.States().GetStopState(), player.States().GetRequestRejection());
        return NPCTALK_BUSY;
    }
    if (!player.States().IsChangeState(eOBJECT_STATE_STOP, 0))
    {
        logLine("cObjectManager::IsNpcTalk pPlayer->IsChangeState( eOBJECT_STATE_STOP ) == false[%d,%d,%d,%d,%d]");
        return NPCTALK_BUSY;
    }
    const cNPCScript* npcs = NPCSCRIPT;
    const NpcListRecord* record = npcs != nullptr ? npcs->GetNPCList(npcIdx) : nullptr;
    if (record == nullptr)
        cServerLog::WriteLog("GetNPCList : failed to find npc info(%d)", npcIdx);
    else if (record->mType == NPC_TYPE_MAIL)
    {
        if (const std::uint32_t locked = player.ItemPassword().CheckItemPwdLock(
                static_cast<std::uint32_t>(NPCTALK_RULES[eNPCTALK_MAIL].lockCode)))
            return locked;
        // Without a game process (a world tested on its own) the list does not go.
        cWorldServices* game = WorldServices();
        cGamePort posts = game ? cGamePort(*game, connection) : cGamePort::ForServer(nullptr);
        if (!player.PostOpen(posts))
            cServerLog::WriteLog("GameIn : failed to send PostOpen()");
    }
    if (!player.States().ChangeState(eOBJECT_STATE_STOP, 0))
        logLine("cObjectManager::IsNpcTalk pPlayer->ChangeState( eOBJECT_STATE_STOP ) == false[%d,%d,%d,%d,%d]");
    player.States().SetStopState(eSTOP_NPC_TALK);
    player.SetNpcIdx(npcId);
    return NPCTALK_OK;
}

void cObjectManager::SendPvPNotice(std::uint8_t code, std::uint16_t value, std::uint32_t bracket) const
{
    const cPVPManager* pvp = PVPMANAGER;
    const PvPLevelBracket* levels = pvp != nullptr ? pvp->GetLevelBracket(bracket) : nullptr;
    if (levels == nullptr)
        return;
    const MsgPvPNotice message{{NM_PVP, NM_PVP_NOTICE}, value, code};
    for (const auto& [id, player] : mPlayerMap)
    {
        if (player == nullptr)
        {
            cServerLog::WriteLog("cObjectManager::SendNotice player == NULL");
            continue;
        }
        if (player->IsGameIn() && InBracket(*player, *levels))
            SendToConnection(player->GetConnectionKey(), &message, sizeof(message));
    }
}

void cObjectManager::SendPvPInvite(std::uint16_t pvpMap, std::uint32_t bracket) const
{
    const cPVPManager* pvp = PVPMANAGER;
    const PvPLevelBracket* levels = pvp != nullptr ? pvp->GetLevelBracket(bracket) : nullptr;
    const cPvPScript* script = PVPSCRIPT;
    const PvPMapRecord* map = script != nullptr ? script->GetPvPMap(pvpMap) : nullptr;
    if (levels == nullptr || map == nullptr)
        return;
    for (const auto& [id, player] : mPlayerMap)
    {
        if (player == nullptr || !player->IsGameIn() || player->Attack().GetPvPDMIdx() != 0 ||
            player->Attack().GetPvPRegistration() != PVP_NOT_REGISTERED || !InBracket(*player, *levels))
            continue;
        const PvPBracketRecord* entry = FindRangeEntry(map->mBrackets, player->GetLevel());
        if (entry == nullptr)
            continue;
        const MsgPvPInvite message{{NM_PVP, NM_PVP_INVITE}, pvpMap, entry->mLowestLevel, entry->mHighestLevel,
                                   PVP_ANSWER_MS};
        SendToConnection(player->GetConnectionKey(), &message, sizeof(message));
    }
}
