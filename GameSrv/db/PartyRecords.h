#pragma once
// The party's database records.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)
// 0x20E2 GP_PARTY_INSERT: the database gives the new party its index; the two records ride along for the result.
struct sPartyInsertRecord
{
    std::int32_t partyIdx;
    std::uint8_t kind;
    PartyUserInfo leader;
    PartyUserInfo member;
    std::uint8_t unused159;
};
static_assert(sizeof(sPartyInsertRecord) == 160 && offsetof(sPartyInsertRecord, leader.characterIdx) == 9);
#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_PARTY_INSERT, sPartyInsertRecord);
