#pragma once
// Item cool times of a character, keyed by item index: while a record's end lies ahead the item (or its group)
// cannot be used again.
#include <cstdint>
#include <ctime>

#include "GameSrv/services/pools/NodePool.h"

struct TB_INVENTORY;

struct CooltimeRecord : PerNode
{
    std::uint32_t key;      // item index
    std::uint32_t duration; // ms
    std::uint32_t value;    // cool-time group of the item that started it
    std::int64_t endTime;   // calendar seconds
};

class cCooltimePool : public cNodePool<CooltimeRecord>, public cSingleInstance<cCooltimePool>
{
public:
    // None when the owner already has a record for the key.
    CooltimeRecord* Add(NodeSet& owner, std::uint32_t key);
    CooltimeRecord* Find(NodeSet& owner, std::uint32_t key);
    // False (record unchanged) when now + duration cannot be represented as a calendar time.
    bool SetCooltime(CooltimeRecord* record, std::uint32_t duration, std::uint32_t value, std::time_t now);
    // A record whose time has run out is removed and reads as no cool time.
    bool IsCoolTime(NodeSet& owner, std::uint32_t key, std::time_t now);
    // Starts the cool times that using the item of `used` triggers.
    void SetGroupCoolTime(NodeSet& owner, const TB_INVENTORY& used, std::time_t now);
    void Remove(NodeSet& owner, CooltimeRecord* record);
};

#define COOLTIMEPOOL cCooltimePool::GetInstance()
