// Gathering through the dispatcher: a start is refused with its code in the order the checks run, an admitted
// gatherer is shown to the others; of two gatherers the first due takes the point, the other fails, and the point
// goes and its group places one again after the group's delay; a cancel tells him and those around the point; a
// quest's point serves only those whose quest still wants its items.
#include <memory>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/ObjectState.h"

namespace
{
// The sample herb patch (level 1, 5,000 ms) and iron vein (level 8, make skill 1 at level 1); map 1's first
// gathering group.
constexpr std::uint32_t HERB = 1, IRON = 2;
// The first-due test looks its waiting count and respawn time up in the AI manager under this key.
constexpr std::uint32_t HERB_GROUP = 1001;
constexpr float POINT_X = 13500.0f, POINT_Y = 13500.0f;

class GatheringRequestsTest : public ChatTalkTest
{
protected:
    // Reading AIMANAGER after the branch covers both cases: the world's own manager, or the one
    // this fixture had to make. A failed Init ends the set-up at once and the scoped lock is
    // released.
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        cCSLock lock(mGame->Lock());
        if (!AIMANAGER)
        {
            mOwnAI = std::make_unique<cAIManager>();
            ASSERT_TRUE(mOwnAI->Init(0));
        }
        mAI = AIMANAGER;
    }
    void TearDown() override
    {
        {
            // The inner block lets go of the lock before the base class tears down the world. When
            // the world had a manager of its own, mOwnAI is empty and the reset does nothing.
            cCSLock lock(mGame->Lock());
            mOwnAI.reset();
        }
        ChatTalkTest::TearDown();
    }

    // A point of the kind on the grid, `regenKey` its group.
    cGathering& Point(std::uint32_t kind, std::uint32_t regenKey = HERB_GROUP)
    {
        // The point has to be entered twice, in the object table and on the grid. The reference
        // returned belongs to mObjects, so it must not be used once the point has been taken out
        // of there.
        cCSLock lock(mGame->Lock());
        cGathering* point = mObjects->AddGathering(regenKey, kind, 1, POINT_X, POINT_Y, 0.0f, 1.0f);
        EXPECT_NE(point, nullptr);
        EXPECT_TRUE(GRIDMANAGER->AddGathering(point));
        return *point;
    }
    // Sends one start request and gives back the code of its answer; 0 is an admitted gatherer.
    std::int64_t Start(Speaker& gatherer, std::uint32_t pointId)
    {
        {
            cCSLock lock(mGame->Lock());
            // The herb patch asks for level 1, so a player still at level 0 is raised to it. A
            // level set by the test beforehand stays as it is.
            if (gatherer.player->GetLevel() == 0)
                gatherer.player->Character().SetLevel(1);
        }
        Say(gatherer, Bytes(MsgGatheringStartReq{{NM_GATHERING, NM_GATHERING_START_REQ}, pointId}));
        return RefusalOf(gatherer, NM_GATHERING, NM_GATHERING_START_RESULT);
    }
    MsgGatheringEnd Ended(Speaker& speaker, std::uint8_t protocol)
    {
        // A missing frame is recorded as a failure and answered with a default message, so the
        // caller can go on reading fields without touching an empty optional.
        const auto frame = speaker.client->ReadMessage(NM_GATHERING, protocol);
        EXPECT_TRUE(frame);
        return frame ? As<MsgGatheringEnd>(*frame) : MsgGatheringEnd{};
    }

    std::unique_ptr<cAIManager> mOwnAI; // when the world has none
    // Not owned: it points at the world's manager or at the one in mOwnAI, and is of no use after
    // TearDown.
    cAIManager* mAI = nullptr;
};

TEST_F(GatheringRequestsTest, AStartIsRefusedByTheFirstCheckThatFails)
{
    cGathering& herb = Point(HERB);
    cGathering& iron = Point(IRON);
    Speaker& gatherer = Join(901, 9001, u"Gatherer", POINT_X, POINT_Y);
    // Each refused row breaks one condition and meets the others, so its code can be traced to
    // that check. For example, the level 7 row does hold make skill 1 at level 1. The two distance
    // rows fix the limit: 401 units are too far, 400 are still accepted.
    struct Case
    {
        const char* name;
        std::uint32_t pointId;
        float x;              // his position (y at the point's)
        std::uint8_t level;
        std::uint8_t makeSkillKind, makeSkillLevel;
        std::uint32_t condition; // a condition slot held (CONDITION_COUNT: none)
        bool exchanging;
        std::uint8_t state;
        eGatheringResult result;
    };
    // One past the last slot, so it can mean that no condition is held; it must not be used as an
    // index into the condition array.
    const std::uint32_t none = CONDITION_COUNT;
    const Case cases[] = {
        {"an unknown point", 999, POINT_X, 10, 0, 0, none, false, eOBJECT_STATE_IDLE, eGatheringResult::Refused},
        {"401 units away", herb.GetObjectId(), POINT_X + 401.0f, 10, 0, 0, none, false, eOBJECT_STATE_IDLE,
         eGatheringResult::Distance},
        {"stunned", herb.GetObjectId(), POINT_X, 10, 0, 0, CONDITION_STUN, false, eOBJECT_STATE_IDLE,
         eGatheringResult::Refused},
        {"asleep", herb.GetObjectId(), POINT_X, 10, 0, 0, CONDITION_SLEEP, false, eOBJECT_STATE_IDLE,
         eGatheringResult::Refused},
        {"level 7 at a level-8 vein", iron.GetObjectId(), POINT_X, 7, 1, 1, none, false, eOBJECT_STATE_IDLE,
         eGatheringResult::Level},
        {"without the vein's make skill", iron.GetObjectId(), POINT_X, 8, 2, 5, none, false, eOBJECT_STATE_IDLE,
         eGatheringResult::MakeSkill},
        {"the make skill below the vein's level", iron.GetObjectId(), POINT_X, 8, 1, 0, none, false,
         eOBJECT_STATE_IDLE, eGatheringResult::MakeSkillLevel},
        {"in an exchange", herb.GetObjectId(), POINT_X, 10, 0, 0, none, true, eOBJECT_STATE_IDLE,
         eGatheringResult::Exchange},
        {"attacking", herb.GetObjectId(), POINT_X, 10, 0, 0, none,
         false, eOBJECT_STATE_ATTACK, eGatheringResult::Refused},
        {"at 400 units the vein is gathered", iron.GetObjectId(), POINT_X + 400.0f, 8, 1, 1, none, false,
         eOBJECT_STATE_IDLE, eGatheringResult::Done},
    };
    // One gatherer serves all rows, so each row has to overwrite or undo what the one before it
    // left on him.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            cCSLock lock(mGame->Lock());
            cPlayer& player = *gatherer.player;
            player.SetPosition(c.x, POINT_Y);
            player.Character().SetLevel(c.level);
            // The progress is copied, changed in its first make skill slot and set back, which
            // keeps the rest of it.
            PlayerProgress progress = player.Character().GetProgress();
            progress.makeSkill[0] = {c.makeSkillKind, c.makeSkillLevel, 0};
            player.Character().SetProgress(progress);
            // Starting from zeros also clears the condition of the row before, so the sleeping row
            // does not pass merely because he is still stunned.
            std::uint32_t conditions[CONDITION_COUNT] = {};
            if (c.condition != none)
                conditions[c.condition] = 1;
            player.SetConditionState(conditions);
            if (c.exchanging)
                player.Exchange().Open();
            ASSERT_TRUE(player.States().ChangeState(c.state));
        }
        EXPECT_EQ(Start(gatherer, c.pointId), static_cast<std::int64_t>(c.result));
        cCSLock lock(mGame->Lock());
        const bool gathering = c.result == eGatheringResult::Done;
        // A refusal must leave his state alone: the attacking row still expects the attack state
        // afterwards. The braces give both branches the same type.
        EXPECT_EQ(gatherer.player->States().GetState(), gathering ? std::uint8_t{ePLAYER_STATE_GATHERING} : c.state);
        // The one admitted row is at the vein, so the herb patch must not list him in any row.
        EXPECT_EQ(iron.IsGatherer(9001), gathering);
        EXPECT_FALSE(herb.IsGatherer(9001));
        // An exchange left open would have the following rows refused for it instead of for their
        // own reason.
        if (c.exchanging)
            gatherer.player->Exchange().Reset();
        ASSERT_TRUE(gatherer.player->States().ChangeState(eOBJECT_STATE_IDLE));
    }
}

TEST_F(GatheringRequestsTest, TheFirstDueTakesThePointTheOtherFailsAndTheGroupPlacesOneAgain)
{
    cGathering& herb = Point(HERB);
    // Kept as a copy because the point itself is gone by the time the id is last used.
    const std::uint32_t pointId = herb.GetObjectId();
    // Both stand 100 units from the point on opposite sides, well inside the 400 allowed.
    Speaker& first = Join(911, 9011, u"First", POINT_X, POINT_Y + 100.0f);
    Speaker& second = Join(912, 9012, u"Second", POINT_X, POINT_Y - 100.0f);
    ASSERT_EQ(Start(first, pointId), 0);
    const auto started = second.client->ReadMessage(NM_GATHERING, NM_GATHERING_STARTED);
    ASSERT_TRUE(started);
    EXPECT_EQ(std::uint32_t{As<MsgGatheringStarted>(*started).characterIdx}, 9011u);
    EXPECT_EQ(std::uint32_t{As<MsgGatheringStarted>(*started).gatheringIdx}, HERB);
    ASSERT_EQ(Start(second, pointId), 0);

    const std::uint32_t due = GATHERINGSCRIPT->Find(HERB)->mGatheringTime;
    {
        cCSLock lock(mGame->Lock());
        // With the herb's 5,000 ms, 4,999 still leaves both in the list; the next call at exactly
        // 5,000 settles the contest.
        herb.Update(0, due - 1);
        EXPECT_EQ(herb.GatherersCount(), 2u) << "nobody is due yet";
        herb.Update(0, due);
    }
    // Each end is read at the other player: the second sees the first win, the first sees the
    // second lose.
    const MsgGatheringEnd won = Ended(second, NM_GATHERING_WON);
    EXPECT_EQ(std::uint32_t{won.objectId}, pointId);
    EXPECT_EQ(std::uint32_t{won.characterIdx}, 9011u);
    const MsgGatheringEnd lost = Ended(first, NM_GATHERING_LOST);
    EXPECT_EQ(std::uint32_t{lost.characterIdx}, 9012u);
    const auto gone = first.client->ReadMessage(NM_GATHERING, NM_GATHERING_REMOVE);
    ASSERT_TRUE(gone);
    EXPECT_EQ(std::uint32_t{As<MsgGatheringId>(*gone).objectId}, pointId);

    cCSLock lock(mGame->Lock());
    // The winner is merely required to have left the gathering state, while the loser must be idle
    // again.
    EXPECT_NE(first.player->States().GetState(), ePLAYER_STATE_GATHERING);
    EXPECT_EQ(second.player->States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(first.player->Character().GetGatheringIdx(), 0u);
    EXPECT_EQ(second.player->Character().GetGatheringIdx(), 0u);
    // From here on herb refers to a removed object; only pointId may be used.
    mObjects->Process(0, due);
    EXPECT_EQ(mObjects->GetGathering(pointId), nullptr);

    // The group waits its delay and random extra (60,000 + up to 30,000 ms), then places one of its points.
    ASSERT_NE(mAI->GetRegenGatherGroupMap(0), nullptr);
    // A reference into the manager, so the waiting count read after Process shows the change.
    const RegenGatherGroupMap& groups = *mAI->GetRegenGatherGroupMap(0);
    const std::uint64_t clock = mAI->GetClock();
    ASSERT_TRUE(groups.contains(HERB_GROUP));
    EXPECT_EQ(groups.at(HERB_GROUP).waiting, 1);
    EXPECT_GE(groups.at(HERB_GROUP).respawnTime, clock + 60000);
    EXPECT_LT(groups.at(HERB_GROUP).respawnTime, clock + 90000);
    // One millisecond past the respawn time, so the wait is over whatever random extra was drawn.
    mAI->Process(0, groups.at(HERB_GROUP).respawnTime + 1);
    EXPECT_EQ(groups.at(HERB_GROUP).waiting, 0);
    const GatheringRegenGroup* record = GATHERINGSCRIPT->GetGatheringRegen(0, HERB_GROUP);
    int placed = 0;
    // The new point's id is not known beforehand, so the low ids are searched for the group's key.
    // Each match in position with one of the group's spots counts one; a sum of 1 means a single
    // point, standing on a listed spot.
    for (std::uint32_t id = 1; id < 64; ++id)
        if (const cGathering* point = mObjects->GetGathering(id); point != nullptr && point->GetRegenKey() == HERB_GROUP)
            for (const auto& spot : record->mPoints)
                placed += spot->mX == point->GetX() && spot->mY == point->GetY();
    EXPECT_EQ(placed, 1);
}

TEST_F(GatheringRequestsTest, ACancelTellsHimAndThoseAroundThePointAndAGatheringElsewhereCannotWin)
{
    cGathering& herb = Point(HERB);
    Speaker& gatherer = Join(921, 9021, u"Quitter", POINT_X, POINT_Y);
    Speaker& watcher = Join(922, 9022, u"Watcher", POINT_X + 100.0f, POINT_Y);
    ASSERT_EQ(Start(gatherer, herb.GetObjectId()), 0);
    // The cancel is a bare head without a point id, so the server has to know from the player
    // which point he is at.
    Say(gatherer, Bytes(MsgHead{NM_GATHERING, NM_GATHERING_CANCEL_REQ}));
    EXPECT_TRUE(gatherer.client->ReadMessage(NM_GATHERING, NM_GATHERING_CANCELLED));
    const auto stopped = watcher.client->ReadMessage(NM_GATHERING, NM_GATHERING_STOPPED);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(std::uint32_t{As<MsgGatheringPlayer>(*stopped).characterIdx}, 9021u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(gatherer.player->States().GetState(), eOBJECT_STATE_IDLE);
        EXPECT_FALSE(herb.IsGatherer(9021));
    }

    // He starts again and dies: when his time is up the point stays for the others.
    ASSERT_EQ(Start(gatherer, herb.GetObjectId()), 0);
    cCSLock lock(mGame->Lock());
    // He dies while the point still lists him, so it is the update that has to drop him. 1,000,000
    // is far beyond the 5,000 ms he needed.
    ASSERT_TRUE(gatherer.player->States().ChangeState(eOBJECT_STATE_DIE));
    herb.Update(0, 1'000'000);
    EXPECT_EQ(herb.GatherersCount(), 0u);
    EXPECT_EQ(mObjects->GetGathering(herb.GetObjectId()), &herb);
}
} // namespace

TEST_F(GatheringRequestsTest, AQuestsPointServesOnlyThoseWhoseQuestStillWantsItsItems)
{
    cGathering& herb = Point(HERB);
    Speaker& gatherer = Join(902, 9002, u"Blossoms", POINT_X, POINT_Y);
    // The herb patch made the point of the blossom quest (9001: two blossoms) for this test.
    GatheringRecord& kind = *GATHERINGSCRIPT->GetGatheringMap().at(HERB);
    // The record belongs to the script and not to this test, so the change is taken back at the
    // end; otherwise the herb patch would go on asking for the quest.
    kind.mCompletionId = 9001;
    // Not holding the quest and having finished it give the same code. The admitted row comes last
    // because it leaves him gathering, which the final check relies on.
    struct Case
    {
        const char* name;
        bool held;
        std::int64_t progress;
        eGatheringResult result;
    } cases[] = {
        {"the quest not held", false, 0, eGatheringResult::Completed},
        {"all its blossoms held", true, 2, eGatheringResult::Completed},
        {"one blossom held", true, 1, eGatheringResult::Done},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            cCSLock lock(mGame->Lock());
            // A reference to his first quest slot, emptied for each row so that no quest is
            // carried over from the one before.
            QuestProgressRow& slot = gatherer.player->Quests().Slot(0);
            slot = {};
            if (c.held)
            {
                slot.questKey = 1;
                slot.questIdx = 9001;
                slot.progress = c.progress;
            }
        }
        EXPECT_EQ(Start(gatherer, herb.GetObjectId()), static_cast<std::int64_t>(c.result));
    }
    cCSLock lock(mGame->Lock());
    kind.mCompletionId = 0;
    EXPECT_TRUE(herb.IsGatherer(9002));
}
