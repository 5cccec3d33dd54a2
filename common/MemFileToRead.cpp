/*
 * Loads a file into a vector in one go and serves reads, lines and seeks from it by moving
 * mPosition. The disk file is closed again before Open returns. One template covers both unit
 * widths, which differ in how Open fills the vector and in the size of a unit copied by Read.
 */
#include "common/MemFileToRead.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "common/ReadLine.h"
#include "common/platform/PathResolve.h"

template <class Unit>
bool tMemFileToRead<Unit>::Open(const Unit* path)
{
    // Drops the previous file first, so its bytes are gone even when this open fails.
    Close();
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(ResolvePath(path).c_str(), "rb"),
                                                               &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    // Positions and sizes are 32-bit, so a larger file is refused rather than cut.
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX)
        return false;
    if (size == 0)
        return true;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;

    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) < bytes.size())
        return false;
    if constexpr (sizeof(Unit) == 1)
        mBytes = std::move(bytes);
    else
    {
        // Widening keeps the sign: byte 0xE9 becomes unit 0xFFE9, while 0x41 stays 0x0041.
        mBytes.reserve(bytes.size());
        for (const char c : bytes)
            mBytes.push_back(static_cast<Unit>(static_cast<signed char>(c)));
    }
    this->mSize = static_cast<std::uint32_t>(size);
    return true;
}

template <class Unit>
int tMemFileToRead<Unit>::Close()
{
    mPosition = 0;
    mBytes.clear();
    mBytes.shrink_to_fit();
    return tFileToRead<Unit>::Close();
}

template <class Unit>
std::uint32_t tMemFileToRead<Unit>::Read(void* buffer, std::uint32_t count)
{
    if (count == 0 || mPosition >= this->mSize)
        return 0;
    // With 10 units loaded and the position at 8, a request for 5 takes 2. The buffer must hold
    // count units, not count bytes.
    const std::uint32_t taken = std::min(count, this->mSize - mPosition);
    std::memcpy(buffer, mBytes.data() + mPosition, taken * sizeof(Unit));
    mPosition += taken;
    return taken;
}

template <class Unit>
std::uint32_t tMemFileToRead<Unit>::ReadLine(Unit* buffer, std::uint32_t capacity)
{
    return ReadLineInto(buffer, capacity, [this]() -> int {
        if (mPosition >= this->mSize)
            return -1;
        // The unsigned cast keeps byte 0xFF at 255, apart from the -1 that marks the end, and
        // turns a widened 0xFFE9 back into 0xE9.
        return static_cast<unsigned char>(mBytes[mPosition++]);
    });
}

template <class Unit>
int tMemFileToRead<Unit>::Seek(long offset, int origin)
{
    long target = 0;
    if (origin == SEEK_SET)
        target = offset;
    else if (origin == SEEK_CUR)
    {
        // A step past the range of long still lands past the end.
        if (__builtin_add_overflow(static_cast<long>(mPosition), offset, &target))
            target = std::numeric_limits<long>::max();
    }
    else
        return -1;
    // A target before the start wraps high, as an unsigned position always did, and so lands on the last unit.
    if (target < 0 || static_cast<unsigned long>(target) >= this->mSize)
        mPosition = this->mSize == 0 ? 0 : this->mSize - 1;
    else
        mPosition = static_cast<std::uint32_t>(target);
    // Success is reported even when the target was moved to the last unit.
    return 0;
}

template <class Unit>
long tMemFileToRead<Unit>::Tell()
{
    return static_cast<long>(mPosition);
}

template <class Unit>
bool tMemFileToRead<Unit>::IsEOF()
{
    // True as soon as the last unit is read, without a failed read first. After a seek past the
    // end of a non-empty file it is false, because one unit remains.
    return mPosition >= this->mSize;
}

// The header declares both instantiations extern, so the member code is generated here; another
// unit type would need its own line.
template class tMemFileToRead<char>;
template class tMemFileToRead<char16_t>;
