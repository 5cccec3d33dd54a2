// The player as a world object: registry, frame update, world entry and exit.
#include "GameSrv/player/Player.h"

bool cPlayer::Init(std::uint32_t memberIdx, std::uint32_t characterIdx, std::uint32_t, std::uint32_t, const char*)
{
    mMemberIdx = memberIdx;
    SetObjectId(characterIdx);
    mGameIn = false;
    return true;
}

void cPlayer::Update(std::uint32_t, std::uint32_t)
{
}

void cPlayer::InitGameIn()
{
    mGameIn = true;
}

void cPlayer::SendItemBill()
{
}

void cPlayer::InfluenceProcessStart()
{
}

void cPlayer::CalcUsedSkillPoint()
{
}

void cPlayer::SendSkillPoint()
{
}

std::int32_t cPlayer::GetTutorialStep() const
{
    return -1;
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

void cPlayer::SendMonsterAttackCoolTime()
{
}

void cPlayer::ClearFieldPvPLinks()
{
}

bool cPlayer::IsRequest() const
{
    return false;
}

void cPlayer::ItemBillUpdate()
{
}

void cPlayer::ReleaseMonsterThreat()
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
