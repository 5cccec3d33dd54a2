#pragma once
// Damage a monster has taken from each attacker, keyed by attacker id, with the threat it earned.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

struct TakeDamageRecord : PerNode
{
    std::uint32_t key;    // attacker id (a totem's damage is kept under its owner)
    std::uint32_t damage; // sum of damage dealt
    std::uint32_t threat; // never below 0
    std::uint8_t hit;     // set by every recorded hit, cleared by the next threat decay
    std::uint32_t idleTime;
};

class cTakeDamagePool : public cNodePool<TakeDamageRecord>, public cSingleInstance<cTakeDamagePool>
{
public:
    // None when the attacker already has a record; a negative threat is stored as 0.
    TakeDamageRecord* Add(CountedNodeSet& owner, std::uint32_t attacker, std::uint32_t damage, std::int32_t threat);
    TakeDamageRecord* Find(const CountedNodeSet& owner, std::uint32_t attacker) const
    {
        return FindKey(owner, attacker);
    }
    // An unknown attacker changes nothing.
    void Remove(CountedNodeSet& owner, std::uint32_t attacker);
};

#define TAKEDAMAGEPOOL cTakeDamagePool::GetInstance()
