#pragma once
// Registry and memory of the live PvP rooms, keyed by room number. The two room classes (stone mode and flag
// mode) take their memory from here through their allocation operators and give it back through their
// deallocation operators; a freed room's memory is handed out again only for a room of the same class.
#include <cstddef>
#include <cstdint>

#include "GameSrv/services/pools/MemoryPool.h"
#include "common/SingleInstance.h"

// Base of the PvP room classes as the pool files them.
class cPvPObject : public PerNode
{
public:
    cPvPObject() : PerNode{} {}
    virtual ~cPvPObject() = default;
    cPvPObject(const cPvPObject&) = delete;
    cPvPObject& operator=(const cPvPObject&) = delete;

    std::uint16_t key = 0; // room number
};

class cPvPObjectPool : public cSingleInstance<cPvPObjectPool>
{
public:
    cPvPObjectPool();
    virtual ~cPvPObjectPool();

    // Memory of one room of each class; throws when the system has none left.
    void* AllocDeathMatch(std::size_t size) { return Alloc(mDeathMatchFree, size); }
    void* AllocDeathMatch2(std::size_t size) { return Alloc(mDeathMatch2Free, size); }
    // The rooms' deallocation: the memory waits on the class's free list.
    void FreeDeathMatch(void* memory) { Free(mDeathMatchFree, memory); }
    void FreeDeathMatch2(void* memory) { Free(mDeathMatch2Free, memory); }

    // Files a constructed room; a room whose number is taken is destroyed and false answered.
    bool Add(CountedNodeSet& owner, cPvPObject* room);
    cPvPObject* Find(const CountedNodeSet& owner, std::uint16_t roomNumber) const;
    // Unfiles the room and destroys it; an unknown number changes nothing.
    void Remove(CountedNodeSet& owner, std::uint16_t roomNumber);
    // Gives the memory on both free lists back to the system (the PvP manager's release).
    void ReleaseFreeLists();

private:
    void* Alloc(PerNode*& freeList, std::size_t size);
    static void Free(PerNode*& freeList, void* memory);

    cMemoryPool& mAllocator;
    PerNode* mDeathMatchFree = nullptr;
    PerNode* mDeathMatch2Free = nullptr;
};

// Keeps nothing yet but the free list the PvP manager empties; no records are taken from it.
class cPvPPlayerListPool : public cSingleInstance<cPvPPlayerListPool>
{
public:
    cPvPPlayerListPool() = default;
    virtual ~cPvPPlayerListPool() { ReleasePoolChain(mFreeList); }

private:
    PerNode* mFreeList = nullptr;
};

#define PVPOBJECTPOOL cPvPObjectPool::GetInstance()
#define PVPPLAYERLISTPOOL cPvPPlayerListPool::GetInstance()
