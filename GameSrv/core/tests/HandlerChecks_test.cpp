/*
 * Tests text rules and container lookups at their edges. The name and digit checks take a maximum
 * that limits how many units are looked at, so the same text can pass with one maximum and fail
 * with a larger one. The lookups return a pointer to what they found or null, so hits are compared
 * by value or by address and misses against null.
 */
#include <gtest/gtest.h>

#include "GameSrv/services/HandlerChecks.h"

TEST(HandlerChecks, CharacterNameRule)
{
    struct Case
    {
        const char16_t* text;
        std::int32_t maximum;
        bool valid;
    } cases[] = {
        {u"A", 16, false},           // one unit
        {u"Ab", 0, true},            // no maximum: nothing looked at
        {u"A_b", 3, false},
        {u"A_b", 1, true},           // only the first unit looked at
        {u"a\xD7A3", 16, true},      // last Hangul syllable
        {u"a\xD7A4", 16, false},
        {u"a\x9FCF", 16, true},      // last accepted ideograph
        {u"a\x9FD0", 16, false},
        {u"\xAC00\x3041\x30A1", 16, true},
        {u"Z9 ", 3, false},          // blank
        {u"Z9 ", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCharacterName(c.text, c.maximum), c.valid)
            << std::u16string(c.text).size() << " units, maximum " << c.maximum;
}

TEST(HandlerChecks, DigitString)
{
    EXPECT_TRUE(IsDigitString(u"12a", 2));
    EXPECT_FALSE(IsDigitString(u"12a", 3));
    // A lone digit is refused with a maximum past its end, while the ten digits below pass with
    // theirs.
    EXPECT_FALSE(IsDigitString(u"1", 5));
    EXPECT_TRUE(IsDigitString(u"ab", 0));
    EXPECT_TRUE(IsDigitString(u"0123456789", 20)); // stops at the terminator
}

TEST(HandlerChecks, KeySetMapAndRangeLookups)
{
    std::unordered_set<std::uint32_t> set;
    EXPECT_TRUE(InsertKeyList(set, 4));
    EXPECT_FALSE(InsertKeyList(set, 4));

    std::map<int, int> map{{1, 10}};
    ASSERT_NE(FindMapValue(map, 1), nullptr);
    EXPECT_EQ(*FindMapValue(map, 1), 10);
    EXPECT_EQ(FindMapValue(map, 2), nullptr);

    std::vector<std::unique_ptr<PvPBracketRecord>> brackets;
    brackets.push_back(std::make_unique<PvPBracketRecord>(PvPBracketRecord{10, 19, {}}));
    brackets.push_back(std::make_unique<PvPBracketRecord>(PvPBracketRecord{15, 30, {}}));
    EXPECT_EQ(FindRangeEntry(brackets, 15), brackets[0].get()); // first in list order
    EXPECT_EQ(FindRangeEntry(brackets, 30), brackets[1].get());
    EXPECT_EQ(FindRangeEntry(brackets, 9), nullptr);
    // 256 + 15 is 271, whose low byte is 15: a lookup cut to eight bits would return the first
    // bracket, 10 to 19.
    EXPECT_EQ(FindRangeEntry(brackets, 256 + 15), nullptr); // the full 16-bit value, not its low byte
}
