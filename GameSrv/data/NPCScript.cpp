/*
 * Holds the NPC list, the services of each NPC and the placements of the hosted maps, and hands
 * out const pointers to them. Load reads the list and then the services; placements come
 * separately through LoadRegen, which in the same pass notes which NPC numbers stand on each map.
 * The table owns the records, so pointers from the lookups end with Release, which is also needed
 * before loading the same data again because repeated keys are refused.
 */
#include "GameSrv/data/NPCScript.h"

#include <cstdio>
#include <string>

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/TableReader.h"

namespace
{
// Placement keys are map x 1000 + row, so the row must stay below 1000: map 3 owns 3001 to 3999,
// and a row 1000 would give 4000, which reads as map 4.
constexpr uint32_t kMaxPlacementRows = 999;
} // namespace

cNPCScript::cNPCScript()
{
    RegisterInstance();
}

cNPCScript::~cNPCScript() = default;

bool cNPCScript::Load()
{
    ClearLoadError();
    return LoadNpcList() && LoadNpcFunc();
}

void cNPCScript::Release()
{
    mNpcFunc.clear();
    mMapNpcs.clear();
    mRegen.clear();
    mNpcList.clear();
}

bool cNPCScript::LoadNpcList()
{
    return LoadRows("./Script/Resource/NPCList.txt", [this](cTableReader& reader) { return ReadNpcList(reader); });
}

// A row is eight integers: number, first text, type, second text and four values.
bool cNPCScript::ReadNpcList(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<NpcListRecord>();
        int32_t first;
        int32_t second;
        if (!reader.Int(record->mNumber) || !reader.Int(first) || !reader.Int(record->mType) || !reader.Int(second))
            return false;
        for (uint32_t& value : record->mValues)
        {
            if (!reader.Int(value))
                return false;
        }
        // The two columns are numbers in the file but kept as text; a 32-bit integer needs at most
        // 11 characters and the terminator, so 32 bytes suffice.
        std::snprintf(record->mFirstText, sizeof(record->mFirstText), "%d", first);
        std::snprintf(record->mSecondText, sizeof(record->mSecondText), "%d", second);
        // Taken before the move, which leaves the record pointer null.
        const uint32_t number = record->mNumber;
        if (!mNpcList.try_emplace(number, std::move(record)).second)
            return reader.Fail("NPC %u repeated", number);
    }
    return true;
}

bool cNPCScript::LoadRegen(uint32_t mapNumber, uint32_t groupNumber)
{
    // A map without a placement file has no NPCs.
    return LoadHostedMapRows(mRegen, mapNumber, groupNumber, "./Script/Resource/NPCRegen%d_%d.txt", kRowSeparators,
                             [this](cTableReader& reader, uint16_t map, NpcRegenSet& set) {
                                 return ReadRegen(reader, map, set);
                             });
}

bool cNPCScript::ReadRegen(cTableReader& reader, uint16_t mapNumber, NpcRegenSet& set)
{
    // Creates the map's set even when the file has no rows, so GetMapNpcSet then gives an empty
    // set, not null. Further groups of the same map add to the same set.
    NpcNumberSet& npcs = mMapNpcs[mapNumber];
    uint32_t row = 0;
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<NpcRegenRecord>();
        if (!reader.Int(record->mNpcNumber) || !reader.Real(record->mX) || !reader.Real(record->mY) ||
            !reader.Degrees(record->mDirection))
            return false;
        if (++row > kMaxPlacementRows)
            return reader.Fail("more than %u placements", kMaxPlacementRows);
        record->mMapNumber = mapNumber;
        const uint32_t npcNumber = record->mNpcNumber;
        // Rows count from 1, so the second row of map 5 gets key 5002.
        if (!set.try_emplace(mapNumber * 1000u + row, std::move(record)).second)
            return reader.Fail("placement %u repeated", mapNumber * 1000u + row);
        // A placement with NPC number 0 is stored like the others but left out of the map's NPC
        // numbers.
        if (npcNumber != 0)
            npcs.insert(npcNumber);
    }
    return true;
}

const NpcListRecord* cNPCScript::GetNPCList(uint32_t npcNumber) const
{
    return FindOwnedRecord(mNpcList, npcNumber);
}

bool cNPCScript::IsHaveNpcFunc(uint32_t npcNumber, int32_t kind) const
{
    const NpcFuncRecord* record = GetNpcFunc(npcNumber);
    if (record == nullptr || record->mKindCount < 1)
        return false;
    // Caps the count at the size of mKinds, so the loop can't read past the array.
    const int32_t count = record->mKindCount < 5 ? record->mKindCount : 5;
    for (int32_t i = 0; i < count; ++i)
    {
        if (record->mKinds[i] == kind)
            return true;
    }
    return false;
}

const NpcFuncRecord* cNPCScript::GetNpcFunc(uint32_t npcNumber) const
{
    return FindOwnedRecord(mNpcFunc, npcNumber);
}

const NpcRegenSet* cNPCScript::GetRegenSet(uint32_t groupNumber) const
{
    return FindOwnedRecord(mRegen, static_cast<uint8_t>(groupNumber));
}

const NpcNumberSet* cNPCScript::GetMapNpcSet(uint32_t mapNumber) const
{
    return FindRecord(mMapNpcs, static_cast<uint16_t>(mapNumber));
}
