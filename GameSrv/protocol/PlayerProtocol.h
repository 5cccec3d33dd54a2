#pragma once
// NM_PLAYER (category 3): a character in the world about itself and the characters in sight: logout and the way
// back to the character list, movement and stopping, options and the shortcut bar, posture, looks, title, label,
// the equipment view, the map change and the anti-macro trial. Every NM_PLAYER number is here; the skill
// experience, the vehicle, the monster form and the guild looks keep their records in the headers beside this one.
// Shared by the server, its tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ClientProtocol.h"

// The NM_PLAYER protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_PLAYER(X)                                                                                              \
    X(NM_PLAYER_LOGOUT_ASK, 0)                                                                                         \
    X(NM_PLAYER_LOGOUT_RESULT, 1)                                                                                      \
    X(NM_PLAYER_DISAPPEAR, 2) /* a character leaves the viewer's sight: u32 object id */                               \
    X(NM_PLAYER_GAMEOUT_REQ, 3)                                                                                        \
    X(NM_PLAYER_GAMEOUT_RESULT, 4) /* back at the character list: u32 0 */                                             \
    X(NM_PLAYER_GAMEIN, 5)                                                                                             \
    X(NM_PLAYER_DETAIL, 6)                                                                                             \
    X(NM_PLAYER_APPEAR, 7)                                                                                             \
    X(NM_PLAYER_MAP_CHANGE, 8)                                                                                         \
    X(NM_PLAYER_INFO, 9)                                                                                               \
    X(NM_PLAYER_MOVE_REQ, 10)                                                                                          \
    X(NM_PLAYER_MOVE_REFUSED, 11)                                                                                      \
    X(NM_PLAYER_MOVE, 12)                                                                                              \
    X(NM_PLAYER_TARGET_MOVE_REQ, 13)                                                                                   \
    X(NM_PLAYER_TARGET_MOVE_REFUSED, 14)                                                                               \
    X(NM_PLAYER_TARGET_MOVE, 15)                                                                                       \
    X(NM_PLAYER_STOP_REQ, 16)                                                                                          \
    X(NM_PLAYER_STOP_REFUSED, 17)                                                                                      \
    X(NM_PLAYER_STOP, 18)                                                                                              \
    X(NM_PLAYER_MOVE2_REQ, 19)                                                                                         \
    X(NM_PLAYER_MOVE2_REFUSED, 20)                                                                                     \
    X(NM_PLAYER_STOP2_REQ, 21)                                                                                         \
    X(NM_PLAYER_STOP2_REFUSED, 22)                                                                                     \
    X(NM_PLAYER_STOP2, 23)                                                                                             \
    X(NM_PLAYER_STOP3_REQ, 24)                                                                                         \
    X(NM_PLAYER_STOP3_REFUSED, 25)                                                                                     \
    X(NM_PLAYER_STOP3, 26)                                                                                             \
    X(NM_PLAYER_STOP4_REQ, 27)                                                                                         \
    X(NM_PLAYER_STOP4_REFUSED, 28)                                                                                     \
    X(NM_PLAYER_STOP4, 29)                                                                                             \
    X(NM_PLAYER_HP, 31)                                                                                                \
    X(NM_PLAYER_MP, 32)                                                                                                \
    X(NM_PLAYER_MAXHP, 33)                                                                                             \
    X(NM_PLAYER_MAXMP, 34)                                                                                             \
    X(NM_PLAYER_RESURRECTION, 35)                                                                                      \
    X(NM_PLAYER_RESURRECTION_RESULT, 36) /* MsgResurrection */                                                         \
    X(NM_PLAYER_RESURRECTION_GUARD, 37) /* MsgResurrectionGuard: an experience-loss guard was used */                  \
    X(NM_PLAYER_RESURRECTION_NOTICE, 38) /* MsgResurrectionNotice */                                                   \
    X(NM_PLAYER_EXP, 39) /* MsgExpGain */                                                                              \
    X(NM_PLAYER_SXP, 40) /* MsgExpGain: the SXP gained and the SXP now */                                              \
    X(NM_PLAYER_PARTY_EXP, 41) /* MsgPartyExpGain */                                                                   \
    X(NM_PLAYER_PARTY_SXP, 42) /* MsgPartyExpGain: the gain, the own share after its bonus, the SXP now */             \
    X(NM_PLAYER_LEVELUP, 43) /* MsgLevelUp */                                                                          \
    X(NM_PLAYER_LEVELUP_NOTICE, 44) /* MsgLevelUpNotice */                                                             \
    X(NM_PLAYER_SXP_LEVELUP, 45) /* MsgSxpLevelUp */                                                                   \
    X(NM_PLAYER_SXP_LEVELUP_NOTICE, 46) /* MsgPlayerWord: the object id, to everyone in sight */                       \
    X(NM_PLAYER_VISIBLE_EQUIP, 47) /* what the equipment shows: to the character 47, 49, 51, 53; to the others in */   \
    X(NM_PLAYER_VISIBLE_EQUIP_NOTICE, 48) /* sight 48, 50, 52, 54 */                                                   \
    X(NM_PLAYER_VISIBLE_COSTUME, 49)                                                                                   \
    X(NM_PLAYER_VISIBLE_COSTUME_NOTICE, 50)                                                                            \
    X(NM_PLAYER_VISIBLE_ACCESSORY, 51)                                                                                 \
    X(NM_PLAYER_VISIBLE_ACCESSORY_NOTICE, 52)                                                                          \
    X(NM_PLAYER_VISIBLE_WEAPON, 53)                                                                                    \
    X(NM_PLAYER_VISIBLE_WEAPON_NOTICE, 54)                                                                             \
    X(NM_PLAYER_OPTION, 56)                                                                                            \
    X(NM_PLAYER_OPTION_REQ, 57)                                                                                        \
    X(NM_PLAYER_OPTION_RESULT, 58)                                                                                     \
    X(NM_PLAYER_SHORTCUT_ASK, 59)                                                                                      \
    X(NM_PLAYER_SHORTCUT, 60)                                                                                          \
    X(NM_PLAYER_SHORTCUT_SAVE, 61)                                                                                     \
    X(NM_PLAYER_STANCE, 63)                                                                                            \
    X(NM_PLAYER_STANCE_NOTICE, 64)                                                                                     \
    X(NM_PLAYER_SIT, 65)                                                                                               \
    X(NM_PLAYER_SIT_RESULT, 66)                                                                                        \
    X(NM_PLAYER_SIT_NOTICE, 67)                                                                                        \
    X(NM_PLAYER_MONEY, 68) /* MsgMoneyNotice: the purse after a change */                                              \
    X(NM_PLAYER_WAREHOUSE_MONEY, 69) /* MsgMoneyNotice: the warehouse money after a change */                          \
    X(NM_PLAYER_TAROT_POINT, 70) /* MsgPointNotice: the tarot points after a change */                                 \
    X(NM_PLAYER_FORCE_POINT_CHANGE, 71) /* MsgPointNotice: the force points after a change */                          \
    X(NM_PLAYER_SKILL_POINT, 72) /* MsgSkillPoint */                                                                   \
    X(NM_PLAYER_SKILL_POINT_PLUS, 73) /* MsgSkillPointPlus */                                                          \
    X(NM_PLAYER_EMOTE, 74)                                                                                             \
    X(NM_PLAYER_EMOTE_RESULT, 75)                                                                                      \
    X(NM_PLAYER_EMOTE_NOTICE, 76)                                                                                      \
    X(NM_PLAYER_OBJECT_SIZE, 78)                                                                                       \
    X(NM_PLAYER_MOVE_SPEED, 79)                                                                                        \
    X(NM_PLAYER_ATTACK_SPEED, 80)                                                                                      \
    X(NM_PLAYER_MONSTER_FORM, 81) /* MsgPlayerMonsterForm, to everyone in sight */                                     \
    X(NM_PLAYER_CONDITION_STUN, 82)                                                                                    \
    X(NM_PLAYER_CONDITION_SLEEP, 83)                                                                                   \
    X(NM_PLAYER_CONDITION_HOLD, 84)                                                                                    \
    X(NM_PLAYER_CONDITION_CAST, 85)                                                                                    \
    X(NM_PLAYER_SHOWN_VALUE_REQ, 86)                                                                                   \
    X(NM_PLAYER_SHOWN_VALUE, 87)                                                                                       \
    X(NM_PLAYER_LOCK, 88)                                                                                              \
    X(NM_PLAYER_LOCK_RESULT, 89)                                                                                       \
    X(NM_PLAYER_UNLOCK, 90)                                                                                            \
    X(NM_PLAYER_FORCE_POINT, 91) /* MsgPlayerWord: the force points */                                                 \
    X(NM_PLAYER_JOB, 92) /* MsgJobChange and its skill indexes */                                                      \
    X(NM_PLAYER_JOB_NOTICE, 93) /* MsgJobNotice */                                                                     \
    X(NM_PLAYER_TITLE_LIST, 94) /* MsgPlayerTitleList: the owned titles, at entry */                                  \
    X(NM_PLAYER_TITLE_GAINED, 95) /* MsgPlayerWord: the title gained */                                                \
    X(NM_PLAYER_TITLE, 96)                                                                                             \
    X(NM_PLAYER_TITLE_RESULT, 97)                                                                                      \
    X(NM_PLAYER_TITLE_NOTICE, 98)                                                                                      \
    X(NM_PLAYER_PARTY_INDEX, 99)                                                                                       \
    /* NM_PLAYER to those in sight of a member (not to himself): his guild whole, its mark date, its mark step. */     \
    X(NM_PLAYER_GUILD_LOOKS, 101) /* MsgPlayerGuildLooks */                                                            \
    X(NM_PLAYER_GUILD_MARK_DATE, 102) /* MsgPlayerGuildMarkDate */                                                     \
    X(NM_PLAYER_GUILD_MARK_STEP, 103) /* MsgPlayerGuildMarkStep */                                                     \
    X(NM_PLAYER_VEHICLE, 104)                                                                                          \
    X(NM_PLAYER_VEHICLE_OFF, 105)                                                                                      \
    X(NM_PLAYER_LABEL, 106)                                                                                            \
    X(NM_PLAYER_LABEL_RESULT, 107)                                                                                     \
    X(NM_PLAYER_LABEL_NOTICE, 108)                                                                                     \
    X(NM_PLAYER_SKILL_RESET, 109)                                                                                      \
    X(NM_PLAYER_SKILL_RESET_RESULT, 110) /* the database refused the reset: u32 code */                                \
    X(NM_PLAYER_MOTION_REQ, 111)                                                                                       \
    X(NM_PLAYER_MOTION_REFUSED, 112)                                                                                   \
    X(NM_PLAYER_MOTION, 113)                                                                                           \
    X(NM_PLAYER_INVEN_SIZE, 114)                                                                                       \
    X(NM_PLAYER_TRIAL_REQ, 115)                                                                                        \
    X(NM_PLAYER_TRIAL_REQ_RESULT, 116)                                                                                 \
    X(NM_PLAYER_TRIAL_PICTURE, 117)                                                                                    \
    X(NM_PLAYER_TRIAL_ANSWER, 118)                                                                                     \
    X(NM_PLAYER_TRIAL_ANSWER_RESULT, 119)                                                                              \
    X(NM_PLAYER_TRIAL_OUTCOME, 120)                                                                                    \
    X(NM_PLAYER_TRIAL_RELOAD, 121)                                                                                     \
    X(NM_PLAYER_TRIAL_RELOAD_RESULT, 122)                                                                              \
    X(NM_PLAYER_EXP_ITEM, 123) /* MsgExpGain: a gain paid by an item */                                                \
    X(NM_PLAYER_MOVE_BACK, 124)                                                                                        \
    X(NM_PLAYER_EQUIP_VIEW, 125)                                                                                       \
    X(NM_PLAYER_EQUIP_VIEW_RESULT, 126)
NYRA_PROTOCOL_ENUM(ePlayerProtocol, NYRA_NM_PLAYER);

// Refusal codes of the NM_PLAYER requests, answered with the request's protocol plus one.
enum class ePlayerRefusal : std::uint32_t
{
    Refused = 1,   // logout not waiting, no such player, title not worn, busy (emote, sit, lock), no map change
    LabelDead = 2, // a dead character takes no label
};
// The character's refusal of a skill reset by item (NM_PLAYER 110), as its check gives it.
enum class eSkillResetRefusal : std::uint32_t
{
    NotStopped = 1,
    NotNow = 2, // no usable skill-reset item in the slot
    Pending = 3,
    Sealed = 4,
};

// The anti-macro trial: an accusation's answer codes (NM_PLAYER 116).
enum eTrialCode : std::uint32_t
{
    TRIAL_OK = 0,
    TRIAL_REFUSED = 1,
    TRIAL_WRONG_MAP = 2,
    TRIAL_WAIT = 3,
    TRIAL_LEVEL = 4,
    TRIAL_BUSY = 5,
    TRIAL_IMMUNE = 7,
    TRIAL_GAME_MASTER = 8,
    TRIAL_FIELD_PVP = 9,
};
// The answer's codes (NM_PLAYER 119).
enum eTrialAnswer : std::uint32_t
{
    ANSWER_RIGHT = 0,
    ANSWER_NO_TRIAL = 1,
    ANSWER_WRONG = 2,
    ANSWER_LATE = 3,
    ANSWER_LENGTH = 4,
};
// The picture reload's codes (NM_PLAYER 122).
enum eTrialReloadCode : std::uint32_t
{
    TRIAL_RELOAD_OK = 0,
    TRIAL_RELOAD_REFUSED = 1,
    TRIAL_RELOAD_NONE_LEFT = 2,
    TRIAL_RELOAD_NO_TRIAL = 3,
};
// The trial's answer is exactly this many UTF-16 characters.
inline constexpr std::size_t TRIAL_ANSWER_UNITS = 4;

inline constexpr std::size_t LABEL_UNITS = 13;
inline constexpr std::size_t EQUIP_VIEW_SLOTS = 25;
// The shortcut bar as the client sends and is sent it: 50 entries of {u8 kind, u32, u32}.
inline constexpr std::size_t SHORTCUT_ENTRY_BYTES = 9;
inline constexpr std::size_t SHORTCUT_SENT_SIZE = 50 * SHORTCUT_ENTRY_BYTES;
// NM_PLAYER 65's byte: sit down; any other value stands up.
inline constexpr std::uint8_t SIT_DOWN = 1;

#pragma pack(push, 1)
struct MsgPlayerPlain
{
    MsgHead head;
};
static_assert(sizeof(MsgPlayerPlain) == 2);
struct MsgPlayerByte
{
    MsgHead head;
    std::uint8_t value;
};
static_assert(sizeof(MsgPlayerByte) == 3);
// NM_PLAYER 113: a plain motion, to everyone in sight (u32 object id); the requests with one u32.
struct MsgPlayerWord
{
    MsgHead head;
    std::uint32_t value;
};
static_assert(sizeof(MsgPlayerWord) == 6);
struct MsgPlayerSlot
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgPlayerSlot) == 4);

// NM_PLAYER 8: the portal to pass through.
struct MsgMapChangeReq
{
    MsgHead head;
    std::uint32_t portalIdx;
};
static_assert(sizeof(MsgMapChangeReq) == 6);

// NM_PLAYER 56: the stored options, then a zero byte.
struct MsgPlayerOption
{
    MsgHead head;
    std::uint32_t option;
    std::uint8_t zero;
};
static_assert(sizeof(MsgPlayerOption) == 7);

// NM_PLAYER 114: where the bag, the equipment, the warehouse and the make-skill area end.
struct MsgInvenSize
{
    MsgHead head;
    std::uint16_t ends[4];
};
static_assert(sizeof(MsgInvenSize) == 10);

// NM_PLAYER 61: the shortcut bar.
struct MsgPlayerShortcut
{
    MsgHead head;
    std::uint8_t block[SHORTCUT_SENT_SIZE];
};
static_assert(sizeof(MsgPlayerShortcut) == 452);

// NM_PLAYER 10 and 19: from the client's position to a destination, with the client's move count.
struct MsgPlayerMoveReq
{
    MsgHead head;
    float clientX;
    float clientY;
    float destX;
    float destY;
    std::uint32_t clientCount;
};
static_assert(sizeof(MsgPlayerMoveReq) == 22);

// NM_PLAYER 13: a move that stops within range of a target point or object.
struct MsgPlayerTargetMoveReq
{
    MsgHead head;
    float range;
    float clientX;
    float clientY;
    float pointX;
    float pointY;
    float destX;
    float destY;
    ObjectKey target;
    std::uint32_t clientCount;
};
static_assert(sizeof(MsgPlayerTargetMoveReq) == 39);

// NM_PLAYER 16, 21, 24 and 27: the client stopped at a position.
struct MsgPlayerStopReq
{
    MsgHead head;
    float x;
    float y;
    std::uint32_t clientCount;
};
static_assert(sizeof(MsgPlayerStopReq) == 14);

// NM_PLAYER 11, 14, 17, 20, 22, 25 and 28: the position the server kept, to the mover.
struct MsgPlayerPosition
{
    MsgHead head;
    float x;
    float y;
};
static_assert(sizeof(MsgPlayerPosition) == 10);

// NM_PLAYER 18, 23, 26, 29 and 124, NM_PLAYEREXT 19: a character stands at a position, to the others.
struct MsgPlayerStand
{
    MsgHead head;
    std::uint32_t objectId;
    float x;
    float y;
};
static_assert(sizeof(MsgPlayerStand) == 14);

// NM_PLAYER 15: a character walks toward a target, to the others.
struct MsgPlayerTargetMove
{
    MsgHead head;
    std::uint32_t objectId;
    float destX;
    float destY;
    std::uint16_t moveSpeed;
    float range;
    float pointX;
    float pointY;
    ObjectKey target;
};
static_assert(sizeof(MsgPlayerTargetMove) == 33);

// The most titles the owned list holds (the title table is far smaller).
inline constexpr std::uint32_t TITLE_LIST_MOST = 500;

// NM_PLAYER 94 to the character: u32 n, n titles; sent with n entries (6 + 4n bytes).
struct MsgPlayerTitleList
{
    MsgHead head;
    std::uint32_t count;
    std::uint32_t titles[TITLE_LIST_MOST];
};

// NM_PLAYER 33 and 34 (u32 object id, u32 maximum HP or MP), 75 (u32 result, u32 emote), 76 (u32 object id,
// u32 emote), 79 and 80 (u32 object id, u32 or f32 speed), 87 (u32 character index, u32 value), 98 (u32 object id,
// u32 title).
struct MsgPlayerWordPair
{
    MsgHead head;
    std::uint32_t word;
    std::uint32_t value;
};
static_assert(sizeof(MsgPlayerWordPair) == 10);

// NM_PLAYER 106 request (u32 value, text), 107 answer (u32 0) and 108 notice (u32 object id).
struct MsgPlayerLabel
{
    MsgHead head;
    std::uint32_t word;
    std::uint32_t value;
    char16_t text[LABEL_UNITS];
};
static_assert(sizeof(MsgPlayerLabel) == 36);

// NM_PLAYEREXT 20: the two option bits others are shown (8 and 10).
struct MsgPlayerOptionNotice
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t bit8;
    std::uint8_t bit10;
};
static_assert(sizeof(MsgPlayerOptionNotice) == 8);

// NM_PLAYER 106 request: the value and the 13-unit text.
struct MsgPlayerLabelReq
{
    MsgHead head;
    std::uint32_t value;
    char16_t text[LABEL_UNITS];
};
static_assert(sizeof(MsgPlayerLabelReq) == 32);

// NM_PLAYER 126: another player's name, looks and worn equipment; only `count` items are sent.
struct MsgPlayerEquipView
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t objectId;
    char16_t name[17];
    std::uint8_t classGroup;
    std::uint16_t job;
    std::uint16_t face;
    std::uint8_t classVariant;
    std::uint8_t looks[13]; // hair 1, hair 2, face, level
    std::uint32_t count;
    ItemWireRecord items[EQUIP_VIEW_SLOTS];
};
static_assert(offsetof(MsgPlayerEquipView, items) == 67);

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

// NM_PLAYER 47, 49, 51: one shown piece of equipment changed (the position, the item index, 0 for none).
struct MsgVisibleItem
{
    MsgHead head;
    std::uint8_t position;
    std::uint32_t itemIndex;
};
static_assert(sizeof(MsgVisibleItem) == 7);
// NM_PLAYER 48, 50, 52: the same to the others in sight.
struct MsgVisibleItemNotice
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint8_t position;
    std::uint32_t itemIndex;
};
static_assert(sizeof(MsgVisibleItemNotice) == 11);
// The active weapon pair as it shows: the weapon kind, the two items and their enhancement levels.
struct VisibleWeapon
{
    std::uint8_t kind;
    std::uint32_t itemA;
    std::uint32_t itemB;
    std::uint8_t enhancedA;
    std::uint8_t enhancedB;
};
static_assert(sizeof(VisibleWeapon) == 11);
// NM_PLAYER 53 to the character, 54 to the others in sight.
struct MsgVisibleWeapon
{
    MsgHead head;
    VisibleWeapon weapon;
};
static_assert(sizeof(MsgVisibleWeapon) == 13);
struct MsgVisibleWeaponNotice
{
    MsgHead head;
    std::uint32_t objectId;
    VisibleWeapon weapon;
};
static_assert(sizeof(MsgVisibleWeaponNotice) == 17);

// The character record: the own record (NM_USER 23, NM_PVP 7, NM_PLAYER 9) and the appear record
// (NM_PLAYER 5 entering the world, 7 coming into sight) share it; the tail differs.
struct MsgPlayerInfo
{
    MsgHead head;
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
static_assert(sizeof(MsgPlayerInfo) == 376);
static_assert(offsetof(MsgPlayerInfo, character) == 6 && offsetof(MsgPlayerInfo, extension) == 67 &&
              offsetof(MsgPlayerInfo, exr) == 149 && offsetof(MsgPlayerInfo, map) == 359 &&
              offsetof(MsgPlayerInfo, themeKind) == 369 && offsetof(MsgPlayerInfo, uncappedLevel) == 375);

// NM_PLAYER 6 to the character: progress, vitals block and the held conditions.
struct MsgPlayerDetail
{
    MsgHead head;
    std::uint8_t zero[4];
    PlayerProgress progress;
    PlayerExrInfo exr;
    std::uint8_t conditions[5]; // conditions 0 to 4 set
    std::uint8_t condition18;
    std::uint32_t chgMonsterIdx;
};
static_assert(sizeof(MsgPlayerDetail) == 279);
static_assert(offsetof(MsgPlayerDetail, exr) == 59 && offsetof(MsgPlayerDetail, conditions) == 269);

// NM_PLAYER 31: HP to everyone in sight.
struct MsgPlayerHP
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint8_t dead;
};
static_assert(sizeof(MsgPlayerHP) == 15);

// NM_PLAYER 32: MP to everyone in sight.
struct MsgPlayerMP
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgPlayerMP) == 14);

// NM_PLAYER 78: the size percentage.
struct MsgPlayerSize
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint16_t sizePer;
};
static_assert(sizeof(MsgPlayerSize) == 8);

// NM_PLAYER 12: a walking character's destination, to a new viewer.
struct MsgPlayerMove
{
    MsgHead head;
    std::uint32_t objectId;
    float x;
    float y;
    std::uint16_t moveSpeed;
};
static_assert(sizeof(MsgPlayerMove) == 16);

// NM_PLAYER 82, 83 and 84: a holding condition set or cleared, with the position held.
struct MsgPlayerCondition
{
    MsgHead head;
    std::uint32_t objectId;
    float x;
    float y;
    std::uint8_t set;
};
static_assert(sizeof(MsgPlayerCondition) == 15);

// NM_PLAYER 85: a casting condition to the character.
struct MsgPlayerCastCondition
{
    MsgHead head;
    std::uint8_t kind;
    std::uint8_t set;
};
static_assert(sizeof(MsgPlayerCastCondition) == 4);

// NM_PLAYER 64 and 67 (u32 object id, u8 stance or seated) and 66 (u32 result, u8 seated).
struct MsgPlayerWordByte
{
    MsgHead head;
    std::uint32_t word;
    std::uint8_t value;
};
static_assert(sizeof(MsgPlayerWordByte) == 7);

// NM_PLAYER 115: the accused character's id.
struct MsgTrialReq
{
    MsgHead head;
    std::uint32_t targetIdx;
};
static_assert(sizeof(MsgTrialReq) == 6);

// NM_PLAYER 116: the code, and for code 3 the accuser's wait, for code 7 the target's immunity left (ms).
struct MsgTrialReqResult
{
    MsgHead head;
    std::uint32_t code;
    std::uint32_t remainingMs;
};
static_assert(sizeof(MsgTrialReqResult) == 10);

// NM_PLAYER 117 to the accused: the picture's size, then its bytes.
struct MsgTrialPicture
{
    MsgHead head;
    std::uint16_t size;
};
static_assert(sizeof(MsgTrialPicture) == 4);

// NM_PLAYER 118: four UTF-16 characters and their NUL.
struct MsgTrialAnswer
{
    MsgHead head;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
};
static_assert(sizeof(MsgTrialAnswer) == 12);

// NM_PLAYER 119: the code and the tries left.
struct MsgTrialAnswerResult
{
    MsgHead head;
    std::uint32_t code;
    std::uint8_t attempts;
};
static_assert(sizeof(MsgTrialAnswerResult) == 7);

// NM_PLAYER 120 to the accuser: 0 the accused failed, 1 passed; the accused's name.
struct MsgTrialOutcome
{
    MsgHead head;
    std::uint32_t outcome;
    char16_t name[17];
};
static_assert(sizeof(MsgTrialOutcome) == 40);

// NM_PLAYER 122: the code, the reloads left, the picture's size, then its bytes.
struct MsgTrialReload
{
    MsgHead head;
    std::uint32_t code;
    std::uint8_t reloads;
    std::uint16_t size;
};
static_assert(sizeof(MsgTrialReload) == 9);

// NM_PLAYER 68 and 69: the purse (or the warehouse money) after a change, who paid or was paid, the amount applied.
struct MsgMoneyNotice
{
    MsgHead head;
    std::uint32_t sum;
    std::uint8_t counterpartType;
    std::int32_t amount;
};
static_assert(sizeof(MsgMoneyNotice) == 11);
// NM_PLAYER 70 and 71: the tarot or force points after a change, and the change.
struct MsgPointNotice
{
    MsgHead head;
    std::uint32_t balance;
    std::int32_t amount;
};
static_assert(sizeof(MsgPointNotice) == 10);
// NM_PLAYER 72: the skill points left and earned, and those spent in each of the five skill trees.
struct MsgSkillPoint
{
    MsgHead head;
    std::uint16_t skillPoints;
    std::uint16_t totalSkillPoints;
    std::uint16_t treeCount; // 5
    std::uint16_t usedPoints[5];
};
static_assert(sizeof(MsgSkillPoint) == 8 + 2 * 5);

// NM_PLAYER 73: the skill points granted.
struct MsgSkillPointPlus
{
    MsgHead head;
    std::uint16_t points;
};
static_assert(sizeof(MsgSkillPointPlus) == 4);
// NM_PLAYER 39 and 123: the experience gained and the experience now.
struct MsgExpGain
{
    MsgHead head;
    std::uint32_t gained;
    std::uint32_t exp;
};
static_assert(sizeof(MsgExpGain) == 10);
// NM_PLAYER 41: a party share with its bonus part.
struct MsgPartyExpGain
{
    MsgHead head;
    std::uint32_t gained;
    std::uint32_t bonus;
    std::uint32_t exp;
};
static_assert(sizeof(MsgPartyExpGain) == 14);
// NM_PLAYER 43: the new level, the experience, the rises of the primary attributes 3, 2, 4, 1 and 5, the vitals.
struct MsgLevelUp
{
    MsgHead head;
    std::uint8_t level;
    std::uint32_t exp;
    std::uint16_t rises[5];
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgLevelUp) == 33);
// NM_PLAYER 44: a level-up to the others in sight.
struct MsgLevelUpNotice
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint8_t level;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgLevelUpNotice) == 23);
// NM_PLAYER 92: the new job, then count u32 skill indexes.
struct MsgJobChange
{
    MsgHead head;
    std::uint16_t job;
    std::uint8_t count;
};
static_assert(sizeof(MsgJobChange) == 5);
// NM_PLAYER 93: a job change to the others in sight.
struct MsgJobNotice
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint16_t job;
};
static_assert(sizeof(MsgJobNotice) == 8);
// NM_PLAYER 36: a revival's result (0 done, 1 refused), the vitals, the experience lost and now, the position.
struct MsgResurrection
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
    std::uint32_t expLost;
    std::uint32_t exp;
    float x;
    float y;
};
static_assert(sizeof(MsgResurrection) == 38);
// NM_PLAYER 37: the same when an experience-loss guard was used: its influence and the uses it has left.
struct MsgResurrectionGuard
{
    MsgResurrection body;
    std::uint32_t guardIdx;
    std::uint8_t usesLeft;
};
static_assert(sizeof(MsgResurrectionGuard) == 43);
// NM_PLAYER 38: a revival to the others in sight.
struct MsgResurrectionNotice
{
    MsgHead head;
    std::uint32_t reserved;
    std::uint32_t objectId;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
    float x;
    float y;
};
static_assert(sizeof(MsgResurrectionNotice) == 34);

#pragma pack(pop)
