#pragma once
// Parameter records of character, skill, guild and party requests that the world server's request builders write
// (the handlers of these codes come with their own groups).
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// 0x2050 GP_INVENTORY_SELECT, 0x2053 GP_INVENTORY_COOLTIME_SELECT and the other loads by character: the
// character index, then the row count and rows.
struct sCharacterLoadRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
};
static_assert(sizeof(sCharacterLoadRecord) == 8);

// 0x205A GP_INVENTORY_EXCEPT: up to three entries.
struct InventoryExceptEntry
{
    std::int32_t inventoryIdx;
    std::int16_t count;
    std::uint8_t unused6[2];
};
static_assert(sizeof(InventoryExceptEntry) == 8);
struct sInventoryExceptRecord
{
    std::int32_t count;
    InventoryExceptEntry entries[3];
};
static_assert(sizeof(sInventoryExceptRecord) == 28);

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
    std::uint8_t unused9[3];
    std::int32_t result; // the requester writes -1
};
static_assert(sizeof(sSkillCheatRecord) == 16);

// 0x20B8 GP_GUILD_CREATE
struct sGuildCreateRecord
{
    std::int32_t characterIdx;
    char16_t guildName[21];
    char16_t masterName[17];
    std::int32_t moneyChange; // the requester writes the fee, -10000
    std::uint8_t guildRow[2737];
    std::uint8_t unused2821[3];
    std::int32_t result;
};
static_assert(sizeof(sGuildCreateRecord) == 2828);
static_assert(offsetof(sGuildCreateRecord, moneyChange) == 80 && offsetof(sGuildCreateRecord, result) == 2824);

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

// 0x20E9 GP_PARTY_MATCH_INFOSELECT: the party-match index, then its first row.
struct sPartyMatchInfoRecord
{
    std::int32_t characterIdx;
    std::uint8_t row[68];
};
static_assert(sizeof(sPartyMatchInfoRecord) == 72);

// 0x2090 GP_FRIEND_SELECT: the character, the row count and rows of 57 bytes.
inline constexpr std::uint32_t FRIEND_SELECT_LENGTH = 11;

#pragma pack(pop)
