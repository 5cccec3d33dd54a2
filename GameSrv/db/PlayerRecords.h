#pragma once
// Parameter records of character, skill, guild and party requests that the world server's request builders write
// (the handlers of these codes come with their own groups).
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2050 GP_INVENTORY_SELECT, 0x2053 GP_INVENTORY_COOLTIME_SELECT and the other loads by character: the
// character index, then the row count and rows.
struct sCharacterLoadRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
};
static_assert(sizeof(sCharacterLoadRecord) == 8);

// 0x205A GP_INVENTORY_EXCEPT: items to new slots, all or none: the (up to three) items an equipment change pushes
// off and the change itself (one entry, or two for an exchange).
struct InventoryExceptEntry
{
    std::int32_t inventoryIdx;
    std::int16_t count; // the item's new slot
    std::uint8_t unused6[2];
};
static_assert(sizeof(InventoryExceptEntry) == 8);
struct sInventoryExceptRecord
{
    std::int32_t count;
    InventoryExceptEntry entries[5];
};
static_assert(sizeof(sInventoryExceptRecord) == 44);

// 0x209B GP_CHARACTER_SKILL_INSERT
struct sSkillInsertRecord
{
    std::uint32_t characterIdx;
    std::uint32_t skillIdx;
    std::uint16_t points;
    std::uint8_t value10;
    std::uint8_t unused11;
    std::uint32_t value12;
    std::int32_t result; // the requester writes -1
};
static_assert(sizeof(sSkillInsertRecord) == 20);

// 0x209C GP_CHARACTER_SKILL_UPDATE
struct sSkillUpdateRecord
{
    std::uint32_t characterIdx;
    std::uint32_t skillIdx;
    std::uint8_t level;
    std::uint8_t unused9;
    std::uint16_t points;
    std::uint8_t value12;
    std::uint8_t unused13[3];
    std::uint32_t value16;
    std::int32_t result; // the requester writes -1
};
static_assert(sizeof(sSkillUpdateRecord) == 24);

// 0x209E GP_CHARACTER_SKILL_CHEAT_INSERT and 0x209F GP_CHARACTER_SKILL_CHEAT_UPDATE
struct sSkillCheatRecord
{
    std::uint32_t characterIdx;
    std::uint32_t skillIdx;
    std::uint8_t level;
    std::uint8_t heldLevel; // not bound: the step held before the grant + 1 (0: none), restored when it fails
    std::uint8_t unused10[2];
    std::int32_t result;    // the requester writes -1
};
static_assert(sizeof(sSkillCheatRecord) == 16);
static_assert(offsetof(sSkillCheatRecord, result) == 12);

// 0x20DA GP_FORTUNE_SELECT: five timestamps that a slot the procedure leaves reads as 1900-01-01.
struct sFortuneSelectRecord
{
    std::int32_t characterIdx;
    TIMESTAMP_STRUCT times[5];
    char16_t text[13];
    std::uint8_t unused110[2];
    std::int32_t value112;
};
static_assert(sizeof(sFortuneSelectRecord) == 116);

// 0x2090 GP_FRIEND_SELECT: the character, the row count and rows of 57 bytes.
inline constexpr std::uint32_t FRIEND_SELECT_LENGTH = 11;

// 0x2069 GP_ITEM_BILL_SELECT and 0x209A GP_CHARACTER_SKILL_SELECT: loads by character whose posted length reaches
// past the row count.
inline constexpr std::uint32_t ITEM_BILL_SELECT_LENGTH = 10;
inline constexpr std::uint32_t SKILL_SELECT_LENGTH = 11;

// 0x20A6 GP_SHORTCUT_SELECT: the found flag, which the requester writes 0, then the shortcut bar.
struct sShortcutSelectRecord
{
    std::int32_t characterIdx;
    std::int32_t found;
    std::uint8_t shortcut[500];
};
static_assert(sizeof(sShortcutSelectRecord) == 508);

// 0x20A7 GP_SHORTCUT_UPDATE: the bar the client last sent, saved at logout.
struct sShortcutUpdateRecord
{
    std::int32_t characterIdx;
    std::uint8_t shortcut[500];
};
static_assert(sizeof(sShortcutUpdateRecord) == 504);

// 0x20EC GP_CHARACTER_LOGIN: the whisper target's look-up, carrying the whisper for its result.
struct sCharacterLoginRecord
{
    std::int32_t characterIdx;
    char16_t name[18];
    char16_t whisper[128];
    std::uint16_t linkedSlot;
    std::uint8_t unused298[2];
};
static_assert(sizeof(sCharacterLoginRecord) == 300);
static_assert(offsetof(sCharacterLoginRecord, whisper) == 40 && offsetof(sCharacterLoginRecord, linkedSlot) == 296);


// 0x205B GP_INVENTORY_MERGE: then the row count and the inventory rows.
struct sInventoryMergeRecord
{
    std::int32_t sourceIdx;
    std::int32_t targetIdx;
    std::int16_t count;
    std::uint8_t unused10[2];
    std::uint32_t rowCount;
};
static_assert(sizeof(sInventoryMergeRecord) == 16);

// 0x2041 GP_CHARACTER_TTL
struct sCharacterTtlRecord
{
    std::int32_t characterIdx;
    std::int32_t value4;
    std::int32_t value8; // the procedure reads its low 16 bits
};
static_assert(sizeof(sCharacterTtlRecord) == 12);

// 0x2049 GP_CHARACTER_ITEMPWD_USE: the option word and the result, both written back.
struct sItemPwdOptionRecord
{
    std::int32_t characterIdx;
    std::uint32_t option;
    std::int32_t result;
};
static_assert(sizeof(sItemPwdOptionRecord) == 12);

// 0x2052 GP_INVENTORY_DELETE: the requester's key and character, then the deleted item.
struct sInventoryDeleteRecord
{
    std::uint32_t key;
    std::int32_t characterIdx;
    TB_INVENTORY item;
};
static_assert(sizeof(sInventoryDeleteRecord) == 56);

// 0x2058 GP_INVENTORY_SWAP
struct sInventorySwapRecord
{
    std::int32_t firstIdx;
    std::int16_t firstSlot;
    std::uint8_t unused6[2];
    std::int32_t secondIdx;
    std::int16_t secondSlot;
    std::uint8_t unused14[2];
    std::int32_t result;
};
static_assert(sizeof(sInventorySwapRecord) == 20);

// 0x2059 GP_INVENTORY_MOVE
struct sInventoryMoveRecord
{
    std::int32_t inventoryIdx;
    std::int16_t slot;
    std::uint8_t flag; // 1 when the item leaves the cash box
    std::uint8_t unused7;
};
static_assert(sizeof(sInventoryMoveRecord) == 8);

// 0x209D GP_CHARACTER_SKILL_COOLTIME: a skill row per running cool time, in milliseconds. 0x209A
// GP_CHARACTER_SKILL_SELECT reads the learned skills as the same rows behind an sCharacterLoadRecord.
struct SkillCoolTimeEntry
{
    std::uint32_t skillIdx;
    std::uint8_t step;
    std::int32_t coolTime;
};
static_assert(sizeof(SkillCoolTimeEntry) == 9);
inline constexpr std::uint32_t SKILL_SELECT_MAX_ROWS = (32'768 - 8) / sizeof(SkillCoolTimeEntry);
struct sSkillCoolTimeRecord
{
    std::int32_t characterIdx;
    std::int32_t count;
    std::int32_t result;
    // count entries follow
};
static_assert(sizeof(sSkillCoolTimeRecord) == 12);

// 0x20D8 GP_CHARACTER_RECIPE_COOLTIME: cool times in milliseconds.
struct RecipeCoolTimeEntry
{
    std::uint32_t firstKey; // its low byte is sent
    std::int32_t secondKey;
    std::uint32_t coolTime;
};
static_assert(sizeof(RecipeCoolTimeEntry) == 12);
struct sRecipeCoolTimeRecord
{
    std::int32_t characterIdx;
    std::int32_t count;
    std::int32_t result;
    // count entries follow
};
static_assert(sizeof(sRecipeCoolTimeRecord) == 12);

// 0x2033 GP_CHARACTER_UPDATE: the character's stored row; the procedure's result comes back at +64.
struct sCharacterUpdateRecord
{
    std::uint32_t memberIdx; // the connection's member index
    std::uint32_t characterIdx;
    std::uint16_t map;
    std::uint8_t unused10[2];
    float x;
    float y;
    std::uint32_t hp;
    std::uint32_t mp;
    std::uint32_t savedValue;
    std::uint32_t title;
    std::uint32_t guildIdx;
    std::uint8_t guildGrade;
    std::uint8_t level;
    std::uint8_t unused42[2];
    std::uint32_t exp;
    std::uint8_t sxpLevel;
    std::uint8_t unused49[3];
    std::uint32_t sxp;
    std::uint32_t skillPoints;
    std::uint32_t totalSkillPoints;
    std::int32_t result; // the requester writes -1
    std::uint32_t reason;
    std::uint32_t makeSkill1;
    std::uint32_t makeSkill2;
    std::uint32_t storedExp;
    TIMESTAMP_STRUCT storedExpDeadline;
    std::uint32_t pvpWins;
    std::uint32_t pvpLosses;
    std::uint32_t pvpPoints;
    std::uint8_t pvpPointsChanged;
    std::uint8_t unused113[3];
    TIMESTAMP_STRUCT snapshotTime; // fraction always 0
    std::uint32_t cafeMinutes;
    std::uint32_t playedMs; // in the current hour
};
static_assert(sizeof(sCharacterUpdateRecord) == 140);
static_assert(offsetof(sCharacterUpdateRecord, result) == 64 && offsetof(sCharacterUpdateRecord, storedExpDeadline) == 84 &&
              offsetof(sCharacterUpdateRecord, snapshotTime) == 116);

#pragma pack(pop)

// The records the game thread posts with these codes. The loads by character post the character and a zero row
// count; the theme user's load posts the same 8 bytes of its row record.
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_FRIEND_SELECT, sCharacterLoadRecord, FRIEND_SELECT_LENGTH);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_SELECT, sCharacterLoadRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT, sCharacterLoadRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_CASH_SELECT, sCharacterLoadRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_BILL_SELECT, sCharacterLoadRecord, ITEM_BILL_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_SKILL_SELECT, sCharacterLoadRecord, SKILL_SELECT_LENGTH);
SQL_RECORD(SQL_GAME_PROCESS_INFLUENCE_SELECT, sCharacterLoadRecord);
SQL_RECORD(SQL_GAME_PROCESS_MAKESKILL_SELECT, sCharacterLoadRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_USER_SELECT, sCharacterLoadRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_EXCEPT, sInventoryExceptRecord);
SQL_RECORD(SQL_GAME_PROCESS_SKILL_INSERT, sSkillInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_SKILL_UPDATE, sSkillUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, sSkillCheatRecord);
SQL_RECORD(SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, sSkillCheatRecord);
SQL_RECORD(SQL_GAME_PROCESS_FORTUNE_SELECT, sFortuneSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_SHORTCUT_SELECT, sShortcutSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_SHORTCUT_UPDATE, sShortcutUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_LOGIN, sCharacterLoginRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_MERGE, sInventoryMergeRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_TTL, sCharacterTtlRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, sItemPwdOptionRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_DELETE, sInventoryDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_SWAP, sInventorySwapRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_MOVE, sInventoryMoveRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME, sSkillCoolTimeRecord);
SQL_RECORD(SQL_GAME_PROCESS_RECIPE_COOLTIME, sRecipeCoolTimeRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_UPDATE, sCharacterUpdateRecord);
