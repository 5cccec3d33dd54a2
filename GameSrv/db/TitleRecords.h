#pragma once
// A character's owned titles in the game database: 0x20B3 a title gained, 0x20B4 the titles loaded at the selection.
// Each code's record is bound to it beside its catalogue declaration.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLProcedure.h"

// 0x20B4's posted length: the character, the row count and the first row.
inline constexpr std::uint32_t TITLE_SELECT_LENGTH = 16;

#pragma pack(push, 1)

// 0x20B3: a title already owned stays as it was.
struct sTitleInsertRecord
{
    std::int32_t characterIdx;
    std::int32_t titleIdx;
    std::int8_t value; // stored with the title; the requester writes 0
    std::uint8_t unused9[3];
};
static_assert(sizeof(sTitleInsertRecord) == 12);

// The rows of 0x20B4 behind the load record: the title first, then the value it was stored with.
struct TitleRow
{
    std::int32_t titleIdx;
    std::int32_t value;
};
static_assert(sizeof(TitleRow) == 8);

#pragma pack(pop)

SQL_PROCEDURE(SQL_GAME_PROCESS_TITLE_INSERT, sTitleInsertRecord, "GP_TITLE_INSERT",
              SQL_FIELDS(SQL_IN(sTitleInsertRecord, characterIdx), SQL_IN(sTitleInsertRecord, titleIdx),
                         SQL_IN(sTitleInsertRecord, value)));

SQL_RECORD_LENGTH(SQL_GAME_PROCESS_TITLE_SELECT, sCharacterLoadRecord, TITLE_SELECT_LENGTH);
inline const SQLDeclaration SQL_GAME_PROCESS_TITLE_SELECT_DECLARATION{SQLRequest{
    SQL_GAME_PROCESS_TITLE_SELECT, "GP_TITLE_SELECT", SQL_FIELDS(SQL_IN(sCharacterLoadRecord, characterIdx)), 0,
    SQL_ROWS(sCharacterLoadRecord, count, sizeof(sCharacterLoadRecord), TitleRow,
             SQL_FIELDS(SQL_COL(TitleRow, titleIdx), SQL_COL(TitleRow, value)))}};
