#pragma once
// Reader that loads the whole file at open and serves every read from memory; the disk file is never kept open.
// The wide twin keeps one 16-bit unit per file byte (widened as a signed 8-bit value, as its lines are), and
// counts positions, sizes and Read counts in those units.
#include <cstdint>
#include <vector>

#include "common/FileToRead.h"

template <class Unit>
class tMemFileToRead : public tFileToRead<Unit>
{
public:
    // An empty file opens successfully with nothing loaded; a short read is a failure.
    bool Open(const Unit* path) override;
    int Close() override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t ReadLine(Unit* buffer, std::uint32_t capacity) override;
    // Origins 0 (start) and 1 (current) only, else -1; a target at or past the end lands on the last unit.
    int Seek(long offset, int origin) override;
    long Tell() override;
    bool IsEOF() override;

    const Unit* GetBuffer() const { return mBytes.data(); }

private:
    std::uint32_t mPosition = 0;
    std::vector<Unit> mBytes;
};

using cMemFileToRead = tMemFileToRead<char>;
using cMemFileToReadW = tMemFileToRead<char16_t>;

extern template class tMemFileToRead<char>;
extern template class tMemFileToRead<char16_t>;
