#pragma once
// Parameter records of the item password's procedures (0x2045 to 0x2048) and of the game shop's login (0x204D).
// The clear digits never reach them: the world server hashes the password with the character's salt first.
#include <cstddef>
#include <cstdint>
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2045 insert, 0x2046 update, 0x2047 check (unlock), 0x2048 use (switch the lock). Each procedure compares the
// hash with the stored one and counts the failures (results: 0 done, 2 no password stored or, for the insert, one
// stored already, 3 wrong password, 5 too many failures: wait).
struct sItemPwdRecord
{
    std::int32_t characterIdx;
    char hash[65];    // the given (for 0x2046 the current) password with the stored salt
    char newSalt[25]; // 0x2045, 0x2046: the new password's salt and hash
    char newHash[65];
    std::uint32_t option; // in: the option word to store; out: the one stored
    std::int32_t result;
};
static_assert(sizeof(sItemPwdRecord) == 167);
static_assert(offsetof(sItemPwdRecord, newSalt) == 69 && offsetof(sItemPwdRecord, option) == 159);

// 0x204D GP_CHARACTER_GAMESHOP_LOGIN: the client's address; the shop's one-time login key comes back.
struct sGameShopLoginRecord
{
    std::int32_t characterIdx;
    char address[21];
    char key[33];
    std::uint8_t unused58[2];
};
static_assert(sizeof(sGameShopLoginRecord) == 60);
static_assert(offsetof(sGameShopLoginRecord, key) == 25);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT, sItemPwdRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, sItemPwdRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, sItemPwdRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, sItemPwdRecord);
SQL_RECORD(SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, sGameShopLoginRecord);
