/*
 * Pins down the basic parts that world objects are built on: the packed object key, the defaults
 * and position rules of cBaseObject, the id counter and the object pool. Each test creates its own
 * objects and drives them through public calls. The pool is filled, overfilled and freed twice,
 * with its counters read after each stage, because busy, free and total have to stay consistent
 * with each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/IdAllocator.h"
#include "GameSrv/world/ObjectPool.h"
#include "GameSrv/world/Totem.h"

namespace
{
struct Slot
{
    char bytes[24];
};
} // namespace

TEST(ObjectKey, IsFivePackedBytesTypeFirst)
{
    // The four id bytes differ, so the copy shows their order: the lowest, 0x44, comes right after
    // the type.
    const ObjectKey key{eOBJECTTYPE_MONSTER, 0x11223344};
    unsigned char bytes[5];
    std::memcpy(bytes, &key, sizeof(bytes));
    EXPECT_EQ(sizeof(ObjectKey), 5u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0x44);
    EXPECT_EQ(bytes[4], 0x11);
}

TEST(BaseObject, FreshObjectIsOnMapOneInCellZeroAndAnswersTheBaseValues)
{
    cBaseObject object(eOBJECTTYPE_GATHERING);
    EXPECT_EQ(object.GetObjectType(), eOBJECTTYPE_GATHERING);
    EXPECT_EQ(object.GetMapIndex(), 1);
    EXPECT_EQ(object.GetGridCell(), 0);
    EXPECT_EQ(object.GetLevel(), 1);
    EXPECT_EQ(object.GetClassIdx(), -1);
    EXPECT_TRUE(object.IsStopped());
    EXPECT_TRUE(object.GetLastAttackerKey() == object.GetObjectKey());
}

// One negative coordinate rejects the whole move, so y stays 20 and does not become 50. Zero is
// still a valid coordinate.
TEST(BaseObject, NegativeCoordinateKeepsThePosition)
{
    cBaseObject object(eOBJECTTYPE_NPC);
    object.SetPosition(10.0f, 20.0f);
    object.SetPosition(-1.0f, 50.0f);
    EXPECT_EQ(object.GetX(), 10.0f);
    EXPECT_EQ(object.GetY(), 20.0f);
    object.SetPosition(0.0f, 0.0f);
    EXPECT_EQ(object.GetX(), 0.0f);
    EXPECT_EQ(object.GetY(), 0.0f);
}

TEST(BaseObject, NpcTargetIsKeptButNotResolved)
{
    cBaseObject object(eOBJECTTYPE_MONSTER);
    EXPECT_TRUE(object.SetTarget(eOBJECTTYPE_NPC, 1001));
    EXPECT_TRUE((*object.GetTargetKey() == ObjectKey{eOBJECTTYPE_NPC, 1001}));
    EXPECT_EQ(object.GetTarget(), nullptr);
}

// The single captured line comes from the base object; the totem answers the same without logging.
TEST(BaseObject, StateDieIsLoggedByTheBaseOnlyNotByATotem)
{
    cLogCapture log;
    cBaseObject object(eOBJECTTYPE_ITEM);
    EXPECT_FALSE(object.GetStateDie());
    cTotem totem;
    EXPECT_FALSE(totem.GetStateDie());
    EXPECT_EQ(log.lines, std::vector<std::string>{"cBaseObject::GetStateDie call"});
}

TEST(IdAllocator, RunsFromOneAndNeverReuses)
{
    cIdAllocator ids;
    EXPECT_EQ(ids.Alloc(), 1u);
    EXPECT_EQ(ids.Alloc(), 2u);
    ids.Free(2);
    EXPECT_EQ(ids.Alloc(), 3u);
}

TEST(ObjectPool, SecondFreeLowersTheBusyCountOnce)
{
    cObjectPool<Slot> pool(4, 0);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    ASSERT_NE(a, b);
    EXPECT_EQ(pool.GetBusyCount(), 2u);
    pool.Free(a);
    pool.Free(a);
    EXPECT_EQ(pool.GetBusyCount(), 1u);
    // One busy slot and three free ones still add up to four, so the repeated free did not enter
    // the slot twice.
    EXPECT_EQ(pool.GetFreeCount(), 3u);
}

// A step of 0 doubles the pool, 1000 to 2000 to 4000; a step of 1000 adds that much, 1000 to 2000
// to 3000.
TEST(ObjectPool, GrowsByItsStepOrDoubles)
{
    struct Case
    {
        std::uint32_t grow;
        std::uint32_t afterFirst;
        std::uint32_t afterSecond;
    };
    for (const Case& c : {Case{0, 2000, 4000}, Case{1000, 2000, 3000}})
    {
        cObjectPool<Slot> pool(1000, c.grow);
        for (int i = 0; i < 1000; ++i)
            ASSERT_NE(pool.Alloc(), nullptr);
        EXPECT_EQ(pool.GetTotalCount(), 1000u);
        pool.Alloc();
        EXPECT_EQ(pool.GetTotalCount(), c.afterFirst) << c.grow;
        // Growth happens when no slot is left, so the pool is filled to the brim before the next
        // Alloc.
        while (pool.GetBusyCount() < c.afterFirst)
            pool.Alloc();
        pool.Alloc();
        EXPECT_EQ(pool.GetTotalCount(), c.afterSecond) << c.grow;
    }
}
