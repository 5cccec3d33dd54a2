/*
 * Collects frames and their recipients between two flushes. An own frame gets bytes in a block and
 * a shared one is referenced by pointer; either way each recipient's entry goes to the part its
 * identity selects and names the frame by index. Forget ends the round but keeps the blocks for
 * refilling.
 */
#include "GameSrv/core/session/OutputJournal.h"

#include <algorithm>
#include <bit>
#include <cstring>

void cOutputJournal::SetParts(std::uint32_t parts)
{
    // PartOf masks with the size minus 1, so 3 parts become 4 and the mask is 3.
    mParts.resize(std::bit_ceil(std::max<std::uint32_t>(parts, 1)));
}

char* cOutputJournal::AddOwn(PerSocketContext* connection, std::uint32_t length)
{
    // Frames are never split: a block with 100 bytes left is passed over for a 400-byte frame.
    while (mBlock < mBlocks.size() && mBlockSizes[mBlock] - mUsed < length)
    {
        ++mBlock;
        mUsed = 0;
    }
    if (mBlock == mBlocks.size())
    {
        const std::size_t size = std::max<std::size_t>(BLOCK, length);
        mBlocks.push_back(std::make_unique<char[]>(size));
        mBlockSizes.push_back(size);
        mUsed = 0;
    }
    char* room = mBlocks[mBlock].get() + mUsed;
    mUsed += length;
    const auto frame = static_cast<std::uint32_t>(mFrames.size());
    mFrames.push_back({nullptr, room, connection, length, 1});
    PartOf(connection->socket).push_back({connection->socket, frame});
    return room;
}

void cOutputJournal::AddShared(cSharedFrame* frame, const char* handles, std::size_t count)
{
    const auto index = static_cast<std::uint32_t>(mFrames.size());
    mFrames.push_back({frame, nullptr, nullptr, frame->Length(), static_cast<std::uint32_t>(count)});
    frame->Hold(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        SOCKET handle = INVALID_SOCKET;
        std::memcpy(&handle, handles + i * sizeof(handle), sizeof(handle));
        PartOf(handle).push_back({handle, index});
    }
}

void cOutputJournal::Forget(bool recipientsToo)
{
    // A broadcast to 3 recipients drops 4 holds when unfiled, but only the journal's one when
    // filed.
    for (const Frame& frame : mFrames)
        if (frame.shared != nullptr)
            frame.shared->Drop(1 + (recipientsToo ? frame.recipients : 0));
    mFrames.clear();
    for (std::vector<Recipient>& part : mParts)
        part.clear();
    mBlock = 0;
    mUsed = 0;
}
