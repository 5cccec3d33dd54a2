#include "common/net/ByteQueue.h"
#include "common/net/OutputQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Byte `at` of frame `frame`: a frame out of order or cut in the wrong place reads differently.
char FrameByte(std::size_t frame, std::size_t at)
{
    return static_cast<char>((frame * 31 + at) & 0xFF);
}

// Frames queued (written in place or appended) while pieces are taken from the front come out byte for byte in the
// order they went in, across chunk ends.
TEST(ByteQueue, FramesComeOutInOrderAcrossChunkEnds)
{
    constexpr std::size_t kFrame = cByteQueue::kChunkSize / 4 + 8; // four do not fit a chunk: the fourth wraps
    struct Case
    {
        const char* what;
        bool inPlace;
        std::vector<std::size_t> frames;
        std::size_t piece; // taken after every second frame
    };
    const Case cases[] = {
        {"frames written in place that pass a chunk's end start the next",
         true,
         std::vector<std::size_t>(9, kFrame),
         kFrame * 2},
        {"appended frames that pass a chunk's end are split across two", false, std::vector<std::size_t>(9, kFrame),
         kFrame * 2},
        {"a frame longer than a chunk", true, {100, cByteQueue::kChunkSize + 4464, 100}, 16384},
        {"appended bytes longer than a chunk", false, {100, 3 * cByteQueue::kChunkSize + 5, 100}, 5000},
        {"pieces smaller than the frames", false, {40000, 40000, 40000, 7}, 999},
    };
    for (const Case& c : cases)
    {
        cByteQueue queue;
        std::vector<char> expected;
        std::vector<char> taken;
        const auto take = [&](std::size_t length) {
            std::vector<char> piece(length);
            piece.resize(queue.Take(piece.data(), length));
            taken.insert(taken.end(), piece.begin(), piece.end());
        };
        for (std::size_t frame = 0; frame < c.frames.size(); ++frame)
        {
            std::vector<char> bytes(c.frames[frame]);
            for (std::size_t at = 0; at < bytes.size(); ++at)
                bytes[at] = FrameByte(frame, at);
            if (c.inPlace)
                std::memcpy(queue.Reserve(bytes.size()), bytes.data(), bytes.size());
            else
                queue.Append(bytes.data(), bytes.size());
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            if (frame % 2 == 1)
                take(c.piece);
            ASSERT_EQ(queue.Size(), expected.size() - taken.size()) << c.what << ", frame " << frame;
        }
        while (!queue.Empty())
            take(c.piece);
        EXPECT_EQ(queue.Size(), 0u) << c.what;
        EXPECT_TRUE(taken == expected) << c.what;
        std::vector<char> none(8);
        EXPECT_EQ(queue.Take(none.data(), none.size()), 0u) << c.what;
    }
}

TEST(ByteQueue, ClearDropsWhatWaitsAndTheQueueTakesNewBytes)
{
    cByteQueue queue;
    queue.Append("abc", 3);
    std::memcpy(queue.Reserve(2), "de", 2);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    queue.Append("xy", 2);
    char out[4] = {};
    ASSERT_EQ(queue.Take(out, sizeof(out)), 2u);
    EXPECT_EQ(std::string(out, 2), "xy");
}

// A drained chunk is not given back to the allocator: the next queue to need one takes it, pages already mapped.
TEST(ByteQueue, ADrainedChunkIsTakenAgainByTheNextQueue)
{
    char* first = nullptr;
    {
        cByteQueue queue;
        first = queue.Reserve(10);
        char out[10];
        ASSERT_EQ(queue.Take(out, sizeof(out)), 10u);
    }
    cByteQueue next;
    EXPECT_EQ(next.Reserve(cByteQueue::kChunkSize), first);
    // A queue dropped with bytes in it gives its chunks back too.
    char* dropped = nullptr;
    {
        cByteQueue queue;
        dropped = queue.Reserve(3);
        ASSERT_NE(dropped, first);
    }
    cByteQueue after;
    EXPECT_EQ(after.Reserve(1), dropped);
}

// Output past its limit is refused whole: the queue keeps what it had, and takes more once it has room.
TEST(OutputQueue, RefusesWholeWhatWouldPassItsLimit)
{
    cOutputQueue output;
    ASSERT_TRUE(output.Append("abcd", 4, 10));
    EXPECT_FALSE(output.Append("efghijk", 7, 10));
    EXPECT_EQ(output.Size(), 4u);
    ASSERT_TRUE(output.Append("efghijk", 7, 11));
    char out[16] = {};
    ASSERT_EQ(output.Take(out, sizeof(out)), 11u);
    EXPECT_EQ(std::string(out, 11), "abcdefghijk");
    EXPECT_TRUE(output.Empty());
    ASSERT_TRUE(output.Append("x", 1, 1));
    output.Clear();
    EXPECT_TRUE(output.Empty());
}
// A frame shared by many connections goes out with each one's own frame number, among frames of its own, in the
// order they were queued; a flush hands over whole segments within its budget, and what a writer leaves unwritten
// goes back before what was queued meanwhile.
TEST(OutputQueue, SharedFramesKeepTheirOwnNumberAndTheirPlace)
{
    cSharedFrame* shared = cSharedFrame::Make(12);
    WritePacketHeader(shared->Bytes(), 1, 6, 12, 0);
    std::memcpy(shared->Bytes() + 8, "wxyz", 4);
    const auto framed = [&](std::uint32_t seq) {
        std::string frame(shared->Bytes(), 12);
        std::memcpy(frame.data() + 4, &seq, sizeof(seq));
        return frame;
    };
    cFrameOutput built;
    shared->Hold(2);
    std::memcpy(built.Reserve(3), "abc", 3);
    built.AddShared(shared, 7);
    std::memcpy(built.Reserve(2), "de", 2);
    built.AddShared(shared, 9);
    shared->Drop(); // the segments hold it now
    const std::string expected = "abc" + framed(7) + "de" + framed(9);
    ASSERT_EQ(built.Size(), expected.size());

    cOutputQueue output;
    EXPECT_FALSE(output.Splice(built, 15, 14)); // past the limit: nothing moves
    EXPECT_EQ(built.Size(), expected.size());
    ASSERT_TRUE(output.Splice(built, 15, 1000)); // "abc" and the first shared frame fill the budget
    EXPECT_EQ(output.Size(), 15u);
    EXPECT_EQ(built.Size(), expected.size() - 15);

    // A writer takes everything, writes 5 bytes and puts the rest back; the second flush's output queues behind.
    std::vector<cOutputSegment> writing;
    output.TakeAll(writing);
    EXPECT_TRUE(output.Empty());
    std::size_t first = 0;
    for (std::size_t left = 5; left != 0;)
    {
        left -= writing[first].Skip(left);
        if (writing[first].Size() == 0)
            ++first;
    }
    ASSERT_EQ(first, 1u); // into the first shared frame's header
    ASSERT_TRUE(output.Splice(built, 1000, 1000));
    output.PutBack(writing, first);
    EXPECT_TRUE(writing.empty());
    EXPECT_EQ(output.Size(), expected.size() - 5);

    std::string out;
    char piece[5];
    for (std::size_t taken; (taken = output.Take(piece, sizeof(piece))) != 0;)
        out.append(piece, taken);
    EXPECT_EQ(out, expected.substr(5));
    EXPECT_TRUE(output.Empty());
}
} // namespace
