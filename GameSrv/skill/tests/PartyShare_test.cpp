// The party's share of a kill: the 1 % floor, a lone member, the rounding of the sums, the level bonus of normal
// parties only, and members who qualified by damage but stand too far to be paid.
#include <gtest/gtest.h>

#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/skill/PartyShare.h"

namespace
{
// Weights by level alone; the bonus is a tenth of the sum per further member within six levels.
constexpr PartyExpConstants EVEN{10.0f, 1.0f, 1.0f, 1.0f};
} // namespace

TEST(PartyShare, SumsAreCutAndRaisedOnlyFromAFractionOf0999)
{
    struct Case
    {
        float sum;
        std::uint32_t whole;
    };
    for (const Case& test : {Case{10.9995f, 11}, Case{10.998f, 10}, Case{0.0f, 0}, Case{7.5f, 7}})
        EXPECT_EQ(RoundDropSum(test.sum), test.whole) << test.sum;
    PartyDropSums sums;
    sums.Add(1000, 4, 1.5f, 2.0f, 0.5f);
    sums.Add(2000, 6, 1.5f, 2.0f, 0.5f);
    EXPECT_EQ(sums.maxHp, 2000u);
    EXPECT_EQ(sums.damage, 10u);
    EXPECT_FLOAT_EQ(sums.exp, 4.0f);
}

TEST(PartyShare, UnderOnePercentOfTheDamageGetsNothing)
{
    const std::vector<PartyShareMember> members{{10, true, 0.0f}, {10, true, 0.0f}};
    EXPECT_TRUE(DividePartyDrop(ePARTY_TYPE_NORMAL, EVEN, 1000, 9, 100, 100, 100, members).empty());
    EXPECT_EQ(DividePartyDrop(ePARTY_TYPE_NORMAL, EVEN, 1000, 10, 100, 100, 100, members).size(), 2u);
}

TEST(PartyShare, OneMemberAloneGetsAllWithoutExtra)
{
    const auto shares = DividePartyDrop(ePARTY_TYPE_NORMAL, EVEN, 1000, 500, 90, 300, 40, {{20, true, 10.0f}});
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].expTotal, 300u);
    EXPECT_EQ(shares[0].expBase, 300u);
    EXPECT_EQ(shares[0].expExtra, 0u);
    EXPECT_EQ(shares[0].sxpTotal, 40u);
    EXPECT_EQ(shares[0].money, 99u); // 90 and its 10 % bonus
}

TEST(PartyShare, TheLevelBonusIsForNormalPartiesAndTheFarMemberStillCounts)
{
    // Two near members and one who damaged the monster but walked away: each share is a third, and the far
    // member's money is not handed out.
    const std::vector<PartyShareMember> members{{10, true, 0.0f}, {10, true, -5.0f}, {10, false, 0.0f}};
    const auto normal = DividePartyDrop(ePARTY_TYPE_NORMAL, EVEN, 100, 100, 90, 300, 0, members);
    ASSERT_EQ(normal.size(), 3u);
    EXPECT_EQ(normal[0].expBase, 100u);
    EXPECT_EQ(normal[0].expExtra, 20u); // a third of 300 / 10 x 1 x (3 - 1)
    EXPECT_EQ(normal[0].expTotal, 120u);
    EXPECT_EQ(normal[1].money, 30u); // a negative bonus keeps the share
    EXPECT_EQ(normal[2].expTotal, 0u);
    EXPECT_EQ(normal[2].money, 0u);
    const auto unionShares = DividePartyDrop(ePARTY_TYPE_UNION, EVEN, 100, 100, 90, 300, 0, members);
    EXPECT_EQ(unionShares[0].expExtra, 0u);
    EXPECT_EQ(unionShares[0].expTotal, 100u);
}

TEST(PartyShare, ASharePastTheWholeIsCutByATenth)
{
    // A bonus of twice the sum per further near member: base 150 and extra 300 exceed 300, so both lose a tenth.
    const PartyExpConstants generous{1.0f, 2.0f, 1.0f, 1.0f};
    const auto shares = DividePartyDrop(ePARTY_TYPE_NORMAL, generous, 100, 100, 0, 300, 0,
                                        {{10, true, 0.0f}, {10, true, 0.0f}});
    EXPECT_EQ(shares[0].expBase, 135u);
    EXPECT_EQ(shares[0].expExtra, 270u);
    EXPECT_EQ(shares[0].money, 0u);
}
