// The player's share of the world frame, in its order: the answers to the frame's move requests and the walking
// steps (PlayerMoveSteps.cpp), the state step, the enhancement's end (PlayerEnhance.cpp), regeneration, the emote
// timer (PlayerLooks.cpp), the exchange distance, the timed events' influences (PlayerInfluences.cpp), the periodic
// save, the consignment and mail checks, the played hour, item bills, the quests' item duties, cash influences, the
// trial, the field-PvP lists and the internet-cafe minutes. Each duty compares its due time with the game time, so a
// frame without due duties costs a few comparisons.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/SkillUsePort.h"

namespace
{
constexpr std::uint32_t HOUR_MS = 3'600'000;
constexpr std::uint32_t CAFE_MINUTE_MS = 60'000;

bool Passed(std::uint32_t now, std::uint32_t time)
{
    return static_cast<std::int32_t>(now - time) >= 0;
}
} // namespace

void cPlayerDuties::EnterWorld(std::uint32_t now)
{
    mNextAgentCheck = mPlayer.mConstructionTime + CHECK_EVERY_MS;
    mAgentCheckOn = true;
    mNextMailCheck = mPlayer.mConstructionTime + CHECK_EVERY_MS;
    mCafeMs = 0;
    if (Passed(now, mNextAgentCheck))
        mNextAgentCheck = mNextMailCheck = now + CHECK_EVERY_MS;
}

void cPlayer::Update(std::uint32_t elapsed, std::uint32_t)
{
    const std::uint32_t now = PlayerNow();
    // Every change of the frame so far (equipment, influences) is taken in one recalculation.
    if (mCombat.IsStatusRecalcMarked())
        mCombat.RecalcPlayerStatus();
    mMovement.AnswerMoveRequest();
    switch (mExr.state)
    {
    case eOBJECT_STATE_MOVE:
        // A walking character held by a condition neither moves nor runs any duty this frame.
        if (!mMovement.StepMove(elapsed, now))
            return;
        break;
    case eOBJECT_STATE_ATTACK:
        if (const cSkillUsePort* skills = SKILLUSEPORT;
            skills == nullptr || !skills->IsUsingSkill(GetObjectType(), GetObjectId()))
            mStates.ChangeToIdle();
        break;
    case eOBJECT_STATE_STOP: mStates.StepStop(now); break;
    case ePLAYER_STATE_PUSHPULL: mMovement.StepPushed(elapsed); break;
    case ePLAYER_STATE_RUSH: mMovement.StepRush(elapsed); break;
    default: break;
    }
    // Also for a character who died while waiting: he is told that nothing was used.
    mEnhance.Step(now);
    mVitals.RegenHPMP();
    mLooks.UpdateEmote(now);
    mTrade.CheckExchangeDistance();
    mInfluences.ProcessInfluenceLists(now);
    const cWorldServices* game = WorldServices();
    const bool pvpServer = game != nullptr && game->GetServerType() == _E_ST_ID_PVP_;
    if (!pvpServer && !mSave.IsSavePending() && Passed(now, mSave.GetNextSaveTime()))
    {
        mSave.SetNextSaveTime(now + SAVE_EVERY_MS);
        mSave.CharacterUpdate(0, eUPDATE_PROCESS);
    }
    mDuties.UpdateChecks(elapsed, now);
    mDuties.ProcessItemBills();
    // Items gained, lost or moved since the last frame may move the quests' item duties.
    if (mInventoryItems.TakeDutyChanged())
        cQuestDuties(*this).UpdateDutyItem();
    mInfluences.SaveCashInfluences(now);
    // A failed trial, or one whose answer time ran out, ends as failed.
    if (mTrial.IsTrialOver())
        mTrial.TrialReject(1);
    mTrial.AutoCheck(now);
    mAttack.UpdateFieldPvP(now);
    mDuties.UpdateCafeHour(elapsed);
}

void cPlayerStates::ChangeToIdle()
{
    if (!ChangeState(eOBJECT_STATE_IDLE, 0))
        cServerLog::WriteLog("Player[%d] Update ChangeState( eOBJECT_STATE_IDLE ) == false", mPlayer.GetObjectId());
}

void cPlayerStates::StepStop(std::uint32_t now)
{
    switch (mExr.stopState)
    {
    case eSTOP_NPC_TALK: StepDisjoin(mPlayer, now); break;
    case eSTOP_MIX: mPlayer.Crafting().Step(now); break;
    case eSTOP_GM_STOP:
        if (mGMStopEnd != 0 && static_cast<std::int32_t>(now - mGMStopEnd) >= 0)
        {
            mGMStopEnd = 0;
            mPlayer.Death().SetInvincible(false);
            ChangeToIdle();
            mExr.stopState = eSTOP_NONE;
        }
        break;
    default: break;
    }
}

void cPlayerDuties::UpdateChecks(std::uint32_t elapsed, std::uint32_t now)
{
    if (mAgentCheckOn && Passed(now, mNextAgentCheck))
    {
        mNextAgentCheck = now + CHECK_EVERY_MS;
        PostItemAgentCheck();
    }
    if (Passed(now, mNextMailCheck))
    {
        mNextMailCheck = now + CHECK_EVERY_MS;
        PostMailCheck();
    }
    mPlayedMs += elapsed;
    if (mPlayedMs > HOUR_MS && mPlayer.mGameIn)
    {
        PostItemTimeEvent();
        mPlayedMs -= HOUR_MS;
    }
}

void cPlayerDuties::UpdateCafeHour(std::uint32_t elapsed)
{
    if (mCafeKind != CAFE_SESSION || !mPlayer.mGameIn)
        return;
    mCafeMs += elapsed;
    while (mCafeMs > CAFE_MINUTE_MS)
    {
        mCafeMs -= CAFE_MINUTE_MS;
        ++mCafeMinutes;
    }
}

void cPlayerDuties::EndCafePremium(std::int32_t billingResult)
{
    // Only these two results end the billed session while the cafe premium goes on.
    if ((billingResult == 1 || billingResult == -3) && mCafeKind == CAFE_SESSION)
        mCafeKind = CAFE_PREMIUM;
}

bool cPlayerDuties::TakePcItemNotice()
{
    if (!mPcItemNotice || mCafeKind != CAFE_SESSION)
        return false;
    mPcItemNotice = false;
    return true;
}
