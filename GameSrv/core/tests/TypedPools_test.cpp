/*
 * Exercises the pools that hand out keyed records, checking both the lookup results and the free
 * count. Most pools file a record in a set or list that the owner holds, so the test passes that
 * owner with each call; the name and party pools keep their own index instead. A removed or
 * refused record goes back to a free list and is handed out again, which is why exact free counts
 * and equal addresses can be expected. Pools with a time limit take the current time as an
 * argument, so no test waits.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameSrv/services/CalendarTime.h"
#include "GameSrv/services/pools/CooltimePool.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/pools/ItemBillPool.h"
#include "GameSrv/services/pools/ItemCountPool.h"
#include "GameSrv/services/pools/NamePools.h"
#include "GameSrv/services/pools/PartyJoinPool.h"
#include "GameSrv/services/pools/PvPObjectPool.h"
#include "GameSrv/services/pools/SkillTargetPool.h"
#include "GameSrv/services/pools/SummonPatternPool.h"
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/services/pools/ThemeUserPool.h"

namespace
{
class TypedPools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The line is only a view, so its text is copied into mLog to be compared after the call.
        mPrevious = SetLogSink([this](std::string_view line) {
            mLog.emplace_back(line);
            return true;
        });
    }
    // The sink holds a pointer to this fixture, so the previous one must be back before the
    // fixture is destroyed.
    void TearDown() override { SetLogSink(std::move(mPrevious)); }

    // As a fixture member it exists before a test body creates its pool and outlives that pool.
    cMemoryPool mAllocator;
    std::vector<std::string> mLog;
    LogSink mPrevious;
};

constexpr std::time_t NOW = 1700000000;
} // namespace

TEST_F(TypedPools, DuplicateKeyIsRefusedAndItsNodeReturnsToTheFreeList)
{
    cCooltimePool pool;
    NodeSet owner;
    CooltimeRecord* first = pool.Add(owner, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // The free count rises from 0 to 1 here, so the refused Add had already taken a new node
    // before it found key 5 in use.
    EXPECT_EQ(pool.Add(owner, 5), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u); // the refused node went back
    CooltimeRecord* second = pool.Add(owner, 6);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u); // and was handed out again
    EXPECT_EQ(pool.Find(owner, 5), first);
    // The owner gives its records back before the pool goes, as a player does at its release.
    pool.Remove(owner, first);
    pool.Remove(owner, second);
    // Two nodes, not three: the one refused for the second key 5 became the record for key 6.
    EXPECT_EQ(pool.GetFreeCount(), 2u);
}

TEST_F(TypedPools, RemovedRecordIsReusedWithItsOldContents)
{
    cItemCountPool pool;
    NodeSet owner;
    ItemCountRecord* record = pool.Add(owner, 9, 40, 3);
    pool.Remove(owner, record);
    // Removing the last record must clear both ways into the set, or the owner would still point
    // at a node now on the free list.
    EXPECT_EQ(owner.head, nullptr);
    EXPECT_EQ(owner.root, nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // The pool's own Add writes every field; a bill is cleared on removal instead.
    cItemBillPool bills;
    ItemBillRecord* bill = bills.Add(owner, 1);
    bill->billIdx = 44;
    bills.Remove(owner, bill);
    // Reading the bill after Remove works because the pool keeps the node's memory.
    EXPECT_EQ(bill->billIdx, 0u);
}

TEST_F(TypedPools, CooltimeRunsOutAndIsThenRemoved)
{
    cCooltimePool pool;
    NodeSet owner;
    CooltimeRecord* record = pool.Add(owner, 3);
    // The duration is in milliseconds and the end time in whole seconds: 30500 gives 30, the half
    // second being dropped.
    ASSERT_TRUE(pool.SetCooltime(record, 30500, 8, NOW));
    EXPECT_EQ(record->endTime, NOW + 30);
    EXPECT_EQ(record->value, 8u);
    EXPECT_TRUE(pool.IsCoolTime(owner, 3, NOW + 29));
    // The end second itself no longer counts as cooling. This query also removes the expired
    // record, so the Find after it comes back empty.
    EXPECT_FALSE(pool.IsCoolTime(owner, 3, NOW + 30));
    EXPECT_EQ(pool.Find(owner, 3), nullptr);
    EXPECT_FALSE(pool.IsCoolTime(owner, 4, NOW));
}

TEST_F(TypedPools, ItemCountColumnsFollowTheSlot)
{
    struct Case
    {
        // The slots sit on the edges of the ranges: 24 is still equipment and 25 is not, 157 is
        // still bag and 158 is not.
        std::uint16_t slot;
        std::int32_t ItemCountRecord::*column;
    } cases[] = {{24, &ItemCountRecord::equip}, {25, &ItemCountRecord::other}, {33, &ItemCountRecord::bag},
                 {157, &ItemCountRecord::bag}, {158, &ItemCountRecord::other}};
    cItemCountPool pool;
    for (const Case& c : cases)
    {
        NodeSet owner;
        // One unit in slot 0 gives the equipment column a start of 1. Adding 2 then makes 3 there
        // for slot 24, but 2 in another column for the rest, while the sum is 3 in each case.
        ASSERT_NE(pool.UpdateItemCount(owner, 1, 0, 1), nullptr); // equipment unit first
        ItemCountRecord* record = pool.UpdateItemCount(owner, 1, c.slot, 2);
        ASSERT_NE(record, nullptr) << c.slot;
        EXPECT_EQ(record->*c.column, c.column == &ItemCountRecord::equip ? 3 : 2) << c.slot;
        EXPECT_EQ(record->sum, 3) << c.slot;
        pool.Remove(owner, record);
    }
}

TEST_F(TypedPools, ItemCountAtZeroIsRemovedQuietlyBelowZeroWithALogLine)
{
    cItemCountPool pool;
    NodeSet owner;
    pool.UpdateItemCount(owner, 7, 40, 2);
    // 2 - 2 leaves a sum of 0, so the record goes and null is returned. Null is therefore a normal
    // answer here, not a sign of failure.
    EXPECT_EQ(pool.UpdateItemCount(owner, 7, 40, -2), nullptr);
    EXPECT_EQ(pool.Find(owner, 7), nullptr);
    EXPECT_TRUE(mLog.empty());

    pool.UpdateItemCount(owner, 7, 40, 1);
    // The bag holds 1 and slot 3 takes 2 from equipment, so the sum is 1 - 2 = -1. The record is
    // removed as at zero, but the columns are logged first.
    EXPECT_EQ(pool.UpdateItemCount(owner, 7, 3, -2), nullptr);
    EXPECT_EQ(pool.Find(owner, 7), nullptr);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_EQ(mLog[0], "ERROR cItemCountPool::UpdateItemCount:Index(=7), Bag(=1), Equip(=-2), Etc(=0), Sum(=-1)");
}

TEST_F(TypedPools, TakeDamageCountsAndClampsThreat)
{
    cTakeDamagePool pool;
    CountedNodeSet owner;
    TakeDamageRecord* record = pool.Add(owner, 100, 50, -5);
    ASSERT_NE(record, nullptr);
    // Threat is stored unsigned, so -5 has to be clamped to 0 or it would turn into a huge value.
    EXPECT_EQ(record->threat, 0u);
    EXPECT_EQ(pool.Add(owner, 100, 1, 1), nullptr);
    ASSERT_NE(pool.Add(owner, 101, 1, 1), nullptr);
    // The refused second 100 must not be counted.
    EXPECT_EQ(owner.count, 2u);
    pool.Remove(owner, 100);
    pool.Remove(owner, 999); // unknown: nothing
    EXPECT_EQ(owner.count, 1u);
    EXPECT_EQ(pool.Find(owner, 100), nullptr);
    EXPECT_NE(pool.Find(owner, 101), nullptr);
    pool.Remove(owner, 101);
    EXPECT_EQ(owner.count, 0u);
}

TEST_F(TypedPools, ListPoolsHandOutClearedRecordsAndCount)
{
    cSkillTargetPool targets;
    CountedNodeList list;
    SkillTargetRecord* a = targets.Add(list, 1);
    a->detailCount = 9;
    targets.Remove(list, a);
    targets.Remove(list, nullptr);
    EXPECT_EQ(list.count, 0u);
    SkillTargetRecord* b = targets.Add(list, 2);
    // The same node comes back, yet the 9 written to detailCount is gone, so callers can rely on a
    // cleared record.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->detailCount, 0u);
    EXPECT_EQ(b->key, 2u);

    cSummonPatternPool patterns;
    CountedNodeList summons;
    SummonPatternRecord* first = patterns.Add(summons, 3, 10, 20, 4);
    SummonPatternRecord* second = patterns.Add(summons, 6, 11, 21, 5);
    EXPECT_EQ(summons.head, second); // newest first
    EXPECT_EQ(first->countPerStep, 4u);
    EXPECT_EQ(summons.count, 2u);
    targets.Remove(list, b);
    // The older record is not the head, so this unlinks from behind it.
    patterns.Remove(summons, first);
    patterns.Remove(summons, second);
    EXPECT_EQ(summons.count, 0u);
}

TEST_F(TypedPools, ThemeUserExpiresAndHasItsOwnRemoval)
{
    cThemeUserPool pool;
    NodeSet owner;
    ThemeUserRecord* record = pool.Add(owner, 0x00C80001);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flag, 0);
    // Add takes only the key; the caller sets the end time afterwards.
    record->endTime = NOW + 10;
    EXPECT_TRUE(pool.IsValid(owner, 0x00C80001, NOW + 9));
    // The limit is exclusive, as with cooltimes, and FindValid removes the expired record itself.
    EXPECT_EQ(pool.FindValid(owner, 0x00C80001, NOW + 10), nullptr);
    EXPECT_EQ(pool.Find(owner, 0x00C80001), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u); // back on its own pool's free list
}

TEST_F(TypedPools, NamePoolsKeepTheirOwnIndexes)
{
    cPlayerNamePool players;
    cGuildNamePool guilds;
    PlayerNameRecord* player = players.Add(1, 2, u"Aria");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(players.Add(3, 4, u"Aria"), nullptr);
    GuildNameRecord* guild = guilds.Add(5, u"Aria");
    ASSERT_NE(guild, nullptr);
    // Still 2, so the refused Add did not overwrite the first character's index with 4.
    EXPECT_EQ(players.Find(u"Aria")->characterIdx, 2u);
    players.Remove(player);
    EXPECT_EQ(players.Find(u"Aria"), nullptr);
    EXPECT_EQ(guilds.Find(u"Aria"), guild); // the guild index is untouched
    // One node from the refused Add and one from the removed player.
    EXPECT_EQ(players.GetFreeCount(), 2u);
    EXPECT_EQ(guilds.GetFreeCount(), 0u);
}

TEST_F(TypedPools, OverlongNameIsCutToSixteenUnits)
{
    cPlayerNamePool players;
    PlayerNameRecord* record = players.Add(1, 1, u"ABCDEFGHIJKLMNOPQRSTU");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name[16], 0);
    // The 21 letters are cut after P, and the record is indexed under that cut form.
    EXPECT_EQ(players.Find(u"ABCDEFGHIJKLMNOP"), record);
}

TEST_F(TypedPools, PartyInvitationExpiresFifteenSecondsLater)
{
    cPartyJoinPool pool;
    PartyJoinRecord* record = pool.Add(u"Bo", 1000);
    ASSERT_NE(record, nullptr);
    // Times are in milliseconds: 1000 + 15000 = 16000.
    EXPECT_EQ(record->expiry, 16000u);
    EXPECT_EQ(pool.Add(u"Bo", 2000), nullptr);
    EXPECT_EQ(pool.Find(u"Bo"), record);
    pool.Remove(record);
    EXPECT_EQ(pool.Find(u"Bo"), nullptr);
    EXPECT_EQ(pool.First(), nullptr);
}

namespace
{
int gRoomsDestroyed = 0;

// Counts its destructor runs, to show when the pool destroys a room. As the destructor is virtual,
// deleting through a cPvPObject pointer still reaches this class's operator delete, and so the
// matching free list.
class cStoneRoom : public cPvPObject
{
public:
    explicit cStoneRoom(std::uint16_t number) { key = number; }
    ~cStoneRoom() override { ++gRoomsDestroyed; }
    static void* operator new(std::size_t size) { return PVPOBJECTPOOL->AllocDeathMatch(size); }
    static void operator delete(void* memory) { PVPOBJECTPOOL->FreeDeathMatch(memory); }
    std::uint64_t payload[4] = {};
};

class cFlagRoom : public cPvPObject
{
public:
    explicit cFlagRoom(std::uint16_t number) { key = number; }
    static void* operator new(std::size_t size) { return PVPOBJECTPOOL->AllocDeathMatch2(size); }
    static void operator delete(void* memory) { PVPOBJECTPOOL->FreeDeathMatch2(memory); }
    // 320 bytes against the stone room's 32, so a block handed to the wrong class would be too
    // small.
    std::uint64_t payload[40] = {};
};
} // namespace

TEST_F(TypedPools, PvPRoomsAreFiledByNumberAndTheirMemoryKeptPerClass)
{
    cPvPObjectPool pool;
    CountedNodeSet rooms;
    cStoneRoom* stone = new cStoneRoom(7);
    ASSERT_TRUE(pool.Add(rooms, stone));
    ASSERT_TRUE(pool.Add(rooms, new cFlagRoom(8)));
    gRoomsDestroyed = 0;
    // Add takes ownership even when it refuses, so the caller must not touch or delete this room
    // afterwards.
    EXPECT_FALSE(pool.Add(rooms, new cStoneRoom(7))); // number taken: destroyed, memory kept
    EXPECT_EQ(gRoomsDestroyed, 1);
    EXPECT_EQ(rooms.count, 2u);
    EXPECT_EQ(pool.Find(rooms, 7), stone);

    pool.Remove(rooms, 7);
    EXPECT_EQ(gRoomsDestroyed, 2);
    EXPECT_EQ(rooms.count, 1u);
    EXPECT_EQ(pool.Find(rooms, 7), nullptr);
    pool.Remove(rooms, 8);

    // A flag room never gets a stone room's smaller block.
    cFlagRoom* flag = new cFlagRoom(9);
    // Room 7 is destroyed by now; only its old address is compared.
    EXPECT_NE(static_cast<void*>(flag), static_cast<void*>(stone));
    cStoneRoom* again = new cStoneRoom(10);
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(stone)); // the block room 7 gave back last
    // These two were never filed in a set, so the test deletes them itself, while the pool still
    // exists to take the blocks.
    delete flag;
    delete again;
}
