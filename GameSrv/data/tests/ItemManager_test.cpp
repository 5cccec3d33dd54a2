#include "GameSrv/data/ItemManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "GameSrv/data/ItemNpcStoreScript.h"
#include "TableFixture.h"

namespace
{
ItemDefineRow DefineRow(uint32_t idx, uint32_t itemId, int8_t type, uint32_t abilityIdx = 0, uint32_t limitIdx = 0)
{
    ItemDefineRow row{};
    row.mIdx = idx;
    row.mItemId = itemId;
    row.mType = type;
    row.mSubType = 5;
    row.mAbilityIdx = abilityIdx;
    row.mLimitIdx = limitIdx;
    return row;
}

class ItemManagerTest : public TableFixture
{
protected:
    // Three items: 1 with ability 1 (cool-time list 1) and limit 1, 2 without either, 3 naming rows beyond the
    // tables.
    void FillTables()
    {
        ASSERT_TRUE(mItems.AllocItemDefine(3));
        ASSERT_TRUE(mItems.InsertItemDefine(DefineRow(1, 5001, 2, 1, 1)));
        ASSERT_TRUE(mItems.InsertItemDefine(DefineRow(2, 5002, 3)));
        ASSERT_TRUE(mItems.InsertItemDefine(DefineRow(3, 5001, 4, 9, 9)));  // same item id: the first row keeps it
        ASSERT_TRUE(mItems.AllocItemAbility(1));
        ItemAbilityRow ability{};
        ability.mIdx = 1;
        ability.mCooltimeIdx = 1;
        ASSERT_TRUE(mItems.InsertItemAbility(ability));
        ASSERT_TRUE(mItems.AllocItemLimit(1));
        ItemLimitRow limit{};
        limit.mIdx = 1;
        limit.mValue8 = 2;
        ASSERT_TRUE(mItems.InsertItemLimit(limit));
        ASSERT_TRUE(mItems.AllocItemCooltime(1));
        const ItemCooltimeEntry entries[2] = {{0, 7, 1500, 0}, {0, 8, 3000, 1}};
        ASSERT_TRUE(mItems.InsertItemCooltime(1, entries));
    }

    cItemManager mItems;
};

TEST_F(ItemManagerTest, LookUpsAtTheTableBounds)
{
    FillTables();
    EXPECT_EQ(ITEMMANAGER, &mItems);
    struct Case
    {
        uint32_t idx;
        bool valid;
        uint8_t type;
    } cases[] = {{0, false, 14}, {1, true, 2}, {3, true, 4}, {4, false, 14}, {0xFFFFFFFFu, false, 14}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(mItems.IsValidItemIndex(c.idx), c.valid) << c.idx;
        EXPECT_EQ(mItems.GetItemDefine(c.idx) != nullptr, c.valid) << c.idx;
        EXPECT_EQ(mItems.GetItemType(c.idx), c.type) << c.idx;
        EXPECT_EQ(mItems.GetItemSubType(c.idx), c.valid ? 5 : 14) << c.idx;
    }
    EXPECT_TRUE(mItems.IsItemType(2, 3));
    EXPECT_FALSE(mItems.IsItemType(4, 14));
    EXPECT_EQ(uint32_t{mItems.FindItemDefine(5001)->mIdx}, 1u);
    EXPECT_EQ(mItems.FindItemDefine(5003), nullptr);
}

TEST_F(ItemManagerTest, ChainedLookUps)
{
    FillTables();
    EXPECT_NE(mItems.GetItemAbility(1), nullptr);
    ASSERT_NE(mItems.GetItemLimit(1), nullptr);
    EXPECT_EQ(mItems.GetItemLimit(1)->mValue8, 2);
    // Row number 0 in the define row: no limit although the limit table is loaded.
    EXPECT_EQ(mItems.GetItemLimit(2), nullptr);
    EXPECT_EQ(mItems.GetItemAbility(2), nullptr);
    // Row numbers beyond the announced counts.
    EXPECT_EQ(mItems.GetItemAbility(3), nullptr);
    EXPECT_EQ(mItems.GetItemLimit(3), nullptr);
    EXPECT_EQ(mItems.GetItemTarot(1), nullptr);  // a table never counted
    const ItemCooltimeSlot* cooltime = mItems.GetItemCooltime(1);
    ASSERT_NE(cooltime, nullptr);
    ASSERT_NE(cooltime->mpHead, nullptr);
    EXPECT_EQ(cooltime->mpHead->mFirst, 7u);
    ASSERT_NE(cooltime->mpHead->mpNext, nullptr);
    EXPECT_EQ(cooltime->mpHead->mpNext->mSecond, 3000u);
    EXPECT_EQ(cooltime->mpHead->mpNext->mpNext, nullptr);
    EXPECT_EQ(mItems.GetItemCooltime(2), nullptr);
}

TEST_F(ItemManagerTest, RowsOutsideTheirTableAreRefused)
{
    ASSERT_TRUE(mItems.AllocItemDefine(2));
    struct Case
    {
        uint32_t idx;
        bool stored;
    } cases[] = {{0, false}, {3, false}, {0xFFFFFFFFu, false}, {2, true}, {2, false}, {1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(mItems.InsertItemDefine(DefineRow(c.idx, 100 + c.idx, 1)), c.stored) << c.idx;
    EXPECT_TRUE(mItems.IsDefineComplete());
    EXPECT_EQ(mItems.FindItemDefine(100), nullptr);
    EXPECT_EQ(mItems.FindItemDefine(103), nullptr);

    ASSERT_TRUE(mItems.AllocItemCooltime(1));
    EXPECT_FALSE(mItems.InsertItemCooltime(2, {}));
    EXPECT_FALSE(mItems.IsCooltimeComplete());
    EXPECT_TRUE(mItems.InsertItemCooltime(1, {}));
    EXPECT_TRUE(mItems.IsCooltimeComplete());

    ASSERT_TRUE(mItems.AllocItemChange(1));
    ItemChangeRow change{};
    change.mIdx = 1;
    EXPECT_FALSE(mItems.IsChangeComplete());
    EXPECT_TRUE(mItems.InsertItemChange(change));
    EXPECT_TRUE(mItems.IsChangeComplete());
    // A table whose count never arrived is complete with 0 rows of 0.
    EXPECT_TRUE(mItems.IsEnhancedRateComplete());
    // A new count replaces the table.
    ASSERT_TRUE(mItems.AllocItemDefine(1));
    EXPECT_EQ(uint32_t{mItems.GetItemDefine(1)->mIdx}, 0u);
    EXPECT_EQ(mItems.FindItemDefine(101), nullptr);
}

TEST_F(ItemManagerTest, MasksAndWireRecord)
{
    EXPECT_EQ(cItemManager::GetItemSubTypeMask(3), 10u);
    EXPECT_EQ(cItemManager::GetItemSubTypeMask(6), 15u);
    EXPECT_EQ(cItemManager::GetItemSubTypeMask(7), 0u);
    EXPECT_EQ(cItemManager::GetMatchTypeMask(1), 9u);
    EXPECT_EQ(cItemManager::GetMatchTypeMask(4), 1u);
    EXPECT_EQ(cItemManager::GetMatchTypeMask(0), 0u);
    // Subtype 5 (mask 2) fits slot kind 2 (mask 5) nowhere; subtype 4 (mask 6) does.
    EXPECT_EQ(cItemManager::GetItemSubTypeMask(5) & cItemManager::GetMatchTypeMask(2), 0u);
    EXPECT_NE(cItemManager::GetItemSubTypeMask(4) & cItemManager::GetMatchTypeMask(2), 0u);

    TB_INVENTORY record{};
    record.idx = 77;
    record.itemIdx = 0x5A5A5A5A;
    record.itemId = 5001;
    record.slot = 12;
    record.count = 34;
    record.slotValues[5] = 9;
    record.useMark = 1;
    record.value46 = 0x1234;
    uint8_t wire[sizeof(ItemWireRecord) + 1];
    std::memset(wire, 0xEE, sizeof(wire));
    CopyInventoryRecord(reinterpret_cast<ItemWireRecord*>(wire), &record);
    int16_t slot;
    int16_t count;
    std::memcpy(&slot, wire + 8, 2);
    std::memcpy(&count, wire + 10, 2);
    EXPECT_EQ(slot, 12);
    EXPECT_EQ(count, 34);
    EXPECT_EQ(wire[41], 0x34);
    EXPECT_EQ(wire[43], 0xEE);  // exactly 43 bytes written
    for (size_t i = 0; i + 4 <= sizeof(ItemWireRecord); ++i)
    {
        uint32_t value;
        std::memcpy(&value, wire + i, 4);
        EXPECT_NE(value, 0x5A5A5A5Au) << "row number at offset " << i;
    }
}

TEST_F(ItemManagerTest, GroundItemIndexAfterTheWrap)
{
    EXPECT_EQ(mItems.GenerateItemObjectIdx(nullptr), 1u);
    EXPECT_EQ(mItems.GenerateItemObjectIdx(nullptr), 2u);
    cItemManager wrapped;
    const std::set<uint32_t> live = {1, 2, 4};
    auto isLive = [&](uint32_t idx) { return live.count(idx) != 0; };
    wrapped.SetObjectIndexForTest(0xFFFFFFFEu);
    EXPECT_EQ(wrapped.GenerateItemObjectIdx(isLive), 0xFFFFFFFFu);
    EXPECT_EQ(wrapped.GenerateItemObjectIdx(isLive), 3u);  // 0 becomes 1; 1 and 2 are in use
    EXPECT_EQ(wrapped.GenerateItemObjectIdx(isLive), 5u);
}

TEST_F(ItemManagerTest, TextTables)
{
    Write("Item_NpcStore.txt", "npc_store 101 { tab 0 100 0 { 5001 } }\n");
    Write("Item_Set.txt", "10\t2\tiron set two\t3\t1.5\t0\t0\t0\n10\t2\tagain\t4\t9\t0\t0\t0\n10\t3\tiron\t3\t2\t5\t1\t900\n");
    Write("item_disjointlist.txt", "5001\t301\t600000\t2\n5001\t302\t400000\t1\n");
    std::string pc;
    for (unsigned i = 1; i <= 11; ++i)
        pc += "1\t" + std::to_string(6000 + i) + "\t0\n";
    pc += "2\t100\t258\n2\t200\t1\n2\t300\t2\n";
    Write("item_pc.txt", pc);
    ASSERT_TRUE(mItems.LoadItemScripts()) << mItems.GetLoadError();
    ASSERT_NE(ITEMNPCSTORESCRIPT, nullptr);
    EXPECT_NE(mItems.GetNpcStoreScript()->GetNpcStore(101), nullptr);
    const ItemSetMap* set = mItems.GetItemSet(10);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->at(2)->mTypeA, 3);  // the first row of a piece count stays
    EXPECT_FLOAT_EQ(set->at(3)->mValueB, 1.0f);  // the name with blanks shifts nothing
    EXPECT_EQ(set->at(3)->mActiveIdx, 900u);
    EXPECT_EQ(mItems.GetItemSet(11), nullptr);
    ASSERT_NE(mItems.GetDisjointList(5001), nullptr);
    EXPECT_EQ(mItems.GetDisjointList(5001)->size(), 2u);
    EXPECT_EQ(mItems.GetDisjointList(5002), nullptr);
    EXPECT_TRUE(mItems.IsPCItem(6010));
    EXPECT_FALSE(mItems.IsPCItem(6011));  // eleventh in the file
    ASSERT_NE(mItems.GetPCItemEntry(10), nullptr);
    EXPECT_EQ(mItems.GetPCItemEntry(10)->mItemId, 6011u);
    EXPECT_EQ(mItems.GetPCItemEntry(11), nullptr);
    EXPECT_EQ(mItems.GetPCValues()[0].mByte, 2);  // 258 keeps its low 8 bits
    EXPECT_EQ(mItems.GetPCValues()[2].mValue, 300u);

    struct Case
    {
        const char* file;
        std::string text;
    } cases[] = {
        {"item_pc.txt", pc + "2\t400\t3\n"},  // a fourth value row
        {"item_pc.txt", "3\t1\t1\n"},
        {"item_pc.txt", "1\t6001\n"},
        {"Item_Set.txt", "10\t2\tx\t3\t1.5\t0\t0\n"},
        {"Item_NpcStore.txt", "npc_store 101 {"},
    };
    for (const Case& c : cases)
    {
        Write(c.file, c.text);
        cItemManager items;
        EXPECT_FALSE(items.LoadItemScripts()) << c.file << ": " << c.text;
        Write("Item_NpcStore.txt", "npc_store 101 { tab 0 100 0 { 5001 } }\n");
        Write("Item_Set.txt", "");
        Write("item_pc.txt", "");
    }
    Remove("item_disjointlist.txt");
    cItemManager missing;
    EXPECT_FALSE(missing.LoadItemScripts());
}
} // namespace
