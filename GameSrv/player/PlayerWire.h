#pragma once
// The records that describe a character to clients: the stored character record, the extension and
// `mPlayerExrInfo` the character carries, the full record (own record and appear record), the detail record, and
// the vital, size and speed notices.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/TarotProtocol.h"
#include "GameSrv/world/ObjectKey.h"

#pragma pack(push, 1)

// The stored character record, loaded with the character and sent whole.
struct PlayerCharacterRecord
{
    std::uint32_t characterIdx;
    char16_t name[17];
    std::uint8_t level;
    std::uint8_t classGroup; // 0, 1 or 2
    std::uint8_t classVariant;
    std::uint32_t job;
    std::uint32_t hair1;
    std::uint32_t hair2;
    std::uint32_t face;
    std::uint8_t stored[4];
};
static_assert(sizeof(PlayerCharacterRecord) == 61);

// Further stored attributes, sent as stored ahead of the vitals block.
struct PlayerRecordExtension
{
    std::uint32_t value0;
    std::uint32_t value4;
    std::uint16_t value8;
    std::uint8_t attributes[72];
};
static_assert(sizeof(PlayerRecordExtension) == 82);

// `mPlayerExrInfo`: vitals, looks, state and the social figures every viewer is shown.
struct PlayerExrInfo
{
    std::uint32_t hp;
    std::uint32_t mp;
    std::uint32_t maxHp;
    std::uint32_t maxMp;
    float baseSize; // 20.0 on foot, the vehicle's size while riding
    std::uint16_t sizePer; // 100 = normal
    std::uint32_t moveSpeed; // as last sent
    float attackSpeed; // as last sent
    std::uint32_t chgMonsterIdx;
    std::uint32_t vehicleIdx;
    std::uint8_t stance;
    std::uint8_t state;
    std::uint8_t stopState;
    std::uint32_t emote;
    std::uint8_t inDuel;
    std::uint8_t pvpTeam;
    std::uint32_t title;
    std::uint32_t partyIdx;
    std::uint8_t stored55[4];
    std::uint32_t guildIdx;
    char16_t guildName[31];
    std::uint8_t guildKind;
    std::uint8_t guildGrade;
    std::uint8_t guildMarkStep;
    std::uint8_t guildMarkDate[36];
    std::uint8_t guildMarkDateByte;
    char16_t fortune[13];
    std::uint32_t fortuneValue;
    std::uint8_t stored195[2];
    std::uint32_t pvpWins;
    std::uint32_t pvpLosses;
    std::uint32_t pvpPoints;
    std::uint8_t pvpPointsChanged;
};
static_assert(sizeof(PlayerExrInfo) == 210);
static_assert(offsetof(PlayerExrInfo, state) == 39 && offsetof(PlayerExrInfo, guildIdx) == 59 &&
              offsetof(PlayerExrInfo, fortune) == 165 && offsetof(PlayerExrInfo, pvpWins) == 197);

// A make-skill slot of the progress block.
struct MakeSkillSlot
{
    std::uint8_t kind;
    std::uint8_t level;
    std::uint32_t value;
};
static_assert(sizeof(MakeSkillSlot) == 6);

// The progress block from the experience to the option bits: loaded with the character, saved by the character
// update and sent in the detail record.
struct PlayerProgress
{
    std::uint32_t exp;
    std::uint8_t sxpLevel;
    std::uint32_t sxp;
    std::uint16_t skillPoints; // unspent
    std::uint16_t totalSkillPoints; // earned
    std::uint32_t forcePoints;
    std::uint32_t savedValue; // saved with the character at offset 28 of the character update
    MakeSkillSlot makeSkill[2];
    std::uint16_t backEnd;
    std::uint16_t wearEnd;
    std::uint16_t warehouseEnd;
    std::uint16_t makeSkillEnd;
    std::uint32_t storedExp;
    std::uint32_t itemPwdState; // 1 a password is stored, 2 none
    std::uint32_t optionBits; // bit 0 item password on, bit 1 unlocked since entering
};
static_assert(sizeof(PlayerProgress) == 53);

// The character record: the own record (`NM_USER` 23, `NM_PVP` 7, `NM_PLAYER` 9) and the appear record
// (`NM_PLAYER` 5 entering the world, 7 coming into sight) share it; the tail differs.
struct PlayerInfoMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t zero;
    PlayerCharacterRecord character;
    PlayerRecordExtension extension;
    PlayerExrInfo exr;
    std::uint16_t map; // the shown map while in an instanced room
    float x;
    float y;
    std::uint8_t themeKind;
    std::uint8_t serverType; // own record only
    float direction; // own record: the pending map change's facing; appear record: the facing
    std::uint8_t uncappedLevel; // own record only
};
static_assert(sizeof(PlayerInfoMessage) == 376);
static_assert(offsetof(PlayerInfoMessage, character) == 6 && offsetof(PlayerInfoMessage, extension) == 67 &&
              offsetof(PlayerInfoMessage, exr) == 149 && offsetof(PlayerInfoMessage, map) == 359 &&
              offsetof(PlayerInfoMessage, themeKind) == 369 && offsetof(PlayerInfoMessage, uncappedLevel) == 375);

// `NM_PLAYER` 6 to the character: progress, vitals block and the held conditions.
struct PlayerDetailMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint8_t zero[4];
    PlayerProgress progress;
    PlayerExrInfo exr;
    std::uint8_t conditions[5]; // conditions 0 to 4 set
    std::uint8_t condition18;
    std::uint32_t chgMonsterIdx;
};
static_assert(sizeof(PlayerDetailMessage) == 279);
static_assert(offsetof(PlayerDetailMessage, exr) == 59 && offsetof(PlayerDetailMessage, conditions) == 269);

// `NM_PLAYER` 31: HP to everyone in sight.
struct PlayerHPMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint8_t dead;
};
static_assert(sizeof(PlayerHPMessage) == 15);

// `NM_PLAYER` 32: MP to everyone in sight.
struct PlayerMPMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(PlayerMPMessage) == 14);

// `NM_PLAYER` 33, 34, 79 (u32 value) and 80 (f32 value).
struct PlayerValueMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    std::uint32_t value;
};
static_assert(sizeof(PlayerValueMessage) == 10);

// `NM_PLAYER` 78: the size percentage.
struct PlayerSizeMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    std::uint16_t sizePer;
};
static_assert(sizeof(PlayerSizeMessage) == 8);

// `NM_PLAYER` 12: a walking character's destination, to a new viewer.
struct PlayerMoveMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    float x;
    float y;
    std::uint16_t moveSpeed;
};
static_assert(sizeof(PlayerMoveMessage) == 16);

// `NM_SKILL` 88 and `NM_PLAYEREXT` 18: a character pushed, pulled or knocked back to a point.
struct PlayerPushMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    ObjectKey key;
    float x;
    float y;
};
static_assert(sizeof(PlayerPushMessage) == 15);

// `NM_TAROT` 15 and `NM_ITEM` 47: the tarot text or stall title a viewer is shown.
struct PlayerBoardMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    char16_t text[51];
};
static_assert(sizeof(PlayerBoardMessage) == 108);

// `NM_PLAYER` 82, 83 and 84: a holding condition set or cleared, with the position held.
struct PlayerConditionMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
    float x;
    float y;
    std::uint8_t set;
};
static_assert(sizeof(PlayerConditionMessage) == 15);

// `NM_PLAYER` 85: a casting condition to the character.
struct PlayerCastConditionMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint8_t kind;
    std::uint8_t set;
};
static_assert(sizeof(PlayerCastConditionMessage) == 4);

// `NM_PLAYEREXT` 15: condition 18 to the character.
struct PlayerCondition18Message
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint8_t zero[4];
    std::uint8_t set;
};
static_assert(sizeof(PlayerCondition18Message) == 7);

// `NM_PLAYER` 64 and 67 (u32 object id, u8 stance or seated) and 66 (u32 result, u8 seated).
struct PlayerWordByteMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t word;
    std::uint8_t value;
};
static_assert(sizeof(PlayerWordByteMessage) == 7);

// `NM_PLAYER` 113: a plain motion, to everyone in sight.
struct PlayerIdMessage
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint32_t objectId;
};
static_assert(sizeof(PlayerIdMessage) == 6);

#pragma pack(pop)
