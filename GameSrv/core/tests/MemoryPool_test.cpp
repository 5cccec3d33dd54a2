/*
 * Checks the pool's free lists, doubly linked lists and key-ordered tree, which run through links
 * inside the nodes themselves, and also the wide text order and the access to the one allocator.
 * The list and tree functions are static and take the head or root by reference, so those tests
 * use nodes of their own without a pool. In the tree test a std::map given the same keys tells
 * what each insert must return.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/services/pools/NodePool.h"

namespace
{
struct KeyNode : PerNode
{
    std::uint32_t key;
};

int Compare(const PerNode* a, const PerNode* b)
{
    return CompareRecordKeys<KeyNode>(a, b);
}

// In-order walk of the tree: keys ascending, parent links consistent.
void Walk(const PerNode* node, const PerNode* parent, std::vector<std::uint32_t>& keys)
{
    if (node == nullptr)
        return;
    // The caller passes the node it came from, so a link left stale by a rebalance or removal
    // shows here; the root must have a null parent.
    EXPECT_EQ(node->parent, parent);
    Walk(node->smaller, node, keys);
    keys.push_back(static_cast<const KeyNode*>(node)->key);
    Walk(node->greater, node, keys);
}
} // namespace

TEST(MemoryPool, AllocTakesTheFreeListHeadWithItsContentsAndClearedLinks)
{
    cMemoryPool pool;
    PerNode* freeList = nullptr;
    auto* first = static_cast<KeyNode*>(pool.AllocNode(freeList, sizeof(KeyNode)));
    EXPECT_EQ(first->key, 0u); // fresh memory is zero-filled
    first->key = 77;
    auto* second = static_cast<KeyNode*>(pool.AllocNode(freeList, sizeof(KeyNode)));
    // Pushed in reverse, so that first ends up as the head and is the one handed out next.
    cMemoryPool::PushFront(freeList, second);
    cMemoryPool::PushFront(freeList, first);

    PerNode* again = pool.AllocNode(freeList, sizeof(KeyNode));
    EXPECT_EQ(again, first);
    // A recycled node keeps its old key and is not zeroed like fresh memory: whoever takes one
    // must set its fields again.
    EXPECT_EQ(static_cast<KeyNode*>(again)->key, 77u);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(freeList, second);
    EXPECT_EQ(second->prev, nullptr);
    // This node has left the free list, so releasing the chain below would not reach it.
    pool.FreeNode(&again);
    EXPECT_EQ(again, nullptr);
    ReleasePoolChain(freeList);
    EXPECT_EQ(freeList, nullptr);
}

TEST(MemoryPool, UnlinkFromHeadMiddleAndTail)
{
    KeyNode nodes[3] = {};
    PerNode* head = nullptr;
    for (KeyNode& node : nodes)
        cMemoryPool::PushFront(head, &node); // list: 2, 1, 0
    cMemoryPool::Unlink(head, &nodes[1]);
    EXPECT_EQ(head, &nodes[2]);
    EXPECT_EQ(nodes[2].next, &nodes[0]);
    EXPECT_EQ(nodes[0].prev, &nodes[2]);
    cMemoryPool::Unlink(head, &nodes[2]);
    EXPECT_EQ(head, &nodes[0]);
    EXPECT_EQ(nodes[0].prev, nullptr);
    cMemoryPool::Unlink(head, &nodes[0]);
    EXPECT_EQ(head, nullptr);
}

TEST(MemoryPool, TreeKeepsOrderThroughRandomInsertsAndRemovals)
{
    // A fixed seed makes a failing sequence repeat.
    std::mt19937 random(5);
    // Sized once, because the tree and the model keep pointers into it.
    std::vector<KeyNode> nodes(200);
    std::map<std::uint32_t, KeyNode*> model;
    PerNode* root = nullptr;
    for (KeyNode& node : nodes)
    {
        node = KeyNode{};
        // wide keys: a signed difference would misorder keys more than 2^31 apart
        node.key = random() % 2 ? random() % 50 : 0x80000000u + random() % 50;
        // 200 nodes draw from only 100 possible keys, so duplicates are certain: the insert must
        // refuse them as emplace does.
        bool inserted = cMemoryPool::TreeInsert(root, &node, Compare);
        EXPECT_EQ(inserted, model.emplace(node.key, &node).second);
    }
    for (int round = 0; round < 150 && !model.empty(); ++round)
    {
        auto it = model.begin();
        std::advance(it, random() % model.size());
        EXPECT_TRUE(cMemoryPool::TreeRemove(root, it->second));
        EXPECT_EQ(it->second->parent, nullptr);
        EXPECT_EQ(it->second->smaller, nullptr);
        EXPECT_EQ(it->second->greater, nullptr);
        model.erase(it);
    }
    std::vector<std::uint32_t> keys;
    Walk(root, nullptr, keys);
    std::vector<std::uint32_t> expected;
    for (auto& [key, node] : model)
        expected.push_back(key);
    EXPECT_EQ(keys, expected);
    for (auto& [key, node] : model)
    {
        std::uint32_t find = key;
        EXPECT_EQ(cMemoryPool::TreeFind(root, &find, CompareRecordWithKey<KeyNode>), node);
    }
    // Lies between the two key ranges, 0 to 49 and 0x80000000 upwards.
    std::uint32_t missing = 0x7FFFFFFF;
    EXPECT_EQ(cMemoryPool::TreeFind(root, &missing, CompareRecordWithKey<KeyNode>), nullptr);
}

TEST(MemoryPool, WideTextOrderPutsSmallerUnitAndShorterTextFirst)
{
    EXPECT_LT(CompareWideText(u"ab", u"ac", 17), 0);
    EXPECT_LT(CompareWideText(u"ab", u"abc", 17), 0);
    // Units compare unsigned: 0xAC00 is 44032, above 122 for z, but would be negative as a signed
    // 16-bit value.
    EXPECT_GT(CompareWideText(u"\xAC00", u"z", 17), 0);
    EXPECT_EQ(CompareWideText(u"same", u"same", 17), 0);
}

TEST(MemoryPool, PoolsNeedTheAllocator)
{
    // Must run before the pool below is constructed, since its constructor is what makes Required
    // succeed.
    EXPECT_THROW(cMemoryPool::Required(), std::logic_error);
    cMemoryPool pool;
    EXPECT_EQ(&cMemoryPool::Required(), &pool);
}
