// What the character takes along into the world: a game master's hiding.
#include "GameSrv/player/Player.h"

bool cPlayerEntry::TakeGMHidePending()
{
    const bool pending = mGMHidePending;
    mGMHidePending = false;
    return pending;
}
