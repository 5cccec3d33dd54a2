/*
 * Wraps a C stream opened for binary writing; opening again closes the previous file first.
 */
#include "common/FileToWrite.h"

#include "common/StdFile.h"
#include "common/platform/PathResolve.h"

template <class Unit>
tFileToWrite<Unit>::~tFileToWrite()
{
    CloseStdFile(mFile);
}

template <class Unit>
bool tFileToWrite<Unit>::Open(const Unit* path)
{
    Close();
    mFile = std::fopen(ResolvePath(path).c_str(), "wb");
    return mFile != nullptr;
}

template <class Unit>
int tFileToWrite<Unit>::Close()
{
    return CloseStdFile(mFile);
}

template <class Unit>
std::uint32_t tFileToWrite<Unit>::Write(const void* buffer, std::uint32_t count)
{
    // A full count means the bytes reached the stream's buffer, not yet the disk: they may wait
    // there until Flush or Close.
    return mFile ? static_cast<std::uint32_t>(std::fwrite(buffer, 1, count, mFile)) : 0;
}

template <class Unit>
int tFileToWrite<Unit>::Flush()
{
    return mFile ? std::fflush(mFile) : EOF;
}

template class tFileToWrite<char>;
template class tFileToWrite<char16_t>;
