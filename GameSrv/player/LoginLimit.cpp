#include "GameSrv/player/LoginLimit.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"

void FileLoginLimit(const cPlayer& player)
{
    cGameProcess* game = NETWORK2;
    if (!game)
        return;
    sMemberLoginLimitRecord limit{};
    limit.flag = 1;
    limit.memberIdx = static_cast<std::int32_t>(player.GetConnectionKey());
    game->PostRequest<SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT>(
        game->SocketContextPool().FindSocketContext(player.GetConnectionKey()), limit);
}
