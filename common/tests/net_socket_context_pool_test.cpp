/*
 * Exercises the pool that hands out per-connection records: taking and releasing them, finding
 * them by key or by socket identity, and the memory their receive blocks hold. The fixture owns
 * one pool, and a typical case takes records, changes or releases them, then asks the pool what it
 * still finds or counts. The sockets passed in are never opened, so nothing touches the network. A
 * record's pointer can come back for a later connection while its socket identity does not, and
 * several cases rest on that difference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <asio.hpp>

#include "common/net/SocketContextPool.h"

namespace
{
constexpr std::uint32_t kBlockSize = 256;

class SocketContextPoolTest : public ::testing::Test
{
protected:
    // A null record is reported as a failure but still returned, so a test that expects a refusal
    // calls AllocSocketContext itself.
    PerSocketContext* Take()
    {
        PerSocketContext* context = mPool.AllocSocketContext(asio::ip::tcp::socket(mIo), sockaddr_in{}, 42);
        EXPECT_NE(context, nullptr);
        return context;
    }
    void Release(PerSocketContext* context) { mPool.ReleaseSocketContext(context); }

    // The order matters: members are destroyed in reverse, so the pool goes before the lock it
    // points to and the io_context its sockets were made on.
    asio::io_context mIo;
    cCriticalSection mLock;
    cSocketContextPool mPool{&mLock, kBlockSize};
};

TEST_F(SocketContextPoolTest, DuplicateKeyIsRefusedAndLeavesTheRecordOutOfTheTree)
{
    PerSocketContext* first = Take();
    PerSocketContext* second = Take();
    EXPECT_TRUE(mPool.RegisterKey(first, 7));
    EXPECT_FALSE(mPool.RegisterKey(second, 7));
    EXPECT_FALSE(second->flags & SOCKET_FLAG_KEY);
    EXPECT_EQ(mPool.FindSocketContext(7), first);
    // The refused record never entered the tree, so there is nothing to take out, and the call
    // must not remove the first record's key 7 instead.
    EXPECT_FALSE(mPool.UnregisterKey(second));
}

TEST_F(SocketContextPoolTest, ReleaseRemovesTheKey)
{
    PerSocketContext* context = Take();
    ASSERT_TRUE(mPool.RegisterKey(context, 9));
    // No UnregisterKey comes first: the release itself has to drop the key, or key 9 would lead to
    // a free record.
    Release(context);
    EXPECT_EQ(mPool.FindSocketContext(9), nullptr);
}

TEST_F(SocketContextPoolTest, RecordWithoutSocketIsNotFound)
{
    PerSocketContext* context = Take();
    ASSERT_TRUE(mPool.RegisterKey(context, 11));
    // Only the identity is cleared and the key stays registered, so the lookup has to check the
    // socket as well as the key.
    context->socket = INVALID_SOCKET;
    EXPECT_EQ(mPool.FindSocketContext(11), nullptr);
}

TEST_F(SocketContextPoolTest, KeyTreeSurvivesRemovalsInAnyShape)
{
    // Removal of leaves, one-child and two-child nodes, the root included.
    const std::uint32_t keys[] = {50, 30, 70, 20, 40, 60, 80, 35, 45, 65};
    std::vector<PerSocketContext*> records;
    // Put in this order without rebalancing, 50 is the root, 30 and 70 its children, and 35, 45
    // and 65 the deepest nodes.
    for (std::uint32_t key : keys)
    {
        records.push_back(Take());
        ASSERT_TRUE(mPool.RegisterKey(records.back(), key));
    }
    // These are indexes into keys, so 50, 30, 35 and 70 go in that order, each from the tree the
    // removal before it left.
    for (std::size_t removed : {0u, 1u, 7u, 2u})
    {
        ASSERT_TRUE(mPool.UnregisterKey(records[removed]));
        EXPECT_TRUE(records[removed]->flags & SOCKET_FLAG_KEY_GONE);
        EXPECT_EQ(mPool.FindSocketContext(keys[removed]), nullptr);
    }
    // Looks everything up again after the last removal: a wrongly relinked subtree would lose some
    // of the six keys that stay. The indexes tested here must match the removal list above.
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const bool removed = i == 0 || i == 1 || i == 7 || i == 2;
        EXPECT_EQ(mPool.FindSocketContext(keys[i]), removed ? nullptr : records[i]) << keys[i];
    }
}

TEST_F(SocketContextPoolTest, ReusedRecordStartsClean)
{
    PerSocketContext* context = Take();
    // Copied now because the release and the reuse below change the field.
    const SOCKET firstIdentity = context->socket;
    context->sendSeq = 5;
    context->recvSeq = 6;
    context->recvOffset = 16;
    context->recvLength = 10;
    // 26 is recvOffset 16 plus recvLength 10, the end of the bytes in use. Clearing only
    // recvLength bytes from the start would leave 16 of them dirty, which the loop over the whole
    // block would catch.
    std::memset(context->recvBlock, 0xAB, 26);
    context->sendLength = 20;
    Release(context);

    PerSocketContext* again = Take();
    ASSERT_EQ(again, context);
    EXPECT_NE(again->socket, firstIdentity);
    EXPECT_EQ(again->sendSeq, 0u);
    EXPECT_EQ(again->recvSeq, 0u);
    EXPECT_EQ(again->recvLength, 0u);
    for (std::uint32_t i = 0; i < again->recvSize; ++i)
        ASSERT_EQ(again->recvBlock[i], 0) << i;
    EXPECT_EQ(again->sendLength, 0u);
    // The old identity must find nothing although its record is in use again; otherwise late work
    // for the first connection would reach the second.
    EXPECT_EQ(mPool.FindBySocket(firstIdentity), nullptr);
    EXPECT_EQ(mPool.FindBySocket(again->socket), again);
}

// A connection holds its receive block and no other; released records beyond the few kept
// for reuse give their blocks back.
TEST_F(SocketContextPoolTest, BlocksAreMadeWhenNeededAndGivenBackWhenFreed)
{
    constexpr std::uint32_t kRecords = cSocketContextPool::KEPT_FREE_BLOCKS + 36;
    std::vector<PerSocketContext*> records;
    for (std::uint32_t i = 0; i < kRecords; ++i)
        records.push_back(Take());
    EXPECT_EQ(mPool.GetBlockBytes(), std::size_t{kRecords} * kBlockSize);

    for (PerSocketContext* record : records)
        Release(record);
    // The 36 records beyond the bound have lost their blocks, while the kept ones still count.
    EXPECT_EQ(mPool.GetBlockBytes(), std::size_t{cSocketContextPool::KEPT_FREE_BLOCKS} * kBlockSize);
    // Records without a block get one again when they are taken.
    for (std::uint32_t i = 0; i < kRecords; ++i)
        ASSERT_NE(Take()->recvBlock, nullptr);
    // The kept blocks are used again before new ones are made; otherwise the sum would be higher
    // by KEPT_FREE_BLOCKS blocks.
    EXPECT_EQ(mPool.GetBlockBytes(), std::size_t{kRecords} * kBlockSize);
}

TEST_F(SocketContextPoolTest, CountsAndLimit)
{
    mPool.SetMaxRecords(2);
    PerSocketContext* a = Take();
    PerSocketContext* b = Take();
    EXPECT_EQ(mPool.AllocSocketContext(asio::ip::tcp::socket(mIo), sockaddr_in{}, 0), nullptr);
    Release(a);
    // With true the record is deleted instead of kept, which is why one free record remains of the
    // two.
    mPool.ReleaseSocketContext(b, true);
    std::uint32_t busy = 0, free = 0, total = 0;
    mPool.GetSocketContextCount(busy, free, total);
    EXPECT_EQ(busy, 0u);
    EXPECT_EQ(free, 1u);
    EXPECT_EQ(total, 1u);
}

TEST_F(SocketContextPoolTest, KeepsAtMostTheFreeRecordsAskedFor)
{
    struct Case
    {
        const char* what;
        std::uint32_t kept; // 0: no bound
        std::uint32_t released;
        std::uint32_t left; // free records after the releases
    };
    const Case cases[] = {
        {"no bound: every released record stays", 0, 10, 10},
        {"fewer released than kept", 4, 3, 3},
        {"beyond the bound they are deleted", 4, 10, 4},
    };
    for (const Case& c : cases)
    {
        // A pool of its own for each case, so the counts start at zero and the bound of one case
        // does not reach the next.
        cSocketContextPool pool(&mLock, kBlockSize);
        pool.SetMaxFreeRecords(c.kept);
        std::vector<PerSocketContext*> records;
        for (std::uint32_t i = 0; i < c.released; ++i)
            records.push_back(pool.AllocSocketContext(asio::ip::tcp::socket(mIo), sockaddr_in{}, 0));
        for (PerSocketContext* record : records)
            pool.ReleaseSocketContext(record);
        std::uint32_t busy = 0, free = 0, total = 0;
        pool.GetSocketContextCount(busy, free, total);
        EXPECT_EQ(free, c.left) << c.what;
        EXPECT_EQ(total, c.left) << c.what;
        // Four records left means 4 * 256 = 1024 bytes. The case without a bound expects ten
        // blocks, so it also needs KEPT_FREE_BLOCKS to be at least 10.
        EXPECT_EQ(pool.GetBlockBytes(), std::size_t{c.left} * kBlockSize) << c.what;
        // Deleted records' places are taken again.
        for (std::uint32_t i = 0; i < c.released; ++i)
            ASSERT_NE(pool.AllocSocketContext(asio::ip::tcp::socket(mIo), sockaddr_in{}, 0), nullptr) << c.what;
    }
}

// A record the pool lets go while a completion handler still names it stays readable until the handler's last hold
// is given up, which deletes it (the address sanitizer tells a read of a deleted one, its leak check a lost one).
TEST_F(SocketContextPoolTest, ARecordLetGoStaysWhileAHoldNamesIt)
{
    for (const bool destroy : {false, true})
    {
        cSocketContextPool pool(&mLock, kBlockSize);
        // Releasing the first record fills the single free place, so the second is let go even
        // when destroy is false.
        pool.SetMaxFreeRecords(1);
        PerSocketContext* kept = pool.AllocSocketContext(asio::ip::tcp::socket(mIo), sockaddr_in{}, 0);
        PerSocketContext* held = pool.AllocSocketContext(asio::ip::tcp::socket(mIo), sockaddr_in{}, 0);
        const SOCKET identity = held->socket;
        pool.ReleaseSocketContext(kept);
        {
            // The hold has to exist before the release, which would otherwise delete the record at
            // once.
            const cRecordHold hold(held);
            cRecordHold copy = hold;
            pool.ReleaseSocketContext(held, destroy); // beyond the one kept either way
            std::uint32_t busy = 0, free = 0, total = 0;
            pool.GetSocketContextCount(busy, free, total);
            // Only the kept record counts; the held one has left the pool's books though its
            // memory is still there.
            EXPECT_EQ(total, 1u) << destroy;
            EXPECT_EQ(pool.FindBySocket(identity), nullptr) << destroy;
            // Copying and then moving a hold must leave the count balanced: one hold too few frees
            // the record early, one too many loses it.
            const cRecordHold moved = std::move(copy);
            // Declared after the holds, so it is destroyed first: the lock is released while the
            // record that contains it still exists.
            std::lock_guard send(held->sendLock); // what a late completion does first
            EXPECT_EQ(held->socket, INVALID_SOCKET) << destroy;
        }
    }
}
} // namespace
