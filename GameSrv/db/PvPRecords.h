#pragma once
// The PvP event's database records: a character's PvP points (0x20DD) and the registrations for a PvP channel's event
// (0x20DE register, 0x20DF the registrations drawn into teams, 0x20E0 withdraw, 0x20E1 clear at a PvP server's start).
// Each code's record is bound to it beside its catalogue declaration; shared by the catalogue, the PvP manager, the
// player's requests, their answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/SQLProcedure.h"

// 0x20DF's posted length: the record without rows (the requester sends a count of 0).
inline constexpr std::uint32_t PVP_USER_SELECT_LENGTH = 16;

#pragma pack(push, 1)

// 0x20DD: result 0 saved, 1 no such character.
struct sPvPPointUpdateRecord
{
    std::uint32_t characterIdx;
    std::uint32_t pvpPoints;
    std::int32_t result;
};
static_assert(sizeof(sPvPPointUpdateRecord) == 12);

// 0x20DE: a character of a field channel registers for the PvP channel's next event; result 0 registered, 1 registered
// already.
struct sPvPUserInsertRecord
{
    std::int16_t pvpChannel;
    std::int16_t channel; // the character's own field channel
    std::int32_t characterIdx;
    std::int8_t level;
    std::uint8_t unused9[3];
    std::int32_t result;
};
static_assert(sizeof(sPvPUserInsertRecord) == 16 && offsetof(sPvPUserInsertRecord, result) == 12);

// 0x20E0: result 0 withdrawn, 1 not registered.
struct sPvPUserDeleteRecord
{
    std::int16_t pvpChannel;
    std::uint8_t unused2[2];
    std::int32_t characterIdx;
    std::int32_t result;
};
static_assert(sizeof(sPvPUserDeleteRecord) == 12);

// 0x20E1: the registrations of the PvP channel within the level range are dropped; result 0.
struct sPvPUserClearRecord
{
    std::int16_t pvpChannel;
    std::int8_t minLevel;
    std::int8_t maxLevel;
    std::int32_t result;
};
static_assert(sizeof(sPvPUserClearRecord) == 8);

// 0x20DF: the registrations of the PvP channel within the level range, in the order they came.
struct sPvPUserSelectRecord
{
    std::int16_t pvpChannel;
    std::uint8_t unused2[2];
    std::uint32_t levelBracket; // the requester's, carried back to it
    std::int8_t minLevel;
    std::int8_t maxLevel;
    std::uint8_t unused10[2];
    std::uint32_t count;
};
static_assert(sizeof(sPvPUserSelectRecord) == PVP_USER_SELECT_LENGTH);
struct PvPUserRow
{
    std::int16_t channel; // the character's own field channel
    std::uint8_t unused2[2];
    std::int32_t characterIdx;
    std::int8_t level;
    std::int8_t value; // stored with the registration; 0
    std::uint8_t unused10[2];
};
static_assert(sizeof(PvPUserRow) == 12);

#pragma pack(pop)

SQL_PROCEDURE(SQL_GAME_PROCESS_PVPPOINT_UPDATE, sPvPPointUpdateRecord, "GP_CHARACTER_PVPPOINT_UPDATE",
              SQL_FIELDS(SQL_IN(sPvPPointUpdateRecord, characterIdx), SQL_IN(sPvPPointUpdateRecord, pvpPoints),
                         SQL_OUT(sPvPPointUpdateRecord, result)));

SQL_PROCEDURE(SQL_GAME_PROCESS_PVP_USER_INSERT, sPvPUserInsertRecord, "GP_PVP_USER_INSERT",
              SQL_FIELDS(SQL_IN(sPvPUserInsertRecord, pvpChannel), SQL_IN(sPvPUserInsertRecord, channel),
                         SQL_IN(sPvPUserInsertRecord, characterIdx), SQL_IN(sPvPUserInsertRecord, level),
                         SQL_OUT(sPvPUserInsertRecord, result)));

SQL_PROCEDURE(SQL_GAME_PROCESS_PVP_USER_DELETE, sPvPUserDeleteRecord, "GP_PVP_USER_DELETE",
              SQL_FIELDS(SQL_IN(sPvPUserDeleteRecord, pvpChannel), SQL_IN(sPvPUserDeleteRecord, characterIdx),
                         SQL_OUT(sPvPUserDeleteRecord, result)));

SQL_PROCEDURE(SQL_GAME_PROCESS_PVP_USER_CLEAR, sPvPUserClearRecord, "GP_PVP_USER_CLEAR",
              SQL_FIELDS(SQL_IN(sPvPUserClearRecord, pvpChannel), SQL_IN(sPvPUserClearRecord, minLevel),
                         SQL_IN(sPvPUserClearRecord, maxLevel), SQL_OUT(sPvPUserClearRecord, result)));

SQL_PROCEDURE(SQL_GAME_PROCESS_PVP_USER_SELECT, sPvPUserSelectRecord, "GP_PVP_USER_SELECT",
              SQL_FIELDS(SQL_IN(sPvPUserSelectRecord, pvpChannel), SQL_IN(sPvPUserSelectRecord, minLevel),
                         SQL_IN(sPvPUserSelectRecord, maxLevel)),
              0,
              SQL_ROWS(sPvPUserSelectRecord, count, sizeof(sPvPUserSelectRecord), PvPUserRow,
                       SQL_FIELDS(SQL_COL(PvPUserRow, channel), SQL_COL(PvPUserRow, characterIdx),
                                  SQL_COL(PvPUserRow, level), SQL_COL(PvPUserRow, value))));
