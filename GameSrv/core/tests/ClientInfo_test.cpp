/*
 * Checks the session record's flag words and its reset, then the table of request handlers and the
 * category rules it is held to. Everything runs on objects in memory, without a server or a
 * connection, and the handlers are only registered, not called. The table test adds one good row,
 * then tries rows that each break a rule and checks that nothing of them stays behind. Masks and
 * bounds are compared as plain numbers, so a change to a rule has to be repeated here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/core/requests/HandlerTable.h"

TEST(ClientInfo, NamedBitsAreTheWordsBits)
{
    clientInfo client{};
    client.complete.member = 1;
    client.complete.gameToGame = 1;
    client.complete.quest = 1;
    // The position belongs to the word, not to the name: gameToGame is bit 21 here and bit 12 in
    // the request word below.
    EXPECT_EQ(Word(client.complete), COMPLETE_MEMBER | (1u << 21) | COMPLETE_QUEST);
    client.request.gameToGame = 1;
    client.request.returnChannel = 1;
    EXPECT_EQ(Word(client.request), (1u << 12) | (1u << 14));
    client.commonDb.memberLogout = 1;
    client.commonDb.themeUserDelete = 1;
    client.commonDb.itemPwd = 1;
    EXPECT_EQ(Word(client.commonDb), COMMONDB_MEMBER_LOGOUT | COMMONDB_THEME_USER_DELETE | COMMONDB_ITEM_PWD);
    // The opposite direction: a whole word is written and read back through the named bits.
    SetWord(client.commonDb, COMMONDB_CHARACTER_SELECT | COMMONDB_GAME_TO_GAME);
    EXPECT_TRUE(client.commonDb.characterSelect && client.commonDb.gameToGame);
    client.gameInDb.gameShop = 1;
    EXPECT_EQ(Word(client.gameInDb), 1u << 15);
}

TEST(ClientInfo, ResetKeepsTheSessionSpanAndTheIdentity)
{
    clientInfo client{};
    // Fills every byte with a nonzero pattern, so a field that the reset misses cannot pass for a
    // cleared one.
    std::memset(&client, 0xA5, sizeof(client));
    // Copies the terminator too; the filler around it contains none.
    std::strcpy(client.sessionId, "0123456789ABCDEF0123456789ABCDEF");
    client.memberIdx = 7;
    client.gotoCID = (2u << 16) | 3;
    client.cheatYN = 1;
    client.generation = 99;
    client.ResetKeepingSession();
    EXPECT_EQ(Word(client.commonDb), 0u);
    EXPECT_EQ(Word(client.request), 0u);
    EXPECT_EQ(Word(client.complete), 0u);
    EXPECT_EQ(client.channelListTick, 0u);
    EXPECT_EQ(client.themeRoomIdx, 0);
    EXPECT_EQ(client.playerOption, 0u);
    // The last element shows that clearing reaches the end of the block.
    EXPECT_EQ(client.shortcutBlock[SHORTCUT_BLOCK_SIZE - 1], 0);
    EXPECT_STREQ(client.sessionId, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(client.memberIdx, 7u);
    EXPECT_EQ(client.gotoCID, (2u << 16) | 3);
    EXPECT_EQ(client.cheatYN, 1);
    EXPECT_EQ(client.generation, 99u);
}

namespace
{
HandlerOutcome Accept(cGameProcess&, const ClientRequest&)
{
    return true;
}
// The typed record parameter is what MakeRow takes the row's lengths from; the plain handler above
// needs them written out.
HandlerOutcome AcceptResult(cGameProcess&, const ClientRequest&, const MsgResult&)
{
    return true;
}
} // namespace

TEST(HandlerTable, RowsGoOnlyWhereACategoryAndItsBoundAllow)
{
    cHandlerTable table;
    // The count is compared with this start value, so the test does not depend on the table being
    // empty when made.
    const std::uint32_t before = table.Count();
    // Protocol 11 is the highest that fits under the bound of 12. The last refused row below asks
    // for this same slot.
    ASSERT_TRUE(table.Add(MakeRow<AcceptResult>(NM_DUEL, 11, COMPLETE_IN_WORLD, "NM_DUEL 11: u32")));
    const struct
    {
        // Tail(5, 2, 4, 10) puts a count of two bytes at offset 5, so it would end at 7 in a
        // record of 6.
        HandlerRow row;
        const char* reason;
    } refused[] = {
        {{4, 1, 2, 2, 0, Accept, "no such category"}, "unknown category"},
        {{NM_DUEL, 12, 2, 2, 0, Accept, "at the bound"}, "protocol at or above the category's bound 12"},
        {{NM_DUEL, 10, 1, 1, 0, Accept, "shorter than its head"}, "shorter than its head"},
        {{NM_DUEL, 10, 2, 2, 0, nullptr, "no handler"}, "no handler"},
        {{NM_DUEL, 10, 6, 8, 0, Accept, "not its record's length"}, "length 6 unlike its record's size 8"},
        {{NM_DUEL, 10, 6, 6, 0, Accept, "count beyond the record", 0, Tail(5, 2, 4, 10)},
         "tail count field outside the record"},
        {{NM_DUEL, 10, 6, 6, 0, Accept, "no element size", 0, Tail(2, 1, 0, 10)},
         "tail without an element size or a maximum"},
        {{NM_DUEL, 11, 2, 2, 0, Accept, "taken"}, "slot taken by \"NM_DUEL 11: u32\""},
    };
    for (const auto& c : refused)
    {
        // Refusal gives the reason without adding the row; Add must then turn the same row down.
        EXPECT_EQ(table.Refusal(c.row), c.reason) << c.row.layout;
        EXPECT_FALSE(table.Add(c.row)) << c.row.layout;
    }
    // Still the first row, with its own state and lengths: the refused claim on its slot has not
    // replaced it.
    const HandlerRow* row = table.Find(NM_DUEL, 11);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->minLength, sizeof(MsgResult));
    EXPECT_EQ(row->recordSize, sizeof(MsgResult));
    EXPECT_EQ(row->requiredState, COMPLETE_IN_WORLD);
    EXPECT_EQ(table.Find(NM_DUEL, 10), nullptr);
    EXPECT_EQ(table.Find(200, 11), nullptr);
    EXPECT_EQ(table.Count(), before + 1);

    // A list goes in whole or not at all, and names the refused row with its reason.
    const HandlerRow rows[] = {{NM_PVP, 1, 2, 2, 0, Accept, "fine"}, {NM_PVP, 43, 2, 2, 0, Accept, "at the bound"}};
    std::string error;
    EXPECT_FALSE(table.Add(rows, error));
    EXPECT_EQ(error, "row 15/43 (at the bound) refused: protocol at or above the category's bound 43");
    // The first row was valid by itself, yet it must not remain once the second is refused.
    EXPECT_EQ(table.Find(NM_PVP, 1), nullptr);
    EXPECT_EQ(table.Count(), before + 1);
}

TEST(HandlerTable, CategoryRules)
{
    struct Case
    {
        std::uint8_t category;
        // State bits a session needs for the category. 0x7 is the lowest three and 0xF adds a
        // fourth; with 0 the category itself asks for none.
        std::uint32_t mask;
        // The first protocol number not allowed: with 12, protocols up to 11 pass.
        std::uint8_t bound;
    } cases[] = {{NM_PLAYER, 0x7, 127}, {NM_ITEM, 0xF, 113}, {NM_QUEST, 0x7, 12}, {NM_TRADE, 0xF, 10},
                 {NM_ITEMEXT, 0xF, 18}, {NM_USER, 0, 37},    {NM_HELMDESK, 0, 16}};
    for (const Case& c : cases)
    {
        const CategoryRule* rule = FindCategoryRule(c.category);
        ASSERT_NE(rule, nullptr) << int(c.category);
        EXPECT_EQ(rule->mask, c.mask) << rule->name;
        EXPECT_EQ(rule->bound, c.bound) << rule->name;
    }
    // Includes gaps between known categories and the high values 0x80 and 0xFF, which would be
    // negative as signed bytes. The lookup must give null for them, not a neighbouring rule.
    for (std::uint8_t missing : {0, 1, 4, 16, 21, 22, 27, 28, 32, 0x80, 0xFF})
        EXPECT_EQ(FindCategoryRule(missing), nullptr) << int(missing);
    EXPECT_TRUE(FindCategoryRule(NM_CHEAT)->gameMaster && FindCategoryRule(NM_NOTICE)->gameMaster);
    // Notices are limited to game masters but skip the state gate, so the two flags have to be
    // kept apart.
    EXPECT_FALSE(FindCategoryRule(NM_NOTICE)->stateGate);
    EXPECT_TRUE(FindCategoryRule(NM_USER)->exactLength);
    EXPECT_TRUE(FindCategoryRule(NM_HELMDESK)->consoleOnly);
}
