// The item password's procedures (each compares, counts failures and acts in one call) and the game shop's login.
#include <cstddef>

#include "GameSrv/db/ItemPasswordRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

// A field holds an offset and a type but no parameter name, so each list has to keep the argument
// order of its procedure.
std::vector<SQLRequest> ItemPasswordRequests()
{
    using Pwd = sItemPwdRecord;
    using Option = sItemPwdOptionRecord;
    using Shop = sGameShopLoginRecord;
    // UPDATE, CHECK and USE send the hash to compare, while INSERT sends only the new salt and
    // hash. USE alone sends an empty hash as NULL, so its procedure can tell a missing password
    // from a given one. option is in-out: the value after the call replaces the one sent. The shop
    // login has no result field; its answer comes back in key, over the value that was sent.
    return {
        {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT, "GP_CHARACTER_ITEMPWD_INSERT",
         SQL_FIELDS(SQL_IN(Pwd, characterIdx), SQL_IN(Pwd, newSalt), SQL_IN(Pwd, newHash), SQL_INOUT(Pwd, option),
                    SQL_OUT(Pwd, result))},
        {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, "GP_CHARACTER_ITEMPWD_UPDATE",
         SQL_FIELDS(SQL_IN(Pwd, characterIdx), SQL_IN(Pwd, hash), SQL_IN(Pwd, newSalt), SQL_IN(Pwd, newHash),
                    SQL_INOUT(Pwd, option), SQL_OUT(Pwd, result))},
        {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, "GP_CHARACTER_ITEMPWD_CHECK",
         SQL_FIELDS(SQL_IN(Pwd, characterIdx), SQL_IN(Pwd, hash), SQL_INOUT(Pwd, option), SQL_OUT(Pwd, result))},
        {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, "GP_CHARACTER_ITEMPWD_USE",
         SQL_FIELDS(SQL_IN(Pwd, characterIdx), SQL_IN(Pwd, hash).NullIfEmpty(), SQL_INOUT(Pwd, option),
                    SQL_OUT(Pwd, result))},
        {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, "GP_CHARACTER_ITEMPWD_OPTION",
         SQL_FIELDS(SQL_IN(Option, characterIdx), SQL_INOUT(Option, option), SQL_OUT(Option, result))},
        {SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, "GP_CHARACTER_GAMESHOP_LOGIN",
         SQL_FIELDS(SQL_IN(Shop, characterIdx), SQL_IN(Shop, address), SQL_INOUT(Shop, key))},
    };
}
