#pragma once
// A character's saved influence: one row of TB_CHARACTER_INFLUENCE as the influence writes it at a save and reads
// it back at login. The update request carries the rows after its head; the select returns them in the same
// layout after its head (the first four bytes of a row, the influence's id of the moment, are not stored).
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "common/Timestamp.h"

#pragma pack(push, 1)
struct InfluenceSaveRow
{
    std::uint32_t uniqueIdx;
    std::int32_t dbIndex; // 0 until the first save gives the row its index
    std::uint32_t influenceIdx;
    ObjectKey attacker;
    std::uint8_t realTime;
    std::uint32_t remainTime; // running time left in ms
    TIMESTAMP_STRUCT endDate; // creation, or the calendar end of a real-time influence
    std::uint32_t dotRemain1; // ms to the next over-time tick, 0: none
    std::uint32_t dotRemain2;
    std::int32_t dotValue1;
    std::int32_t dotValue2;
    std::uint8_t savedFlag;
    std::uint8_t attackerLv;
    std::uint32_t minAttack;
    std::uint32_t maxAttack;
    std::uint32_t healPower;
    std::uint8_t guardCount;
    std::uint16_t guardValue;
    std::uint8_t periodic; // 1 only in a single save that asked for it
};
#pragma pack(pop)
static_assert(sizeof(InfluenceSaveRow) == 72);
static_assert(offsetof(InfluenceSaveRow, dbIndex) == 4 && offsetof(InfluenceSaveRow, attacker) == 12 &&
              offsetof(InfluenceSaveRow, realTime) == 17 && offsetof(InfluenceSaveRow, remainTime) == 18 &&
              offsetof(InfluenceSaveRow, endDate) == 22 && offsetof(InfluenceSaveRow, dotRemain1) == 38 &&
              offsetof(InfluenceSaveRow, dotValue1) == 46 && offsetof(InfluenceSaveRow, savedFlag) == 54 &&
              offsetof(InfluenceSaveRow, minAttack) == 56 && offsetof(InfluenceSaveRow, healPower) == 64 &&
              offsetof(InfluenceSaveRow, guardCount) == 68 && offsetof(InfluenceSaveRow, guardValue) == 69 &&
              offsetof(InfluenceSaveRow, periodic) == 71);
