/*
 * Wraps a C stream opened for binary reading, with the size measured once at open. Without a
 * stream the calls give harmless results: reads return 0, Seek returns -1 and IsEOF is true.
 */
#include "common/FileToRead.h"

#include "common/StdFile.h"
#include "common/platform/PathResolve.h"
#include "common/ReadLine.h"

template <class Unit>
tFileToRead<Unit>::~tFileToRead()
{
    CloseStdFile(mFile);
}

template <class Unit>
bool tFileToRead<Unit>::Open(const Unit* path)
{
    Close(); // a re-open must not leak the file it had
    mFile = std::fopen(ResolvePath(path).c_str(), "rb");
    if (!mFile)
        return false;
    if (std::fseek(mFile, 0, SEEK_END) != 0)
        return false;
    // The size is kept in 32 bits: a larger file is refused rather than read as a wrong size.
    const long size = std::ftell(mFile);
    // This also catches ftell's -1 on failure. mSize is still 0 from Close here, so a refused file
    // reports no size.
    if (size <= 0 || static_cast<unsigned long>(size) > UINT32_MAX)
        return false;
    mSize = static_cast<std::uint32_t>(size);
    return std::fseek(mFile, 0, SEEK_SET) == 0;
}

template <class Unit>
int tFileToRead<Unit>::Close()
{
    mSize = 0;
    return CloseStdFile(mFile);
}

template <class Unit>
std::uint32_t tFileToRead<Unit>::Read(void* buffer, std::uint32_t count)
{
    return mFile ? static_cast<std::uint32_t>(std::fread(buffer, 1, count, mFile)) : 0;
}

template <class Unit>
std::uint32_t tFileToRead<Unit>::ReadLine(Unit* buffer, std::uint32_t capacity)
{
    // The reader is handed a source of single bytes; a missing stream looks like the end of the
    // file.
    return ReadLineInto(buffer, capacity, [this] { return mFile ? std::fgetc(mFile) : EOF; });
}

template <class Unit>
int tFileToRead<Unit>::Seek(long offset, int origin)
{
    return mFile ? std::fseek(mFile, offset, origin) : -1;
}

template <class Unit>
long tFileToRead<Unit>::Tell()
{
    const long position = mFile ? std::ftell(mFile) : 0;
    return position < 0 ? 0 : position;
}

template <class Unit>
std::uint32_t tFileToRead<Unit>::GetSize()
{
    return mSize;
}

template <class Unit>
bool tFileToRead<Unit>::IsEOF()
{
    // The flag is set by a read that runs past the end: after reading exactly GetSize() bytes this
    // is still false.
    return !mFile || std::feof(mFile) != 0;
}

// The member bodies are visible only in this source file, so both forms must be instantiated here.
template class tFileToRead<char>;
template class tFileToRead<char16_t>;
