// The player as a world object: world entry. The per-frame update is PlayerUpdate.cpp.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"

void cPlayer::InitGameIn()
{
    const std::uint32_t now = PlayerNow();
    mGameIn = true;
    mMovement.SaveLastPosition();
    mNpcIdx = 0;
    States().EnterWorld();
    mSave.SetNextSaveTime(now + SAVE_EVERY_MS);
    mLooks.ClearEmoteEnd();
    Vitals().EnterWorld(now);
    mMovement.ResetMovement();
    mAttack.ResetFieldPvP();
    Duties().EnterWorld(now);
}
