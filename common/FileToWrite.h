#pragma once
// Buffered binary writer; the wide twin takes a UTF-16 path.
#include <cstdint>
#include <cstdio>

template <class Unit>
class tFileToWrite
{
public:
    tFileToWrite() = default;
    virtual ~tFileToWrite();
    tFileToWrite(const tFileToWrite&) = delete;
    tFileToWrite& operator=(const tFileToWrite&) = delete;

    // Creates or truncates the file.
    virtual bool Open(const Unit* path);
    virtual int Close();
    virtual std::uint32_t Write(const void* buffer, std::uint32_t count);
    virtual int Flush();

private:
    std::FILE* mFile = nullptr;
};

using cFileToWrite = tFileToWrite<char>;
using cFileToWriteW = tFileToWrite<char16_t>;

extern template class tFileToWrite<char>;
extern template class tFileToWrite<char16_t>;
