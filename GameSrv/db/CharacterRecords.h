#pragma once
// Parameter records of the character requests of the character screen and of the way into the world: list, name
// check, creation, deletion with its waiting period, selection. Shared by the catalogue, the request builders, the
// result handlers, the tests and the test kit. Bytes named by offset only are passed through as the database
// gives them.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"
#include "GameSrv/protocol/ClientProtocol.h"

inline constexpr std::size_t EQUIP_SLOTS = 25;

#pragma pack(push, 1)

// One character of GP_CHARACTER_LIST, with its equipment from GP_INVENTORY_EQUIP_SELECT.
struct sCharacterListRow
{
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    std::int8_t level;
    std::int8_t classGroup;
    std::int8_t classVariant;
    std::int32_t job;
    std::int32_t hair1;
    std::int16_t hair2;
    std::uint8_t unused51[2];
    std::int32_t face;
    std::int32_t equipItem[EQUIP_SLOTS];   // item id by equipment slot
    std::int8_t equipValue[EQUIP_SLOTS];   // slot value by equipment slot
    std::int8_t activeWeapon;              // 0: slots 15 and 16 are the shown weapons, else 13 and 14
    std::int16_t value183;
    std::int8_t slot;                      // the character's place on the screen
    std::int32_t value186;
    std::int8_t value190;
    std::int32_t value191[3];
    std::int8_t flag;                      // 1 = set; the column comes 32 bits wide
    std::int32_t deleteWait;               // seconds left of the deletion wait
    std::int8_t deleteState;               // 2: waiting for deletion
};
static_assert(sizeof(sCharacterListRow) == 209);
static_assert(offsetof(sCharacterListRow, equipItem) == 57 && offsetof(sCharacterListRow, equipValue) == 157);
static_assert(offsetof(sCharacterListRow, activeWeapon) == 182 && offsetof(sCharacterListRow, flag) == 203);

// 0x202C GP_CHARACTER_LIST: the rows follow the record.
struct sCharacterListRecord
{
    std::int32_t memberIdx;
    std::int32_t result; // in-out
    std::uint32_t count;
};
static_assert(sizeof(sCharacterListRecord) == 12);
inline constexpr std::uint32_t CHARACTER_LIST_LENGTH = 15; // what the requester posts
inline constexpr std::uint32_t CHARACTER_LIST_MAX_ROWS = 32;

// 0x202D GP_CHARACTER_NAME
struct sCharacterNameRecord
{
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused34[2];
    std::int32_t result;
};
static_assert(sizeof(sCharacterNameRecord) == 40);

// 0x202E GP_CHARACTER_INSERT, then the level-up mail of the new character. The starting items follow the record.
struct sCharacterInsertRecord
{
    std::int32_t characterIdx; // out: the new character
    char16_t name[CHARACTER_NAME_UNITS];
    std::int8_t classGroup;
    std::int8_t classVariant;
    std::int32_t job;
    std::int32_t hair1;
    std::int16_t hair2;
    std::uint8_t unused50[2];
    std::int32_t face;
    float posX;
    float posY;
    std::int32_t hp;    // the requester writes 10000
    std::int32_t mp;    // the requester writes 10000
    std::int8_t startChoice;
    std::uint8_t mailFailed; // the handler's: 1 when the level-up mail after a successful insert failed
    std::uint8_t unused74[2];
    std::int32_t memberIdx;
    std::uint16_t sizes[4]; // bag, equipment, warehouse and make-skill ends: 57, 10, 182, 1
    std::int32_t result;
    std::uint32_t count; // starting items
};
static_assert(sizeof(sCharacterInsertRecord) == 96);
static_assert(offsetof(sCharacterInsertRecord, posX) == 56 && offsetof(sCharacterInsertRecord, startChoice) == 72);
static_assert(offsetof(sCharacterInsertRecord, sizes) == 80 && offsetof(sCharacterInsertRecord, result) == 88);
inline constexpr std::uint32_t CHARACTER_INSERT_MAX_ITEMS = 64;

// The level-up mail posted after a successful insert: GP_EVENT_POST_INSERT_LEVELUP_MSG's message entry.
struct sLevelUpMailRecord
{
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    std::int8_t level;   // 1
    std::int8_t type;    // 6, a message
    std::int8_t message; // 1
    std::int32_t result;
};
static_assert(sizeof(sLevelUpMailRecord) == 45);

// The fields the three deletion requests read from their single row.
struct sCharacterDeleteRow
{
    std::int32_t characterIdx;
    std::int8_t level;
    std::uint8_t unused5[3];
    std::int32_t job;
    std::int8_t value12;
    std::uint8_t unused13[3];
    std::int32_t value16;
    std::int32_t value20;
};
static_assert(sizeof(sCharacterDeleteRow) == 24);

// 0x2030 GP_CHARACTER_DELETE_WAIT
struct sCharacterDeleteWaitRecord
{
    sCharacterDeleteRow row;
    std::int32_t value24;
    std::int8_t slot;
    std::uint8_t unused29[3];
    std::int32_t memberIdx;
    std::int32_t waitSeconds;
    std::int32_t result;
};
static_assert(sizeof(sCharacterDeleteWaitRecord) == 44);

// 0x2031 GP_CHARACTER_DELETE_CANCEL
struct sCharacterDeleteCancelRecord
{
    sCharacterDeleteRow row;
    std::int32_t value24;
    std::int8_t slot;
    std::uint8_t unused29[3];
    std::int32_t memberIdx;
    std::int32_t result;
};
static_assert(sizeof(sCharacterDeleteCancelRecord) == 40);

// 0x2032 GP_CHARACTER_DELETE
struct sCharacterDeleteRecord
{
    sCharacterDeleteRow row;
    std::int32_t guildIdx; // in-out
    std::int8_t slot;
    std::uint8_t unused29[3];
    std::int32_t memberIdx;
    std::int32_t result;
    std::uint8_t requested; // the requester's: 1 answers the client
    std::uint8_t unused41[3];
};
static_assert(sizeof(sCharacterDeleteRecord) == 44);
static_assert(offsetof(sCharacterDeleteRecord, memberIdx) == 32 && offsetof(sCharacterDeleteRecord, requested) == 40);

// 0x202F GP_CHARACTER_COMBINE_RENAME
struct sCharacterRenameRecord
{
    std::int32_t memberIdx;
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    char16_t oldName[CHARACTER_NAME_UNITS]; // out
    std::int32_t result;
};
static_assert(sizeof(sCharacterRenameRecord) == 80);

// 0x2034 GP_CHARACTER_SELECT, then GP_INVENTORY_EQUIP_SELECT: the chosen character's stored row.
struct sCharacterSelectRecord
{
    std::int32_t requestedIdx; // in: the character the member chose
    std::int32_t memberIdx;    // in
    std::int32_t characterIdx; // 0 when the member has no such character
    char16_t name[CHARACTER_NAME_UNITS];
    std::int8_t level;
    std::int8_t classGroup;
    std::int8_t classVariant;
    std::int32_t job;
    std::int32_t hair1;
    std::int16_t hair2;
    std::uint8_t unused59[2];
    std::int32_t face;
    std::int32_t equipItem[EQUIP_SLOTS];
    std::int8_t equipValue[EQUIP_SLOTS];
    std::int8_t activeWeapon;
    std::int16_t mapIdx; // 0: a new character
    float posX;
    float posY;
    std::int32_t hp;
    std::int32_t mp;
    std::int32_t value209;
    std::int8_t value213;
    std::int32_t value214[4]; // columns 18 to 21
    std::int64_t money;
    std::int64_t depositMoney;
    std::int32_t title; // the worn title, 0 none
    std::uint8_t value250;
    std::uint32_t value251[11];
    std::int8_t value295;
    // The make-skill slots: types (columns 38 and 41), levels (39 and 42), experience (40 and 43).
    std::uint8_t makeSkillType1;
    std::uint8_t makeSkillType2;
    std::uint8_t makeSkillLevel1;
    std::uint8_t makeSkillLevel2;
    std::uint32_t makeSkillExp1;
    std::uint32_t makeSkillExp2;
    std::uint8_t unused308;
    std::uint16_t bagEnd;
    std::uint16_t wearEnd;
    std::uint16_t warehouseEnd;
    std::uint16_t makeSkillEnd;
    std::uint32_t optionWord; // the NM_PLAYER option value
    std::int32_t guildIdx;
    TIMESTAMP_STRUCT time325;
    char16_t text341[32];
    std::int32_t value405;
    std::uint32_t value409[3];
    std::int8_t guildGrade;
    TIMESTAMP_STRUCT time422;
    std::int8_t mCombineRename; // 1: the character must be renamed before it may enter
    std::int32_t value439;      // column 58
    std::int32_t value443;      // column 61
    TIMESTAMP_STRUCT time447;   // column 59
    std::uint8_t unused463;
};
static_assert(sizeof(sCharacterSelectRecord) == 464);
static_assert(offsetof(sCharacterSelectRecord, equipItem) == 65 && offsetof(sCharacterSelectRecord, mapIdx) == 191);
static_assert(offsetof(sCharacterSelectRecord, money) == 230 && offsetof(sCharacterSelectRecord, makeSkillType1) == 296);
static_assert(offsetof(sCharacterSelectRecord, bagEnd) == 309 && offsetof(sCharacterSelectRecord, time325) == 325);
static_assert(offsetof(sCharacterSelectRecord, text341) == 341 && offsetof(sCharacterSelectRecord, time422) == 422);
static_assert(offsetof(sCharacterSelectRecord, mCombineRename) == 438);
static_assert(offsetof(sCharacterSelectRecord, time447) == 447);

// 0x203C GP_CHARACTER_BLOCK_SELECT: posted after the selection.
struct sCharacterBlockSelectRecord
{
    std::int32_t characterIdx;
    std::int32_t count;   // out
    std::int32_t seconds; // the first row's block time
};
static_assert(sizeof(sCharacterBlockSelectRecord) == 12);

// One row of GP_INVENTORY_EQUIP_SELECT.
struct sEquipRow
{
    std::int32_t itemIdx;
    std::int16_t slot;
    std::int8_t value;
};
static_assert(sizeof(sEquipRow) == 7);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_CHARACTER_LIST, sCharacterListRecord, CHARACTER_LIST_LENGTH);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_NAME, sCharacterNameRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_INSERT, sCharacterInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_DELETE_WAIT, sCharacterDeleteWaitRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_DELETE_CANCEL, sCharacterDeleteCancelRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_DELETE, sCharacterDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_COMBINE_RENAME, sCharacterRenameRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_SELECT, sCharacterSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT, sCharacterBlockSelectRecord);
