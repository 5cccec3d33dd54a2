#pragma once
// How a table loader reads a file: open (plain or whole into memory) through the process's file system, take
// the bytes, close. Closing on destruction covers every early return of a loader.
#include <cstdint>
#include <memory>

#include "common/FileToRead.h"

class cFileHandle
{
public:
    cFileHandle() = default;
    ~cFileHandle() { Close(); }
    cFileHandle(const cFileHandle&) = delete;
    cFileHandle& operator=(const cFileHandle&) = delete;

    // Memory mode 1 loads the whole file. A handle that already has a file object opens that object again on the
    // new path and keeps its mode. False without a registered file system.
    bool Open(const char* path, std::uint8_t memoryMode);
    std::uint32_t Read(void* buffer, std::uint32_t count);
    std::uint32_t GetSize();
    // The loaded bytes in memory mode, else null.
    const char* GetBuffer() const;
    void Close();

private:
    std::uint8_t mMemoryMode = 0;
    std::unique_ptr<cFileToRead> mFile;
};
