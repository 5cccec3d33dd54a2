#pragma once
// Buffered readers of whole data files. Paths go through ResolvePath, so the Windows spellings used by the
// tables ("Script\Resource", "script/resource") reach the files on a case-sensitive disk. The wide twin takes a
// UTF-16 path and reads lines into 16-bit units.
#include <cstdint>
#include <cstdio>

template <class Unit>
class tFileToRead
{
public:
    tFileToRead() = default;
    virtual ~tFileToRead();
    tFileToRead(const tFileToRead&) = delete;
    tFileToRead& operator=(const tFileToRead&) = delete;

    // Binary mode. An empty file is a failed open (it stays open until Close or destruction).
    virtual bool Open(const Unit* path);
    virtual int Close();
    virtual std::uint32_t Read(void* buffer, std::uint32_t count);
    // One line without its '\n' (a '\r' before it stays), at most capacity - 1 units, NUL-terminated; a longer
    // line comes in pieces. The wide form widens each byte as a signed 8-bit value (0x80 -> 0xFF80).
    virtual std::uint32_t ReadLine(Unit* buffer, std::uint32_t capacity);
    virtual int Seek(long offset, int origin);
    virtual long Tell();
    virtual std::uint32_t GetSize();
    virtual bool IsEOF();

protected:
    std::uint32_t mSize = 0;
    std::FILE* mFile = nullptr;
};

using cFileToRead = tFileToRead<char>;
using cFileToReadW = tFileToRead<char16_t>;

extern template class tFileToRead<char>;
extern template class tFileToRead<char16_t>;
