#include "GameSrv/player/TarotDeck.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// Defines 1 to 22 are the cards numbered 0 to 21 (item 500 + define), upright value 10 + n and reversed -n; 23 is an
// offering of spread value 7; 24 an item of kind 7 without a tarot row; 25 a card whose tarot row is missing.
constexpr std::uint32_t OFFERING = 23, BARE_OFFERING = 24, ROWLESS = 25;

class TarotDeckTest : public BagFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mItems.AllocItemTarot(OFFERING));
        for (std::uint32_t define = 1; define <= OFFERING; ++define)
        {
            ItemTarotRow row{};
            row.mIdx = define;
            row.mValue4 = static_cast<std::int32_t>(Id(define));
            row.mValue8 = define == OFFERING ? 7 : 10 + static_cast<std::int32_t>(define - 1);
            row.mValue12 = static_cast<std::int8_t>(define - 1);
            row.mValues13[0] = -static_cast<std::int32_t>(define - 1);
            ASSERT_TRUE(mItems.InsertItemTarot(row));
        }
        DefineItems(ROWLESS, [](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = Id(define);
            row.mType = define == OFFERING || define == BARE_OFFERING ? TAROT_OFFERING_TYPE : 13;
            row.mTarotIdx = define <= OFFERING ? define : 0;
            row.mStackLimit = 1;
            return row;
        });
        mProgress.backEnd = inventory::BAG_END_FIRST;
    }
    static std::uint32_t Id(std::uint32_t define) { return 500 + define; }
    // Deck `deck`'s 22 cards in order.
    void Lay(std::uint32_t deck)
    {
        for (std::uint32_t n = 0; n < TAROT_CARDS; ++n)
            Hold(static_cast<std::uint16_t>(cTarotDeck::FirstCardSlot(deck) + n), n + 1);
    }

    cTarotDeck mDeck{mInventory, mItems};
};
} // namespace

TEST_F(TarotDeckTest, ADeckIsValidOnlyWithEveryCardAtItsPosition)
{
    Lay(1);
    TarotCards cards{};
    ASSERT_TRUE(mDeck.Cards(1, cards));
    for (std::uint32_t n = 0; n < TAROT_CARDS; ++n)
        EXPECT_EQ(cards[n], Id(n + 1));
    EXPECT_FALSE(mDeck.Cards(0, cards)); // nothing laid out

    // Two cards swapped.
    const std::uint16_t first = cTarotDeck::FirstCardSlot(1);
    mInventory.Swap(first + 4, first + 5);
    EXPECT_FALSE(mDeck.Cards(1, cards));
    mInventory.Swap(first + 4, first + 5);
    ASSERT_TRUE(mDeck.Cards(1, cards));
    // A card missing.
    ASSERT_TRUE(mInventory.RemoveBySlot(first + 21));
    EXPECT_FALSE(mDeck.Cards(1, cards));
}

TEST_F(TarotDeckTest, OnlyOfferingsInTheDecksFiveOfferingSlotsCount)
{
    const std::uint16_t offerings = cTarotDeck::FirstCardSlot(0) + TAROT_CARDS;
    Hold(offerings, OFFERING);
    Hold(offerings + 1, 3);                           // a card is no offering
    Hold(offerings + 2, BARE_OFFERING);               // an offering without a tarot row
    Hold(offerings + 4, OFFERING);
    Hold(cTarotDeck::FirstCardSlot(1), OFFERING);     // the next deck's first card slot
    const std::vector<TarotOffering> found = mDeck.Offerings(0);
    ASSERT_EQ(found.size(), 2u);
    for (const TarotOffering& offering : found)
    {
        EXPECT_EQ(offering.itemId, Id(OFFERING));
        EXPECT_EQ(offering.spreadValue, 7);
    }
    EXPECT_TRUE(mDeck.Offerings(1).empty());
}

TEST_F(TarotDeckTest, AShuffleKeepsTheCardsAndASpreadReadsEachOrientationsValue)
{
    TarotCards cards{};
    for (std::uint32_t n = 0; n < TAROT_CARDS; ++n)
        cards[n] = Id(n + 1);
    TarotCards shuffled = cards;
    TarotRandom random(7);
    cTarotDeck::Shuffle(shuffled, random);
    EXPECT_NE(shuffled, cards);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), cards.begin()));

    sTarotSpreadRecord spread{};
    std::uint32_t missing = 0;
    ASSERT_TRUE(mDeck.Spread(shuffled.data(), {Id(OFFERING), 7}, random, spread, missing));
    EXPECT_EQ(spread.offeringIdx, Id(OFFERING));
    EXPECT_EQ(spread.spreadValue, 7);
    for (std::uint32_t n = 0; n < TAROT_DRAWN; ++n)
    {
        const TarotSpreadCard& card = spread.cards[n];
        const std::int32_t number = static_cast<std::int32_t>(card.itemIdx - Id(1));
        EXPECT_EQ(card.itemIdx, shuffled[n]);
        ASSERT_TRUE(card.orientation == TAROT_UPRIGHT || card.orientation == TAROT_REVERSED);
        EXPECT_EQ(card.value, card.orientation == TAROT_UPRIGHT ? 10 + number : -number) << n;
    }

    // A card the tarot table does not know is named, and nothing is drawn.
    shuffled[9] = Id(ROWLESS);
    EXPECT_FALSE(mDeck.Spread(shuffled.data(), {Id(OFFERING), 7}, random, spread, missing));
    EXPECT_EQ(missing, Id(ROWLESS));
}
