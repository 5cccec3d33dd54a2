// The keyed pools whose operations go beyond add, find and remove.
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/services/pools/ThemeUserPool.h"

// Starts an attacker's entry with the first damage and threat. An attacker already listed gives
// null and leaves the old entry and the count as they were, so callers add later hits to the
// record from Find.
TakeDamageRecord* cTakeDamagePool::Add(CountedNodeSet& owner, std::uint32_t attacker, std::uint32_t damage,
                                       std::int32_t threat)
{
    TakeDamageRecord* record = AddKey(owner, attacker);
    if (record == nullptr)
        return nullptr;
    record->damage = damage;
    // Threat is stored unsigned; without the clamp, -5 would become 4294967291.
    record->threat = threat < 0 ? 0 : static_cast<std::uint32_t>(threat);
    record->hit = 0;
    record->idleTime = 0;
    ++owner.count;
    return record;
}

void cTakeDamagePool::Remove(CountedNodeSet& owner, std::uint32_t attacker)
{
    TakeDamageRecord* record = Find(owner, attacker);
    // An unknown attacker leaves the count alone, so it drops only together with an erased record.
    if (record == nullptr)
        return;
    Erase(owner, record);
    CountDown(owner.count);
}

// The end time is not set here; the caller must fill it before FindValid can judge the record.
ThemeUserRecord* cThemeUserPool::Add(NodeSet& owner, std::uint32_t key)
{
    ThemeUserRecord* record = AddKey(owner, key);
    if (record != nullptr)
        record->flag = 0;
    return record;
}

ThemeUserRecord* cThemeUserPool::FindValid(NodeSet& owner, std::uint32_t key, std::time_t now)
{
    ThemeUserRecord* record = Find(owner, key);
    if (record == nullptr)
        return nullptr;
    // A record with 0 seconds left is already expired and is removed by this lookup.
    if (record->endTime - static_cast<std::int64_t>(now) > 0)
        return record;
    Remove(owner, record);
    return nullptr;
}

void cThemeUserPool::Remove(NodeSet& owner, ThemeUserRecord* record)
{
    Erase(owner, record);
}
