// The reading at the sample tarot NPC (Madame Zora, NPC 105, whose tarot record lists the 22 cards 868101 to 868122
// and the offering 868201) by a character in her window: only on the tutorial map, her cards shuffled, only her
// offering drawn, and the finish asking for the fortune's influences.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/tests/SampleWorldTest.h"

namespace
{
constexpr std::uint32_t ZORA_FIRST_CARD = 868101, ZORA_OFFERING = 868201, ZORA = 105;

// Each test gets a fresh sample world, item table and character on map 501. Database requests end
// in the recording port, so a test reads them back from there and plays the database's answer
// itself.
class TarotNpcTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        mWorld.SetUp();
        // The cards and the offering as the item tables know them.
        constexpr std::uint32_t ROWS = 23;
        // One row for each of the 22 cards and a last one for the offering.
        ASSERT_TRUE(mItems.AllocItemDefine(ROWS) && mItems.AllocItemTarot(ROWS));
        for (std::uint32_t n = 1; n <= ROWS; ++n)
        {
            ItemDefineRow define{};
            define.mIdx = n;
            // Rows 1 to 22 become 868101 to 868122, and row 23 becomes 868201.
            define.mItemId = n < ROWS ? ZORA_FIRST_CARD + n - 1 : ZORA_OFFERING;
            // Definition n points at tarot row n, so both tables must be filled with the same
            // index.
            define.mTarotIdx = n;
            ASSERT_TRUE(mItems.InsertItemDefine(define));
            ItemTarotRow tarot{};
            tarot.mIdx = n;
            // The offering's 5 differs from the cards' 10, so a spread value of 5 shows that the
            // offering's row was used.
            tarot.mValue8 = n < ROWS ? 10 : 5;
            tarot.mValue12 = static_cast<std::int8_t>(n - 1);
            ASSERT_TRUE(mItems.InsertItemTarot(tarot));
        }
        // The map's key, not the class index 105, is what the player's NPC index needs. It stays 0
        // when no such NPC is in the sample world, which the assertion below catches.
        for (const auto& [id, npc] : mWorld.objects.GetNpcMap())
            if (npc->GetClassIdx() == ZORA)
                mZora = id;
        ASSERT_NE(mZora, 0u);
        player.Init(41, 7, 0, 0, "account");
        // The tests look up what was sent to him by this same handle, 41.
        player.SetConnectionHandle(41);
        player.Character().SetLoginPosition(501, 2500.0f, 2600.0f);
    }
    void TearDown() override
    {
        mWorld.TearDown();
        PlayerTest::TearDown();
    }
    // In Zora's window, as the NPC talk leaves him.
    void AtZora()
    {
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_STOP, 0));
        player.States().SetStopState(eSTOP_NPC_TALK);
        player.SetNpcIdx(mZora);
    }

    struct World : tSampleWorldTest<cObjectManager>
    {
        // Makes the struct concrete, so that the fixture can hold the world as a member instead of
        // inheriting from it.
        void TestBody() override {}
        using tSampleWorldTest::SetUp;
        using tSampleWorldTest::TearDown;
        using tSampleWorldTest::objects;
    } mWorld;
    cItemManager mItems;
    cPlayer player;
    cRecordingPort posts;
    std::uint32_t mZora = 0;
};
} // namespace

TEST_F(TarotNpcTest, OffTheTutorialMapTheNpcDoesNotRead)
{
    // Only the map differs from the accepted case: he still stands in the NPC's window.
    player.Character().SetLoginPosition(1, 6000.0f, 6500.0f);
    ASSERT_NO_FATAL_FAILURE(AtZora());
    cTarot tarot(player);
    EXPECT_EQ(tarot.NpcOpen(), eTarotResult::Refused);
    EXPECT_EQ(tarot.NpcShuffle(), eTarotResult::Refused);
    EXPECT_EQ(tarot.NpcOffer(ZORA_OFFERING, posts), eTarotResult::Refused);
    EXPECT_EQ(tarot.NpcFinish(posts), eTarotResult::Refused);
    EXPECT_TRUE(posts.All<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2>().empty());
    EXPECT_TRUE(SentTo(41, NM_TAROT, NM_TAROT_NPC_CARDS).empty());
}

TEST_F(TarotNpcTest, TheNpcShufflesItsCardsAndReadsOnlyItsOffering)
{
    cTarot tarot(player);
    // Outside the NPC's window.
    EXPECT_EQ(tarot.NpcOpen(), eTarotResult::Refused);
    ASSERT_NO_FATAL_FAILURE(AtZora());
    EXPECT_EQ(tarot.NpcOpen(), eTarotResult::Done);

    ASSERT_EQ(tarot.NpcShuffle(), eTarotResult::Done);
    const auto shown = SentTo(41, NM_TAROT, NM_TAROT_NPC_CARDS);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].size(), sizeof(MsgTarotCards));
    MsgTarotCards cards;
    // The message is recorded as raw bytes, so its size is checked before it is copied into the
    // struct.
    std::memcpy(&cards, shown[0].data(), sizeof(cards));
    std::set<std::uint32_t> distinct;
    for (const std::uint32_t card : cards.cards)
    {
        EXPECT_TRUE(card >= ZORA_FIRST_CARD && card < ZORA_FIRST_CARD + TAROT_CARDS) << card;
        distinct.insert(card);
    }
    // A card drawn twice would make the set smaller than the draw.
    EXPECT_EQ(distinct.size(), TAROT_DRAWN);

    // A card is not her offering.
    EXPECT_EQ(tarot.NpcOffer(ZORA_FIRST_CARD, posts), eTarotResult::Refused);
    ASSERT_EQ(tarot.NpcOffer(ZORA_OFFERING, posts), eTarotResult::Done);
    const auto spread = posts.Last<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2>();
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread->offeringIdx, ZORA_OFFERING);
    EXPECT_EQ(spread->spreadValue, 5);
    // The request must carry the cards he was shown, in the same order.
    for (std::uint32_t n = 0; n < TAROT_DRAWN; ++n)
        EXPECT_EQ(spread->cards[n].itemIdx, cards.cards[n]) << n;

    // The spread's fortune goes with the finish, which ends the window's reading.
    sTarotSpreadRecord drawn = *spread;
    // The request's record serves as its own answer. The total of 140 must come back as the value
    // of the finish request.
    drawn.total = 140;
    tarot.Spread(drawn, NM_TAROT_NPC_SPREAD);
    ASSERT_EQ(tarot.NpcFinish(posts), eTarotResult::Done);
    const auto finish = posts.Last<SQL_GAME_PROCESS_ITEM_TAROT_RESULT2>();
    ASSERT_TRUE(finish);
    EXPECT_EQ(finish->offeringIdx, static_cast<std::int32_t>(ZORA_OFFERING));
    EXPECT_EQ(finish->value, 140);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(SentTo(41, NM_TAROT, NM_TAROT_NPC_CLOSE_RESULT).size(), 1u);
    // The finish took him out of the window, so another shuffle is refused as it would be before
    // talking to her.
    EXPECT_EQ(tarot.NpcShuffle(), eTarotResult::Refused);
}
