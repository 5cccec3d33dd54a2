#pragma once
// The process's one file factory. Opens for reading are serialised under the read lock (a memory open reads the
// whole file), opens for writing under the write lock; an opened object belongs to the caller's thread and its
// reads and writes take no lock.
#include <memory>

#include "common/CSLock.h"
#include "common/FileToRead.h"
#include "common/FileToWrite.h"
#include "common/MemFileToRead.h"

class cFileSystem
{
public:
    // The first instance registers itself as the process's file system until it is destroyed.
    cFileSystem();
    virtual ~cFileSystem();
    cFileSystem(const cFileSystem&) = delete;
    cFileSystem& operator=(const cFileSystem&) = delete;

    static cFileSystem* GetInstance();

    // Null when the open fails.
    virtual std::unique_ptr<cFileToRead> OpenRead(const char* path);
    virtual std::unique_ptr<cMemFileToRead> OpenMemRead(const char* path);
    virtual std::unique_ptr<cFileToWrite> OpenWrite(const char* path);
    virtual bool Exists(const char* path);
    virtual std::unique_ptr<cFileToReadW> OpenReadW(const char16_t* path);
    virtual std::unique_ptr<cMemFileToReadW> OpenMemReadW(const char16_t* path);
    virtual std::unique_ptr<cFileToWriteW> OpenWriteW(const char16_t* path);
    virtual bool ExistsW(const char16_t* path);

    // Opens an existing reader again on another path under the read lock.
    bool Reopen(cFileToRead& file, const char* path);

private:
    cCriticalSection mReadLock;
    cCriticalSection mWriteLock;
};
