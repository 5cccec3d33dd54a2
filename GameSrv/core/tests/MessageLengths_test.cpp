/*
 * Pins the byte lengths of variable-size messages: a fixed part plus the entries, or plus the
 * closing text at two bytes a unit.
 */
#include <gtest/gtest.h>

#include "GameSrv/protocol/MessageLengths.h"

TEST(MessageLengths, ListsGrowByTheirEntrySize)
{
    EXPECT_EQ(CharacterListLength(0), 8u);
    EXPECT_EQ(CharacterListLength(3), 8u + 453u);
    EXPECT_EQ(EventListLength(2), 58u);
    EXPECT_EQ(PartyMatchListLength(1), 382u);
    EXPECT_EQ(MailListLength(0xFFFFFFFF), 22 + 556ull * 0xFFFFFFFF); // no 32-bit wrap to a small length
    EXPECT_EQ(MailListShortLength(255), 19u + 556u * 255u);
}

TEST(MessageLengths, ClosingTextWithoutItsTerminator)
{
    // 42 bytes before the text plus two units of two bytes give 46.
    EXPECT_EQ(TextMessageLength(42, u"hi", 100), 46u);
    EXPECT_EQ(TextMessageLength(2, u"", 100), 2u);
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(TextMessageLength(93, unterminated, 3), 99u); // bounded by the field's capacity
}
