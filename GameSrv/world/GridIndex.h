#pragma once
// The grid's id index: open addressing with linear probing and removal by backward shift, so a look-up reads one
// array run instead of a bucket and a node; each entry keeps its object and connection too, so finding either reads
// no node.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/IoContextPool.h"

class cBaseObject;
struct GridNode;

class cGridIndex
{
public:
    cGridIndex();

    GridNode* Find(std::uint32_t id) const;
    cBaseObject* FindObject(std::uint32_t id) const;
    // INVALID_SOCKET for an absent id.
    SOCKET FindHandle(std::uint32_t id) const;
    // False when the id is present already.
    bool Insert(std::uint32_t id, GridNode* node, cBaseObject* object, SOCKET handle = INVALID_SOCKET);
    // False when the id is absent.
    bool Erase(std::uint32_t id);
    std::size_t Size() const { return mSize; }

private:
    struct Slot
    {
        std::uint32_t id = 0;
        GridNode* node = nullptr; // null: empty
        cBaseObject* object = nullptr;
        SOCKET handle = INVALID_SOCKET;
    };
    std::size_t Home(std::uint32_t id) const;
    // The slot holding `id`, or the empty slot where it would go.
    std::size_t Probe(std::uint32_t id) const;
    void Grow();

    std::vector<Slot> mSlots;
    unsigned mBits;
    std::size_t mSize = 0;
};
