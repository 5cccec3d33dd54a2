/*
 * Owns one reader obtained from the registered file system; the mode of the first open fixes the
 * reader's type until Close.
 */
#include "common/FileHandle.h"

#include "common/FileSystem.h"

bool cFileHandle::Open(const char* path, std::uint8_t memoryMode)
{
    cFileSystem* fileSystem = cFileSystem::GetInstance();
    // A failed open here keeps the reader object, so the handle can be tried again.
    if (mFile)
        return fileSystem ? fileSystem->Reopen(*mFile, path) : mFile->Open(path);
    if (!fileSystem)
        return false;
    mMemoryMode = memoryMode;
    if (memoryMode == 1)
        mFile = fileSystem->OpenMemRead(path);
    else
        mFile = fileSystem->OpenRead(path);
    return mFile != nullptr;
}

std::uint32_t cFileHandle::Read(void* buffer, std::uint32_t count)
{
    return mFile ? mFile->Read(buffer, count) : 0;
}

std::uint32_t cFileHandle::GetSize()
{
    return mFile ? mFile->GetSize() : 0;
}

const char* cFileHandle::GetBuffer() const
{
    if (mMemoryMode != 1 || !mFile)
        return nullptr;
    // The downcast holds because mode 1 is paired with OpenMemRead, and Close resets both
    // together.
    return static_cast<const cMemFileToRead*>(mFile.get())->GetBuffer();
}

void cFileHandle::Close()
{
    mMemoryMode = 0;
    mFile.reset();
}
