#pragma once
// Bounded reads of one log record: every field is read only from the bytes the record actually has. Integers
// past the end read as 0, text slots stop at their first NUL, at the record's end and at the width their
// column holds, the message runs to its first NUL or the record's end, and entry counts are clamped to the
// entries the record's length holds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

class cLogRecordView
{
public:
    cLogRecordView(const char* record, std::uint32_t length) : mRecord(record), mLength(length) {}

    std::uint32_t Length() const { return mLength; }
    const char* Data() const { return mRecord; }

    template <class T> T Get(std::size_t offset) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (offset <= mLength && sizeof(T) <= mLength - offset)
            std::memcpy(&value, mRecord + offset, sizeof(T));
        return value;
    }

    // A NUL-terminated text in a slot of `slotSize` bytes: at most slotSize - 1 characters, the width of its
    // column.
    std::string_view Text(std::size_t offset, std::size_t slotSize) const
    {
        return Bounded(offset, slotSize - 1);
    }

    // The message from `offset` to the record's end (writers send no NUL).
    std::string_view Message(std::size_t offset) const { return Bounded(offset, mLength); }

    // The number of entries of `entrySize` bytes from `entriesOffset` that both the declared count and the
    // record's length allow; a negative count is 0.
    std::uint32_t EntryCount(std::int32_t declared, std::size_t entriesOffset, std::size_t entrySize) const
    {
        const std::size_t fit = entriesOffset <= mLength ? (mLength - entriesOffset) / entrySize : 0;
        const std::size_t wanted = declared > 0 ? static_cast<std::size_t>(declared) : 0;
        return static_cast<std::uint32_t>(std::min(fit, wanted));
    }

private:
    std::string_view Bounded(std::size_t offset, std::size_t width) const
    {
        if (offset >= mLength)
            return {};
        const std::size_t limit = std::min<std::size_t>(width, mLength - offset);
        const char* start = mRecord + offset;
        const void* nul = std::memchr(start, 0, limit);
        return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : limit};
    }

    const char* mRecord;
    std::uint32_t mLength;
};
