// A kill counts for the rabbit hunt of the sample content: the killer's alone, or in a party every member's who stands
// on the monster's map within 4,000 units of it.
#include <gtest/gtest.h>

#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/social/tests/PartyTestHost.h"
#include "GameSrv/world/tests/SampleWorldTest.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
constexpr std::uint32_t CREDIT_RABBIT = 1001;
constexpr std::uint32_t CREDIT_HUNT = 9000;
constexpr float CREDIT_X = 6000.0f, CREDIT_Y = 6000.0f;

// Puts two hunters holding the same quest near one rabbit, the killer 100 units away and the
// member 3,000, both within reach. Tests then change the party, the position or the world state,
// and compare the two kill counts.
class KillCreditTest : public tSampleWorldTest<>
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the script, the quests and the players below build
        // on the world it sets up.
        tSampleWorldTest::SetUp();
        ASSERT_TRUE(script.Init() && quests.Init()) << quests.GetLoadError();
        killer = Hunter(41, 7, CREDIT_X + 100.0f);
        member = Hunter(42, 8, CREDIT_X - 3000.0f);
        host.Add(7, u"Killer");
        host.Add(8, u"Member");
        // The host is set before Init, so the party manager has it from the start.
        parties.SetHost(&host);
        ASSERT_TRUE(parties.Init(0));
    }

    // A character in the world holding the hunt, on map 1 beside the rabbit.
    cPlayer* Hunter(std::uint32_t memberIdx, std::uint32_t characterIdx, float x)
    {
        cPlayer* player = objects.AddPlayer(memberIdx, characterIdx, u"Hunter", 0, 0, "");
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this function
        // returns a pointer; hence the null check of its own.
        EXPECT_NE(player, nullptr);
        if (player == nullptr)
            return nullptr;
        player->Character().SetLoginPosition(1, x, CREDIT_Y);
        player->InitGameIn();
        // The quest is written straight into slot 0, with no accepting step. Kills reads the same
        // slot, so the hunt must stay there.
        QuestProgressRow& slot = player->Quests().Slot(0);
        slot.questKey = static_cast<std::int32_t>(characterIdx);
        slot.questIdx = CREDIT_HUNT;
        return player;
    }
    static std::uint64_t Kills(cPlayer* player)
    {
        return static_cast<std::uint64_t>(player->Quests().Slot(0).progress);
    }
    void Party()
    {
        // The indexes 7 and 8 must match the characters made in SetUp. Both players then receive
        // the party index as well, so the party manager and the players agree on party 500.
        PartyUserInfo leader{}, joined{};
        leader.characterIdx = 7;
        joined.characterIdx = 8;
        parties.PartyCreated(500, ePARTY_TYPE_NORMAL, leader, joined);
        killer->SendPartyIndex(500);
        member->SendPartyIndex(500);
    }

    cQuestScript script;
    cQuestManager quests;
    FakeHost host;
    cPartyManager parties;
    cSendRecorder sends;
    cTestObject rabbit{eOBJECTTYPE_MONSTER, 90, 1, CREDIT_X, CREDIT_Y};
    cPlayer* killer = nullptr;
    cPlayer* member = nullptr;
};
} // namespace

TEST_F(KillCreditTest, AloneTheKillIsTheKillersOnly)
{
    playerPort.CreditKill(*killer, rabbit, CREDIT_RABBIT);
    EXPECT_EQ(Kills(killer), 1u);
    EXPECT_EQ(Kills(member), 0u);
    // The same rabbit object with another monster number: the number passed in decides whether the
    // quest counts it.
    playerPort.CreditKill(*killer, rabbit, CREDIT_RABBIT + 1);
    EXPECT_EQ(Kills(killer), 1u) << "another monster";
}

TEST_F(KillCreditTest, InAPartyEveryMemberNearTheMonsterCounts)
{
    Party();
    playerPort.CreditKill(*killer, rabbit, CREDIT_RABBIT);
    EXPECT_EQ(Kills(killer), 1u);
    EXPECT_EQ(Kills(member), 1u);

    // Both share the same y, so the distance is the 4,100 along x, just past the 4,000 limit.
    member->Character().SetLoginPosition(1, CREDIT_X - 4100.0f, CREDIT_Y);
    playerPort.CreditKill(*killer, rabbit, CREDIT_RABBIT);
    EXPECT_EQ(Kills(killer), 2u);
    EXPECT_EQ(Kills(member), 1u) << "too far";

    // The coordinates equal the monster's, so the different map alone denies the credit.
    member->Character().SetLoginPosition(2, CREDIT_X, CREDIT_Y);
    playerPort.CreditKill(*killer, rabbit, CREDIT_RABBIT);
    EXPECT_EQ(Kills(killer), 3u);
    EXPECT_EQ(Kills(member), 1u) << "another map";
}

TEST_F(KillCreditTest, AMemberOutOfTheWorldSharesNoCredit)
{
    Party();
    // Party and position stay as they were; being out of the world is the one thing that changes.
    member->ClearGameIn();
    playerPort.CreditKill(*killer, rabbit, CREDIT_RABBIT);
    EXPECT_EQ(Kills(killer), 1u);
    EXPECT_EQ(Kills(member), 0u) << "the hunt's conditions are shared by characters in the world";
}
