#pragma once
// Node allocator of the typed pools, and the intrusive list and search-tree primitives through which owners keep
// pooled records. Records are never freed while the server runs: a dropped record goes onto its pool's free list
// and is handed out again. Single-threaded by contract (game thread or game lock).
#include <cstdint>

#include "common/SingleInstance.h"

// Header of every pooled record; the record's own fields follow.
struct PerNode
{
    PerNode* next;
    PerNode* prev;
    PerNode* parent;
    PerNode* smaller;
    PerNode* greater;
};

// Records kept by one owner: a list (newest first) and an unbalanced search tree over the same nodes.
struct NodeSet
{
    PerNode* head = nullptr;
    PerNode* root = nullptr;
};

struct CountedNodeSet : NodeSet
{
    std::uint32_t count = 0;
};

// Records kept in a list only.
struct CountedNodeList
{
    PerNode* head = nullptr;
    std::uint32_t count = 0;
};

// compare(existing, other) < 0: `other` belongs on the greater side of `existing`.
using NodeCompare = int (*)(const PerNode* existing, const PerNode* other);
// compare(node, key) < 0: the key lies on the greater side of `node`.
using KeyCompare = int (*)(const PerNode* node, const void* key);

class cMemoryPool : public cSingleInstance<cMemoryPool>
{
public:
    cMemoryPool() = default;
    virtual ~cMemoryPool() = default;

    // The registered allocator; throws std::logic_error when a pool is made before it.
    static cMemoryPool& Required();

    // The head of the free list, taken out of it with its old contents (list links cleared), or a new zero-filled
    // block of `size` bytes. Throws std::runtime_error "Error - PerNode* cMemoryPool::AllocNode( ) is null." when
    // the system has no memory left.
    PerNode* AllocNode(PerNode*& freeList, std::uint32_t size);
    // Gives the block back to the system and clears the pointer.
    void FreeNode(PerNode** node);

    static void PushFront(PerNode*& head, PerNode* node);
    static void Unlink(PerNode*& head, PerNode* node);
    // False (nothing changed) when a node with an equal key is already in the tree.
    static bool TreeInsert(PerNode*& root, PerNode* node, NodeCompare compare);
    static bool TreeRemove(PerNode*& root, PerNode* node);
    static PerNode* TreeFind(PerNode* root, const void* key, KeyCompare compare);
};

// Frees every node of a free list (a pool's destructor).
void ReleasePoolChain(PerNode*& freeList);

// Key comparisons of the record types: the sign of node key against other key. (A plain difference would wrap for
// keys more than half the range apart and break the tree's order.) Wide texts unit by unit, the smaller unit
// first, a shorter text first.
inline int CompareKey(std::uint32_t nodeKey, std::uint32_t otherKey)
{
    return nodeKey < otherKey ? -1 : (nodeKey > otherKey ? 1 : 0);
}
int CompareWideText(const char16_t* nodeText, const char16_t* otherText, std::uint32_t capacity);

#define MEMORYPOOL cMemoryPool::GetInstance()
