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
    States().mResurrectionSet = 0;
    States().mResurrectionValue1 = States().mResurrectionValue2 = 0;
    mSave.SetNextSaveTime(now + SAVE_EVERY_MS);
    mLooks.ClearEmoteEnd();
    States().mBusyUntil = 0;
    States().mDeathTime = States().mDeathPauseEnd = 0;
    States().mGMStopEnd = 0;
    Vitals().mNextRegen = now + REGEN_FIRST_MS;
    mMovement.ResetMovement();
    mAttack.ResetFieldPvP();
    Duties().ArmUpdateDuties(now);
}
