// The player as a world object: world entry. The per-frame update is PlayerUpdate.cpp.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"

namespace
{
constexpr std::uint32_t REGEN_FIRST_MS = 10'000;
} // namespace

void cPlayer::InitGameIn()
{
    const std::uint32_t now = PlayerNow();
    mGameIn = true;
    mMovement.SaveLastPosition();
    mNpcIdx = 0;
    mResurrectionSet = 0;
    mResurrectionValue1 = mResurrectionValue2 = 0;
    mSave.SetNextSaveTime(now + SAVE_EVERY_MS);
    mLooks.ClearEmoteEnd();
    mBusyUntil = 0;
    mDeathTime = mDeathPauseEnd = 0;
    mGMStopEnd = 0;
    mNextRegen = now + REGEN_FIRST_MS;
    mMovement.ResetMovement();
    mAttack.ResetFieldPvP();
    ArmUpdateDuties(now);
}
