/*
 * Creates file objects and opens them before handing them out, so a caller gets an open file or
 * null. One global atomic pointer names the instance that GetInstance returns.
 */
#include "common/FileSystem.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "common/platform/PathResolve.h"

namespace
{
std::atomic<cFileSystem*> gFileSystem{nullptr};

template <class File, class Unit>
std::unique_ptr<File> OpenNew(const Unit* path)
{
    // A failed open destroys the object, which also closes a file it had left open.
    auto file = std::make_unique<File>();
    if (!file->Open(path))
        file.reset();
    return file;
}

bool ExistsOnDisk(const std::string& path)
{
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}
} // namespace

cFileSystem::cFileSystem()
{
    cFileSystem* none = nullptr;
    // The exchange succeeds only while nothing is registered, so a second instance leaves the
    // first in place.
    gFileSystem.compare_exchange_strong(none, this);
}

cFileSystem::~cFileSystem()
{
    cFileSystem* self = this;
    // Clears the pointer only if it still names this object; destroying an unregistered instance
    // changes nothing.
    gFileSystem.compare_exchange_strong(self, nullptr);
}

cFileSystem* cFileSystem::GetInstance()
{
    return gFileSystem.load();
}

std::unique_ptr<cFileToRead> cFileSystem::OpenRead(const char* path)
{
    cCSLock lock(mReadLock);
    return OpenNew<cFileToRead>(path);
}

std::unique_ptr<cMemFileToRead> cFileSystem::OpenMemRead(const char* path)
{
    cCSLock lock(mReadLock);
    return OpenNew<cMemFileToRead>(path);
}

std::unique_ptr<cFileToWrite> cFileSystem::OpenWrite(const char* path)
{
    cCSLock lock(mWriteLock);
    return OpenNew<cFileToWrite>(path);
}

bool cFileSystem::Exists(const char* path)
{
    return ExistsOnDisk(ResolvePath(path));
}

std::unique_ptr<cFileToReadW> cFileSystem::OpenReadW(const char16_t* path)
{
    return OpenNew<cFileToReadW>(path);
}

std::unique_ptr<cMemFileToReadW> cFileSystem::OpenMemReadW(const char16_t* path)
{
    return OpenNew<cMemFileToReadW>(path);
}

std::unique_ptr<cFileToWriteW> cFileSystem::OpenWriteW(const char16_t* path)
{
    cCSLock lock(mWriteLock);
    return OpenNew<cFileToWriteW>(path);
}

bool cFileSystem::ExistsW(const char16_t* path)
{
    return ExistsOnDisk(ResolvePath(path));
}

bool cFileSystem::Reopen(cFileToRead& file, const char* path)
{
    // The same lock as in OpenRead, so opening again waits its turn with new opens.
    cCSLock lock(mReadLock);
    return file.Open(path);
}
