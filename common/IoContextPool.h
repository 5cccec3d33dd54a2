#pragma once
// The record in which every socket operation, queued datagram and posted request travels between threads, and
// the pool that hands it out. A record is never freed by its user: it goes back to the pool it came from.
#include <netinet/in.h>

#include <cstdint>
#include <functional>

#include "common/CSLock.h"

// A connection's identity in a context: a socket handle, or the 64-bit generation of a connection record, which
// unlike a Linux descriptor is never reused.
using SOCKET = std::uint64_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};

enum eIoRequestType : std::uint32_t
{
    IO_REQUEST_RECV = 0,
    IO_REQUEST_SEND = 1,
    IO_REQUEST_POSTED = 2,
};

struct PerIoContext
{
    SOCKET socket;
    sockaddr_in addr;           // peer: datagram source, send destination, TCP peer where set
    char* buffer;               // exactly the pool's buffer size, zero outside offset + internalHigh
    std::uint32_t offset;       // bytes in use
    std::uint32_t length;       // capacity, always the pool's buffer size
    std::uint32_t internal;     // owner's spare word
    std::uint32_t internalHigh; // bytes beyond offset that the owner counts as used
    std::uint32_t requestType;  // eIoRequestType
    std::uint32_t requestResult;
    std::uint32_t iParam;       // request code of a posted request
    std::uintptr_t lParam;      // owner's word; in the world server the connection record of a send
    PerIoContext* prev;
    PerIoContext* next;
};

class cIoContextPool
{
public:
    // Writes the owner program's overflow dump before the release throws (the world and login servers install one).
    using OverflowDump = std::function<void(const PerIoContext&)>;

    explicit cIoContextPool(std::uint32_t bufferSize);
    virtual ~cIoContextPool();
    cIoContextPool(const cIoContextPool&) = delete;
    cIoContextPool& operator=(const cIoContextPool&) = delete;

    PerIoContext* AllocIoContext();
    PerIoContext* AllocIoContext(SOCKET socket, std::uint32_t requestType);
    PerIoContext* AllocIoContext(SOCKET socket, std::uint32_t requestType, const sockaddr_in& addr);

    // destroy = true frees the record instead of keeping it for reuse. With the leftover check on and a counter
    // given, the non-zero bytes past the used part (written beyond what the record counted as used) are zeroed
    // and their number added to the counter.
    void ReleaseIoContext(PerIoContext* context, bool destroy = false, std::uint32_t* leftover = nullptr);

    void GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);

    std::uint32_t GetBufferSize() const { return mBufferSize; }
    void SetOverflowDump(OverflowDump dump);
    // At most this many free records are kept for reuse (0: all); a record released beyond it is freed, so a burst
    // gives its memory back.
    void SetMaxFree(std::uint32_t maxFree);
    // Off by default: the check reads every buffer whole at each release.
    void SetLeftoverCheck(bool on) { mLeftoverCheck = on; }

private:
    PerIoContext* NewIoContext();
    static void FreeIoContext(PerIoContext* context);
    void Recycle(PerIoContext* context, bool destroy);
    void ReleaseAll();

    cCriticalSection mLock;
    const std::uint32_t mBufferSize;
    PerIoContext* mBusyHead = nullptr;
    PerIoContext* mFreeHead = nullptr;
    std::uint32_t mBusyCount = 0;
    std::uint32_t mFreeCount = 0;
    std::uint32_t mTotalCount = 0;
    std::uint32_t mMaxFree = 0;
    OverflowDump mOverflowDump;
    bool mLeftoverCheck = false;
};
