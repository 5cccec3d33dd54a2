#pragma once
// The friend list's database records (0x2090 to 0x2093).
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)
// 0x2090 GP_FRIEND_SELECT: the character, the row count, then the rows (friend entries) as the result carries them.
struct sFriendSelectRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    FriendEntry rows[FRIEND_LIST_SIZE];
};
static_assert(offsetof(sFriendSelectRecord, rows) == 8);

// 0x2091 GP_FRIEND_INSERT: the new friend's character index and the result are written by the database.
struct sFriendInsertRecord
{
    std::int32_t characterIdx;
    std::int32_t friendIdx;
    char16_t name[CHAT_NAME_UNITS];
    std::uint8_t unused42[2];
    std::int32_t result;
};
static_assert(sizeof(sFriendInsertRecord) == 48 && offsetof(sFriendInsertRecord, result) == 44);

// 0x2092 GP_FRIEND_UPDATE and 0x2093 GP_FRIEND_DELETE: the friend's key as the client sent it, then the character.
struct sFriendKeyRecord
{
    std::int32_t friendIdx;
    std::int32_t characterIdx;
    std::int32_t result;
};
static_assert(sizeof(sFriendKeyRecord) == 12);
#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_FRIEND_INSERT, sFriendInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_FRIEND_UPDATE, sFriendKeyRecord);
SQL_RECORD(SQL_GAME_PROCESS_FRIEND_DELETE, sFriendKeyRecord);
