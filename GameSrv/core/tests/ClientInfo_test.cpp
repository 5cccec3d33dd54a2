#include <gtest/gtest.h>

#include <cstring>

#include "GameSrv/core/ClientInfo.h"
#include "GameSrv/core/HandlerTable.h"

TEST(ClientInfo, NamedBitsAreTheWordsBits)
{
    clientInfo client{};
    client.complete.member = 1;
    client.complete.gameToGame = 1;
    client.complete.quest = 1;
    EXPECT_EQ(Word(client.complete), COMPLETE_MEMBER | (1u << 21) | COMPLETE_QUEST);
    client.request.gameToGame = 1;
    client.request.returnChannel = 1;
    EXPECT_EQ(Word(client.request), (1u << 12) | (1u << 14));
    client.commonDb.memberLogout = 1;
    client.commonDb.themeUserDelete = 1;
    client.commonDb.itemPwd = 1;
    EXPECT_EQ(Word(client.commonDb), COMMONDB_MEMBER_LOGOUT | COMMONDB_THEME_USER_DELETE | COMMONDB_ITEM_PWD);
    SetWord(client.commonDb, COMMONDB_CHARACTER_SELECT | COMMONDB_GAME_TO_GAME);
    EXPECT_TRUE(client.commonDb.characterSelect && client.commonDb.gameToGame);
    client.gameInDb.gameShop = 1;
    EXPECT_EQ(Word(client.gameInDb), 1u << 15);
}

TEST(ClientInfo, ResetKeepsTheSessionSpanAndTheIdentity)
{
    clientInfo client{};
    std::memset(&client, 0xA5, sizeof(client));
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
    EXPECT_EQ(client.shortcutBlock[SHORTCUT_BLOCK_SIZE - 1], 0);
    EXPECT_STREQ(client.sessionId, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(client.memberIdx, 7u);
    EXPECT_EQ(client.gotoCID, (2u << 16) | 3);
    EXPECT_EQ(client.cheatYN, 1);
    EXPECT_EQ(client.generation, 99u);
}

namespace
{
bool Accept(cGameProcess&, const ClientRequest&)
{
    return true;
}
} // namespace

TEST(HandlerTable, RowsGoOnlyWhereACategoryAndItsBoundAllow)
{
    cHandlerTable table;
    const std::uint32_t before = table.Count();
    EXPECT_FALSE(table.Add(HandlerRow{4, 1, 2, 0, Accept, "no such category"}));
    EXPECT_FALSE(table.Add(HandlerRow{NM_DUEL, 12, 2, 0, Accept, "at the bound"}));
    EXPECT_FALSE(table.Add(HandlerRow{NM_DUEL, 11, 1, 0, Accept, "shorter than its head"}));
    EXPECT_FALSE(table.Add(HandlerRow{NM_DUEL, 11, 2, 0, nullptr, "no handler"}));
    ASSERT_TRUE(table.Add(MakeRow<MsgResult>(NM_DUEL, 11, COMPLETE_IN_WORLD, Accept, "NM_DUEL 11: u32")));
    EXPECT_FALSE(table.Add(HandlerRow{NM_DUEL, 11, 2, 0, Accept, "taken"}));
    const HandlerRow* row = table.Find(NM_DUEL, 11);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->minLength, sizeof(MsgResult));
    EXPECT_EQ(row->requiredState, COMPLETE_IN_WORLD);
    EXPECT_EQ(table.Find(NM_DUEL, 10), nullptr);
    EXPECT_EQ(table.Find(200, 11), nullptr);
    EXPECT_EQ(table.Count(), before + 1);

    // A list goes in whole or not at all.
    const HandlerRow rows[] = {{NM_PVP, 1, 2, 0, Accept, "fine"}, {NM_PVP, 43, 2, 0, Accept, "at the bound"}};
    std::string error;
    EXPECT_FALSE(table.Add(rows, error));
    EXPECT_NE(error.find("15/43"), std::string::npos) << error;
    EXPECT_EQ(table.Find(NM_PVP, 1), nullptr);
    EXPECT_EQ(table.Count(), before + 1);
}

TEST(HandlerTable, CategoryRules)
{
    struct Case
    {
        std::uint8_t category;
        std::uint32_t mask;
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
    for (std::uint8_t missing : {0, 1, 4, 16, 21, 22, 27, 28, 32, 0x80, 0xFF})
        EXPECT_EQ(FindCategoryRule(missing), nullptr) << int(missing);
    EXPECT_TRUE(FindCategoryRule(NM_CHEAT)->gameMaster && FindCategoryRule(NM_NOTICE)->gameMaster);
    EXPECT_FALSE(FindCategoryRule(NM_NOTICE)->stateGate);
    EXPECT_TRUE(FindCategoryRule(NM_USER)->exactLength);
    EXPECT_TRUE(FindCategoryRule(NM_HELMDESK)->consoleOnly);
}
