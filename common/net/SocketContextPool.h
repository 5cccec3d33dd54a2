#pragma once
// The connection record of a TCP server (also the completion key of its socket) and the pool that hands records
// out. The pool has no lock of its own: it shares the lock of the server that owns it.
#include <asio/ip/tcp.hpp>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/CSLock.h"
#include "common/IoContextPool.h"
#include "common/net/OutputQueue.h"

enum eSocketContextFlag : std::uint8_t
{
    SOCKET_FLAG_KEY = 0x01,      // key registered in the key map
    SOCKET_FLAG_CLOSING = 0x02,  // receive side shut, the connection is closing
    SOCKET_FLAG_RELEASE = 0x04,  // to be released by the backend pass
    SOCKET_FLAG_KEY_GONE = 0x08, // key removed by the owner
    SOCKET_FLAG_ADMITTED = 0x10, // the owner accepted the peer (member check, login)
    SOCKET_FLAG_ENDED = 0x20,    // both directions shut, the record still held until its release
};

struct PerSocketContext
{
    // The connection's identity: a 64-bit generation set at every accept, never reused (Linux reuses descriptors
    // at once). Contexts store it; a completion whose context names another identity is stale.
    SOCKET socket;
    std::uint32_t sendSeq; // last frame number sent
    std::uint32_t recvSeq; // last frame number received
    std::uint8_t flags;    // eSocketContextFlag
    sockaddr_in addr;      // peer address from the accept
    std::uint64_t timeout; // keep-alive deadline (TickMs)
    std::uint64_t admitBy; // before admission the deadline never moves past this (TickMs); 0: no such limit
    char* recvBlock;       // owner's per-connection record, then buffered frames from recvOffset on
    std::uint32_t recvOffset;
    std::uint32_t recvSize;
    std::uint32_t recvRead;
    std::uint32_t recvLength;
    std::uint32_t key; // lookup key; 0 when none
    std::uint32_t sendLength; // bytes of output the owner holds for its next flushes
    // Set by whoever changes what an owner's per-connection pass reads under its network lock (frames buffered, a
    // close asked for, the keep-alive deadline moved): the pass takes that lock only for records that have it set.
    std::atomic<bool> netEvent;
    PerSocketContext* next;
    PerSocketContext* prev;

    // The connected stream, the send in flight on it and the bytes of later sends waiting behind it (their
    // contexts went back at once, so a peer that does not read holds at most this store). `sendLock` guards the
    // send state and the reads and writes on the stream, so a socket call needs no owner's lock; it is taken after
    // the owner's lock, never before it, and also by whoever sets `socket` or the stream. The waiting bytes have a
    // lock of their own, taken last: output is queued without waiting for a socket call.
    std::unique_ptr<asio::ip::tcp::socket> stream;
    std::mutex sendLock;
    PerIoContext* sending;
    cOutputQueue unsent;
    std::uint32_t index; // place in the pool's record table, part of `socket`
    // The pool's own hold while the record is in its table, and one per completion handler that names the record
    // (cRecordHold): the last one deletes a record that the pool let go.
    std::atomic<std::uint32_t> holds;
};

// Keeps a connection record's memory for a completion handler that names it: the handler may run after the pool
// let the record go (a released record beyond the free ones kept), and it still reads the record's identity and
// locks. Copies hold too; the last hold of a record the pool let go deletes it.
class cRecordHold
{
public:
    cRecordHold() = default;
    explicit cRecordHold(PerSocketContext* record) : mRecord(record)
    {
        if (mRecord)
            mRecord->holds.fetch_add(1, std::memory_order_relaxed);
    }
    cRecordHold(const cRecordHold& other) : cRecordHold(other.mRecord) {}
    cRecordHold(cRecordHold&& other) noexcept : mRecord(std::exchange(other.mRecord, nullptr)) {}
    cRecordHold& operator=(cRecordHold other) noexcept
    {
        std::swap(mRecord, other.mRecord);
        return *this;
    }
    ~cRecordHold() { Drop(mRecord); }

    // Gives up one hold of `record`; the last one deletes it. The pool drops its own through this too.
    static void Drop(PerSocketContext* record);

private:
    PerSocketContext* mRecord = nullptr;
};

class cSocketContextPool
{
public:
    // Free records that keep their receive block for the next accept; the others give it back.
    static constexpr std::uint32_t KEPT_FREE_BLOCKS = 64;

    // Each record's receive block has `blockSize` bytes.
    cSocketContextPool(cCriticalSection* ownerLock, std::uint32_t blockSize);
    virtual ~cSocketContextPool();
    cSocketContextPool(const cSocketContextPool&) = delete;
    cSocketContextPool& operator=(const cSocketContextPool&) = delete;

    // The caller holds the owner's lock for these four.
    PerSocketContext* AllocSocketContext(asio::ip::tcp::socket&& stream, const sockaddr_in& addr, std::uint64_t timeout);
    // Waiting output is dropped; the send in flight completes as aborted and is released by its handler.
    void ReleaseSocketContext(PerSocketContext* context, bool destroy = false);
    bool RegisterKey(PerSocketContext* context, std::uint32_t key);
    bool UnregisterKey(PerSocketContext* context);
    // The busy record whose identity is `socket`, or null; the caller holds the owner's lock.
    PerSocketContext* FindBySocket(SOCKET socket) const;
    // Asks for the record a later FindBySocket of `socket` reads, so that looking up many records in a row does
    // not wait for each one's memory in turn.
    void PrefetchRecord(SOCKET socket) const;
    // The record index an identity names (the record's `index` while the identity is live): what splits many
    // connections' work between threads without reading their records.
    static std::uint32_t IndexOf(SOCKET socket);
    PerSocketContext* GetBusyHead() const { return mBusyHead; }
    // Busy records whose peer has the address of `addr` (closing ones included); the caller holds the owner's lock.
    std::uint32_t OpenFrom(const sockaddr_in& addr) const;

    // These take the owner's lock themselves.
    PerSocketContext* FindSocketContext(std::uint32_t key);
    void GetSocketContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    // Bytes held in the records' blocks.
    std::size_t GetBlockBytes();

    std::uint32_t GetBlockSize() const { return mBlockSize; }
    // At most this many records exist (0: no limit); beyond it AllocSocketContext yields null.
    void SetMaxRecords(std::uint32_t maxRecords) { mMaxRecords = maxRecords; }
    // At most this many released records are kept for reuse (0: all); a record released beyond them is deleted, at
    // once or by the last completion handler that still holds it, so a wave of connections gives its records back.
    // Every completion handler of the owner that names a record must hold it (cRecordHold).
    void SetMaxFreeRecords(std::uint32_t maxFree) { mMaxFreeRecords = maxFree; }

private:
    PerSocketContext* NewSocketContext();
    char* NewBlock(std::uint32_t size);
    void FreeBlock(char*& block, std::uint32_t size);
    // Out of the table with its blocks given back; the record itself goes with its last hold.
    void FreeSocketContext(PerSocketContext* context);
    void RemoveKey(PerSocketContext* context);
    void ReleaseAll();

    cCriticalSection* mLock;
    const std::uint32_t mBlockSize;
    PerSocketContext* mBusyHead = nullptr;
    PerSocketContext* mFreeHead = nullptr;
    // Keys of registered records; hashed, because member indexes arrive in ascending order.
    std::unordered_map<std::uint32_t, PerSocketContext*> mKeys;
    // Busy records by peer address (network order), so that a per-address limit costs no walk per accept.
    std::unordered_map<std::uint32_t, std::uint32_t> mOpenFrom;
    std::uint32_t mBusyCount = 0;
    std::uint32_t mFreeCount = 0;
    std::uint32_t mTotalCount = 0;
    std::uint32_t mMaxRecords = 0;
    std::uint32_t mMaxFreeRecords = 0;
    std::uint64_t mGeneration = 0;
    std::size_t mBlockBytes = 0;
    std::vector<PerSocketContext*> mRecords; // by index; null where a destroyed record was
    std::vector<std::uint32_t> mFreeIndexes;
};
