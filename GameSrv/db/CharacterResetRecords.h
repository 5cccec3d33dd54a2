#pragma once
// Parameter records of the character's resets and of the game masters' character commands: the skill and theme
// resets by item, the game masters' theme reset, character blocks and their log, the rename by a game master, and
// the changes of the outlook by item.
// Shared by the catalogue, the requesters and the result dispatcher; bytes marked as the requester's pass through.
#include <sqltypes.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x203B GP_CHARACTER_SKILL_RESET: the skills left after the reset follow the record, then the used item.
struct sCharacterSkillResetRecord
{
    std::uint32_t characterIdx;
    std::int8_t classGroup;
    std::int8_t jobTreeCount;
    std::uint8_t unused6[2];
    std::int32_t job;
    std::int32_t inventoryIdx; // the item used
    std::int32_t result;       // -1 when sent
    TB_INVENTORY item;         // the used item as it is now (mark 1: gone)
    std::uint32_t count;
};
static_assert(sizeof(sCharacterSkillResetRecord) == 72);
static_assert(offsetof(sCharacterSkillResetRecord, item) == 20 && offsetof(sCharacterSkillResetRecord, count) == 68);
inline constexpr std::uint32_t SKILL_RESET_LENGTH = 75;

// One skill left after the reset.
struct sSkillResetRow
{
    std::uint32_t skillIdx;
    std::uint8_t level;
    std::uint32_t unused5; // written 0
};
static_assert(sizeof(sSkillResetRow) == 9);
// Rows the reset reads at most (the buffer holds many more).
inline constexpr std::uint32_t SKILL_RESET_MAX_ROWS = 512;

// 0x2042 GP_CHARACTER_THEME_RESET: the character's theme entries follow the record, then the used item.
struct sCharacterThemeResetRecord
{
    std::int32_t characterIdx;
    std::int16_t themeHigh; // the theme entry's channel
    std::int8_t themeLow;   // its mode
    std::uint8_t unused7;
    std::int32_t inventoryIdx;
    std::int16_t slot; // the requester's: the item's bag slot
    std::uint8_t unused14[2];
    std::int32_t result; // -1 when sent
    TB_INVENTORY item;
    std::uint32_t count;
};
static_assert(sizeof(sCharacterThemeResetRecord) == 72);
static_assert(offsetof(sCharacterThemeResetRecord, item) == 20 && offsetof(sCharacterThemeResetRecord, count) == 68);
inline constexpr std::uint32_t THEME_RESET_MAX_ROWS = 64;

// 0x2044 GP_CHARACTER_GM_THEME_RESET: the target's theme entries follow the record.
struct sCharacterGMThemeResetRecord
{
    std::int32_t gmIdx; // the game master's character
    std::int32_t characterIdx;
    std::int16_t themeHigh;
    std::int8_t themeLow;
    std::uint8_t unused11;
    std::int32_t result;
    std::uint32_t count;
};
static_assert(sizeof(sCharacterGMThemeResetRecord) == 20);

// 0x203D GP_CHARACTER_BLOCK_INSERT: a block for `seconds` (0 lifts it) of the named character.
struct sCharacterBlockInsertRecord
{
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused34[2];
    std::int32_t gmIdx;
    std::int32_t seconds;
    std::int32_t targetIdx; // out: 0 when no character has the name
    std::int32_t state;     // out: 0 done, -1 nothing to lift
};
static_assert(sizeof(sCharacterBlockInsertRecord) == 52);
static_assert(offsetof(sCharacterBlockInsertRecord, gmIdx) == 36 && offsetof(sCharacterBlockInsertRecord, state) == 48);

// 0x203E GP_CHARACTER_BLOCK_SELECT_LOG: the named character's blocks follow the record.
struct sCharacterBlockLogRecord
{
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused34[2];
    std::int32_t result;
    std::uint32_t count;
};
static_assert(sizeof(sCharacterBlockLogRecord) == 44);
struct sCharacterBlockLogRow
{
    char16_t name[CHARACTER_NAME_UNITS];   // column 2: the blocked character
    char16_t gmName[CHARACTER_NAME_UNITS]; // column 3: the game master
    TIMESTAMP_STRUCT from;                 // column 4
    TIMESTAMP_STRUCT until;                // column 5
};
static_assert(sizeof(sCharacterBlockLogRow) == 100);
inline constexpr std::uint32_t BLOCK_LOG_MAX_ROWS = 100;

// 0x203F GP_CHARACTER_GM_NAME: a game master renames a character.
struct sCharacterGMNameRecord
{
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused38[2];
    std::int32_t result; // 0 renamed, 1 the name is taken, 2 no such character
};
static_assert(sizeof(sCharacterGMNameRecord) == 44);

// 0x204A to 0x204C GP_CHARACTER_OUTLOOK_UPDATE, then GP_INVENTORY_USE on the item used: a change of the outlook,
// the face or the hair by item. Values that the kind does not change are 0.
struct sCharacterOutlookRecord
{
    std::int8_t kind; // 1 outlook, 2 face, 3 hair
    std::uint8_t unused1[3];
    std::int32_t characterIdx;
    std::int8_t classVariant;
    std::uint8_t unused9[3];
    std::int32_t hair1;
    std::int32_t hair2;
    std::int32_t face;
    std::int32_t result;
    TB_INVENTORY item; // the item used; its count and use mark come back from the use
};
static_assert(sizeof(sCharacterOutlookRecord) == 76);
static_assert(offsetof(sCharacterOutlookRecord, item) == 28);

#pragma pack(pop)

// The records the game thread posts with these codes: a bag item's use (GP_INVENTORY_USE) goes with its record as
// it is after the unit was taken; the skill reset with the used item as it is after.
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_USE, TB_INVENTORY);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_CHARACTER_SKILLRESET, sCharacterSkillResetRecord, SKILL_RESET_LENGTH);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE, sCharacterOutlookRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, sCharacterOutlookRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE, sCharacterOutlookRecord);
// The theme resets and the game masters' commands, whose rows come back behind the record.
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_THEMERESET, sCharacterThemeResetRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET, sCharacterGMThemeResetRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, sCharacterBlockInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, sCharacterBlockLogRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_GM_NAME, sCharacterGMNameRecord);
