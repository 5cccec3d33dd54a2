/*
 * Takes and releases PerIoContext records from a cIoContextPool and checks the busy, free and
 * total counts after it. Further tests look at what a reused record holds, when a release counts
 * as an overflow, and how destroying a record or bounding the free ones lowers the total. Each
 * test builds its own pool, so the counts start from nothing and can be compared with exact
 * numbers.
 */
#include "common/IoContextPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Also the length a fresh or reused record reports; small, so offset plus internalHigh reaches the
// end with easy numbers.
constexpr std::uint32_t kBufferSize = 64;

void ExpectCounts(cIoContextPool& pool, std::uint32_t busy, std::uint32_t free, std::uint32_t total)
{
    std::uint32_t b = 0, f = 0, t = 0;
    pool.GetIoContextCount(b, f, t);
    EXPECT_EQ(b, busy);
    EXPECT_EQ(f, free);
    EXPECT_EQ(t, total);
}

TEST(IoContextPool, CountsStayBalancedOverRandomTakesAndReleases)
{
    cIoContextPool pool(kBufferSize);
    std::vector<PerIoContext*> held;
    // The fixed seed gives the same 2000 steps in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int step = 0; step < 2000; ++step)
    {
        // Takes outnumber releases two to one, so the held list grows by about one record in three
        // steps; an empty list forces a take because there is nothing to give back.
        const bool take = held.empty() || random() % 3 != 0;
        if (take)
            held.push_back(pool.AllocIoContext());
        else
        {
            const std::size_t at = random() % held.size();
            // About one release in five destroys the record, which lowers the total too; the
            // balance below must hold for both ways.
            pool.ReleaseIoContext(held[at], random() % 5 == 0);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
        }
        std::uint32_t busy = 0, free = 0, total = 0;
        pool.GetIoContextCount(busy, free, total);
        ASSERT_EQ(busy + free, total);
        ASSERT_EQ(busy, held.size());
    }
    for (PerIoContext* context : held)
        pool.ReleaseIoContext(context);
}

TEST(IoContextPool, ReusedRecordComesBackZeroed)
{
    cIoContextPool pool(kBufferSize);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(15000);
    PerIoContext* context = pool.AllocIoContext(42, IO_REQUEST_SEND, peer);
    EXPECT_EQ(context->socket, 42u);
    EXPECT_EQ(context->requestType, IO_REQUEST_SEND);
    EXPECT_EQ(context->addr.sin_port, htons(15000));
    // The 40 dirty bytes match offset 30 plus internalHigh 10, which stays within the 64 of the
    // buffer, so the release does not throw.
    std::memset(context->buffer, 0xAB, 40);
    context->offset = 30;
    context->internalHigh = 10;
    context->internal = context->requestResult = context->iParam = 5;
    context->lParam = 99;
    pool.ReleaseIoContext(context);

    PerIoContext* again = pool.AllocIoContext();
    // The pool holds one record, so the same pointer must come back; without this the checks below
    // could pass on a newly made record.
    ASSERT_EQ(again, context);
    EXPECT_EQ(again->socket, INVALID_SOCKET);
    EXPECT_EQ(again->addr.sin_port, 0);
    EXPECT_EQ(again->length, kBufferSize);
    // Summed so that one nonzero field among the six shows up in a single check.
    EXPECT_EQ(again->offset + again->internal + again->internalHigh + again->requestType + again->requestResult +
                  again->iParam,
              0u);
    EXPECT_EQ(again->lParam, 0u);
    EXPECT_TRUE(std::all_of(again->buffer, again->buffer + kBufferSize, [](char c) { return c == 0; }));
    ExpectCounts(pool, 1, 0, 1);
    pool.ReleaseIoContext(again);
}

TEST(IoContextPool, ExactFitIsNoOverflowButOneMoreByteIs)
{
    cIoContextPool pool(kBufferSize);
    PerIoContext* fits = pool.AllocIoContext();
    // 60 + 4 = 64 fills the buffer exactly, which is still allowed.
    fits->offset = kBufferSize - 4;
    fits->internalHigh = 4;
    EXPECT_NO_THROW(pool.ReleaseIoContext(fits));

    int dumps = 0;
    pool.SetOverflowDump([&](const PerIoContext&) { ++dumps; });
    PerIoContext* over = pool.AllocIoContext();
    // 64 + 1 = 65 is one byte past the end and must be refused.
    over->offset = kBufferSize;
    over->internalHigh = 1;
    try
    {
        pool.ReleaseIoContext(over);
        FAIL() << "an overflowing release must throw";
    }
    catch (const char* text)
    {
        // The pool throws a plain C string, so the handler catches const char* and the text itself
        // is compared.
        EXPECT_EQ(std::string(text), "Error - void cIoContextPool::ReleaseIoContext( ) is overflow.");
    }
    EXPECT_EQ(dumps, 1);
    ExpectCounts(pool, 1, 0, 1); // the record stays busy
    // With both fields at zero the sum fits again, so the record that stayed busy can be given
    // back.
    over->offset = 0;
    over->internalHigh = 0;
    pool.ReleaseIoContext(over);
}

TEST(IoContextPool, DestroyLowersTotalNormalReleaseKeepsIt)
{
    cIoContextPool pool(kBufferSize);
    PerIoContext* a = pool.AllocIoContext();
    PerIoContext* b = pool.AllocIoContext();
    pool.ReleaseIoContext(a);
    ExpectCounts(pool, 1, 1, 2);
    pool.ReleaseIoContext(b, true);
    ExpectCounts(pool, 0, 1, 1);
}

// After a burst only the bounded number of free records stays; the rest of the memory goes back.
TEST(IoContextPool, FreeRecordsBeyondTheBoundAreFreed)
{
    cIoContextPool pool(kBufferSize);
    pool.SetMaxFree(4);
    std::vector<PerIoContext*> burst;
    for (int i = 0; i < 10; ++i)
        burst.push_back(pool.AllocIoContext());
    for (PerIoContext* context : burst)
        pool.ReleaseIoContext(context);
    ExpectCounts(pool, 0, 4, 4);
    // Served from the four free records, so the total stays 4 and nothing new is made.
    pool.AllocIoContext();
    ExpectCounts(pool, 1, 3, 4);
}
} // namespace
