#pragma once
// Ids 1, 2, 3, ... for the life of the process: a freed id is never handed out again, so a stale key can never
// name a newer object.
#include <cstdint>

class cIdAllocator
{
public:
    std::uint32_t Alloc() { return ++mLast; }
    void Free(std::uint32_t) {}

private:
    std::uint32_t mLast = 0;
};
