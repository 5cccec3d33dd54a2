// The player's part in features not built yet (items, trade, stalls, tarot, duels, quests, friends,
// revival, internet-cafe benefits): these operations do nothing so far.
#include "GameSrv/player/Player.h"

// The answer is the same for every character, so a caller that branches on it takes the path
// without a duel request.
bool cPlayer::HasDuelRequest() const
{
    return false;
}

void cPlayer::CancelDuelRequest()
{
}

// A constant false, which reads no member: a caller's check for an open request passes whatever
// the character is doing.
bool cPlayer::IsRequest() const
{
    return false;
}

void cPlayer::EndStopState12(bool)
{
}

void cPlayer::EndStopState34(bool)
{
}

void cPlayer::EndStopState7(bool)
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

void cPlayer::DrawHealThreat(const ObjectKey&, std::uint32_t)
{
}

void cPlayer::ReleaseMonsterThreat()
{
}

// The constant here is true, unlike the two queries above, because the question is put in the
// negative: true means that no penalty applies.
bool cPlayer::HasNoPvPPenalty() const
{
    return true;
}

void cPlayer::RestoreReturnPosition()
{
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

void cPlayer::CalcUsedSkillPoint()
{
}

// Reads the stored step. SetTutorialStep below leaves mTutorialStep as it is, so a call to it does
// not show up here.
std::int32_t cPlayer::GetTutorialStep() const
{
    return mTutorialStep;
}

void cPlayer::SetTutorialStep(std::int32_t, std::uint8_t)
{
}

void cPlayer::SendTextRecord()
{
}

void cPlayer::SendNewQuestList()
{
}

void cPlayer::EndTarot()
{
}

void cPlayer::StopEnchant()
{
}

void cPlayer::StopMix()
{
}

void cPlayer::CancelGathering()
{
}

void cPlayer::SendEventQuestList(std::uint8_t)
{
}

void cPlayer::UpdateGMEvent(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
}

void cPlayer::DelGMEvent(std::uint32_t, std::uint32_t)
{
}
