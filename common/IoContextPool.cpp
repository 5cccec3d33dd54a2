#include "common/IoContextPool.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "common/IntrusiveList.h"

namespace
{
constexpr const char* kAllocFailed = "Error - PerIoContext* cIoContextPool::AllocIoContext( ) is null.";
constexpr const char* kOverflow = "Error - void cIoContextPool::ReleaseIoContext( ) is overflow.";
// Buffers of this size or more (those of the network objects) are pages of their own: zero until written, so a
// context holds only what was written into it, and given back to the system when freed (from the heap, the buffers
// a burst of connections or datagrams took stayed with the process). The address sanitizer checks only heap
// buffers' bounds: its builds keep them all on the heap.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NYRA_HEAP_BUFFERS_ONLY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(NYRA_HEAP_BUFFERS_ONLY)
constexpr std::uint32_t kPagedBufferBytes = ~0u;
#else
constexpr std::uint32_t kPagedBufferBytes = 16 * 1024;
#endif

char* NewBuffer(std::uint32_t size)
{
    if (size < kPagedBufferBytes)
        return new (std::nothrow) char[size]();
    void* buffer = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return buffer == MAP_FAILED ? nullptr : static_cast<char*>(buffer);
}
} // namespace

cIoContextPool::cIoContextPool(std::uint32_t bufferSize) : mBufferSize(bufferSize) {}

cIoContextPool::~cIoContextPool()
{
    ReleaseAll();
}

void cIoContextPool::SetOverflowDump(OverflowDump dump)
{
    cCSLock lock(mLock);
    mOverflowDump = std::move(dump);
}

PerIoContext* cIoContextPool::NewIoContext()
{
    auto* context = new (std::nothrow) PerIoContext{};
    if (!context)
        return nullptr;
    context->buffer = NewBuffer(mBufferSize);
    if (!context->buffer)
    {
        delete context;
        return nullptr;
    }
    context->socket = INVALID_SOCKET;
    context->length = mBufferSize;
    ++mTotalCount;
    return context;
}

void cIoContextPool::FreeIoContext(PerIoContext* context)
{
    if (context->length < kPagedBufferBytes)
        delete[] context->buffer;
    else
        ::munmap(context->buffer, context->length);
    delete context;
}

PerIoContext* cIoContextPool::AllocIoContext()
{
    cCSLock lock(mLock);
    PerIoContext* context = mFreeHead;
    if (context)
    {
        UnlinkRecord(mFreeHead, context);
        --mFreeCount;
    }
    else if (!(context = NewIoContext()))
    {
        throw kAllocFailed;
    }
    PushRecordFront(mBusyHead, context);
    ++mBusyCount;
    return context;
}

PerIoContext* cIoContextPool::AllocIoContext(SOCKET socket, std::uint32_t requestType)
{
    PerIoContext* context = AllocIoContext();
    context->socket = socket;
    context->requestType = requestType;
    return context;
}

PerIoContext* cIoContextPool::AllocIoContext(SOCKET socket, std::uint32_t requestType, const sockaddr_in& addr)
{
    PerIoContext* context = AllocIoContext(socket, requestType);
    context->addr = addr;
    return context;
}

void cIoContextPool::ReleaseIoContext(PerIoContext* context, bool destroy, std::uint32_t* leftover)
{
    // The record belongs to the caller until it is unlinked, so the overflow check and the owner's dump (which
    // may take the owner's own locks) run before the pool lock is taken.
    const std::uint64_t used = std::uint64_t{context->offset} + context->internalHigh;
    if (used > context->length)
    {
        OverflowDump dump;
        {
            cCSLock lock(mLock);
            dump = mOverflowDump;
        }
        if (dump)
            dump(*context);
        throw kOverflow;
    }
    if (mLeftoverCheck && leftover)
    {
        // Bytes past the used part would reach the next user as fields it did not write.
        for (std::uint32_t i = static_cast<std::uint32_t>(used); i < context->length; ++i)
        {
            if (context->buffer[i] == 0)
                continue;
            context->buffer[i] = 0;
            ++*leftover;
        }
    }
    cCSLock lock(mLock);
    std::memset(context->buffer, 0, static_cast<std::size_t>(used));
    context->socket = INVALID_SOCKET;
    context->addr = sockaddr_in{};
    context->offset = context->internal = context->internalHigh = 0;
    context->requestType = context->requestResult = context->iParam = 0;
    context->lParam = 0;
    Recycle(context, destroy);
}

void cIoContextPool::SetMaxFree(std::uint32_t maxFree)
{
    cCSLock lock(mLock);
    mMaxFree = maxFree;
}

void cIoContextPool::Recycle(PerIoContext* context, bool destroy)
{
    UnlinkRecord(mBusyHead, context);
    --mBusyCount;
    if (destroy || (mMaxFree && mFreeCount >= mMaxFree))
    {
        FreeIoContext(context);
        --mTotalCount;
        return;
    }
    PushRecordFront(mFreeHead, context);
    ++mFreeCount;
}

void cIoContextPool::GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    cCSLock lock(mLock);
    busy = mBusyCount;
    free = mFreeCount;
    total = mTotalCount;
}

void cIoContextPool::ReleaseAll()
{
    cCSLock lock(mLock);
    for (PerIoContext** head : {&mBusyHead, &mFreeHead})
    {
        while (PerIoContext* context = *head)
        {
            *head = context->next;
            FreeIoContext(context);
        }
    }
    mBusyCount = mFreeCount = mTotalCount = 0;
}
