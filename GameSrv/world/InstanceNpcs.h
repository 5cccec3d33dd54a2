#pragma once
// The NPCs of one instance (a room, a death match's waiting room): placed from an NPC regen set with the instance
// number as their map, so only the instance's members see them, and removed from the world with it.
#include <cstdint>
#include <vector>

#include "GameSrv/world/IdAllocator.h"

// The log lines of the owner's class; each takes the entry key or the NPC id.
struct InstanceNpcLines
{
    const char* noEntry;
    const char* notMade;
    const char* notPlaced;
    const char* gridOut;
    const char* objectOut;
};

class cInstanceNpcs
{
public:
    explicit cInstanceNpcs(const InstanceNpcLines& lines) : mLines(lines) {}
    ~cInstanceNpcs() { Remove(); }
    cInstanceNpcs(const cInstanceNpcs&) = delete;
    cInstanceNpcs& operator=(const cInstanceNpcs&) = delete;

    // Every entry of the regen set of that number, with ids from the source; false without the set.
    bool Place(std::uint32_t regenSet, std::uint16_t instance, cIdAllocator& ids);
    // Every NPC placed leaves the grid and the object manager.
    void Remove();
    const std::vector<std::uint32_t>& Ids() const { return mIds; }

private:
    InstanceNpcLines mLines;
    std::vector<std::uint32_t> mIds;
};
