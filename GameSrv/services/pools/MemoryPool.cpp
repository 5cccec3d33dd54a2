/*
 * Supplies the raw blocks behind pooled records and the link operations on their shared header. A
 * node can hang in a list (next, prev) and in a search tree (parent, smaller, greater) at once,
 * because the two use separate links; taking it out of one leaves the other untouched. The tree is
 * never rebalanced, so keys that arrive in sorted order make it as deep as a list. Nothing here
 * locks.
 */
#include "GameSrv/services/pools/MemoryPool.h"

#include <cstdlib>
#include <stdexcept>

cMemoryPool& cMemoryPool::Required()
{
    if (MEMORYPOOL == nullptr)
        throw std::logic_error("typed pool made before the node allocator");
    return *MEMORYPOOL;
}

PerNode* cMemoryPool::AllocNode(PerNode*& freeList, std::uint32_t size)
{
    if (freeList != nullptr)
    {
        PerNode* node = freeList;
        // A reused node keeps its old record fields; only a fresh block from calloc is zeroed.
        // Callers must set or clear what they read.
        Unlink(freeList, node);
        return node;
    }
    void* block = std::calloc(1, size < sizeof(PerNode) ? sizeof(PerNode) : size);
    if (block == nullptr)
        throw std::runtime_error("Error - PerNode* cMemoryPool::AllocNode( ) is null.");
    return static_cast<PerNode*>(block);
}

void cMemoryPool::FreeNode(PerNode** node)
{
    std::free(*node);
    *node = nullptr;
}

// Overwrites both list links, so the node must not be in another list at this point.
void cMemoryPool::PushFront(PerNode*& head, PerNode* node)
{
    node->prev = nullptr;
    node->next = head;
    if (head != nullptr)
        head->prev = node;
    head = node;
}

void cMemoryPool::Unlink(PerNode*& head, PerNode* node)
{
    // A node without a predecessor moves the head only if it is the head, so unlinking a node that
    // is in no list leaves the list intact.
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (head == node)
        head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

bool cMemoryPool::TreeInsert(PerNode*& root, PerNode* node, NodeCompare compare)
{
    PerNode* parent = nullptr;
    // Holds the address of the pointer to fill, so an empty tree's root and a child link are
    // handled alike.
    PerNode** link = &root;
    while (*link != nullptr)
    {
        parent = *link;
        int order = compare(parent, node);
        if (order == 0)
            return false;
        link = order < 0 ? &parent->greater : &parent->smaller;
    }
    // The links are written only after the search found a free place, so a duplicate key leaves
    // the node as it was.
    node->parent = parent;
    node->smaller = nullptr;
    node->greater = nullptr;
    *link = node;
    return true;
}

namespace
{
// Puts `with` (or nothing) where `node` hangs from its parent.
void Replace(PerNode*& root, PerNode* node, PerNode* with)
{
    if (node->parent == nullptr)
        root = with;
    else if (node->parent->smaller == node)
        node->parent->smaller = with;
    else
        node->parent->greater = with;
    if (with != nullptr)
        with->parent = node->parent;
}
} // namespace

// The node must be in this tree; no search confirms it. With at most one child, that child moves
// up. With two, the smallest node of the greater side takes the place: removing 5 with children 3
// and 8, where 8 has the smaller child 7, puts 7 above 3 and 8.
bool cMemoryPool::TreeRemove(PerNode*& root, PerNode* node)
{
    if (node->smaller == nullptr)
        Replace(root, node, node->greater);
    else if (node->greater == nullptr)
        Replace(root, node, node->smaller);
    else
    {
        PerNode* successor = node->greater;
        while (successor->smaller != nullptr)
            successor = successor->smaller;
        // A successor that is the direct child already holds its own greater side. A deeper one
        // must first leave its place to its greater child, then take over the node's.
        if (successor->parent != node)
        {
            Replace(root, successor, successor->greater);
            successor->greater = node->greater;
            successor->greater->parent = successor;
        }
        Replace(root, node, successor);
        successor->smaller = node->smaller;
        successor->smaller->parent = successor;
    }
    node->parent = nullptr;
    node->smaller = nullptr;
    node->greater = nullptr;
    return true;
}

PerNode* cMemoryPool::TreeFind(PerNode* root, const void* key, KeyCompare compare)
{
    PerNode* node = root;
    while (node != nullptr)
    {
        int order = compare(node, key);
        if (order == 0)
            return node;
        node = order < 0 ? node->greater : node->smaller;
    }
    return nullptr;
}

void ReleasePoolChain(PerNode*& freeList)
{
    while (freeList != nullptr)
    {
        PerNode* node = freeList;
        // The next link is read before the block that holds it is freed.
        freeList = node->next;
        std::free(node);
    }
}

// Reads at most `capacity` units, so a text that fills its field without a terminator is still
// handled; two such equal texts compare as 0.
int CompareWideText(const char16_t* nodeText, const char16_t* otherText, std::uint32_t capacity)
{
    for (std::uint32_t i = 0; i < capacity; ++i)
    {
        char16_t a = nodeText[i];
        char16_t b = otherText[i];
        if (a != b)
            return a < b ? -1 : 1; // a terminator (0) is the smallest unit, so the shorter text comes first
        if (a == 0)
            return 0;
    }
    return 0;
}
