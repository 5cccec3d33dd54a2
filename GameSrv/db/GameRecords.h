#pragma once
// Parameter records of the game-database requests 0x2001 to 0x202B (channel start and stop, theme and wave rooms,
// item tables), shared by the catalogue, the request builders and the result dispatcher.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemRows.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2001 GP_INIT and 0x2002 GP_SHUTDOWN
struct sGameInitRecord
{
    std::int32_t channelNo;
    std::int32_t removedCooltimes;
};
static_assert(sizeof(sGameInitRecord) == 8);

// 0x2003 GP_THEME_CREATE
struct sThemeCreateRecord
{
    std::int16_t themeIdx;
    std::int8_t fixTime;
    std::int8_t varTime;
    std::int16_t maxRoom;
    std::uint8_t unused6[2];
    TIMESTAMP_STRUCT lastDate;
    TIMESTAMP_STRUCT validThru;
    std::int32_t result;
};
static_assert(sizeof(sThemeCreateRecord) == 44);

// 0x2005 GP_THEME_USER_CHECK
struct sThemeUserCheckRecord
{
    std::int16_t channelNo;
    std::int16_t roomIdx;
    std::int8_t mode;
    std::uint8_t unused5[3];
    std::int32_t characterIdx;
};
static_assert(sizeof(sThemeUserCheckRecord) == 12);

// 0x2006 GP_THEME_USER_INSERT, 0x2011 GP_THEME_WAVEUSER_INSERT; 0x2008 GP_THEME_USER_UPDATE (room out)
struct sThemeUserRecord
{
    std::int16_t channelNo;
    std::int8_t mode;
    std::uint8_t unused3;
    std::int16_t roomIdx;
    std::uint8_t unused6[2];
    std::int32_t characterIdx;
    std::int32_t value;
    std::int32_t result;
};
static_assert(sizeof(sThemeUserRecord) == 20);

// 0x2009 GP_THEME_USER_DELETE
struct sThemeUserDeleteRecord
{
    std::int16_t channelNo;
    std::int8_t mode;
    std::uint8_t unused3;
    std::int16_t roomIdx;
    std::uint8_t unused6[2];
    std::int32_t characterIdx;
    std::int32_t result;
};
static_assert(sizeof(sThemeUserDeleteRecord) == 16);

// 0x200A GP_THEME_USER_SAVE
struct sThemeUserSaveRecord
{
    std::int16_t channelNo;
    std::int8_t mode; // out
    std::uint8_t unused3;
    std::int16_t roomIdx;
    std::uint8_t unused6[2];
    TIMESTAMP_STRUCT enterDate;
    TIMESTAMP_STRUCT leaveDate;
    std::int32_t characterIdx;
    std::int32_t result;
};
static_assert(sizeof(sThemeUserSaveRecord) == 48);

// One theme room record of a character.
struct ThemeRoomRow
{
    std::int16_t channelNo; // column 1
    std::int8_t mode;       // column 3
    std::uint8_t unused3;
    std::int16_t roomIdx; // column 2
    std::uint8_t unused6[2];
    TIMESTAMP_STRUCT enterDate; // column 4
    TIMESTAMP_STRUCT validThru; // column 5
};
static_assert(sizeof(ThemeRoomRow) == 40);

// 0x2007 GP_THEME_USER_SELECT
struct sThemeUserSelectRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    ThemeRoomRow rows[(SQL_REQUEST_BUFFER - 8) / sizeof(ThemeRoomRow)];
};

// 0x200D GP_THEME_GM_USER_SELECT: the named character's ThemeRoomRow rows follow the record.
struct sThemeGMUserSelectRecord
{
    char16_t name[17];
    std::uint8_t unused34[2];
    std::int32_t characterIdx; // 0: no character of the name
    std::uint32_t count;
};
static_assert(sizeof(sThemeGMUserSelectRecord) == 44 && offsetof(sThemeGMUserSelectRecord, characterIdx) == 36);

// 0x2004 GP_THEME_USER_TEST and 0x2010 GP_THEME_WAVEUSER_TEST, then GP_THEME_ROOM_CHECK
struct sThemeUserTestRecord
{
    std::int32_t value;
    std::int16_t channelNo;
    std::int8_t mode;
    std::uint8_t unused7;
    std::int16_t roomIdx; // out of the room check
    std::uint8_t unused10[6];
    std::int32_t result;
};
static_assert(sizeof(sThemeUserTestRecord) == 20);

inline constexpr std::size_t THEME_LIST_SIZE = 18; // u32 entries between +4 and +76

// 0x200C GP_THEME_PARTYROOM_SELECT and 0x200F GP_THEME_PARTYWAVEROOM_SELECT: one call per candidate room.
struct sThemePartyRoomRecord
{
    std::int16_t channelNo;
    std::int8_t mode;
    std::uint8_t count;
    std::uint32_t candidates[THEME_LIST_SIZE];
    std::int16_t chosen;
};
static_assert(offsetof(sThemePartyRoomRecord, chosen) == 76);

// A party member's room, tagged with the character it was selected for (0x200B; 0x2013 adds value5).
struct ThemePartyRow
{
    std::uint32_t characterIdx;
    std::int8_t value1;
    std::int8_t value2;
    std::int8_t value3;
    std::uint8_t unused7;
    std::int32_t value4;
};
static_assert(sizeof(ThemePartyRow) == 12);

struct ThemePartyWaveRow
{
    std::uint32_t characterIdx;
    std::int8_t value1;
    std::int8_t value2;
    std::int8_t value3;
    std::uint8_t unused7;
    std::int32_t value4;
    std::int32_t value5;
};
static_assert(sizeof(ThemePartyWaveRow) == 16);

// 0x200B GP_THEME_PARTY_SELECT and 0x2013 GP_THEME_PARTY_WAVESELECT: one call per listed character.
struct sThemePartySelectRecord
{
    std::int16_t channelNo;
    std::uint8_t count;
    std::uint8_t unused3;
    std::uint32_t characters[THEME_LIST_SIZE];
    std::uint8_t rowCount;
    std::uint8_t unused77[3];
};
static_assert(sizeof(sThemePartySelectRecord) == 80);

// 0x200E GP_THEME_WAVE_REWARD_INSERT: one call per item.
struct sThemeWaveRewardRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    TB_INVENTORY items[(SQL_REQUEST_BUFFER - 8) / sizeof(TB_INVENTORY)];
};

struct WaveMemberEntry
{
    std::int32_t characterIdx;
    char16_t name[17];
    std::int8_t value38;
    std::uint8_t unused39;
    std::int32_t value40;
};
static_assert(sizeof(WaveMemberEntry) == 44);

// 0x2012 GP_WAVE_RESULT_INSERT, then GP_WAVE_MEMBER_INSERT per member.
struct sWaveResultRecord
{
    std::int32_t resultIdx; // out
    std::int32_t value4;
    std::int32_t value8;
    std::int8_t mode;
    std::int8_t step;
    std::int16_t deaths;
    std::int32_t time;
    std::int8_t value20;
    std::uint8_t unused21[3];
    std::int32_t score;
    std::int32_t count;
    WaveMemberEntry members[(SQL_REQUEST_BUFFER - 32) / sizeof(WaveMemberEntry)];
};
static_assert(offsetof(sWaveResultRecord, members) == 32);

struct WaveTopRow
{
    std::int8_t value0;
    std::int16_t value1;
    std::int32_t value3;
    std::int8_t value7;
    std::int32_t value8;
};
static_assert(sizeof(WaveTopRow) == 12);

// 0x2014 GP_WAVE_RESULT_SELECT_TOP3
struct sWaveTopRecord
{
    std::int16_t mode;
    std::uint8_t unused2[2];
    std::uint32_t key;
    std::uint32_t count;
    WaveTopRow rows[(SQL_REQUEST_BUFFER - 12) / sizeof(WaveTopRow)];
};
static_assert(offsetof(sWaveTopRecord, rows) == 12);

// 0x2015 to 0x201F and 0x202B: the verify calls.
struct sVerifyRecord
{
    std::int32_t count;
    std::int32_t result;
};
static_assert(sizeof(sVerifyRecord) == 8);

// 0x2020 to 0x202A (but 0x2022): the requested row number, then the row.
template <class Row> struct sItemSelectRecord
{
    std::uint32_t rowNo;
    Row row;
};

using sItemDefineSelect = sItemSelectRecord<ItemDefineRow>;
using sItemAbilitySelect = sItemSelectRecord<ItemAbilityRow>;
using sItemLimitSelect = sItemSelectRecord<ItemLimitRow>;
using sItemCardSelect = sItemSelectRecord<ItemCardRow>;
using sItemCardSlotSelect = sItemSelectRecord<ItemCardSlotRow>;
using sItemTarotSelect = sItemSelectRecord<ItemTarotRow>;
using sItemEnhancedSelect = sItemSelectRecord<ItemEnhancedRow>;
using sItemEnhancedRateSelect = sItemSelectRecord<ItemEnhancedRateRow>;
using sItemDisjointSelect = sItemSelectRecord<ItemDisjointRow>;
using sItemChangeSelect = sItemSelectRecord<ItemChangeRow>;

// The posted lengths: the record with its row, rounded up to four bytes.
inline constexpr std::uint32_t ITEM_DEFINE_SELECT_LENGTH = 252;
inline constexpr std::uint32_t ITEM_ABILITY_SELECT_LENGTH = 84;
inline constexpr std::uint32_t ITEM_COOLTIME_SELECT_LENGTH = 8;
inline constexpr std::uint32_t ITEM_LIMIT_SELECT_LENGTH = 32;
inline constexpr std::uint32_t ITEM_CARD_SELECT_LENGTH = 24;
inline constexpr std::uint32_t ITEM_CARD_SLOT_SELECT_LENGTH = 20;
inline constexpr std::uint32_t ITEM_TAROT_SELECT_LENGTH = 36;
inline constexpr std::uint32_t ITEM_ENHANCED_SELECT_LENGTH = 232;
inline constexpr std::uint32_t ITEM_ENHANCED_RATE_SELECT_LENGTH = 256;
inline constexpr std::uint32_t ITEM_DISJOINT_SELECT_LENGTH = 64;
inline constexpr std::uint32_t ITEM_CHANGE_SELECT_LENGTH = 468;

static_assert(sizeof(sItemDefineSelect) <= ITEM_DEFINE_SELECT_LENGTH && ITEM_DEFINE_SELECT_LENGTH - sizeof(sItemDefineSelect) < 4);
static_assert(sizeof(sItemAbilitySelect) <= ITEM_ABILITY_SELECT_LENGTH && ITEM_ABILITY_SELECT_LENGTH - sizeof(sItemAbilitySelect) < 4);
static_assert(sizeof(sItemLimitSelect) <= ITEM_LIMIT_SELECT_LENGTH && ITEM_LIMIT_SELECT_LENGTH - sizeof(sItemLimitSelect) < 4);
static_assert(sizeof(sItemCardSelect) <= ITEM_CARD_SELECT_LENGTH && ITEM_CARD_SELECT_LENGTH - sizeof(sItemCardSelect) < 4);
static_assert(sizeof(sItemCardSlotSelect) <= ITEM_CARD_SLOT_SELECT_LENGTH);
static_assert(sizeof(sItemTarotSelect) <= ITEM_TAROT_SELECT_LENGTH && ITEM_TAROT_SELECT_LENGTH - sizeof(sItemTarotSelect) < 4);
static_assert(sizeof(sItemEnhancedSelect) <= ITEM_ENHANCED_SELECT_LENGTH && ITEM_ENHANCED_SELECT_LENGTH - sizeof(sItemEnhancedSelect) < 4);
static_assert(sizeof(sItemEnhancedRateSelect) <= ITEM_ENHANCED_RATE_SELECT_LENGTH && ITEM_ENHANCED_RATE_SELECT_LENGTH - sizeof(sItemEnhancedRateSelect) < 4);
static_assert(sizeof(sItemDisjointSelect) <= ITEM_DISJOINT_SELECT_LENGTH && ITEM_DISJOINT_SELECT_LENGTH - sizeof(sItemDisjointSelect) < 4);
static_assert(sizeof(sItemChangeSelect) <= ITEM_CHANGE_SELECT_LENGTH && ITEM_CHANGE_SELECT_LENGTH - sizeof(sItemChangeSelect) < 4);

// 0x2022 GP_ITEM_COOLTIME2_SELECT: every row of the list.
struct sItemCooltimeSelect
{
    std::uint32_t rowNo;
    std::uint32_t count;
    ItemCooltimeEntry rows[(SQL_REQUEST_BUFFER - 8) / sizeof(ItemCooltimeEntry)];
};
static_assert(offsetof(sItemCooltimeSelect, rows) == ITEM_COOLTIME_SELECT_LENGTH);

// A game-master event as the start-up reads it.
struct GMEventRow
{
    std::uint32_t eventIdx;
    std::uint32_t influenceIdx;
    TIMESTAMP_STRUCT start;
    TIMESTAMP_STRUCT end;
};
static_assert(sizeof(GMEventRow) == 40);

// 0x20EE GP_VERIFY_GM_EVENT
struct sVerifyGMEventRecord
{
    std::uint32_t count;
    GMEventRow rows[(SQL_REQUEST_BUFFER - 4) / sizeof(GMEventRow)];
};

// A drop window: a limited item drops at most once per window on the whole server number.
struct DropLimitRow
{
    std::uint32_t key;          // item index
    std::uint32_t period;       // ms
    TIMESTAMP_STRUCT windowEnd;
    std::uint8_t dropped;       // 1: dropped in the current window
    std::uint32_t delayMin;     // ms
    std::uint32_t delayMax;     // ms
    std::uint32_t delay;        // ms, drawn for the current window
    TIMESTAMP_STRUCT windowStart;
    float dayFactor;            // hours 3 to 14
    float nightFactor;
};
static_assert(sizeof(DropLimitRow) == 61);
static_assert(offsetof(DropLimitRow, windowEnd) == 8 && offsetof(DropLimitRow, dropped) == 24 &&
              offsetof(DropLimitRow, delayMin) == 25 && offsetof(DropLimitRow, delay) == 33 &&
              offsetof(DropLimitRow, windowStart) == 37 && offsetof(DropLimitRow, dayFactor) == 53 &&
              offsetof(DropLimitRow, nightFactor) == 57);

// 0x20F2 GP_ITEM_DROPLIMIT_SELECT
struct sDropLimitSelectRecord
{
    std::uint32_t count;
    DropLimitRow rows[(SQL_REQUEST_BUFFER - 4) / sizeof(DropLimitRow)];
};

// 0x20F3 GP_ITEM_DROPLIMIT_UPDATE: a drop window that a drop moved.
struct sDropLimitUpdateRecord
{
    std::uint32_t item;
    TIMESTAMP_STRUCT windowEnd;
    std::uint32_t delay;
    TIMESTAMP_STRUCT windowStart;
};
static_assert(sizeof(sDropLimitUpdateRecord) == 40);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_INIT, sGameInitRecord);
// The start's table requests go all zero with these lengths.
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_ABILITY, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_COOLTIME2, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_LIMIT, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_CARD, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_CARD_SLOT, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_TAROT, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCED, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCEDRATE, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_DISJOINT, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_ITEM_CHANGE, sVerifyRecord);
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_DEFAULT_ITEMS, sVerifyRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT, sDropLimitSelectRecord, 7);
SQL_RECORD(SQL_GAME_PROCESS_SHUTDOWN, sGameInitRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_CREATE, sThemeCreateRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_USER_CHECK, sThemeUserCheckRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_ROOM_CHECK, sThemeUserTestRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_USER_INSERT, sThemeUserRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_PARTY_SELECT, sThemePartySelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT, sThemePartyRoomRecord);
SQL_RECORD(SQL_GAME_PROCESS_GM_THEME_USER_SELECT, sThemeGMUserSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_THEME_USER_UPDATE, sThemeUserRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_DROPLIMIT_UPDATE, sDropLimitUpdateRecord, 44);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, sItemDefineSelect, ITEM_DEFINE_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_ABILITY_SELECT, sItemAbilitySelect, ITEM_ABILITY_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT, sItemCooltimeSelect, ITEM_COOLTIME_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_LIMIT_SELECT, sItemLimitSelect, ITEM_LIMIT_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_CARD_SELECT, sItemCardSelect, ITEM_CARD_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT, sItemCardSlotSelect, ITEM_CARD_SLOT_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_TAROT_SELECT, sItemTarotSelect, ITEM_TAROT_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT, sItemEnhancedSelect, ITEM_ENHANCED_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT, sItemEnhancedRateSelect,
                  ITEM_ENHANCED_RATE_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT, sItemDisjointSelect, ITEM_DISJOINT_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_CHANGE_SELECT, sItemChangeSelect, ITEM_CHANGE_SELECT_LENGTH);
