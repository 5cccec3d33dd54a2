// The pools keyed by a character or guild name.
#include "GameSrv/services/pools/NamePools.h"
#include "GameSrv/services/pools/PartyJoinPool.h"

// Copies at most NAME_UNITS - 1 units and cuts longer names. The source must end with 0 or have
// that many readable units.
void CopyName(char16_t (&field)[NAME_UNITS], const char16_t* name)
{
    std::uint32_t i = 0;
    for (; i + 1 < NAME_UNITS && name[i] != 0; ++i)
        field[i] = name[i];
    // Clears the whole rest of the field, which both ends the text and wipes a longer name left
    // from earlier use.
    for (; i < NAME_UNITS; ++i)
        field[i] = 0;
}

namespace
{
template <class Record>
Record* FindName(const NodeSet& records, const char16_t* name)
{
    char16_t key[NAME_UNITS];
    // The searched name is cut the same way as stored ones, so an overlong name still finds its
    // record.
    CopyName(key, name);
    return static_cast<Record*>(cMemoryPool::TreeFind(records.root, key, CompareRecordWithName<Record>));
}
} // namespace

PartyJoinRecord* cPartyJoinPool::Find(const char16_t* name) const
{
    return FindName<PartyJoinRecord>(mRecords, name);
}

PartyJoinRecord* cPartyJoinPool::Add(const char16_t* name, std::uint64_t now)
{
    PartyJoinRecord* record = Take();
    // The name must be in place before Insert, which orders the tree by it.
    CopyName(record->name, name);
    if (Insert(mRecords, record, CompareRecordNames<PartyJoinRecord>) == nullptr)
        return nullptr;
    // Set only for a record that went in; a name already listed keeps its first expiry, as a
    // second Add does not extend it.
    record->expiry = now + PARTY_JOIN_LIFETIME_MS;
    return record;
}

PlayerNameRecord* cPlayerNamePool::Find(const char16_t* name) const
{
    return FindName<PlayerNameRecord>(mRecords, name);
}

PlayerNameRecord* cPlayerNamePool::FindByCharacter(std::uint32_t characterIdx) const
{
    // The tree is ordered by name and cannot find a character index, so the cost grows with the
    // number of listed characters.
    for (PerNode* node = mRecords.head; node != nullptr; node = node->next)
        if (static_cast<PlayerNameRecord*>(node)->characterIdx == characterIdx)
            return static_cast<PlayerNameRecord*>(node);
    return nullptr;
}

PlayerNameRecord* cPlayerNamePool::Add(std::uint32_t memberIdx, std::uint32_t characterIdx, const char16_t* name)
{
    PlayerNameRecord* record = Take();
    CopyName(record->name, name);
    // A listed name gives null and its record keeps the member and character it had. To change
    // them, remove the old record first.
    if (Insert(mRecords, record, CompareRecordNames<PlayerNameRecord>) == nullptr)
        return nullptr;
    record->memberIdx = memberIdx;
    record->characterIdx = characterIdx;
    return record;
}

void cPlayerNamePool::Remove(PlayerNameRecord* record)
{
    Erase(mRecords, record);
}

GuildNameRecord* cGuildNamePool::Find(const char16_t* name) const
{
    return FindName<GuildNameRecord>(mRecords, name);
}

// Two names that differ only beyond the cut length count as the same name, so the second is
// refused.
GuildNameRecord* cGuildNamePool::Add(std::uint32_t guildIdx, const char16_t* name)
{
    GuildNameRecord* record = Take();
    CopyName(record->name, name);
    if (Insert(mRecords, record, CompareRecordNames<GuildNameRecord>) == nullptr)
        return nullptr;
    record->guildIdx = guildIdx;
    return record;
}

// The record must come from this pool's own index, and the pointer must not be used afterwards.
void cGuildNamePool::Remove(GuildNameRecord* record)
{
    Erase(mRecords, record);
}
