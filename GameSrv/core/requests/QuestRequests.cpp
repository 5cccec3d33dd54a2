// NM_NPC 15, 17 and 19 (taking, completing and rewarding a quest at an NPC) and NM_QUEST 2, 4 and 6 (giving a quest
// up, its removal by the client, taking a quest by an item). The character's side decides and posts
// (player/PlayerQuestFlow.h); the database's answers reply (database/QuestResults.cpp).
#include <span>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/QuestProtocol.h"
#include "GameSrv/services/GamePort.h"

namespace
{
// The NPC check of a quest talk: 0 passed, else its answer, logged with the request's name.
std::uint32_t QuestTalk(const ClientRequest& request, std::uint32_t npcId, std::uint32_t talkType,
                        std::uint32_t questIdx, const char* name)
{
    cPlayer& player = *request.player;
    // The talk type tells the check whether the NPC is addressed as the quest's start or its end.
    const std::uint32_t answer = IsNpcTalk(npcId, &player, talkType, questIdx, request.connection);
    // The exact answer survives in this log alone: the three callers compare it with NPCTALK_OK
    // and send the client one refusal code of their own.
    if (answer != NPCTALK_OK)
        cGameProcess::WriteLog("player[%d,%d,%d,%d,%d] return[%d]%s retValue != ERROR_NPC_OPEN_SUCCESS",
                               player.GetCharacterIdx(), player.States().GetState(), player.States().GetStopState(),
                               answer, npcId, questIdx, name);
    return answer;
}

// 15 take: u32 quest, u32 NPC id -> 16 once stored
HandlerOutcome QuestAdd(cGameProcess& game, const ClientRequest& request, const MsgNpcQuestAddReq& message)
{
    // The bit stands for a quest insert still on its way to the database. Taking a quest by an
    // item tests and sets the same bit, so the two ways of taking one exclude each other.
    if (request.client.requestDb2.insert)
        return Refuse(eQuestAddResult::Pending);
    if (QuestTalk(request, message.npcId, NPCTALK_QUEST_START, message.questIdx, "NM_NPC_QUEST_ADD_REQ") != NPCTALK_OK)
        return Refuse(eQuestAddResult::NotOffered);
    cQuestFlow flow(*request.player);
    // Returns 0 when the quest may be taken, else a number that is already an eQuestAddResult
    // value and goes to the client by a plain cast. The false says that no item is involved.
    if (const std::uint32_t code = flow.CanAddQuest(false, message.questIdx, message.npcId); code != 0)
        return Refuse(static_cast<eQuestAddResult>(code));
    cGamePort posts(game, request.connection);
    // With false for the item, the final 0 is a filler and not bag slot 0.
    if (const std::uint32_t code = flow.SaveQuestInsert(posts, message.questIdx, false, 0); code != 0)
        return Refuse(static_cast<eQuestAddResult>(code));
    // Set last, after the save has succeeded. The refusals before it leave the bit clear, so a
    // refused request does not block the next one.
    request.client.requestDb2.insert = 1;
    return true;
}

// 17 complete: u32 slot, u32 quest, u32 NPC id -> 18 once stored
HandlerOutcome QuestComplete(cGameProcess& game, const ClientRequest& request, const MsgNpcQuestCompleteReq& message)
{
    if (request.client.requestDb2.complete)
        return Refuse(eQuestCompleteResult::Pending);
    cPlayer& player = *request.player;
    // A negative result means that this slot does not hold this quest. The test has to stay ahead
    // of the Slot call below, which takes the slot number as the client sent it.
    if (player.Quests().GetQuestSlotId(message.slot, message.questIdx) < 0)
        return Refuse(eQuestCompleteResult::NotHeld);
    if (QuestTalk(request, message.npcId, NPCTALK_QUEST_END, message.questIdx, "NM_NPC_QUEST_COMPLETE_REQ") !=
        NPCTALK_OK)
        return Refuse(eQuestCompleteResult::NpcRefused);
    // Completion is judged by the progress kept in the player's slot; the client's message
    // contributes just the quest and slot numbers.
    if (!QUESTMANAGER->IsPossibleComplete(player.GetCharacterIdx(), message.questIdx,
                                          static_cast<std::uint64_t>(player.Quests().Slot(message.slot).progress)))
        return Refuse(eQuestCompleteResult::NotComplete);
    cGamePort posts(game, request.connection);
    // The flow can still refuse after the checks here, and its result is passed on unchanged; the
    // pending bit is set for Done alone.
    const eQuestCompleteResult result =
        cQuestFlow(player).SaveQuestComplete(posts, message.slot, message.questIdx, game.GetAccumTime());
    if (result != eQuestCompleteResult::Done)
        return Refuse(result);
    request.client.requestDb2.complete = 1;
    return true;
}

// 19 reward: u32 slot, u32 quest, u32 NPC id, u32 n, n {u32 kind, u32 choice} -> 20 once stored
HandlerOutcome QuestReward(cGameProcess& game, const ClientRequest& request, const MsgNpcQuestRewardReq& message)
{
    if (request.client.requestDb2.reward)
        return Refuse(eQuestRewardResult::Pending);
    cPlayer& player = *request.player;
    if (player.Quests().GetQuestSlotId(message.slot, message.questIdx) < 0)
    {
        cGameProcess::WriteLog("ERROR NM_NPC_QUEST_REWARD_REQ IsKeepQuest (%d, %d, %d, %d)", player.GetCharacterIdx(),
                               message.npcId, message.questIdx, message.slot);
        return Refuse(eQuestRewardResult::Refused);
    }
    // Uses the same talk type as completion, so the reward is asked for at an NPC that passes as
    // the quest's end.
    if (QuestTalk(request, message.npcId, NPCTALK_QUEST_END, message.questIdx, "NM_NPC_QUEST_REWARD_REQ") !=
        NPCTALK_OK)
        return Refuse(eQuestRewardResult::NpcRefused);
    // The row's tail check held the choices inside the frame.
    const std::span<const QuestRewardChoice> choices{
        reinterpret_cast<const QuestRewardChoice*>(request.payload + sizeof(MsgNpcQuestRewardReq)), message.choices};
    cGamePort posts(game, request.connection);
    // The choices are a view into the received frame, not a copy, starting right after the fixed
    // part of the message: with n = 2 the span covers two entries, with n = 0 it is empty.
    // Whatever is needed once the frame is gone has to be copied during this call.
    const eQuestRewardResult result =
        cQuestFlow(player).SaveQuestReward(posts, message.slot, message.questIdx, choices);
    // These three results are logged; other refusals reach the client without a log line.
    if (result == eQuestRewardResult::Refused || result == eQuestRewardResult::NpcRefused ||
        result == eQuestRewardResult::NotCompleted)
        cGameProcess::WriteLog("ERROR NM_NPC_QUEST_REWARD_REQ SaveQuestReward (%d, %d, %d, %d, %d)",
                               static_cast<int>(result), player.GetCharacterIdx(), message.npcId, message.questIdx,
                               message.slot);
    if (result != eQuestRewardResult::Done)
        return Refuse(result);
    request.client.requestDb2.reward = 1;
    return true;
}

// Shared body of giving up and removal by the client. The automatic argument picks the pending bit
// and is passed on to the flow; since each kind has its own bit, one does not hold up the other.
HandlerOutcome QuestDelete(cGameProcess& game, const ClientRequest& request, const MsgQuestDelReq& message,
                           bool automatic)
{
    // This is a copy, so writing to it would not mark the session; that is why the flag is set by
    // name at the end.
    std::uint32_t bit = automatic ? request.client.requestDb2.deleteAuto : request.client.requestDb2.deleteQuest;
    if (bit)
        return Refuse(eQuestDeleteResult::Pending);
    cGamePort posts(game, request.connection);
    const eQuestDeleteResult result =
        cQuestFlow(*request.player).SaveQuestDelete(posts, message.slot, message.questIdx, automatic);
    if (result != eQuestDeleteResult::Done)
        return Refuse(result);
    if (automatic)
        request.client.requestDb2.deleteAuto = 1;
    else
        request.client.requestDb2.deleteQuest = 1;
    return true;
}

// 2 give up: u32 slot, u32 quest -> 3 once stored
HandlerOutcome QuestDel(cGameProcess& game, const ClientRequest& request, const MsgQuestDelReq& message)
{
    return QuestDelete(game, request, message, false);
}

// 4 removal by the client: u32 slot, u32 quest -> 5 once stored
HandlerOutcome QuestDelAuto(cGameProcess& game, const ClientRequest& request, const MsgQuestDelReq& message)
{
    return QuestDelete(game, request, message, true);
}

// 6 take by an item: u16 bag slot -> 7 once stored
HandlerOutcome QuestByItem(cGameProcess& game, const ClientRequest& request, const MsgQuestByItemReq& message)
{
    cPlayer& player = *request.player;
    // The quest comes from an item in the bag, so an open inventory request blocks it as well as a
    // pending insert; the client gets Pending for both.
    if (request.client.requestDb2.insert || player.InventoryRequests() != 0)
        return Refuse(eQuestAddResult::Pending);
    cQuestFlow flow(player);
    // One signed value carries two meanings: zero or more is a quest index, a negative number is a
    // refusal code with its sign turned. A return of -4 is sent as eQuestAddResult 4.
    const std::int64_t quest = flow.QuestOfItem(message.slot);
    if (quest < 0)
        return Refuse(static_cast<eQuestAddResult>(-quest));
    const auto questIdx = static_cast<std::uint32_t>(quest);
    // The item takes the NPC's place, hence true and NPC id 0, and there is no QuestTalk call on
    // this path.
    if (const std::uint32_t code = flow.CanAddQuest(true, questIdx, 0); code != 0)
        return Refuse(static_cast<eQuestAddResult>(code));
    cGamePort posts(game, request.connection);
    if (const std::uint32_t code = flow.SaveQuestInsert(posts, questIdx, true, message.slot); code != 0)
        return Refuse(static_cast<eQuestAddResult>(code));
    request.client.requestDb2.insert = 1;
    return true;
}

// The reward row alone carries a Tail, because its message ends in a list of variable length. It
// names where the count sits, the count's size, the entry size and the largest count allowed; 3
// choices of two u32 each need 24 bytes after the fixed part. QuestReward builds its span on this
// check, so dropping it would let a count reach past the frame.
constexpr HandlerRow QUEST_ROWS[] = {
    MakeRow<QuestAdd>(NM_NPC, NM_NPC_QUEST_ADD_REQ, 0, "NM_NPC 15 quest take: u32 quest, u32 NPC id -> 16"),
    MakeRow<QuestComplete>(NM_NPC, NM_NPC_QUEST_COMPLETE_REQ, 0,
                           "NM_NPC 17 quest completion: u32 slot, u32 quest, u32 NPC id -> 18"),
    MakeRow<QuestReward>(NM_NPC, NM_NPC_QUEST_REWARD_REQ, 0,
                         "NM_NPC 19 quest reward: u32 slot, u32 quest, u32 NPC id, u32 n, n {u32 kind, u32 choice} "
                         "-> 20",
                         0,
                         Tail(offsetof(MsgNpcQuestRewardReq, choices), sizeof(std::uint32_t), sizeof(QuestRewardChoice),
                              QUEST_REWARD_CHOICES_MOST)),
    MakeRow<QuestDel>(NM_QUEST, NM_QUEST_DEL_REQ, 0, "NM_QUEST 2 give up: u32 slot, u32 quest -> 3"),
    MakeRow<QuestDelAuto>(NM_QUEST, NM_QUEST_DELAUTO_REQ, 0, "NM_QUEST 4 removal: u32 slot, u32 quest -> 5"),
    MakeRow<QuestByItem>(NM_QUEST, NM_QUEST_BYITEM_REQ, 0, "NM_QUEST 6 take by item: u16 bag slot -> 7"),
};
} // namespace

bool AddQuestHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(QUEST_ROWS, error);
}
