// What a player coming into sight of a gathering point is shown: an ordinary point plainly (protocol 10), a point
// a match raised with a flag with that flag as its state (13), whether he enters the world beside it or walks up
// to it; a point taken from the pool anew is ordinary again.
#include <gtest/gtest.h>

#include <map>

#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/tests/SampleWorldTest.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
constexpr float SIGHT_X = 6000.0f;
constexpr float SIGHT_Y = 6000.0f;
constexpr float SIGHT_FAR_X = 20000.0f; // cells away from the points' window
constexpr std::uint32_t SIGHT_VIEWER = 7;

struct SightShown
{
    std::uint8_t protocol;
    std::size_t size;
    std::uint8_t state; // the byte after the common fields; 0 for a plain record
};

class GatheringSightTest : public tSampleWorldTest<>
{
protected:
    void SetUp() override
    {
        tSampleWorldTest::SetUp();
        ASSERT_TRUE(ai.Init(0));
        plain = Place(SIGHT_X, SIGHT_Y);
        west = Place(SIGHT_X + 100.0f, SIGHT_Y);
        east = Place(SIGHT_X + 200.0f, SIGHT_Y);
        west->SendAppearFlag(0);
        east->SendAppearFlag(1);
        viewer = objects.AddPlayer(41, SIGHT_VIEWER, u"Viewer", 0, 0, "");
        ASSERT_NE(viewer, nullptr);
        viewer->SetConnectionHandle(41);
        viewer->Character().SetLoginPosition(1, SIGHT_X, SIGHT_Y);
    }
    cGathering* Place(float x, float y)
    {
        cGathering* point = objects.AddGathering(0, 1, 1, x, y, 0.5f, 3.0f);
        EXPECT_NE(point, nullptr);
        EXPECT_TRUE(grid.AddGathering(point));
        return point;
    }
    // The gathering records sent to the viewer since the last call, by point.
    std::map<std::uint32_t, SightShown> TakeShown()
    {
        std::map<std::uint32_t, SightShown> shown;
        for (const SentMessage& message : sends.sent)
            if (message.key == viewer->GetConnectionKey() && message.payload.size() >= sizeof(MsgGatheringAppear) &&
                message.payload[0] == NM_GATHERING)
            {
                const auto appear = SentRecord<MsgGatheringAppearFlag>(message.payload);
                EXPECT_EQ(appear.appear.gatheringIdx, 1u);
                EXPECT_EQ(appear.appear.direction, 0.5f);
                EXPECT_EQ(appear.appear.value, 3u);
                const std::uint32_t id = appear.appear.objectId; // not bound in place: the record is packed
                shown[id] = {message.payload[1], message.payload.size(), appear.flag};
            }
        sends.sent.clear();
        return shown;
    }

    cAIManager ai;
    cSendRecorder sends;
    cGathering* plain = nullptr;
    cGathering* west = nullptr; // team 0's hoist
    cGathering* east = nullptr; // team 1's hoist
    cPlayer* viewer = nullptr;
};

void ExpectSightShown(const std::map<std::uint32_t, SightShown>& shown, const cGathering* point, SightShown expected)
{
    SCOPED_TRACE(point->GetObjectId());
    const auto found = shown.find(point->GetObjectId());
    ASSERT_NE(found, shown.end());
    EXPECT_EQ(found->second.protocol, expected.protocol);
    EXPECT_EQ(found->second.size, expected.size);
    EXPECT_EQ(found->second.state, expected.state);
}
} // namespace

TEST_F(GatheringSightTest, ANewcomerSeesAPlainPointPlainlyAndARaisedHoistWithItsFlag)
{
    for (const bool walksUp : {false, true})
    {
        SCOPED_TRACE(walksUp ? "walking up" : "entering the world");
        viewer->Character().SetLoginPosition(1, walksUp ? SIGHT_FAR_X : SIGHT_X, SIGHT_Y);
        sends.sent.clear();
        ASSERT_TRUE(grid.AddPlayer(viewer));
        if (walksUp)
        {
            EXPECT_TRUE(TakeShown().empty()) << "out of sight";
            viewer->SetPosition(SIGHT_X, SIGHT_Y);
            grid.Process(1000);
        }
        const std::map<std::uint32_t, SightShown> shown = TakeShown();
        EXPECT_EQ(shown.size(), 3u);
        ExpectSightShown(shown, plain, {NM_GATHERING_SIGHT, sizeof(MsgGatheringAppear), 0});
        ExpectSightShown(shown, west, {NM_GATHERING_SIGHT_STATE, sizeof(MsgGatheringAppearFlag), 0});
        ExpectSightShown(shown, east, {NM_GATHERING_SIGHT_STATE, sizeof(MsgGatheringAppearFlag), 1});
        ASSERT_TRUE(grid.RemovePlayer(viewer));
    }
}

TEST_F(GatheringSightTest, AHoistRaisedWithItsFlagIsShownSoAndAPointMadeAnewIsOrdinary)
{
    ASSERT_TRUE(grid.AddPlayer(viewer));
    sends.sent.clear();
    cGathering* raised = Place(SIGHT_X + 300.0f, SIGHT_Y);
    raised->SendAppearFlag(1);
    const std::map<std::uint32_t, SightShown> around = TakeShown();
    ExpectSightShown(around, raised, {NM_GATHERING_APPEAR_FLAG, sizeof(MsgGatheringAppearFlag), 1});

    ASSERT_TRUE(grid.RemoveGathering(raised));
    ASSERT_TRUE(raised->Init(raised->GetObjectId(), 0, 1, 1, SIGHT_X + 300.0f, SIGHT_Y, 0.5f, 3.0f));
    raised->SendAppearTo(*viewer, false);
    ExpectSightShown(TakeShown(), raised, {NM_GATHERING_SIGHT, sizeof(MsgGatheringAppear), 0});
    ASSERT_TRUE(grid.RemovePlayer(viewer));
}
