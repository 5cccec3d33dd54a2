// The frame update's duties of features not built yet (tarot, disjoin, enhancement, crafting, influence lists, item
// gets, item weights, item duties, the summoned-monster check, the internet-cafe event mail): these
// operations do nothing so far.
#include "GameSrv/player/Player.h"

void cPlayer::EndTarotCheck()
{
}

void cPlayer::DisjoinCheck(std::uint32_t)
{
}

void cPlayer::ItemEnhancedEnd()
{
}

void cPlayer::ItemMixProcess()
{
}

void cPlayer::ProcessInfluenceLists(std::uint32_t)
{
}

void cPlayer::FlushItemGet()
{
}

void cPlayer::UpdateCarriedWeight()
{
}

void cPlayer::UpdateDutyItem()
{
}

void cPlayer::CheckSummonedMonsters(std::uint32_t)
{
}

bool cPlayer::PostCafeEventMail()
{
    return false;
}
