#pragma once
// A database request pool for the tests of the game process's database path.
#include <cstdint>
#include <vector>

#include "common/db/SQLRequestPool.h"

// A pool whose posts are kept for the test instead of being run. A member's requests still go one at a time: the
// next one is kept once the test has answered the one before (Ran).
class cCapturePool : public cSQLRequestPool
{
public:
    struct Post
    {
        std::uintptr_t key;
        PerIoContext* context;
        std::uint32_t bytes;
    };
    explicit cCapturePool(const char* name) : cSQLRequestPool(name, false) {}
    ~cCapturePool() override { Shutdown(); }

    bool PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override
    {
        if (context == EXIT_MARKER) // the stop still reaches the workers
            return cSQLRequestPool::PostCompletion(key, context, bytes);
        if (!mAccept)
            return false;
        mPosts.push_back({key, context, bytes});
        return true;
    }
    // The kept request was answered, as a worker's delivery ends it: the member's next waiting request is kept.
    void Ran(const PerIoContext* context) { NextOfMember(context->internal); }
    std::uint32_t Busy()
    {
        std::uint32_t busy = 0, free = 0, total = 0;
        GetIoContextCount(busy, free, total);
        return busy;
    }

    bool PostTurn(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override
    {
        mPosts.push_back({key, context, bytes});
        return true;
    }

    bool mAccept = true;
    std::vector<Post> mPosts;
};
