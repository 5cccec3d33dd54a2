/*
 * Keeps outgoing bytes as a list of segments, so that a frame for many connections is stored once.
 * A segment is either a chunk of its own bytes or a shared frame with a private header copy.
 * cFrameOutput gathers segments without a lock and Splice moves them into cOutputQueue, where a
 * mutex guards the list and its size. A writer drains that with Take, or with TakeAll followed by
 * PutBack for the unsent rest. In both classes mSize has to match the sum of the segment sizes.
 */
#include "common/net/OutputQueue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

cSharedFrame* cSharedFrame::Make(std::uint16_t length)
{
    // Object and frame bytes share one allocation, the bytes behind the object. That is why Drop
    // destroys and frees by hand instead of using a plain delete.
    return new (::operator new(sizeof(cSharedFrame) + length)) cSharedFrame(length);
}

void cSharedFrame::Drop(std::uint32_t count)
{
    // fetch_sub returns the count before the subtraction: with 3 holds, Drop(3) frees the frame
    // and Drop(1) leaves 2. The acquire-release order makes the other holders' accesses finish
    // before the memory goes.
    if (mHolds.fetch_sub(count, std::memory_order_acq_rel) == count)
    {
        this->~cSharedFrame();
        ::operator delete(this);
    }
}

cOutputSegment::cOutputSegment(std::size_t atLeast) : mChunk(cByteQueue::TakeChunk(atLeast)) {}

// Takes no hold of its own, yet Release drops one, so the caller hands over one hold for each
// segment it makes.
cOutputSegment::cOutputSegment(cSharedFrame* frame, std::uint32_t seq) : mFrame(frame)
{
    // Only this copy gets the destination's number; the shared bytes stay the same for everyone.
    // The frame must be at least as long as the header.
    std::memcpy(mHead, frame->Bytes(), sizeof(mHead));
    std::memcpy(mHead + offsetof(PacketHeader, seq), &seq, sizeof(seq));
}

// The source is left with null pointers, so its destructor gives nothing back a second time.
cOutputSegment::cOutputSegment(cOutputSegment&& other) noexcept
    : mChunk(std::exchange(other.mChunk, nullptr)), mFrame(std::exchange(other.mFrame, nullptr)),
      mDone(other.mDone)
{
    std::memcpy(mHead, other.mHead, sizeof(mHead));
}

cOutputSegment& cOutputSegment::operator=(cOutputSegment&& other) noexcept
{
    if (this != &other)
    {
        Release();
        mChunk = std::exchange(other.mChunk, nullptr);
        mFrame = std::exchange(other.mFrame, nullptr);
        mDone = other.mDone;
        std::memcpy(mHead, other.mHead, sizeof(mHead));
    }
    return *this;
}

cOutputSegment::~cOutputSegment()
{
    Release();
}

void cOutputSegment::Release()
{
    if (mChunk)
        cByteQueue::GiveChunk(std::exchange(mChunk, nullptr));
    if (mFrame)
        std::exchange(mFrame, nullptr)->Drop();
}

std::size_t cOutputSegment::Size() const
{
    if (mChunk)
        return mChunk->end - mChunk->begin;
    // mDone counts from the start of the frame, header included.
    return mFrame ? mFrame->Length() - mDone : 0;
}

char* cOutputSegment::Room(std::size_t length)
{
    // A shared frame offers no room, so bytes added after one open a new chunk and the order is
    // kept.
    if (!mChunk || mChunk->capacity - mChunk->end < length)
        return nullptr;
    char* room = mChunk->Bytes() + mChunk->end;
    // The room counts as filled from here on; the caller must write all of it.
    mChunk->end += length;
    return room;
}

void cOutputSegment::Pieces(std::vector<iovec>& out)
{
    if (mChunk)
    {
        out.push_back({mChunk->Bytes() + mChunk->begin, mChunk->end - mChunk->begin});
        return;
    }
    if (!mFrame)
        return;
    const std::size_t length = mFrame->Length();
    // This piece points into the segment object itself, so the segment must not be moved or
    // destroyed while the iovec is in use. A header sent in part gives its remainder here and the
    // frame's body as a second piece.
    if (mDone < sizeof(mHead))
        out.push_back({mHead + mDone, sizeof(mHead) - mDone});
    const std::size_t from = std::max<std::size_t>(mDone, sizeof(mHead));
    if (from < length)
        out.push_back({mFrame->Bytes() + from, length - from});
}

std::size_t cOutputSegment::Skip(std::size_t bytes)
{
    // Clamped to what is left; the return value tells the caller how much to carry over to the
    // next segment.
    const std::size_t skipped = std::min(bytes, Size());
    if (mChunk)
        mChunk->begin += skipped;
    else
        mDone += static_cast<std::uint32_t>(skipped);
    return skipped;
}

std::size_t cOutputSegment::CopyOut(char* out, std::size_t length)
{
    if (mChunk)
    {
        const std::size_t part = std::min(length, Size());
        std::memcpy(out, mChunk->Bytes() + mChunk->begin, part);
        return Skip(part);
    }
    std::size_t copied = 0;
    // Takes at most two rounds, one for the header copy and one for the body.
    while (copied < length && Size() != 0)
    {
        // The header copy, then the shared bytes behind it.
        const char* from = mDone < sizeof(mHead) ? mHead + mDone : mFrame->Bytes() + mDone;
        const std::size_t run = mDone < sizeof(mHead) ? sizeof(mHead) - mDone : Size();
        const std::size_t part = std::min(length - copied, run);
        std::memcpy(out + copied, from, part);
        copied += Skip(part);
    }
    return copied;
}

char* cFrameOutput::Reserve(std::size_t length)
{
    // The room is one contiguous run: if the last segment can't hold it whole, a new one is opened
    // and the old tail stays unused.
    char* room = mSegments.empty() ? nullptr : mSegments.back().Room(length);
    if (!room)
        room = mSegments.emplace_back(length).Room(length);
    mSize += length;
    return room;
}

void cFrameOutput::AddShared(cSharedFrame* frame, std::uint32_t seq)
{
    mSegments.emplace_back(frame, seq);
    mSize += frame->Length();
}

void cFrameOutput::Clear()
{
    mSegments.clear();
    mSize = 0;
}

void cFrameOutput::Trim()
{
    // Swapping with an empty vector also frees the capacity, which Clear keeps for the next use.
    std::vector<cOutputSegment>().swap(mSegments);
    mSize = 0;
}

bool cOutputQueue::Append(const char* bytes, std::size_t length, std::size_t limit)
{
    std::lock_guard lock(mLock);
    // All or nothing: a refused append leaves the queue as it was.
    if (mSize + length > limit)
        return false;
    mSize += length;
    while (length > 0)
    {
        const std::size_t part = std::min(length, cByteQueue::kChunkSize);
        char* room = mSegments.empty() ? nullptr : mSegments.back().Room(part);
        if (!room)
            room = mSegments.emplace_back(part).Room(part);
        std::memcpy(room, bytes, part);
        bytes += part;
        length -= part;
    }
    return true;
}

bool cOutputQueue::Splice(cFrameOutput& output, std::size_t budget, std::size_t limit)
{
    std::vector<cOutputSegment>& from = output.mSegments;
    std::size_t count = from.size(), bytes = output.mSize;
    // Only whole segments move. Sizes 50, 40 and 30 with a budget of 100 give two segments and 90
    // bytes. The first goes even when it alone exceeds the budget, or it would block the output
    // for good.
    if (bytes > budget)
        for (count = bytes = 0; count < from.size() && (count == 0 || bytes + from[count].Size() <= budget); ++count)
            bytes += from[count].Size();
    std::lock_guard lock(mLock);
    // Nothing has moved yet, so on refusal the output still holds everything.
    if (mSize + bytes > limit)
        return false;
    if (count == from.size() && mSegments.empty())
        mSegments.swap(from); // the usual flush: the whole list changes hands
    else
    {
        const auto end = from.begin() + static_cast<std::ptrdiff_t>(count);
        mSegments.insert(mSegments.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(end));
        // Removes the emptied shells; segments over the budget stay for a later call.
        from.erase(from.begin(), end);
    }
    mSize += bytes;
    output.mSize -= bytes;
    return true;
}

std::size_t cOutputQueue::Take(char* out, std::size_t length)
{
    std::lock_guard lock(mLock);
    std::size_t copied = 0, drained = 0;
    for (; drained < mSegments.size() && copied < length; ++drained)
    {
        copied += mSegments[drained].CopyOut(out + copied, length - copied);
        // Leaves before `drained` is raised, so a partly copied segment survives the erase. With
        // segments of 10 and 20 bytes and a length of 15, the first is erased and the second keeps
        // 15.
        if (mSegments[drained].Size() != 0)
            break;
    }
    mSegments.erase(mSegments.begin(), mSegments.begin() + static_cast<std::ptrdiff_t>(drained));
    mSize -= copied;
    return copied;
}

void cOutputQueue::TakeAll(std::vector<cOutputSegment>& into)
{
    std::lock_guard lock(mLock);
    // `into` must come in empty: whatever it held would land in the queue while mSize says 0.
    into.swap(mSegments);
    mSize = 0;
}

void cOutputQueue::PutBack(std::vector<cOutputSegment>& segments, std::size_t first)
{
    std::size_t bytes = 0;
    for (std::size_t i = first; i < segments.size(); ++i)
        bytes += segments[i].Size();
    const auto begin = segments.begin() + static_cast<std::ptrdiff_t>(first);
    std::lock_guard lock(mLock);
    // Goes in front of anything appended since TakeAll, which keeps the byte order. No limit is
    // checked here, so the size may end up above the one Append and Splice enforce.
    mSegments.insert(mSegments.begin(), std::make_move_iterator(begin), std::make_move_iterator(segments.end()));
    mSize += bytes;
    // Segments before `first` are released here with their chunks and holds.
    segments.clear();
}

std::size_t cOutputQueue::Size() const
{
    std::lock_guard lock(mLock);
    return mSize;
}

void cOutputQueue::Clear()
{
    // The chunks go back outside the lock: the store has a lock of its own.
    std::vector<cOutputSegment> dropped;
    {
        std::lock_guard lock(mLock);
        dropped.swap(mSegments);
        mSize = 0;
    }
}

void cOutputQueue::Trim()
{
    std::lock_guard lock(mLock);
    // Frees the list's capacity only when nothing is queued, so pending output is never lost.
    if (mSegments.empty())
        std::vector<cOutputSegment>().swap(mSegments);
}
