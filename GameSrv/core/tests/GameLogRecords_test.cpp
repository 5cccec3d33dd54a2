// The typed log records as the log collector receives them: lengths, entries and the inventory filter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/tests/WorldLinkKit.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemManager.h"

namespace
{
using GameLogRecords = WorldLogLink;

// Builds a record that counts as held, since both its index and its count can be set non-zero. The
// item id is derived as 5000 + itemIdx, so item 6 gives 5006, and 41 and 42 get distinct values so
// that a test can tell which source byte landed in which log field.
TB_INVENTORY Item(std::int32_t idx, std::int32_t itemIdx, std::int16_t count)
{
    TB_INVENTORY item{};
    item.idx = idx;
    item.itemIdx = itemIdx;
    item.itemId = 5000 + itemIdx;
    item.count = count;
    item.value41 = 1;
    item.value42 = 42;
    return item;
}
} // namespace

TEST_F(GameLogRecords, DropCountersCarryTheirEntries)
{
    const std::vector<LogDropItemEntry> entries = {{1, 2, 3, 4, 5, 0}, {6, 7, 8, 9, 10, 1}, {11, 12, 13, 14, 15, 0}};
    ASSERT_TRUE(game.LogWriter().LogDropItemEvent(entries.data(), 3));
    const std::string record = NextRecord();
    // The exact length pins the layout: the fixed part plus three entries with nothing between or
    // after them.
    ASSERT_EQ(record.size(), 209u);
    const auto fixed = cLinkPeer::Read<LogDropItemRecord>(record);
    EXPECT_EQ(fixed.kind, eLOG_KIND_DROPITEM);
    EXPECT_EQ(fixed.serverNo, 4u);
    EXPECT_EQ(fixed.channelNo, 9u);
    EXPECT_EQ(fixed.count, 3);
    EXPECT_STREQ(fixed.hostName, "log-host");
    // The entries must follow the fixed part byte for byte, so a changed entry layout on either
    // side fails here.
    EXPECT_EQ(std::memcmp(record.data() + sizeof(fixed), entries.data(), 3 * sizeof(LogDropItemEntry)), 0);
}

TEST_F(GameLogRecords, SnapshotLeavesGuildStorageAndEmptyRecordsOut)
{
    std::vector<TB_INVENTORY> inventory(INVENTORY_RECORD_COUNT);
    // 458 is the first position left out of the snapshot; 457, filled below, is the last one
    // taken. Both records here are otherwise valid, so only their position can exclude them.
    inventory[458] = Item(10, 1, 1);
    inventory[607] = Item(11, 2, 3);
    ASSERT_TRUE(game.LogWriter().LogInventorySnapshot(77, inventory.data()));
    std::string record = NextRecord();
    // A snapshot with nothing to list is still sent, as its 162-byte fixed part with a count of 0.
    ASSERT_EQ(record.size(), 162u);
    EXPECT_EQ(cLinkPeer::Read<LogInventorySnapshotRecord>(record).count, 0u);

    // Positions 458 and 607 stay filled for the second snapshot. Of the four records added, 40
    // fails on its count and 157 on its index, which leaves 0 and 457: 162 + 2 * 20 = 202 bytes.
    inventory[0] = Item(20, 3, 1);
    inventory[40] = Item(21, 4, 0);  // no count
    inventory[157] = Item(0, 5, 2);  // no record
    inventory[457] = Item(22, 6, 9);
    ASSERT_TRUE(game.LogWriter().LogInventorySnapshot(77, inventory.data()));
    record = NextRecord();
    ASSERT_EQ(record.size(), 162u + 2 * 20u);
    const auto fixed = cLinkPeer::Read<LogInventorySnapshotRecord>(record);
    EXPECT_EQ(fixed.count, 2u);
    EXPECT_EQ(fixed.characterIdx, 77u);
    EXPECT_EQ(fixed.time.fraction, 0u);
    LogInventorySnapshotEntry last;
    // The second entry starts at 162 + 20 = 182. Entries are packed in inventory order without
    // gaps for skipped records, so this one is position 457.
    std::memcpy(&last, record.data() + 162 + 20, sizeof(last));
    EXPECT_EQ(last.recordIdx, 22u);
    EXPECT_EQ(last.item8, 5006u);
    EXPECT_EQ(last.count, 9u);
    EXPECT_EQ(last.seal, 1u);
    EXPECT_EQ(last.item42, 42u);
}

TEST_F(GameLogRecords, InventoryChangesOfCommonItemsAreNotLogged)
{
    cItemManager items;
    // The position in this table plus one is the item index the cases use: item 2 is type 4,
    // subtype 4.
    struct Define
    {
        std::int8_t type, subType;
    } defines[] = {{3, 0}, {4, 4}, {4, 5}, {4, 3}, {3, 1}};
    ASSERT_TRUE(items.AllocItemDefine(std::size(defines)));
    for (std::uint32_t i = 0; i < std::size(defines); ++i)
    {
        ItemDefineRow row{};
        row.mIdx = i + 1;
        row.mItemId = 100 + i;
        row.mType = defines[i].type;
        row.mSubType = defines[i].subType;
        ASSERT_TRUE(items.InsertItemDefine(row));
    }
    // A change is dropped only when reason 2, a mark of 0 and one of the first three definitions
    // come together. The last three cases each break one condition: another reason, a mark of 1,
    // and item 9, which has no definition.
    struct Case
    {
        std::uint8_t reason;
        std::int32_t itemIdx;
        std::int8_t mark; // the record's byte at 44
        bool logged;
    } cases[] = {{2, 1, 0, false}, {2, 2, 0, false}, {2, 3, 0, false}, {2, 4, 0, true}, {2, 5, 0, true},
                 {1, 1, 0, true},  {2, 1, 1, true},  {2, 9, 0, true}};
    for (const Case& c : cases)
    {
        TB_INVENTORY item = Item(30, c.itemIdx, 1);
        item.value44 = c.mark;
        // The call returns true for a filtered change as well, so its result can't tell whether a
        // record was sent.
        EXPECT_TRUE(game.LogWriter().LogInventoryEvent(c.reason, 7, item, "ITEM(=%d)", c.itemIdx));
        // A marker behind it: the next record tells whether the change was logged.
        ASSERT_TRUE(game.LogWriter().LogSkillEvent(1, 2, 3, 4));
        std::string record = NextRecord();
        if (c.logged)
        {
            // The text is the index's digits plus 7 characters, "ITEM(=" and ")", with no
            // terminator: item 4 adds 8 bytes.
            ASSERT_EQ(record.size(), sizeof(LogInventoryRecord) + std::to_string(c.itemIdx).size() + 7);
            const auto fixed = cLinkPeer::Read<LogInventoryRecord>(record);
            EXPECT_EQ(fixed.kind, eLOG_KIND_INVENTORY);
            EXPECT_EQ(fixed.reason, c.reason);
            EXPECT_EQ(fixed.item8, static_cast<std::uint32_t>(5000 + c.itemIdx));
            EXPECT_EQ(record.substr(sizeof(fixed)), "ITEM(=" + std::to_string(c.itemIdx) + ")");
            record = NextRecord();
        }
        EXPECT_EQ(record.size(), sizeof(LogSkillRecord)) << int(c.reason) << " " << c.itemIdx;
        EXPECT_EQ(static_cast<std::uint8_t>(record[0]), eLOG_KIND_SKILL);
    }
}

TEST_F(GameLogRecords, PaidInfluenceEntriesAreTakenFromTheirSaveRecords)
{
    // Each byte holds its offset plus one, so a value in the entry reveals where it was copied
    // from.
    std::vector<std::uint8_t> saved(INFLUENCE_SAVE_RECORD_SIZE);
    for (std::size_t i = 0; i < saved.size(); ++i)
        saved[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(game.LogWriter().LogInfCashEvent(5, 1, saved.data(), 1));
    const std::string record = NextRecord();
    ASSERT_EQ(record.size(), 147u + 75u);
    LogInfCashEntry entry;
    std::memcpy(&entry, record.data() + 147, sizeof(entry));
    // Offsets 13 to 16 hold 0x0E to 0x11, read as a little-endian number. The source is unaligned
    // and out of step with the entry: the byte at 12 lands after these four, in value16.
    EXPECT_EQ(entry.value12, 0x11100F0Eu); // from 13
    EXPECT_EQ(entry.value16, 13u);         // the byte at 12
    EXPECT_EQ(entry.byte20, 18u);          // from 17
    EXPECT_EQ(entry.value53, 0x36353433u); // from 50
    EXPECT_EQ(entry.byte58, 56u);          // from 55
    EXPECT_EQ(entry.value72, 0x4746u);     // from 69
    EXPECT_EQ(entry.byte74, 72u);          // from 71
}

TEST_F(GameLogRecords, FormattedMessagesFollowTheFixedPart)
{
    ASSERT_TRUE(game.LogWriter().LogMoneyEvent(12, 300, 4000, "ITEM_EXCHANGE::Character(=%d):Money(=%d)", 13, 300));
    const std::string record = NextRecord();
    const auto fixed = cLinkPeer::Read<LogMoneyRecord>(record);
    EXPECT_EQ(fixed.kind, eLOG_KIND_MONEY);
    EXPECT_EQ(fixed.serverNo, 4u);
    EXPECT_EQ(fixed.moneyAfter, 4000u);
    // The comparison runs to the record's end, so a trailing terminator or padding would fail it.
    EXPECT_EQ(record.substr(sizeof(fixed)), "ITEM_EXCHANGE::Character(=13):Money(=300)");
}

TEST_F(GameLogRecords, SystemLinesGoToTheConsoleOnlyWithTheEventOption)
{
    for (const bool echo : {false, true})
    {
        OPTIONS.event = echo;
        // The sink keeps lines across passes; without this the second pass would find two.
        log.clear();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(cGameProcess::WriteLog("Line(=%d)", 7));
        std::fflush(stdout);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, std::vector<std::string>{"Line(=7)"});
        // The log gets the line in both passes; the console copy has its newline in front, not
        // behind.
        EXPECT_EQ(console, echo ? "\nLine(=7)" : "");
    }
    // The loop ends with the event option on, which would otherwise carry over into later tests.
    ResetGameSrvSettings();
}
