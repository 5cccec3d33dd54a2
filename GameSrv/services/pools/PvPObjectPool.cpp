/*
 * Files live rooms in an owner's tree and list, and recycles their memory through two free lists.
 * Add takes the room over and Remove deletes it; that delete is what brings the memory back here
 * through Free.
 */
#include "GameSrv/services/pools/PvPObjectPool.h"

#include "GameSrv/services/pools/NodePool.h"

cPvPObjectPool::cPvPObjectPool() : mAllocator(cMemoryPool::Required())
{
}

cPvPObjectPool::~cPvPObjectPool()
{
    ReleaseFreeLists();
}

void* cPvPObjectPool::Alloc(PerNode*& freeList, std::size_t size)
{
    return mAllocator.AllocNode(freeList, static_cast<std::uint32_t>(size));
}

void cPvPObjectPool::Free(PerNode*& freeList, void* memory)
{
    if (memory == nullptr)
        return;
    cMemoryPool::PushFront(freeList, static_cast<PerNode*>(memory));
}

bool cPvPObjectPool::Add(CountedNodeSet& owner, cPvPObject* room)
{
    if (!cMemoryPool::TreeInsert(owner.root, room, CompareRecordKeys<cPvPObject>))
    {
        // The caller's pointer is dead after a false answer, so it must not touch or delete the
        // room again.
        delete room;
        return false;
    }
    cMemoryPool::PushFront(owner.head, room);
    ++owner.count;
    return true;
}

cPvPObject* cPvPObjectPool::Find(const CountedNodeSet& owner, std::uint16_t roomNumber) const
{
    return static_cast<cPvPObject*>(
        cMemoryPool::TreeFind(owner.root, &roomNumber, CompareRecordWithKey<cPvPObject>));
}

void cPvPObjectPool::Remove(CountedNodeSet& owner, std::uint16_t roomNumber)
{
    cPvPObject* room = Find(owner, roomNumber);
    if (room == nullptr)
        return;
    // Both unlinking steps come before the delete because the links lie inside the room itself.
    cMemoryPool::TreeRemove(owner.root, room);
    cMemoryPool::Unlink(owner.head, room);
    if (owner.count > 0)
        --owner.count;
    delete room;
}

void cPvPObjectPool::ReleaseFreeLists()
{
    ReleasePoolChain(mDeathMatchFree);
    ReleasePoolChain(mDeathMatch2Free);
}
