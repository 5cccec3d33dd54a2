#include "GameSrv/player/Player.h"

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
