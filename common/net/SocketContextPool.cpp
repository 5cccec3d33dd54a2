#include "common/net/SocketContextPool.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include <asio.hpp>

#include "common/IntrusiveList.h"

namespace
{
constexpr unsigned kIndexBits = 24;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;

} // namespace

cSocketContextPool::cSocketContextPool(cCriticalSection* ownerLock, std::uint32_t blockSize)
    : mLock(ownerLock), mBlockSize(blockSize)
{
}

cSocketContextPool::~cSocketContextPool()
{
    cCSLock lock(mLock);
    ReleaseAll();
}

PerSocketContext* cSocketContextPool::NewSocketContext()
{
    if ((mFreeIndexes.empty() && mRecords.size() > kIndexMask) || (mMaxRecords && mTotalCount >= mMaxRecords))
        return nullptr;
    auto* context = new (std::nothrow) PerSocketContext{};
    if (!context)
        return nullptr;
    // The receive block comes at every allocation that finds none.
    context->socket = INVALID_SOCKET;
    context->holds.store(1, std::memory_order_relaxed); // the pool's own
    context->recvSize = mBlockSize;
    if (mFreeIndexes.empty())
    {
        context->index = static_cast<std::uint32_t>(mRecords.size());
        mRecords.push_back(context);
    }
    else
    {
        context->index = mFreeIndexes.back();
        mFreeIndexes.pop_back();
        mRecords[context->index] = context;
    }
    ++mTotalCount;
    return context;
}

char* cSocketContextPool::NewBlock(std::uint32_t size)
{
    // Blocks are pages of their own: zero until written, so an idle connection holds only what it touched, and
    // given back to the system the moment they are freed (a heap would keep them after a crowd has left).
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    mBlockBytes += size;
    return static_cast<char*>(block);
}

void cSocketContextPool::FreeBlock(char*& block, std::uint32_t size)
{
    if (!block)
        return;
    ::munmap(block, size);
    block = nullptr;
    mBlockBytes -= size;
}

void cRecordHold::Drop(PerSocketContext* record)
{
    if (record && record->holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete record;
}

void cSocketContextPool::FreeSocketContext(PerSocketContext* context)
{
    FreeBlock(context->recvBlock, context->recvSize);
    cRecordHold::Drop(context);
}

PerSocketContext* cSocketContextPool::AllocSocketContext(asio::ip::tcp::socket&& stream, const sockaddr_in& addr,
                                                         std::uint64_t timeout)
{
    PerSocketContext* context = mFreeHead;
    if (context)
    {
        UnlinkRecord(mFreeHead, context);
        --mFreeCount;
    }
    else if (!(context = NewSocketContext()))
    {
        return nullptr;
    }
    if (!context->recvBlock && !(context->recvBlock = NewBlock(context->recvSize)))
    {
        PushRecordFront(mFreeHead, context);
        ++mFreeCount;
        return nullptr;
    }
    PushRecordFront(mBusyHead, context);
    ++mBusyCount;
    std::lock_guard send(context->sendLock);
    if (context->stream)
        *context->stream = std::move(stream);
    else
        context->stream = std::make_unique<asio::ip::tcp::socket>(std::move(stream));
    context->socket = (++mGeneration << kIndexBits) | context->index;
    context->addr = addr;
    context->timeout = timeout;
    ++mOpenFrom[addr.sin_addr.s_addr];
    return context;
}

void cSocketContextPool::ReleaseSocketContext(PerSocketContext* context, bool destroy)
{
    std::unique_lock send(context->sendLock);
    if (context->stream && context->stream->is_open())
    {
        asio::error_code ignored;
        context->stream->set_option(asio::socket_base::linger(true, 0), ignored);
        context->stream->close(ignored);
    }
    // The send in flight: its handler sees the stale identity and releases it. Waiting bytes give their memory back.
    context->sending = nullptr;
    context->unsent.Clear();
    if (context->flags & SOCKET_FLAG_KEY)
        RemoveKey(context);
    context->socket = INVALID_SOCKET;
    send.unlock();
    context->sendSeq = context->recvSeq = 0;
    context->flags = 0;
    if (const auto from = mOpenFrom.find(context->addr.sin_addr.s_addr); from != mOpenFrom.end() && --from->second == 0)
        mOpenFrom.erase(from);
    context->addr = sockaddr_in{};
    context->admitBy = 0;
    context->timeout = 0;
    std::memset(context->recvBlock, 0, std::size_t{context->recvOffset} + context->recvLength);
    context->recvOffset = context->recvRead = context->recvLength = 0;
    context->key = 0;
    context->sendLength = 0;

    UnlinkRecord(mBusyHead, context);
    --mBusyCount;
    if (destroy || (mMaxFreeRecords && mFreeCount >= mMaxFreeRecords))
    {
        mRecords[context->index] = nullptr;
        mFreeIndexes.push_back(context->index);
        FreeSocketContext(context);
        --mTotalCount;
        return;
    }
    // Kept records stay for reuse (late completions find another identity); beyond a few, their blocks go back.
    if (mFreeCount >= KEPT_FREE_BLOCKS)
        FreeBlock(context->recvBlock, context->recvSize);
    PushRecordFront(mFreeHead, context);
    ++mFreeCount;
}

std::uint32_t cSocketContextPool::OpenFrom(const sockaddr_in& addr) const
{
    const auto from = mOpenFrom.find(addr.sin_addr.s_addr);
    return from == mOpenFrom.end() ? 0 : from->second;
}

PerSocketContext* cSocketContextPool::FindBySocket(SOCKET socket) const
{
    if (socket == INVALID_SOCKET)
        return nullptr;
    const std::uint64_t index = socket & kIndexMask;
    if (index >= mRecords.size())
        return nullptr;
    PerSocketContext* context = mRecords[index];
    return context && context->socket == socket ? context : nullptr;
}

void cSocketContextPool::PrefetchRecord(SOCKET socket) const
{
    if (const std::uint64_t index = socket & kIndexMask; index < mRecords.size())
        __builtin_prefetch(mRecords[index]);
}

std::uint32_t cSocketContextPool::IndexOf(SOCKET socket)
{
    return static_cast<std::uint32_t>(socket & kIndexMask);
}

void cSocketContextPool::RemoveKey(PerSocketContext* context)
{
    const auto found = mKeys.find(context->key);
    if (found != mKeys.end() && found->second == context)
        mKeys.erase(found);
}

bool cSocketContextPool::RegisterKey(PerSocketContext* context, std::uint32_t key)
{
    if (context->flags & SOCKET_FLAG_KEY)
        RemoveKey(context);
    context->key = key;
    const bool inserted = mKeys.emplace(key, context).second;
    if (inserted)
        context->flags |= SOCKET_FLAG_KEY;
    else
        context->flags &= static_cast<std::uint8_t>(~SOCKET_FLAG_KEY);
    return inserted;
}

bool cSocketContextPool::UnregisterKey(PerSocketContext* context)
{
    if (!(context->flags & SOCKET_FLAG_KEY))
        return false;
    context->flags &= static_cast<std::uint8_t>(~SOCKET_FLAG_KEY);
    context->flags |= SOCKET_FLAG_KEY_GONE;
    RemoveKey(context);
    return true;
}

PerSocketContext* cSocketContextPool::FindSocketContext(std::uint32_t key)
{
    cCSLock lock(mLock);
    const auto found = mKeys.find(key);
    if (found == mKeys.end())
        return nullptr;
    PerSocketContext* node = found->second;
    return node->socket != INVALID_SOCKET ? node : nullptr;
}

void cSocketContextPool::GetSocketContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    cCSLock lock(mLock);
    busy = mBusyCount;
    free = mFreeCount;
    total = mTotalCount;
}

std::size_t cSocketContextPool::GetBlockBytes()
{
    cCSLock lock(mLock);
    return mBlockBytes;
}

void cSocketContextPool::ReleaseAll()
{
    for (PerSocketContext** head : {&mBusyHead, &mFreeHead})
    {
        while (PerSocketContext* context = *head)
        {
            *head = context->next;
            if (context->stream)
            {
                asio::error_code ignored;
                context->stream->close(ignored);
            }
            FreeSocketContext(context);
        }
    }
    mKeys.clear();
    mOpenFrom.clear();
    mRecords.clear();
    mFreeIndexes.clear();
    mBusyCount = mFreeCount = mTotalCount = 0;
}
