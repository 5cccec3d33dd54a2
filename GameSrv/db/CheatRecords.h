#pragma once
// Parameter records and procedures of a game master's job change and of the timed events (0x20ED, 0x20EF to
// 0x20F1), shared by the catalogue, the requesters and the result dispatcher.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLProcedure.h"

#pragma pack(push, 1)

// 0x20ED GP_CHARACTER_GM_JOB_UPDATE: the character's new job; the skills the job gives come back behind the record,
// as many as the 8-bit count and the buffer hold.
struct sGmJobUpdateRecord
{
    std::int32_t characterIdx;
    std::int32_t job;
    std::int32_t treeLength;
    std::int8_t classGroup;
    std::int8_t count;
    std::uint8_t unused14[2];
};
static_assert(sizeof(sGmJobUpdateRecord) == 16);
struct GmJobSkillRow
{
    std::int32_t skillIdx;
};

// 0x20F0 GP_GM_EVENT_INSERT: the new event's index comes back (0: none), with a result.
struct sGMEventInsertRecord
{
    std::int32_t eventIdx;
    std::int32_t influenceIdx;
    TIMESTAMP_STRUCT start;
    TIMESTAMP_STRUCT end;
    std::int32_t result;
};
static_assert(sizeof(sGMEventInsertRecord) == 44);

// 0x20F1 GP_GM_EVENT_UPDATE: the event ends now; its influence comes back, with a result (1: no such event).
struct sGMEventUpdateRecord
{
    std::int32_t eventIdx;
    std::int32_t influenceIdx;
    std::int32_t result;
};
static_assert(sizeof(sGMEventUpdateRecord) == 12);

#pragma pack(pop)

SQL_PROCEDURE(SQL_GAME_PROCESS_CHARACTER_GM_JOB_UPDATE, sGmJobUpdateRecord, "GP_CHARACTER_GM_JOB_UPDATE",
              SQL_FIELDS(SQL_IN(sGmJobUpdateRecord, characterIdx), SQL_IN(sGmJobUpdateRecord, job),
                         SQL_IN(sGmJobUpdateRecord, treeLength), SQL_IN(sGmJobUpdateRecord, classGroup)),
              0,
              SQL_ROWS(sGmJobUpdateRecord, count, sizeof(sGmJobUpdateRecord), GmJobSkillRow,
                       SQL_FIELDS(SQL_COL(GmJobSkillRow, skillIdx))));

// The search reads what the start-up reads.
SQL_PROCEDURE(SQL_GAME_PROCESS_GM_EVENT_SEARCH, sVerifyGMEventRecord, "GP_VERIFY_GM_EVENT", {}, 0,
              SQL_ROWS(sVerifyGMEventRecord, count, offsetof(sVerifyGMEventRecord, rows), GMEventRow,
                       SQL_FIELDS(SQL_COL(GMEventRow, eventIdx), SQL_COL(GMEventRow, influenceIdx),
                                  SQL_COL(GMEventRow, start), SQL_COL(GMEventRow, end))));

SQL_PROCEDURE(SQL_GAME_PROCESS_GM_EVENT_INSERT, sGMEventInsertRecord, "GP_GM_EVENT_INSERT",
              SQL_FIELDS(SQL_OUT(sGMEventInsertRecord, eventIdx), SQL_IN(sGMEventInsertRecord, influenceIdx),
                         SQL_IN(sGMEventInsertRecord, start), SQL_IN(sGMEventInsertRecord, end),
                         SQL_OUT(sGMEventInsertRecord, result)));

SQL_PROCEDURE(SQL_GAME_PROCESS_GM_EVENT_UPDATE, sGMEventUpdateRecord, "GP_GM_EVENT_UPDATE",
              SQL_FIELDS(SQL_IN(sGMEventUpdateRecord, eventIdx), SQL_OUT(sGMEventUpdateRecord, influenceIdx),
                         SQL_OUT(sGMEventUpdateRecord, result)));
