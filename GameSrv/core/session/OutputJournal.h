#pragma once
// The frame's output in the order the game thread sent it, before it reaches the connections. Sending writes only
// here, one record after another (a frame to one connection in full, a frame to many as the shared frame and its
// recipients' identities), so the game thread never waits for a recipient's memory; the flush then files each
// connection's part into its pending output. The recipients are sorted into parts by record index as they come, so
// that each of the frame's workers walks only its own connections, in the order they were sent to.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/net/SocketContextPool.h"

class cOutputJournal
{
public:
    struct Frame
    {
        cSharedFrame* shared;         // a frame to many (one hold of it is the journal's, one each recipient's)
        char* bytes;                  // a frame to one: its bytes here, numbered when filed
        PerSocketContext* connection; // and its connection
        std::uint32_t length;
        std::uint32_t recipients;
    };
    struct Recipient
    {
        SOCKET handle; // the identity the frame was sent to
        std::uint32_t frame;
    };

    explicit cOutputJournal(std::uint32_t parts = 1) { SetParts(parts); }
    cOutputJournal(const cOutputJournal&) = delete;
    cOutputJournal& operator=(const cOutputJournal&) = delete;
    ~cOutputJournal() { Clear(); }

    // The parts are a power of two, at least `parts`; set while the journal is empty.
    void SetParts(std::uint32_t parts);
    std::uint32_t Parts() const { return static_cast<std::uint32_t>(mParts.size()); }

    // Room for a frame of `length` bytes to `connection`, which the caller fills before the journal is filed; it
    // stays where it is until then.
    char* AddOwn(PerSocketContext* connection, std::uint32_t length);
    // A frame to each of `count` identities stored one after another (unaligned): the journal takes over the
    // caller's hold of `frame` and takes one for each recipient.
    void AddShared(cSharedFrame* frame, const char* handles, std::size_t count);

    bool Empty() const { return mFrames.empty(); }
    const Frame& FrameAt(std::uint32_t frame) const { return mFrames[frame]; }
    std::span<const Recipient> Part(std::uint32_t part) const { return mParts[part]; }
    // Once every recipient was filed (each one's hold became its segment's or was dropped by the filer): forgets
    // every frame, ending the journal's own holds, and keeps its memory for the next flush.
    void Filed() { Forget(false); }
    // Forgets every frame unfiled.
    void Clear() { Forget(true); }

private:
    static constexpr std::size_t BLOCK = 64 * 1024;

    void Forget(bool recipientsToo);
    std::vector<Recipient>& PartOf(SOCKET handle)
    {
        return mParts[cSocketContextPool::IndexOf(handle) & (mParts.size() - 1)];
    }

    std::vector<Frame> mFrames;
    std::vector<std::vector<Recipient>> mParts;
    // Own frames' bytes: blocks that never move, so that room handed out stays valid while more is added.
    std::vector<std::unique_ptr<char[]>> mBlocks;
    std::vector<std::size_t> mBlockSizes;
    std::size_t mBlock = 0; // the block being filled
    std::size_t mUsed = 0;  // bytes of it handed out
};
