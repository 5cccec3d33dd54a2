// The NM_PLAYER requests that change only a character's posture: stance, sitting, the lock into the busy state and
// its release, and a plain motion. The character does the work; these rows read the request and answer.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"

namespace
{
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
#pragma pack(pop)

constexpr std::uint8_t SIT = 1;

// NM_PLAYER 63 stance: u8 value -> NM_PLAYER 64 to the others in sight
bool PlayerStance(cGameProcess&, const ClientRequest& request)
{
    request.player->SetStance(request.As<MsgPlayerByte>().value);
    return true;
}

// NM_PLAYER 65 sit or stand: u8 1 sit, else stand -> NM_PLAYER 66, and 67 to the others when done
bool PlayerSit(cGameProcess&, const ClientRequest& request)
{
    request.player->SitOrStand(request.As<MsgPlayerByte>().value == SIT);
    return true;
}

// NM_PLAYER 88 lock: no body -> NM_PLAYER 89 u32 result
bool PlayerLock(cGameProcess& game, const ClientRequest& request)
{
    game.SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOCK_RESULT, request.player->LockRequest());
    return true;
}

// NM_PLAYER 90 unlock: no body -> no answer
bool PlayerUnlock(cGameProcess&, const ClientRequest& request)
{
    request.player->EndRequestRejection(eREJECTION_LOCK);
    return true;
}

// NM_PLAYER 111 motion: no body -> NM_PLAYER 113 to everyone in sight, or 112 to the requester
bool PlayerMotion(cGameProcess&, const ClientRequest& request)
{
    request.player->Motion();
    return true;
}

constexpr HandlerRow PLAYER_ROWS[] = {
    MakeRow<MsgPlayerByte>(NM_PLAYER, NM_PLAYER_STANCE, 0, PlayerStance,
                           "NM_PLAYER 63 stance: u8 value -> NM_PLAYER 64 to the others"),
    MakeRow<MsgPlayerByte>(NM_PLAYER, NM_PLAYER_SIT, 0, PlayerSit,
                           "NM_PLAYER 65 sit or stand: u8 1 sit -> NM_PLAYER 66, 67 to the others"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_LOCK, 0, PlayerLock, "NM_PLAYER 88 lock: no body -> NM_PLAYER 89"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_UNLOCK, 0, PlayerUnlock, "NM_PLAYER 90 unlock: no body"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_MOTION_REQ, 0, PlayerMotion,
                            "NM_PLAYER 111 motion: no body -> NM_PLAYER 113 to all, or 112"),
};
} // namespace

void AddPlayerHandlers(cHandlerTable& table)
{
    for (const HandlerRow& row : PLAYER_ROWS)
        table.Add(row);
}
