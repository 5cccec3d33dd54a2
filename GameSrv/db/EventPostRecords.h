#pragma once
// The event mails' database records (0x208D to 0x208F): the internet-cafe gifts, a game master's prize mail and
// the level-up mails. The database writes each as a mail of the receiver's mailbox, its gifts attached as rows that
// wait in the mail. Shared by the catalogue, the mailbox, its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"
#include "GameSrv/protocol/ChatProtocol.h"

// Event mail is written with the kind byte of player mail; the prize mail's second kind byte lists it as a mail
// with a title and a body.
inline constexpr std::int8_t EVENT_POST_KIND = 14;
inline constexpr std::int8_t EVENT_PRIZE_KIND2 = 5;
// The gifts of an internet-cafe mail, and the entries of one level-up mail request.
inline constexpr std::size_t EVENT_CAFE_GIFTS = 3;
inline constexpr std::size_t EVENT_LEVELUP_ENTRIES = 4;
// The level-up entry kinds: a message, items, a job change.
inline constexpr std::int8_t LEVELUP_ENTRY_MESSAGE = 6;
inline constexpr std::int8_t LEVELUP_ENTRY_ITEM = 7;
inline constexpr std::int8_t LEVELUP_ENTRY_JOB_CHANGE = 8;

#pragma pack(push, 1)

// One gift: an item and its count.
struct EventGift
{
    std::int32_t itemId;
    std::int16_t count;
    std::uint8_t unused6[2];
};
static_assert(sizeof(EventGift) == 8);

// 0x208D GP_EVENT_PCBANG_POST_INSERT: up to three gifts to the character.
struct sEventCafePostRecord
{
    std::int32_t characterIdx;
    std::int8_t kind;
    std::uint8_t unused5[3];
    EventGift gifts[EVENT_CAFE_GIFTS];
    std::int32_t value32;
    std::int32_t result;
};
static_assert(sizeof(sEventCafePostRecord) == 40 && offsetof(sEventCafePostRecord, gifts) == 8);
static_assert(offsetof(sEventCafePostRecord, result) == 36);

// 0x208E GP_EVENT_PRIZE_POST_INSERT: a titled mail to a character named; the value at 442 is only returned.
struct sEventPrizePostRecord
{
    std::int32_t receiverIdx;
    char16_t receiver[CHAT_NAME_UNITS];
    std::int8_t kind;
    std::int8_t kind2;
    std::int32_t senderIdx;
    char16_t sender[CHAT_NAME_UNITS];
    char16_t title[POST_TITLE_UNITS];
    char16_t body[POST_BODY_UNITS];
    std::uint16_t value;
    std::int32_t result;
};
static_assert(sizeof(sEventPrizePostRecord) == 448 && offsetof(sEventPrizePostRecord, body) == 140);
static_assert(offsetof(sEventPrizePostRecord, value) == 442 && offsetof(sEventPrizePostRecord, result) == 444);

// One level-up mail: its kind, the message it shows, the job change or the two items it brings.
struct LevelUpMailEntry
{
    std::int8_t kind;
    std::int8_t message;
    std::uint8_t unused2[2];
    std::int32_t jobChange;
    std::int32_t item1;
    std::int32_t count1;
    std::int32_t item2;
    std::int32_t count2;
    std::uint8_t unused24[8];
    std::int32_t value32;
    std::int32_t result;
};
static_assert(sizeof(LevelUpMailEntry) == 40 && offsetof(LevelUpMailEntry, result) == 36);

// 0x208F: the level-up mails of one level, each written by the procedure of its kind.
struct sEventLevelUpPostRecord
{
    std::int32_t characterIdx;
    char16_t name[CHAT_NAME_UNITS];
    std::uint8_t unused38[2];
    std::int8_t level;
    std::uint8_t unused41[3];
    std::int32_t job;
    std::uint32_t count;
    LevelUpMailEntry entries[EVENT_LEVELUP_ENTRIES];
};
static_assert(offsetof(sEventLevelUpPostRecord, level) == 40 && offsetof(sEventLevelUpPostRecord, entries) == 52);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_EVENT_PCBANG_POST_INSERT, sEventCafePostRecord);
SQL_RECORD(SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, sEventPrizePostRecord);
SQL_RECORD(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, sEventLevelUpPostRecord);
