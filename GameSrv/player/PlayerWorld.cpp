// The player as a world object: world entry. The per-frame update is PlayerUpdate.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"

namespace
{
constexpr std::uint32_t SAVE_EVERY_MS = 900'000;
constexpr std::uint32_t REGEN_FIRST_MS = 10'000;
} // namespace

void cPlayer::InitGameIn()
{
    const std::uint32_t now = PlayerNow();
    mGameIn = true;
    SaveLastPosition();
    mNpcIdx = 0;
    mResurrectionSet = 0;
    mResurrectionValue1 = mResurrectionValue2 = 0;
    mNextSave = now + SAVE_EVERY_MS;
    mEmoteEnd = 0;
    mBusyUntil = 0;
    mDeathTime = mDeathPauseEnd = 0;
    mSlowDownEnd = mSlowDownPhase = 0;
    mNextRegen = now + REGEN_FIRST_MS;
    ResetMovement();
    ResetFieldPvP();
    ArmUpdateDuties(now);
}
