// The NPC talk check: whether a player may use an NPC's service of a talk type, and the open talk that stops him
// talking to the NPC. The log lines keep the object manager's names, which operators search for.
#include "GameSrv/player/NpcTalk.h"

#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/HandlerChecks.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr std::uint16_t NPC_TYPE_MAIL = 3;
// The sum is 650; IsNpcTalk passes it to GetContactDistance, whose result is the reach it compares
// with.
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
// The talk type is the index, so the order of the rows is the rule: type 7 has no lock, needs
// function 4 and answers NPCTALK_FAR without it, while type 9 checks lock 6 and function 6. A row
// left out at the end would be zero-filled, which means lock 0 and function 0, not "no check".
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

// The open talk: the player stops, talking to the NPC.
std::uint32_t OpenNpcTalk(std::uint32_t npcId, std::uint32_t npcIdx, cPlayer& player, PerSocketContext* connection)
{
    // Supplies exactly the five values that the texts passed to it print. A text with another
    // number of fields needs its own call, like the six-value one for the request rejection below.
    const auto logLine = [&](const char* line) {
        cServerLog::WriteLog(line, npcId, player.GetNpcIdx(), player.GetObjectId(), player.States().GetState(),
                               player.States().GetStopState());
    };
    // Tested before the other-NPC case, so a repeated open gets its own code and does not post the
    // mail list again.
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
    // Asked ahead of the mail steps, so a character who cannot stop is refused before any list is
    // requested for him.
    if (!player.States().IsChangeState(eOBJECT_STATE_STOP, 0))
    {
        logLine("cObjectManager::IsNpcTalk pPlayer->IsChangeState( eOBJECT_STATE_STOP ) == false[%d,%d,%d,%d,%d]");
        return NPCTALK_BUSY;
    }
    const cNPCScript* npcs = NPCSCRIPT;
    const NpcListRecord* record = npcs != nullptr ? npcs->GetNPCList(npcIdx) : nullptr;
    // The record only tells whether this is a mail NPC; without one the failure is logged and the
    // talk still opens.
    if (record == nullptr)
        cServerLog::WriteLog("GetNPCList : failed to find npc info(%d)", npcIdx);
    else if (record->mType == NPC_TYPE_MAIL)
    {
        // A mail NPC checks its lock already at opening, because the list is requested right here.
        // A non-zero result is returned as the answer, with no list posted and no talk opened.
        if (const std::uint32_t locked = player.ItemPassword().CheckItemPwdLock(
                static_cast<std::uint32_t>(NPCTALK_RULES[eNPCTALK_MAIL].lockCode)))
            return locked;
        // Without a game process (a world tested on its own) the list does not go.
        cWorldServices* game = WorldServices();
        cGamePort posts = game ? cGamePort(*game, connection) : cGamePort::ForServer(nullptr);
        // A list that does not go is only logged; the talk opens all the same.
        if (!player.PostOpen(posts))
            cServerLog::WriteLog("GameIn : failed to send PostOpen()");
    }
    if (!player.States().ChangeState(eOBJECT_STATE_STOP, 0))
        logLine("cObjectManager::IsNpcTalk pPlayer->ChangeState( eOBJECT_STATE_STOP ) == false[%d,%d,%d,%d,%d]");
    // These two writes are what IsNpcTalk demands of each later service request: the same NPC
    // index and this stop state.
    player.States().SetStopState(eSTOP_NPC_TALK);
    player.SetNpcIdx(npcId);
    return NPCTALK_OK;
}
} // namespace

// Runs the checks from general to specific: the NPC exists, same map, no trial, within reach, talk
// already open (unless this request opens it), then the rule of the talk type. The first check
// that fails decides the code, so a player who is both too far and locked hears that he is too
// far.
std::uint32_t IsNpcTalk(std::uint32_t npcId, cPlayer* player, std::uint32_t talkType, std::uint32_t questIdx,
                        PerSocketContext* connection)
{
    if (player == nullptr)
    {
        cServerLog::WriteLog("cObjectManager::IsNpcTalk pPlayer == NULL");
        return NPCTALK_BUSY;
    }
    // Done before the checks, so the position is saved even when the talk is then refused.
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
    // npcId names the one object in the world, npcIdx its class. The script's lists, the functions
    // and the quests' NPCs go by the class; the open talk goes by the object. Mixing them up would
    // compile, as both are 32-bit numbers.
    const auto npcIdx = static_cast<std::uint32_t>(npc->GetClassIdx());
    // Must precede the distance test, since coordinates on different maps cannot be compared.
    if (npc->GetMapIndex() != player->GetMapIndex())
        return NPCTALK_FAR;
    if (player->Trial().IsAutoTrial())
        return NPCTALK_BUSY;
    const float reach = GetContactDistance(player, npc, NPCTALK_REACH);
    const float dx = player->GetX() - npc->GetX();
    const float dy = player->GetY() - npc->GetY();
    // Compares squares to spare the root, and the edge still counts as within reach: with a reach
    // of 650, offsets of 390 and 520 give 152100 + 270400 = 422500, exactly 650 squared, and pass.
    if (dx * dx + dy * dy > reach * reach)
        return NPCTALK_FAR;
    // A service needs a talk opened earlier with this very NPC, so a request that skips the
    // opening is refused here.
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
        // Mail goes by the NPC's type, not by a function, which is why its row has none. The lock
        // check's result is the whole answer: 0 allows, anything else is the refusal.
        if (record->mType == NPC_TYPE_MAIL)
            return player->ItemPassword().CheckItemPwdLock(static_cast<std::uint32_t>(rule.lockCode));
        cServerLog::WriteLog("eNPCTALK_MAIL type Error(%d,%d)", npcIdx, 8);
        return NPCTALK_NO_FUNC;
    }
    // Comes before the function test, so a locked player gets the lock's code even at an NPC
    // without the service.
    if (rule.lockCode != NONE)
        if (const std::uint32_t locked =
                player->ItemPassword().CheckItemPwdLock(static_cast<std::uint32_t>(rule.lockCode)))
            return locked;
    // The quest rows hold neither lock nor function; the quest's own definition decides.
    if (talkType == NPCTALK_QUEST_START || talkType == NPCTALK_QUEST_END)
    {
        const cQuestManager* quests = QUESTMANAGER;
        const sQuestDefine* quest = quests != nullptr ? quests->GetQuestDefine(questIdx) : nullptr;
        if (quest == nullptr)
            return NPCTALK_NO_FUNC;
        // A giver of 0 lets any NPC start the quest, but the taker has no such wildcard: with both
        // at 0, an NPC of class 120 may start the quest and may not end it.
        if (talkType == NPCTALK_QUEST_START)
            return quest->mGiveNpc == 0 || quest->mGiveNpc == npcIdx ? NPCTALK_OK : NPCTALK_NO_FUNC;
        return quest->mTakeNpc == npcIdx ? NPCTALK_OK : NPCTALK_NO_FUNC;
    }
    // Gives the same code as the end of the function, but without the log line there.
    if (rule.needsFuncRecord && (npcs == nullptr || npcs->GetNpcFunc(npcIdx) == nullptr))
        return rule.missing;
    if (npcs != nullptr && npcs->IsHaveNpcFunc(npcIdx, rule.function))
        return NPCTALK_OK;
    cServerLog::WriteLog("IsHaveNpcFunc error(%d,%d)", npcIdx, rule.function);
    return rule.missing;
}
