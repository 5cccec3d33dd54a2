// A player's own steps as he enters and leaves the world grid, which the player floor takes (cPlayerPort). Objects
// of other kinds on the player pool (the grid's tests place such) have none of them, except the NPC list of their
// map.
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/PlayerPort.h"

void cGridManager::GameInSteps(cBaseObject* object) const
{
    cPlayerPort* players = PLAYERPORT;
    if (players == nullptr || !players->EnterGrid(*object, *this))
        SendNpcList(object);
}

void cGridManager::LeaveSteps(cBaseObject* object) const
{
    if (cPlayerPort* players = PLAYERPORT)
        players->LeaveGrid(*object);
}
