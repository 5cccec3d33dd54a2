// NPC stores, tutorial modes and the automatic-message monsters.
#include "GameSrv/data/ItemNpcStoreScript.h"

#include <gtest/gtest.h>

#include "GameSrv/data/AutoMessageScript.h"
#include "GameSrv/data/TutorialModeScript.h"
#include "TableFixture.h"

namespace
{
using ItemNpcStoreScriptTest = TableFixture;

std::string Store(unsigned tabs)
{
    std::string text = "npc_store 101 {\n";
    for (unsigned i = 0; i < tabs; ++i)
        text += " tab 0 150 " + std::to_string(i) + " { 301 302 }\n";
    return text + "}\n";
}

TEST_F(ItemNpcStoreScriptTest, TabsAndItems)
{
    Write("Item_NpcStore.txt", Store(7) + "npc_store 102 { tab 1 100 257 { } }\n");
    cItemNpcStoreScript table;
    ASSERT_TRUE(table.Load()) << table.GetLoadError();
    const NpcStore* store = table.GetNpcStore(101);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->size(), 7u);
    EXPECT_EQ(cItemNpcStoreScript::GetTab(store, 7), nullptr);  // index equal to the tab count
    ASSERT_NE(cItemNpcStoreScript::GetTab(store, 6), nullptr);
    EXPECT_EQ(cItemNpcStoreScript::GetTab(store, 6)->mPurchaseByte, 6);
    EXPECT_TRUE(cItemNpcStoreScript::HasItem(store, 0, 302));
    EXPECT_FALSE(cItemNpcStoreScript::HasItem(store, 0, 303));
    EXPECT_FALSE(cItemNpcStoreScript::HasItem(store, 7, 301));
    const NpcStore* empty = table.GetNpcStore(102);
    EXPECT_FALSE(cItemNpcStoreScript::HasItem(empty, 0, 0));
    EXPECT_EQ(cItemNpcStoreScript::GetTab(empty, 0)->mPurchaseByte, 1);  // 257 keeps its low 8 bits
    EXPECT_EQ(table.GetNpcStore(103), nullptr);
}

TEST_F(ItemNpcStoreScriptTest, PriceRates)
{
    struct Case
    {
        uint32_t rate;
        int32_t price;
        uint32_t sells;
    } cases[] = {{150, 10, 15}, {100, 33, 33}, {33, 10, 3}, {150, -10, 0}, {0, 10, 0}};
    for (const Case& c : cases)
    {
        NpcStoreTab tab{0, c.rate, 0, {}};
        EXPECT_EQ(cItemNpcStoreScript::GetSellPrice(tab, c.price), c.sells) << c.rate << " " << c.price;
    }
}

TEST_F(ItemNpcStoreScriptTest, RefusedStores)
{
    const std::string cases[] = {
        Store(8),                                          // an eighth tab
        "npc_store 101 { tab 0 100 0 { 301 potion } }\n",  // a word in the item block
        Store(1) + Store(1),                               // repeated store
        "npc_store 101 { shop }\n",
        "store 101 { }\n",
        "npc_store 101 { tab 0 100 0 { 301 ",
    };
    for (const std::string& text : cases)
    {
        Write("Item_NpcStore.txt", text);
        cItemNpcStoreScript table;
        EXPECT_FALSE(table.Load()) << text;
    }
}

TEST_F(ItemNpcStoreScriptTest, TutorialModes)
{
    struct Case
    {
        const char* text;
        bool loads;
    } cases[] = {
        {"images { a.dds b.dds }\nmode 1 { startposIndex 200101 object { 1 2 3 } dietextIndex 5 }\n", true},
        {"mode 1 { startposIndex 200101 }\n", false},                         // no dietextIndex
        {"mode 1 { startposIndex 1 dietextIndex 1 }\nmode 1 { startposIndex 1 dietextIndex 1 }\n", false},
        {"mode 1 { startposIndex 1 dietextIndex 1 speed 3 }\n", false},
        {"mode 1 { objectimage 4 { x } image { y } startposIndex 1 dietextIndex 1 }\n", true},
        {"level 1 { }\n", false},
    };
    for (const Case& c : cases)
    {
        Write("tutorialmode.txt", c.text);
        cTutorialModeScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.text << table.GetLoadError();
    }
    Write("tutorialmode.txt", cases[0].text);
    cTutorialModeScript table;
    ASSERT_TRUE(table.Load());
    ASSERT_NE(table.Find(1), nullptr);
    EXPECT_EQ(table.Find(1)->startposIndex, 200101);
    EXPECT_EQ(table.Find(1)->dietextIndex, 5);
    EXPECT_EQ(TUTORIALMODESCRIPT, &table);
}

TEST_F(ItemNpcStoreScriptTest, AutoMessageMonsters)
{
    Write("twitter_automsg.txt", "1001 1002 // bosses\n1003\n");
    cAutoMessageScript table;
    ASSERT_TRUE(table.Load());
    EXPECT_TRUE(table.IsRegistered(1003));
    EXPECT_FALSE(table.IsRegistered(1004));
    Write("twitter_automsg.txt", "1001 1002 1001\n");
    cAutoMessageScript repeated;
    EXPECT_FALSE(repeated.Load());
    Remove("twitter_automsg.txt");
    EXPECT_FALSE(repeated.Load());
}
} // namespace
