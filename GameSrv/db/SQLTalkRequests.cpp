// The game database's talk requests: the friend list, its insert, update and delete, and the whisper target's
// look-up.
#include "GameSrv/db/FriendRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

namespace
{
// The procedure's columns in their order; the entry keeps level and job before the map.
constexpr SQLField kFriendColumns[] = {
    SQL_COL(FriendEntry, recordIdx), SQL_COL(FriendEntry, characterIdx), SQL_COL(FriendEntry, name),
    SQL_COL(FriendEntry, value1),    SQL_COL(FriendEntry, value2),       SQL_COL(FriendEntry, map),
    SQL_COL(FriendEntry, level),     SQL_COL(FriendEntry, job),          SQL_COL(FriendEntry, channelNo),
    SQL_COL(FriendEntry, value3),    SQL_COL(FriendEntry, inactive),
};
} // namespace

// Builds the talk declarations, each pairing a request code with a procedure and the record fields
// bound to it. Fields are listed in parameter order, which need not be the record's order or put
// inputs first: the insert's friendIdx output sits between two inputs, and the login's
// characterIdx output comes before the name.
std::vector<SQLRequest> TalkRequests()
{
    using Select = sFriendSelectRecord;
    using Insert = sFriendInsertRecord;
    using Key = sFriendKeyRecord;
    using Login = sCharacterLoginRecord;
    // Update and delete share sFriendKeyRecord and the same three fields, so a change to that
    // record touches both. The select passes FRIEND_LIST_SIZE along with its row layout; its rows
    // start at offsetof(Select, rows) and their number belongs in count.
    return {
        {SQL_GAME_PROCESS_FRIEND_SELECT, "GP_FRIEND_SELECT", SQL_FIELDS(SQL_IN(Select, characterIdx)), 0,
         SQL_ROWS(Select, count, offsetof(Select, rows), FriendEntry, std::span<const SQLField>(kFriendColumns),
                  FRIEND_LIST_SIZE)},
        {SQL_GAME_PROCESS_FRIEND_INSERT, "GP_FRIEND_INSERT",
         SQL_FIELDS(SQL_IN(Insert, characterIdx), SQL_OUT(Insert, friendIdx), SQL_IN(Insert, name).NullIfEmpty(),
                    SQL_OUT(Insert, result))},
        {SQL_GAME_PROCESS_FRIEND_UPDATE, "GP_FRIEND_UPDATE",
         SQL_FIELDS(SQL_IN(Key, friendIdx), SQL_IN(Key, characterIdx), SQL_OUT(Key, result))},
        {SQL_GAME_PROCESS_FRIEND_DELETE, "GP_FRIEND_DELETE",
         SQL_FIELDS(SQL_IN(Key, friendIdx), SQL_IN(Key, characterIdx), SQL_OUT(Key, result))},
        {SQL_GAME_PROCESS_CHARACTER_LOGIN, "GP_CHARACTER_LOGIN",
         SQL_FIELDS(SQL_OUT(Login, characterIdx), SQL_IN(Login, name).NullIfEmpty())},
    };
}
