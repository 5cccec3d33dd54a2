// Enhancement reset and appearance changes with an item: they use up the item first, and item use is not built
// yet, so these do nothing so far.
#include "GameSrv/player/Player.h"

void cPlayer::ItemEnhancedReset(PerSocketContext*, const char*, std::uint32_t)
{
}

void cPlayer::CharacterOutlookChange(PerSocketContext*, const char*, std::uint32_t)
{
}

void cPlayer::CharacterFaceChange(PerSocketContext*, const char*, std::uint32_t)
{
}

void cPlayer::CharacterHairChange(PerSocketContext*, const char*, std::uint32_t)
{
}
