#pragma once
// The mailbox's database records (0x2087 to 0x208C): the new-mail check, the list, a written mail, the read mark,
// a download and a delete. Shared by the catalogue, the mailbox, its answers and the tests.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"
#include "GameSrv/protocol/ChatProtocol.h"

// The mails of one list page.
inline constexpr std::uint32_t POST_PAGE_MAILS = 10;
// Player mail is written with these kind bytes.
inline constexpr std::int8_t POST_KIND_PLAYER = 14;

#pragma pack(push, 1)

// One mail as the list returns it; the attached items come with their index only and are completed by the look-up.
struct PostRow
{
    std::int32_t postIdx;
    TIMESTAMP_STRUCT sentAt;
    std::int32_t value20;
    std::int8_t kind;
    std::int8_t status;
    std::int8_t status2;
    std::uint8_t unused27;
    std::int32_t senderIdx;
    char16_t sender[CHAT_NAME_UNITS];
    char16_t title[POST_TITLE_UNITS];
    char16_t body[150];
    std::int32_t value428;
    std::int32_t value432;
    TB_INVENTORY item1;
    std::int16_t value484;
    TB_INVENTORY item2;
    TB_INVENTORY item3;
    TB_INVENTORY item4;
    std::uint8_t unused630[2];
    std::int32_t money;
};
static_assert(sizeof(PostRow) == 636 && offsetof(PostRow, sender) == 32 && offsetof(PostRow, body) == 128);
static_assert(offsetof(PostRow, item1) == 436 && offsetof(PostRow, item2) == 486 && offsetof(PostRow, money) == 632);

// 0x2087 GP_POST_CHECK: the number of new mails comes back.
struct sPostCheckRecord
{
    std::int32_t characterIdx;
    std::int32_t newMails;
};
static_assert(sizeof(sPostCheckRecord) == 8);

// 0x2088 GP_POST_SELECT: the page asked for, then the list's three values and the page's mails.
struct sPostSelectRecord
{
    std::int32_t characterIdx;
    std::int32_t page;
    std::int32_t pages;
    std::int32_t total;
    std::uint32_t count;
    PostRow rows[POST_PAGE_MAILS];
};
static_assert(offsetof(sPostSelectRecord, rows) == 20);

// 0x2089 GP_POST_INSERT: the receiver's character index and the result are written by the database.
struct sPostInsertRecord
{
    std::int32_t receiverIdx;
    char16_t receiver[CHAT_NAME_UNITS];
    std::int8_t kind;
    std::int8_t kind2;
    std::int32_t senderIdx;
    char16_t sender[CHAT_NAME_UNITS];
    char16_t title[POST_TITLE_UNITS];
    char16_t body[POST_BODY_UNITS];
    std::uint8_t unused442[2];
    std::int32_t value444;
    std::int32_t value448;
    std::int32_t value452;
    std::uint8_t unused456[10];
    std::int16_t value466;
    std::uint8_t unused468[32];
    TB_INVENTORY items[POST_ATTACHMENTS];
    std::int32_t money;
    std::int32_t fee;
    std::int32_t result;
};
static_assert(sizeof(sPostInsertRecord) == 656 && offsetof(sPostInsertRecord, body) == 140);
static_assert(offsetof(sPostInsertRecord, items) == 500 && offsetof(sPostInsertRecord, money) == 644);

// 0x208A GP_POST_UPDATE_STATUS: the read mark.
struct sPostStatusRecord
{
    std::int32_t characterIdx;
    std::int32_t postIdx;
    std::int8_t status;
    std::uint8_t unused9[3];
    std::int32_t result;
};
static_assert(sizeof(sPostStatusRecord) == 16);

// 0x208B GP_POST_UPDATE: the target bag slot of each attachment (0: left in the mail) and the money flag in; the
// money taken, the result and the rows moved out.
struct sPostUpdateRecord
{
    std::int32_t characterIdx;
    std::int32_t postIdx;
    std::int16_t slots[POST_ATTACHMENTS];
    std::uint8_t unused14[2];
    std::int32_t money;
    std::int32_t result;
    std::uint32_t count;
    TB_INVENTORY rows[POST_ATTACHMENTS];
};
static_assert(offsetof(sPostUpdateRecord, rows) == 28);

// 0x208C GP_POST_DELETE: up to ten mails (ended by the first 0), then the list again as 0x2088 gives it.
struct sPostDeleteRecord
{
    std::int32_t characterIdx;
    std::int32_t posts[POST_DELETE_MAX];
    std::int32_t result;
    std::int32_t page;
    std::int32_t pages;
    std::int32_t total;
    std::uint32_t count;
    PostRow rows[POST_PAGE_MAILS];
};
static_assert(offsetof(sPostDeleteRecord, result) == 44 && offsetof(sPostDeleteRecord, rows) == 64);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_POST_CHECK, sPostCheckRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_POST_SELECT, sPostSelectRecord, offsetof(sPostSelectRecord, rows));
SQL_RECORD(SQL_GAME_PROCESS_POST_INSERT, sPostInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_POST_UPDATE_STATUS, sPostStatusRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_POST_UPDATE, sPostUpdateRecord, offsetof(sPostUpdateRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_POST_DELETE, sPostDeleteRecord, offsetof(sPostDeleteRecord, rows));
