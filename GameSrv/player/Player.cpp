#include "GameSrv/player/Player.h"

bool cPlayer::ChangeState(std::uint8_t state, std::uint8_t)
{
    mState = state;
    return true;
}

bool cPlayer::IsGameFinish() const
{
    return mState == eOBJECT_STATE_STOP && mStopState == STOP_STATE_FINISH && mRejection == REJECTION_LOGOUT;
}

void cPlayer::ShutdownChangeState()
{
    mState = eOBJECT_STATE_STOP;
    mStopState = STOP_STATE_FINISH;
    mRejection = REJECTION_LOGOUT;
}

bool cPlayer::ReleaseItemBill()
{
    return false;
}

bool cPlayer::HasDuelRequest() const
{
    return false;
}

void cPlayer::CancelDuelRequest()
{
}

void cPlayer::CancelRequest()
{
}

bool cPlayer::IsInfluenceSaving() const
{
    return false;
}

void cPlayer::CancelItemExchange(std::uint8_t)
{
}

void cPlayer::EndStopState12(bool)
{
}

void cPlayer::EndStopState34(bool)
{
}

void cPlayer::EnterBusyState(bool)
{
}

void cPlayer::EndStopState7(bool)
{
}

bool cPlayer::IsTrialRunning() const
{
    return false;
}

void cPlayer::TrialReject(std::uint8_t)
{
}

void cPlayer::Resurrection(std::uint8_t)
{
}

void cPlayer::PVPMapResurrection()
{
}

void cPlayer::PvPResurrection(std::uint8_t)
{
}

void cPlayer::TutorialResurrection(PerSocketContext*)
{
}

void cPlayer::WaveResurrection(std::uint8_t)
{
}

bool cPlayer::IsFieldPVPMap() const
{
    return false;
}

void cPlayer::RestoreReturnPosition()
{
}

void cPlayer::CharacterUpdate(std::uint8_t, std::uint8_t)
{
}

std::uint8_t cPlayer::GetActiveWeapon() const
{
    return 0;
}

void cPlayer::SaveQuestUpdate(PerSocketContext*)
{
}

void cPlayer::FortuneUpdate(PerSocketContext*)
{
}

void cPlayer::SetPcBangSkill(const char*, std::uint8_t)
{
}

void cPlayer::EndPcBangSkill(std::uint32_t)
{
}

void cPlayer::ResetPcBangSkill()
{
}

void cPlayer::PcItemGive()
{
}
