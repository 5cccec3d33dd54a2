#pragma once
// Parameter records of the character's single-value writes (money, warehouse money, tarot points, weapon set,
// options, force type, inventory sizes, presence) and of the game masters' look-ups by name (channel, kick,
// block, renaming). Shared by the catalogue, the request builders, the result handlers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2035 GP_CHARACTER_MONEY and 0x2036 GP_CHARACTER_DEPOSIT: a change of the (warehouse) money, 64 bits wide
// for the procedure and the money log alike.
struct sCharacterMoneyRecord
{
    std::int32_t characterIdx;
    std::uint8_t unused4[4];
    std::int64_t amount;
    std::int32_t kind; // 1 hero, 2 player, 3 monster, 4 NPC, 5 item
    std::int32_t otherIdx;
    std::int32_t npcIdx;
    std::int32_t value28;
    std::int32_t value32;
    std::int32_t result; // 0 changed, 1 not enough, 2 no such character
};
static_assert(sizeof(sCharacterMoneyRecord) == 40);
static_assert(offsetof(sCharacterMoneyRecord, amount) == 8 && offsetof(sCharacterMoneyRecord, kind) == 16);

// 0x2037 GP_CHARACTER_TAROT_POINT
struct sCharacterTarotPointRecord
{
    std::int32_t characterIdx;
    std::int32_t points;
};
static_assert(sizeof(sCharacterTarotPointRecord) == 8);

// 0x2038 GP_CHARACTER_ACTIVE_WEAPON: the weapon set in use, a step of the staged save.
struct sCharacterActiveWeaponRecord
{
    std::uint32_t characterIdx;
    std::int8_t weapon;
    std::uint8_t unused5[7];
};
static_assert(sizeof(sCharacterActiveWeaponRecord) == 12);

// 0x2039 GP_CHARACTER_OPTION
struct sCharacterOptionRecord
{
    std::int32_t characterIdx;
    std::int32_t option;
    std::int32_t result;
};
static_assert(sizeof(sCharacterOptionRecord) == 12);

// 0x203A GP_CHARACTER_FORCE
struct sCharacterForceRecord
{
    std::uint32_t characterIdx;
    std::uint8_t forceType;
    std::uint8_t unused5[3];
    std::int32_t result;
};
static_assert(sizeof(sCharacterForceRecord) == 12);

// 0x2040 GP_CHARACTER_INVEN_SIZE: the ends of the bag, the equipment, the warehouse and the make-skill area.
struct sCharacterInvenSizeRecord
{
    std::int32_t characterIdx;
    std::uint16_t bagEnd;
    std::uint16_t wearEnd;
    std::uint16_t warehouseEnd;
    std::uint16_t makeSkillEnd;
    std::int32_t result;
};
static_assert(sizeof(sCharacterInvenSizeRecord) == 16);

// 0x2043 GP_CHARACTER_CHANNEL: the channel a named character is on (0: none).
struct sCharacterChannelRecord
{
    std::int32_t channel;
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused38[2];
};
static_assert(sizeof(sCharacterChannelRecord) == 40);

// 0x204E GP_CHARACTER_GM_KICK_SELECT: the named character and its channel (-1: not in the world).
struct sCharacterGmKickRecord
{
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused34[2];
    std::int32_t characterIdx;
    std::int32_t state;
};
static_assert(sizeof(sCharacterGmKickRecord) == 44);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_ACTIVE_WEAPON, sCharacterActiveWeaponRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_OPTION, sCharacterOptionRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_MONEY, sCharacterMoneyRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_DEPOSIT, sCharacterMoneyRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, sCharacterInvenSizeRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_FORCETYPE, sCharacterForceRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_CHANNEL, sCharacterChannelRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_GM_KICK_SELECT, sCharacterGmKickRecord);
