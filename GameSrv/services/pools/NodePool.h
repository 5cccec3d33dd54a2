#pragma once
// Common part of the typed pools: the free list of one record type and the keyed add and remove every pool with
// a search tree uses. Records come from the node allocator, which must exist before a pool is made and outlive it.
#include <cstdint>
#include <cstring>

#include "GameSrv/services/pools/MemoryPool.h"

// Names are 17 UTF-16 units: at most 16 characters and the terminator.
inline constexpr std::uint32_t NAME_UNITS = 17;

// Orders of records by their `key` member (a number) or their `name` member (a wide text of fixed capacity).
template <class Record>
int CompareRecordKeys(const PerNode* existing, const PerNode* other)
{
    return CompareKey(static_cast<const Record*>(existing)->key, static_cast<const Record*>(other)->key);
}
template <class Record>
int CompareRecordWithKey(const PerNode* node, const void* key)
{
    return CompareKey(static_cast<const Record*>(node)->key, *static_cast<const decltype(Record::key)*>(key));
}
template <class Record>
int CompareRecordNames(const PerNode* existing, const PerNode* other)
{
    return CompareWideText(static_cast<const Record*>(existing)->name, static_cast<const Record*>(other)->name,
                           NAME_UNITS);
}
template <class Record>
int CompareRecordWithName(const PerNode* node, const void* name)
{
    return CompareWideText(static_cast<const Record*>(node)->name, static_cast<const char16_t*>(name), NAME_UNITS);
}

template <class Record>
class cNodePool
{
public:
    virtual ~cNodePool() { ReleasePoolChain(mFreeList); }
    cNodePool(const cNodePool&) = delete;
    cNodePool& operator=(const cNodePool&) = delete;

    // Records waiting on the free list.
    std::uint32_t GetFreeCount() const
    {
        std::uint32_t count = 0;
        for (const PerNode* node = mFreeList; node != nullptr; node = node->next)
            ++count;
        return count;
    }

protected:
    cNodePool() : mAllocator(cMemoryPool::Required()) {}

    Record* Take() { return static_cast<Record*>(mAllocator.AllocNode(mFreeList, sizeof(Record))); }
    // A zero-filled record, for pools whose users expect a cleared one.
    Record* TakeCleared()
    {
        Record* record = Take();
        std::memset(static_cast<void*>(record), 0, sizeof(Record));
        return record;
    }
    void GiveBack(Record* record) { cMemoryPool::PushFront(mFreeList, record); }
    // A pool that holds its own index frees the records still listed in it when the pool goes.
    static void ReleaseIndex(NodeSet& index)
    {
        ReleasePoolChain(index.head);
        index.root = nullptr;
    }

    // Files a record whose key is written into the owner's tree and list; a duplicate key gives the record back.
    Record* Insert(NodeSet& owner, Record* record, NodeCompare compare)
    {
        if (!cMemoryPool::TreeInsert(owner.root, record, compare))
        {
            GiveBack(record);
            return nullptr;
        }
        cMemoryPool::PushFront(owner.head, record);
        return record;
    }
    void Erase(NodeSet& owner, Record* record)
    {
        cMemoryPool::TreeRemove(owner.root, record);
        cMemoryPool::Unlink(owner.head, record);
        GiveBack(record);
    }
    template <class Key>
    Record* FindKey(const NodeSet& owner, Key key) const
    {
        decltype(Record::key) typed = key;
        return static_cast<Record*>(cMemoryPool::TreeFind(owner.root, &typed, CompareRecordWithKey<Record>));
    }
    Record* InsertByKey(NodeSet& owner, Record* record) { return Insert(owner, record, CompareRecordKeys<Record>); }
    // A record with only its key written (other fields as the free list left them); none for a duplicate key.
    template <class Key>
    Record* AddKey(NodeSet& owner, Key key)
    {
        Record* record = Take();
        record->key = key;
        return InsertByKey(owner, record);
    }
    void EraseCleared(NodeSet& owner, Record* record)
    {
        ClearFields(record);
        Erase(owner, record);
    }
    // Counted list-only owners: new records go to the head.
    void LinkToList(CountedNodeList& owner, Record* record)
    {
        cMemoryPool::PushFront(owner.head, record);
        ++owner.count;
    }
    // Clears the record and gives it back; none does nothing.
    void RemoveFromList(CountedNodeList& owner, Record* record)
    {
        if (record == nullptr)
            return;
        ClearFields(record);
        cMemoryPool::Unlink(owner.head, record);
        CountDown(owner.count);
        GiveBack(record);
    }
    // Clears the record's own fields; the links still say where the node hangs.
    static void ClearFields(Record* record)
    {
        std::memset(reinterpret_cast<char*>(record) + sizeof(PerNode), 0, sizeof(Record) - sizeof(PerNode));
    }
    static void CountDown(std::uint32_t& count)
    {
        if (count > 0)
            --count;
    }

    PerNode* mFreeList = nullptr;

private:
    cMemoryPool& mAllocator;
};
