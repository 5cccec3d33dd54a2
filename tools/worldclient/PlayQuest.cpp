// The quest step of `play`: a quest taken at its NPC, its duties served by fighting, handed in and rewarded.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/QuestProtocol.h"
#include "tools/worldclient/PlayBot.h"

namespace
{
constexpr float kBackGap = 60.0f; // back where the hunt left off
constexpr float kLeg = 400.0f;
// The quest refusals that leave nothing to do today: ended and not repeatable, cooling down, the level outside the
// quest's range.
bool NotToday(std::uint32_t code)
{
    return code == 4 || code == 9 || code == 34;
}

// The u32 result of an answer, all bits set when it carries none.
std::uint32_t CodeOf(const std::optional<ReceivedFrame>& answer)
{
    const auto result = answer ? RecordAt<MsgResult>(*answer) : std::nullopt;
    return result ? std::uint32_t{result->result} : 0xFFFFFFFFu;
}

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
    return text;
}
} // namespace

bool cPlayBot::Quest(const sQuestErrand& errand)
{
    const std::string quest = "quest " + std::to_string(errand.questIdx);
    // The way to the NPC from where the character stands is walkable; the hunt starts again from here.
    const Vector2D huntFrom = mWalker->Position();
    if (!TalkTo(errand.npcId, errand.at))
        return false;
    if (!mQuests.contains(errand.questIdx))
    {
        const auto answer = Ask(MsgNpcQuestAddReq{{NM_NPC, NM_NPC_QUEST_ADD_REQ}, errand.questIdx, errand.npcId},
                                NM_NPC, NM_NPC_QUEST_ADD_RESULT);
        if (!answer)
            return Fail("no answer to taking " + quest);
        const auto added = RecordAt<MsgNpcQuestAdded>(*answer);
        const auto refused = RecordAt<MsgResult>(*answer);
        if (!added && refused && NotToday(refused->result))
        {
            mReport = quest + " is not offered now (code " + std::to_string(refused->result) + ")";
            return true;
        }
        if (!added || added->result != 0)
            return Fail(quest + " was refused", added ? std::uint32_t{added->result} : CodeOf(answer));
        mQuests[errand.questIdx] = {std::uint32_t{added->slot}, std::uint64_t{added->progress}};
    }
    mBot->Client().Send(MsgHead{NM_NPC, NM_NPC_CLOSE_REQ});
    if (!WalkTo(huntFrom, kBackGap, kLeg, std::chrono::steady_clock::now() + std::chrono::seconds(5)))
        return false;
    unsigned fights = 0;
    while (mQuests[errand.questIdx].second != errand.goal)
    {
        if (fights++ >= errand.mostFights)
            return Fail(quest + "'s duties stand at " + Hex(mQuests[errand.questIdx].second) + " after " +
                        std::to_string(errand.mostFights) + " fights");
        if (!Fight(errand.hunt))
            return false;
        // The kill's credit and its quest items come right after the death.
        mWalker->WaitUntil([&] { return mQuests[errand.questIdx].second == errand.goal; }, 1'000);
    }
    const std::uint32_t slot = mQuests[errand.questIdx].first;
    if (!TalkTo(errand.npcId, errand.at))
        return false;
    const auto completion = Ask(MsgNpcQuestCompleteReq{{NM_NPC, NM_NPC_QUEST_COMPLETE_REQ}, slot, errand.questIdx,
                                                       errand.npcId},
                                NM_NPC, NM_NPC_QUEST_COMPLETE_RESULT);
    const auto completed = completion ? RecordAt<MsgNpcQuestCompleted>(*completion) : std::nullopt;
    if (!completed || completed->result != 0)
        return Fail(quest + " was not handed in", completed ? std::uint32_t{completed->result} : CodeOf(completion));
    const auto reward = Ask(MsgNpcQuestRewardReq{{NM_NPC, NM_NPC_QUEST_REWARD_REQ}, slot, errand.questIdx,
                                                 errand.npcId, 0},
                            NM_NPC, NM_NPC_QUEST_REWARD_RESULT);
    const std::uint32_t rewarded = CodeOf(reward);
    if (rewarded != 0)
        return Fail(quest + "'s reward was refused", rewarded);
    mQuests.erase(errand.questIdx);
    mBot->Client().Send(MsgHead{NM_NPC, NM_NPC_CLOSE_REQ});
    mReport = quest + " done in " + std::to_string(fights) + (fights == 1 ? " fight" : " fights") +
              ", handed in at NPC " + std::to_string(errand.npcId) + " and rewarded";
    return true;
}
