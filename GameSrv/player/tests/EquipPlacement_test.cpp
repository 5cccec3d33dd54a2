/*
 * Checks whether an item may go to a slot and whether a character may use it at all. CanPlaceItem
 * is asked about a move between two slots and also reports which worn items the move would push
 * off; IsJobAccepted and IsItemUsable judge the character against an item's limit row. The
 * placement tests share a small set of defines and an inventory that is emptied between cases,
 * while the requirement tests need no inventory and work on plain rows and an ItemUser.
 */
#include "GameSrv/player/EquipPlacement.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/ItemManager.h"

namespace
{
// Define rows by what they are: type, sub-type.
enum Define : std::uint32_t
{
    // The values run on from 1 and pick their entry of the kinds table in SetUp as define - 1, so
    // a new define goes to the same place in both lists, and DEFINES must stay equal to the last
    // one.
    ONE_HANDED = 1, // 0 / 0
    OFF_HAND,       // 0 / 6
    TWO_HANDED,     // 0 / 3
    HELMET,         // 1 / 0
    WHOLE_COSTUME,  // 1 / 6
    COSTUME_TOP,    // 1 / 8
    COSTUME_PART,   // 1 / 9
    RING,           // 2 / 2
    LIMITED,        // 1 / 0 with limit row 1
    DEFINES = LIMITED,
};

class EquipPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::pair<std::int8_t, std::int8_t> kinds[] = {{0, 0}, {0, 6}, {0, 3}, {1, 0}, {1, 6},
                                                             {1, 8}, {1, 9}, {2, 2}, {1, 0}};
        ASSERT_TRUE(mItems.AllocItemDefine(DEFINES));
        for (std::uint32_t i = 0; i < DEFINES; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i + 1;
            row.mItemId = 7000 + i + 1;
            row.mType = kinds[i].first;
            row.mSubType = kinds[i].second;
            row.mStackLimit = 1;
            // Limit row 0 means the item has no limits; LIMITED alone points at row 1.
            row.mLimitIdx = i + 1 == LIMITED ? 1 : 0;
            ASSERT_TRUE(mItems.InsertItemDefine(row));
        }
        ASSERT_TRUE(mItems.AllocItemLimit(1));
        // Class group 3 and variant 2 let everyone through, and the levels 1 to 50 include the
        // user's level 10. What is left to refuse him is job 1101, which his job 1000 does not
        // reach.
        ItemLimitRow limit{};
        limit.mIdx = 1;
        limit.mValue8 = 3;
        limit.mValue9 = 2;
        limit.mValue10 = 1101;
        limit.mValue14 = 1101;
        limit.mValue18 = 1;
        limit.mValues19[0] = 50;
        ASSERT_TRUE(mItems.InsertItemLimit(limit));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.wearEnd = inventory::WEAR_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mUser.job = 1000;
        mUser.level = 10;
    }
    // A failed ASSERT here leaves this helper but not the test that called it. The idx of slot + 1
    // gives each record a distinct idx other than 0, and a seal of 1 makes the item one that
    // cannot be put on.
    void Hold(std::uint16_t slot, Define define, std::int8_t seal = 0)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = mInventory.Put(*mItems.GetItemDefine(define), slot, 1, placed);
        ASSERT_NE(record, nullptr);
        record->idx = slot + 1;
        record->value41 = seal;
    }
    // Copies the pushed-off slots into off whether or not the move is allowed, replacing what an
    // earlier call left there.
    bool Place(std::uint16_t from, std::uint16_t to, std::vector<std::uint16_t>& off)
    {
        Displaced displaced;
        const bool placed = CanPlaceItem(mInventory, from, to, mUser, displaced);
        off.assign(displaced.slots, displaced.slots + displaced.count);
        return placed;
    }

    cItemManager mItems;
    PlayerProgress mProgress{};
    std::array<TB_INVENTORY, inventory::SLOTS> mRecords{};
    cPlayerInventory mInventory{mRecords, mProgress};
    ItemUser mUser;
};

TEST_F(EquipPlacementTest, TheSlotTableAcceptsAndPushesOff)
{
    struct Case
    {
        const char* what;
        Define item;
        std::uint16_t to;
        std::vector<std::pair<std::uint16_t, Define>> held;
        bool placed;
        std::vector<std::uint16_t> off;
    };
    // Slots 13 and 14, like 15 and 16, form a weapon pair with the off-hand first. A two-hander
    // uses up its pair: on either slot it pushes off what the other holds, and a weapon put beside
    // it pushes it off in turn. Slot 18 takes a whole costume, which excludes the parts in 19 and
    // 21, or a costume top, which does not.
    const Case cases[] = {
        {"two-hander to the off-hand slot beside a one-hander", TWO_HANDED, 13, {{14, ONE_HANDED}}, true, {14}},
        {"two-hander to the main hand beside an off-hand", TWO_HANDED, 14, {{13, OFF_HAND}}, true, {13}},
        {"off-hand beside a one-hander", OFF_HAND, 13, {{14, ONE_HANDED}}, true, {}},
        {"off-hand beside a two-hander", OFF_HAND, 13, {{14, TWO_HANDED}}, true, {14}},
        {"one-hander beside an off-hand", ONE_HANDED, 14, {{13, OFF_HAND}}, true, {}},
        {"one-hander beside a two-hander", ONE_HANDED, 16, {{15, TWO_HANDED}}, true, {15}},
        {"one-hander into the off-hand slot", ONE_HANDED, 13, {}, false, {}},
        {"off-hand into the main-hand slot", OFF_HAND, 14, {}, false, {}},
        {"helmet to its slot", HELMET, 0, {}, true, {}},
        {"helmet to the chest", HELMET, 3, {}, false, {}},
        {"ring to its slot", RING, 7, {}, true, {}},
        {"ring to another ring slot", RING, 8, {}, false, {}},
        {"whole costume pushes its parts off", WHOLE_COSTUME, 18, {{19, COSTUME_PART}, {21, COSTUME_PART}}, true,
         {19, 21}},
        {"a part pushes the whole costume off", COSTUME_PART, 19, {{18, WHOLE_COSTUME}}, true, {18}},
        {"a part beside a costume top", COSTUME_PART, 19, {{18, COSTUME_TOP}}, true, {}},
        {"anything into the warehouse", TWO_HANDED, 160, {}, true, {}},
        {"nothing into the album", HELMET, 260, {}, false, {}},
        {"an unopened extra slot is the request's to refuse", HELMET, 11, {}, true, {}},
        {"a helmet for another job", LIMITED, 0, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        mInventory.Reset();
        // The item always starts in bag slot 40, so a case differs only in its target and in what
        // is already worn.
        Hold(40, c.item);
        for (const auto& [slot, define] : c.held)
            Hold(slot, define);
        std::vector<std::uint16_t> off;
        EXPECT_EQ(Place(40, c.to, off), c.placed) << c.what;
        // The order counts as well: the whole costume must report 19 before 21.
        EXPECT_EQ(off, c.off) << c.what;
    }
}

TEST_F(EquipPlacementTest, ASwapNeedsBothWaysAndSealedItemsStayOff)
{
    std::vector<std::uint16_t> off;
    Hold(0, HELMET);
    Hold(40, HELMET, 1);
    EXPECT_FALSE(Place(40, 0, off)); // sealed
    mInventory.Reset();
    Hold(0, HELMET);
    Hold(40, RING);
    EXPECT_FALSE(Place(40, 0, off));
    // Taking the helmet off onto the ring is a swap too, so slot 0 must accept what comes back,
    // and it takes no ring.
    EXPECT_FALSE(Place(0, 40, off)); // the ring would have to go to the helmet's slot
    mInventory.Reset();
    Hold(0, HELMET);
    Hold(40, HELMET);
    EXPECT_TRUE(Place(40, 0, off));
    EXPECT_FALSE(Place(41, 0, off)); // nothing to place
}

TEST(ItemRequirements, JobsFollowTheJobTree)
{
    struct Case
    {
        std::uint32_t job, itemJob;
        bool accepted;
    };
    // A character may use items of his own job and of the jobs on his way up the tree: for 1202
    // these are 1102 and 1000. A neighbouring branch (1101) or the earlier job of the same rank
    // (1201) does not count, and 1000 gains nothing from the jobs below it. Job 9999 is accepted
    // for an item of 1000.
    const Case cases[] = {
        {1202, 1202, true},  {1202, 1102, true}, {1202, 1000, true}, {1202, 1101, false}, {1202, 1201, false},
        {1000, 1101, false}, {6201, 6101, true}, {6201, 6000, true}, {6201, 5000, false}, {9999, 1000, true},
        {5103, 5000, true},  {5103, 5101, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsJobAccepted(c.job, c.itemJob), c.accepted) << c.job << " / " << c.itemJob;
}

TEST(ItemRequirements, EveryLimitMustPass)
{
    // A row that refuses nobody still needs these three values. Zero is a real class group and a
    // real variant, as two cases below show, and the highest level has to lie above the user's 20.
    ItemLimitRow open{};
    open.mValue8 = 3;
    open.mValue9 = 2;
    open.mValues19[0] = 100;
    ItemUser user;
    user.classGroup = 1;
    user.classVariant = 1;
    user.job = 1202;
    user.level = 20;
    user.serverType = _E_ST_ID_FIELD_;
    user.map = 2;
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(ItemLimitRow&);
        bool usable;
    };
    // Each case changes one rule of the open row, so a refusal can come from that rule only. The
    // job rule takes effect when both of its fields are set: 1101 in one field alone passes, in
    // both it refuses job 1202. Level bounds are inclusive, so a lowest level of 20 accepts level
    // 20. A restriction value that is not known refuses.
    const Case cases[] = {
        {"no limits", [](ItemLimitRow&) {}, true},
        {"another class group", [](ItemLimitRow& l) { l.mValue8 = 0; }, false},
        {"this class group", [](ItemLimitRow& l) { l.mValue8 = 1; }, true},
        {"another class variant", [](ItemLimitRow& l) { l.mValue9 = 0; }, false},
        {"an ancestor job", [](ItemLimitRow& l) { l.mValue10 = l.mValue14 = 1102; }, true},
        {"a foreign job", [](ItemLimitRow& l) { l.mValue10 = l.mValue14 = 1101; }, false},
        {"one job field only", [](ItemLimitRow& l) { l.mValue10 = 1101; }, true},
        {"below the lowest level", [](ItemLimitRow& l) { l.mValue18 = 21; }, false},
        {"above the highest level", [](ItemLimitRow& l) { l.mValues19[0] = 19; }, false},
        {"the lowest level itself", [](ItemLimitRow& l) { l.mValue18 = 20; }, true},
        {"tutorial only", [](ItemLimitRow& l) { l.mValues19[1] = 2; }, false},
        {"field only", [](ItemLimitRow& l) { l.mValues19[1] = 3; }, true},
        {"field off map 1", [](ItemLimitRow& l) { l.mValues19[1] = 4; }, true},
        {"unknown restriction", [](ItemLimitRow& l) { l.mValues19[1] = 9; }, false},
        {"a make skill", [](ItemLimitRow& l) { l.mValues19[2] = 2; }, false},
        {"a guild", [](ItemLimitRow& l) { l.mValue26 = 2; }, false},
    };
    for (const Case& c : cases)
    {
        ItemLimitRow limit = open;
        c.change(limit);
        EXPECT_EQ(IsItemUsable(&limit, user), c.usable) << c.what;
    }
    // An item without a limit row is open to everyone.
    EXPECT_TRUE(IsItemUsable(nullptr, user));
    ItemLimitRow skill = open;
    skill.mValues19[2] = 2;
    skill.mValue22 = 5;
    // The skill sits in the second entry, so the check has to look past the first. The same skill
    // 2 was refused in the table while the user had none.
    user.makeSkills[1] = {2, 5};
    EXPECT_TRUE(IsItemUsable(&skill, user));
    ItemLimitRow guild = open;
    // The lower grade number ranks higher: 1 is required, so grade 2 fails and grade 1 passes. The
    // user keeps these values from step to step, so the last refusal is due to guildKind alone.
    guild.mValue26 = 1;
    user.guildIdx = 9;
    user.guildGrade = 2;
    EXPECT_FALSE(IsItemUsable(&guild, user));
    user.guildGrade = 1;
    EXPECT_TRUE(IsItemUsable(&guild, user));
    user.guildKind = 1;
    EXPECT_FALSE(IsItemUsable(&guild, user));
}
} // namespace
