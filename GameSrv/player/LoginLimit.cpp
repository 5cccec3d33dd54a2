/*
 * Posts a record with flag 1 and the player's connection key as the member idx, on the connection
 * found by that key; without world services nothing is filed.
 */
#include "GameSrv/player/LoginLimit.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"

void FileLoginLimit(const cPlayer& player)
{
    cWorldServices* game = WorldServices();
    if (!game)
        return;
    sMemberLoginLimitRecord limit{};
    limit.flag = 1;
    limit.memberIdx = static_cast<std::int32_t>(player.GetConnectionKey());
    game->PostRequest<SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT>(
        game->FindConnection(player.GetConnectionKey()), limit);
}
