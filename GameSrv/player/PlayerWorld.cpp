// The player as a world object: world entry and the per-frame update. Of the frame's duties, the stop of a
// walking character held by a condition, regeneration and the periodic save are built; movement, timed
// activities, influence lists, checks and counters belong to features not built yet.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"

namespace
{
constexpr std::uint32_t SAVE_EVERY_MS = 900'000;
constexpr std::uint32_t REGEN_FIRST_MS = 10'000;
} // namespace

void cPlayer::Update(std::uint32_t, std::uint32_t)
{
    // A walking character held by a condition neither moves nor runs any duty this frame.
    if (mExr.state == eOBJECT_STATE_MOVE && IsStopped())
        return;
    RegenHPMP();
    const cGameProcess* game = NETWORK2;
    const bool pvpServer = game != nullptr && game->GetServerType() == _E_ST_ID_PVP_;
    const std::uint32_t now = PlayerNow();
    if (!pvpServer && !mSavePending && static_cast<std::int32_t>(now - mNextSave) >= 0)
    {
        mNextSave = now + SAVE_EVERY_MS;
        CharacterUpdate(0, eUPDATE_PROCESS);
    }
}

void cPlayer::InitGameIn()
{
    const std::uint32_t now = PlayerNow();
    mGameIn = true;
    SaveLastPosition();
    mNpcIdx = 0;
    mResurrectionSet = 0;
    mResurrectionValue1 = mResurrectionValue2 = 0;
    mNextSave = now + SAVE_EVERY_MS;
    mEmoteEnd = 0.0f;
    mBusyUntil = 0;
    mDeathTime = mDeathPauseEnd = 0;
    mSlowDownEnd = mSlowDownPhase = 0;
    mNextRegen = now + REGEN_FIRST_MS;
}
