#pragma once
// A character's theme-room entries, keyed by (first key part << 16 | second key part): each is valid until its
// reset time.
#include <cstdint>
#include <ctime>

#include "GameSrv/services/pools/NodePool.h"

struct ThemeUserRecord : PerNode
{
    std::uint32_t key;
    std::uint16_t roomId;
    std::int64_t entryTime; // calendar seconds
    std::int64_t endTime;   // calendar seconds: the reset time
    std::uint32_t entered;  // times entered
    std::uint8_t flag;      // 0 when added
};

class cThemeUserPool : public cNodePool<ThemeUserRecord>, public cSingleInstance<cThemeUserPool>
{
public:
    // None when the owner already has a record for the key.
    ThemeUserRecord* Add(NodeSet& owner, std::uint32_t key);
    ThemeUserRecord* Find(const NodeSet& owner, std::uint32_t key) const { return FindKey(owner, key); }
    // A record whose reset time has come is removed and reads as none.
    ThemeUserRecord* FindValid(NodeSet& owner, std::uint32_t key, std::time_t now);
    bool IsValid(NodeSet& owner, std::uint32_t key, std::time_t now) { return FindValid(owner, key, now) != nullptr; }
    void Remove(NodeSet& owner, ThemeUserRecord* record);
};

#define THEMEUSERPOOL cThemeUserPool::GetInstance()
