#pragma once
// An item answer applied by the character it belongs to, through the player-result guard (a fault closes the
// connection): the character, or null when there is nothing more to do (no character, dropped, or a fault).
#include <functional>

#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

// `Answer` carries `applied` and `fault`.
template <class Answer>
cPlayer* AnsweredPlayer(const GameResult& r, Answer& outcome, const std::function<Answer(cPlayer&)>& answer)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return nullptr;
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = answer(*player);
                                             return outcome.fault;
                                         });
    return applied && outcome.applied ? player : nullptr;
}
