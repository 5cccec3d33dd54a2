// The frame splitter both TCP servers share: whole frames handed on in order, a partial frame left for the next
// receive, and the frames that close the connection (bad header length, too short or too long, a sequence gap, a
// frame its taker refuses).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/net/FrameSplitter.h"

namespace
{
std::string Frame(std::uint16_t tlen, std::uint32_t seq, std::uint8_t verHlen = 0x81)
{
    std::string bytes(tlen < sizeof(PacketHeader) ? sizeof(PacketHeader) : tlen, '\x5A');
    WritePacketHeader(bytes.data(), verHlen & 0x0F, 6, tlen, seq);
    bytes[0] = static_cast<char>(verHlen);
    return bytes;
}
} // namespace

TEST(FrameSplitter, SplitsWholeFramesAndStopsOnTheFirstBadOne)
{
    const struct
    {
        const char* name;
        std::string bytes;
        std::uint32_t maxFrame;
        bool kept;
        std::uint32_t consumed;
        std::vector<std::uint32_t> taken; // sequence numbers handed on
    } cases[] = {
        {"two whole frames", Frame(10, 1) + Frame(8, 2), 64, true, 18, {1, 2}},
        {"a partial frame waits", Frame(10, 1) + Frame(12, 2).substr(0, 9), 64, true, 10, {1}},
        {"a partial header waits", Frame(10, 1) + Frame(12, 2).substr(0, 5), 64, true, 10, {1}},
        {"header length not 8", Frame(10, 1) + Frame(10, 2, 0x71), 64, false, 10, {1}},
        {"shorter than its header", Frame(10, 1) + Frame(7, 2), 64, false, 10, {1}},
        {"longer than can ever complete", Frame(65, 1).substr(0, 20), 64, false, 0, {}},
        {"a sequence gap", Frame(10, 1) + Frame(10, 3), 64, false, 10, {1}},
        {"refused by its taker", Frame(10, 1) + Frame(9, 2), 64, false, 10, {1}},
    };
    for (const auto& c : cases)
    {
        std::string bytes = c.bytes;
        std::uint32_t seq = 0;
        std::vector<std::uint32_t> taken;
        const FrameSplit split = SplitFrames(bytes.data(), static_cast<std::uint32_t>(bytes.size()), c.maxFrame, seq,
                                             [&](char* frame, const PacketHeader& header) {
                                                 EXPECT_EQ(ReadPacketHeader(frame).seq, header.seq);
                                                 if (header.tlen == 9)
                                                     return false;
                                                 taken.push_back(header.seq);
                                                 return true;
                                             });
        EXPECT_EQ(split.kept, c.kept) << c.name;
        EXPECT_EQ(split.consumed, c.consumed) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
    }
}
