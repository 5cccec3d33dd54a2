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

// A board entry's title and conditions as the entry's procedures take and give them.
struct sPartyMatchFields
{
    char16_t title[PARTY_TITLE_UNITS];
    std::int16_t levelMin;
    std::int16_t levelMax;
    std::int8_t cond1;
    std::uint8_t unused57;
    std::int16_t map;
    std::int8_t cond2;
    std::uint8_t unused61;
    std::int16_t flags;
};
static_assert(sizeof(sPartyMatchFields) == 64);

// 0x20E4 GP_PARTY_MATCH_INSERT: a board entry; the entry's index comes back, and the result (0 stored).
struct sPartyMatchInsertRecord
{
    std::int32_t matchIdx; // in: the character's entry, 0 for none
    std::int32_t partyIdx;
    sPartyMatchFields entry;
    std::int32_t characterIdx;
    char16_t name[PARTY_NAME_UNITS];
    std::int8_t level;
    std::uint8_t unused111;
    std::int32_t job;
    std::int32_t result;
};
static_assert(sizeof(sPartyMatchInsertRecord) == 120 && offsetof(sPartyMatchInsertRecord, characterIdx) == 72 &&
              offsetof(sPartyMatchInsertRecord, level) == 110);

// 0x20E5 GP_PARTY_MATCH_LEADERCHANGE: the entry of the leader `characterIdx` passes to `leader`; with
// `dissolving` it stays where it is.
struct sPartyMatchLeaderRecord
{
    std::int32_t characterIdx;
    std::int32_t leader;
    char16_t name[PARTY_NAME_UNITS];
    std::int8_t level;
    std::uint8_t unused43;
    std::int32_t job;
    std::int8_t dissolving;
    std::uint8_t unused49[3];
    std::int32_t result;
};
static_assert(sizeof(sPartyMatchLeaderRecord) == 56 && offsetof(sPartyMatchLeaderRecord, job) == 44);

// 0x20E6 GP_PARTY_MATCH_PARTYIDX_UPDATE: the party the leader's entry advertises (0 for none).
struct sPartyMatchPartyRecord
{
    std::int32_t characterIdx;
    std::int32_t partyIdx;
    std::int32_t result;
};
static_assert(sizeof(sPartyMatchPartyRecord) == 12);

// 0x20E7 and 0x20E8 GP_PARTY_MATCH_DELETE: the leader's entry; the result is 0, or 7 when the board held not
// exactly one.
struct sPartyMatchDeleteRecord
{
    std::int32_t characterIdx;
    std::int32_t result;
};
static_assert(sizeof(sPartyMatchDeleteRecord) == 8);

// 0x20E9 GP_PARTY_MATCH_INFOSELECT: the entry of the leader `characterIdx` (the character's own, or its party
// leader's), laid out as 0x20E4's first 72 bytes; index 0 when there is none.
struct sPartyMatchInfoRecord
{
    std::int32_t characterIdx;
    std::int32_t matchIdx;
    sPartyMatchFields entry;
};
static_assert(sizeof(sPartyMatchInfoRecord) == 72 && offsetof(sPartyMatchInfoRecord, entry.flags) == 70);

// The most rows of one board page.
inline constexpr std::uint32_t PARTY_MATCH_PAGE_ROWS = 10;

// 0x20EA GP_PARTY_MATCH_SELECT: a page of the board; the rows follow the record.
struct sPartyMatchSelectRecord
{
    std::int32_t position; // in: the page asked for; out: the page given
    std::int32_t total;    // pages
    std::uint16_t count;
};
static_assert(sizeof(sPartyMatchSelectRecord) == 10);

// 0x20EB GP_PARTY_MATCH_SELECT_BY_ALL: a page of the entries that meet the filter; the rows follow the record.
struct sPartyMatchSearchRecord
{
    std::int32_t position;
    std::int32_t total;
    std::int16_t levelMin;
    std::int16_t levelMax;
    std::int8_t cond1;
    std::uint8_t unused13;
    std::int16_t map;
    std::int8_t cond2;
    std::uint8_t unused17;
    std::int16_t flags;
    std::int8_t extra;
    std::uint8_t unused21;
    std::int16_t count;
};
static_assert(sizeof(sPartyMatchSearchRecord) == 24);
#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_PARTY_INSERT, sPartyInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_INSERT, sPartyMatchInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE, sPartyMatchLeaderRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE, sPartyMatchPartyRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_DELETE, sPartyMatchDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_DELETE_AUTO, sPartyMatchDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT, sPartyMatchInfoRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_SELECT, sPartyMatchSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_PARTYMATCH_SELECTBYALL, sPartyMatchSearchRecord);
