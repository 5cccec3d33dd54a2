// Gathering points in theme and tutorial rooms, on the sample keep and training grounds, stepped on the test's
// clock: a room places its level mode's points on its own number once their group's delay has passed, so two rooms
// never see each other's points; a used-up point's group waits its delay again; an emptied theme room takes its
// points with it; an emptied tutorial room takes them away at once, told around, and has them back for the next
// player.
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/social/ThemeObject.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/Npc.h"

namespace
{
constexpr std::uint64_t T0 = 5'000'000;
// Every random extra the AI draws.
constexpr std::uint32_t DRAWN = 1'000;

class cDrawingAI final : public cAIManager
{
protected:
    std::uint32_t Random() override { return DRAWN; }
};

class RoomGatheringTest : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        cCSLock lock(mGame->Lock());
        // The objects of this server's kind: the field's NPCs placed by the fixture leave the grid first.
        for (const auto& [id, npc] : mObjects->GetNpcMap())
            GRIDMANAGER->RemoveNpc(npc);
        ASSERT_TRUE(mObjects->Init(mKind));
        mAI = std::make_unique<cDrawingAI>();
        ASSERT_TRUE(mAI->Init(mKind, T0));
        mThemes = std::make_unique<cThemeManager>();
        ASSERT_TRUE(mThemes->Init(mKind, mChannel)) << mThemes->GetLoadError();
        mThemes->UseOutlets(nullptr, nullptr, [this] { return mNow; });
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mThemes.reset();
            mAI.reset();
        }
        ChatTalkTest::TearDown();
    }

    // A player standing on the room's map at (x, y); a member when `join`.
    Speaker& InRoom(std::uint32_t id, std::uint16_t room, float x, float y, bool join = true)
    {
        Speaker& speaker = Join(id, id, u"Roomer", x, y, false);
        cCSLock lock(mGame->Lock());
        float entryX = 0.0f;
        float entryY = 0.0f;
        if (join)
        {
            const cThemeObject* joined = mKind == _E_ST_ID_THEME_
                                             ? mThemes->ThemeJoin(speaker.player, room, 0, &entryX, &entryY)
                                             : mThemes->TutorialJoin(speaker.player, 0, &entryX, &entryY, true);
            EXPECT_NE(joined, nullptr);
            if (joined != nullptr)
            {
                EXPECT_EQ(joined->GetRoomId(), room);
            }
        }
        speaker.player->MapChange().EnterInstance(room, static_cast<std::uint16_t>(mChannel), x, y);
        EXPECT_TRUE(GRIDMANAGER->AddPlayer(speaker.player));
        return speaker;
    }
    void StepTo(std::uint64_t at)
    {
        cCSLock lock(mGame->Lock());
        mNow = at;
        mThemes->Process(0, 0);
    }
    cThemeObject& Room(std::uint16_t room)
    {
        cThemeObject* found = mThemes->GetThemeObject(room);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // The room's one point.
    cGathering* PointOf(std::uint16_t room)
    {
        const std::set<std::uint32_t>& points = Room(room).Gatherings().Points();
        return points.size() == 1 ? mObjects->GetGathering(*points.begin()) : nullptr;
    }
    std::vector<std::uint32_t> PlayersAround(cGathering& point)
    {
        std::vector<std::uint32_t> around;
        GRIDMANAGER->GetAroundPlayerList(&point, around, true);
        return around;
    }

    std::uint32_t mKind = _E_ST_ID_THEME_;
    std::uint64_t mNow = T0;
    std::unique_ptr<cDrawingAI> mAI;
    std::unique_ptr<cThemeManager> mThemes;
};

// The keep's one group (key 200001): 90,000 ms and up to 30,000 more, its iron vein at (3000, 7000).
constexpr std::uint32_t KEEP_GROUP = 200'001;
constexpr std::uint64_t KEEP_DUE = 90'000 + DRAWN;
constexpr float KEEP_X = 3000.0f, KEEP_Y = 7000.0f;

class ThemeRoomGatheringTest : public RoomGatheringTest
{
protected:
    ThemeRoomGatheringTest() { mChannel = 200; }
};

TEST_F(ThemeRoomGatheringTest, EachRoomPlacesItsOwnPointsOnceTheirGroupIsDue)
{
    Speaker& first = InRoom(901, 3, KEEP_X, KEEP_Y - 100.0f);
    Speaker& second = InRoom(902, 4, KEEP_X, KEEP_Y - 100.0f);
    StepTo(T0 + KEEP_DUE - 1);
    {
        cCSLock lock(mGame->Lock());
        for (std::uint16_t room : {3, 4})
        {
            EXPECT_TRUE(Room(room).Gatherings().Points().empty()) << room;
            const RegenGatherGroupMap& groups = Room(room).Gatherings().Groups();
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups.at(KEEP_GROUP).respawnTime, T0 + KEEP_DUE);
        }
    }
    StepTo(T0 + KEEP_DUE);
    cCSLock lock(mGame->Lock());
    cGathering* ownA = PointOf(3);
    cGathering* ownB = PointOf(4);
    ASSERT_NE(ownA, nullptr);
    ASSERT_NE(ownB, nullptr);
    EXPECT_NE(ownA->GetObjectId(), ownB->GetObjectId());
    // Each point stands on its room's number at the same place of the map, seen only by that room's member.
    for (auto [point, room, viewer] : {std::tuple{ownA, 3, first.player}, std::tuple{ownB, 4, second.player}})
    {
        EXPECT_EQ(point->GetMapIndex(), room);
        EXPECT_EQ(point->GetX(), KEEP_X);
        EXPECT_EQ(point->GetY(), KEEP_Y);
        EXPECT_EQ(point->GetGatheringIdx(), 2u);
        EXPECT_EQ(PlayersAround(*point), std::vector<std::uint32_t>{viewer->GetObjectId()});
        EXPECT_EQ(Room(static_cast<std::uint16_t>(room)).Gatherings().Groups().at(KEEP_GROUP).waiting, 0);
    }
}

TEST_F(ThemeRoomGatheringTest, AUsedUpPointComesBackAfterItsGroupsDelay)
{
    InRoom(903, 3, KEEP_X, KEEP_Y - 100.0f);
    const std::uint64_t placed = T0 + KEEP_DUE;
    StepTo(placed);
    {
        cCSLock lock(mGame->Lock());
        cGathering* point = PointOf(3);
        ASSERT_NE(point, nullptr);
        const std::uint32_t id = point->GetObjectId();
        point->GatheringDie(0);
        EXPECT_TRUE(Room(3).Gatherings().Points().empty());
        const RegenGatherGroup& group = Room(3).Gatherings().Groups().at(KEEP_GROUP);
        EXPECT_EQ(group.waiting, 1);
        EXPECT_EQ(group.respawnTime, placed + KEEP_DUE);
        mObjects->Process(16, static_cast<std::uint32_t>(placed));
        EXPECT_EQ(mObjects->GetGathering(id), nullptr);
    }
    StepTo(placed + KEEP_DUE - 1);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(Room(3).Gatherings().Points().empty());
    }
    StepTo(placed + KEEP_DUE);
    cCSLock lock(mGame->Lock());
    EXPECT_NE(PointOf(3), nullptr);
}

TEST_F(ThemeRoomGatheringTest, AnEmptiedRoomTakesItsPointsWithIt)
{
    Speaker& member = InRoom(904, 3, KEEP_X, KEEP_Y - 100.0f);
    StepTo(T0 + KEEP_DUE);
    std::uint32_t id = 0;
    {
        cCSLock lock(mGame->Lock());
        ASSERT_NE(PointOf(3), nullptr);
        id = PointOf(3)->GetObjectId();
        mThemes->ThemeOutPlayer(3, member.player->GetObjectId());
    }
    StepTo(T0 + KEEP_DUE + 1);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mThemes->GetThemeObject(3), nullptr);
    EXPECT_EQ(mObjects->GetGathering(id), nullptr);
}

// The training grounds' herb patch: group 501001, due at once, at (2000, 2100).
constexpr std::uint32_t GROUNDS_GROUP = 501'001;

class TutorialGatheringTest : public RoomGatheringTest
{
protected:
    TutorialGatheringTest()
    {
        mChannel = 501;
        mKind = _E_ST_ID_TUTORIAL_;
    }
};

TEST_F(TutorialGatheringTest, TheLastPupilLeavingTakesThePointsAwayAndTheNextFindsThemAgain)
{
    // The tutorial's first room is number 1; a bystander on its map sees what goes.
    Speaker& pupil = InRoom(905, 1, 2000.0f, 2000.0f);
    Speaker& bystander = InRoom(906, 1, 2000.0f, 2050.0f, false);
    StepTo(T0);
    std::uint32_t id = 0;
    {
        cCSLock lock(mGame->Lock());
        cGathering* point = PointOf(1);
        ASSERT_NE(point, nullptr);
        id = point->GetObjectId();
        EXPECT_EQ(point->GetMapIndex(), 1);
        EXPECT_EQ(point->GetGatheringIdx(), 1u);
        mThemes->ThemeOutPlayer(1, pupil.player->GetObjectId());
        // The room stays, without points, every group due at once.
        ASSERT_EQ(mThemes->GetThemeObject(1), &Room(1));
        EXPECT_TRUE(Room(1).Gatherings().Points().empty());
        const RegenGatherGroup& group = Room(1).Gatherings().Groups().at(GROUNDS_GROUP);
        EXPECT_EQ(group.waiting, 1);
        EXPECT_EQ(group.respawnTime, 0u);
        mObjects->Process(16, static_cast<std::uint32_t>(T0));
        EXPECT_EQ(mObjects->GetGathering(id), nullptr);
    }
    const auto gone = bystander.client->ReadMessage(NM_GATHERING, NM_GATHERING_REMOVE);
    ASSERT_TRUE(gone);
    EXPECT_EQ(As<MsgGatheringId>(*gone).objectId, id);
    // Nothing stands while the room is empty; the next pupil finds the patch again.
    StepTo(T0 + 1);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(Room(1).Gatherings().Points().empty());
    }
    InRoom(907, 1, 2000.0f, 2000.0f);
    StepTo(T0 + 2);
    cCSLock lock(mGame->Lock());
    EXPECT_NE(PointOf(1), nullptr);
}
} // namespace
