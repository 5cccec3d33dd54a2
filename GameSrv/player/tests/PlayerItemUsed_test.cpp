// What a consumption shows the character: one NM_ITEM 84 per bag record it took units from, in the order taken,
// each record as it stands after it.
#include "GameSrv/player/PlayerItemUsed.h"

#include <cstring>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/protocol/ItemConsumeProtocol.h"

namespace
{
constexpr std::uint32_t POTION = 1; // define row 1: item 5001, stacks of 10

// Each case runs one path: Stored() fills two stacks, the test lowers or removes them by hand as a
// consumption would, and SendItemUses() must turn the list of taken units into notices. The item
// manager holds one define, so both stacks are the same item and differ by idx, slot and count.
class PlayerItemUsed : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        ItemDefineRow potion{};
        potion.mIdx = POTION;
        potion.mItemId = 5001;
        potion.mType = 3;
        potion.mStackLimit = 10;
        ASSERT_TRUE(mItems.AllocItemDefine(1));
        ASSERT_TRUE(mItems.InsertItemDefine(potion));
        PlayerProgress progress{};
        progress.backEnd = inventory::BAG_END_FIRST;
        player.Character().SetProgress(progress);
    }
    // Puts a stack in the slot, then overwrites its idx with a known number so a notice can be
    // matched to its record. A failed ASSERT in here returns from this helper alone; the test body
    // would carry on.
    void Stored(std::uint16_t slot, std::int16_t count, std::int32_t idx)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = player.Inventory().Put(*mItems.GetItemDefine(POTION), slot, count, placed);
        ASSERT_NE(record, nullptr);
        record->idx = idx;
    }

    cItemManager mItems;
};
} // namespace

TEST_F(PlayerItemUsed, EachRecordTakenFromIsShownAsItStandsAfter)
{
    struct Shown
    {
        std::int32_t idx;
        std::int16_t slot;
        std::int16_t count;
    };
    struct Taken
    {
        std::uint16_t slot;
        std::int16_t units;
    };
    // The counts in taken are units removed and those in shown are units left. With 3 units in
    // slot 33 and 4 in slot 35, taking 3 and 2 leaves 0 and 2, so two notices are due in that
    // order.
    struct Case
    {
        const char* name;
        std::vector<Taken> taken;
        std::vector<Shown> shown;
    } cases[] = {
        {"part of the first stack", {{33, 2}}, {{11, 33, 1}}},
        {"the first stack used up", {{33, 3}}, {{11, 33, 0}}},
        {"on into the next stack", {{33, 3}, {35, 2}}, {{11, 33, 0}, {12, 35, 2}}},
        {"every unit", {{33, 3}, {35, 4}}, {{11, 33, 0}, {12, 35, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        player.Inventory().Reset();
        Stored(33, 3, 11);
        Stored(35, 4, 12);
        // Each record as a consumption leaves it: fewer units, or removed with its last.
        std::vector<TB_INVENTORY> taken;
        for (const Taken& t : c.taken)
        {
            TB_INVENTORY* record = player.Inventory().Slot(t.slot);
            // Copied before the units are taken off, because the record may be removed below while
            // the list still needs its idx and slot. The copy's count then carries the units
            // taken, not what remains.
            TB_INVENTORY copy = *record;
            copy.count = t.units;
            taken.push_back(copy);
            player.Inventory().AddCount(record, -t.units);
            if (record->count == 0)
            {
                ASSERT_TRUE(player.Inventory().Remove(record));
            }
        }
        sends.sent.clear();
        SendItemUses(player, taken);
        const auto notices = SentTo(41, NM_ITEM, NM_ITEM_USED);
        // The loop below indexes c.shown by notice number, so a differing count has to stop the
        // test here.
        ASSERT_EQ(notices.size(), c.shown.size());
        for (std::size_t i = 0; i < notices.size(); ++i)
        {
            ASSERT_EQ(notices[i].size(), sizeof(MsgItemUsed));
            MsgItemUsed notice{};
            std::memcpy(&notice, notices[i].data(), sizeof(notice));
            // The unary plus hands EXPECT_EQ a value; without it the macro would bind a reference
            // to the message's own field.
            EXPECT_EQ(+notice.item.idx, c.shown[i].idx);
            EXPECT_EQ(+notice.item.itemId, 5001);
            EXPECT_EQ(+notice.item.slot, c.shown[i].slot);
            EXPECT_EQ(+notice.item.count, c.shown[i].count);
        }
    }
}
