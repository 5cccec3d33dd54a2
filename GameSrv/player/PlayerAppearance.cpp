// Enhancement reset and appearance changes with an item: they use up the item first, and item use is not built
// yet, so these do nothing so far.
#include "GameSrv/player/PlayerLooks.h"

void cPlayerLooks::ItemEnhancedReset(PerSocketContext*, const char*, std::uint32_t)
{
}

void cPlayerLooks::CharacterOutlookChange(PerSocketContext*, const char*, std::uint32_t)
{
}

void cPlayerLooks::CharacterFaceChange(PerSocketContext*, const char*, std::uint32_t)
{
}

void cPlayerLooks::CharacterHairChange(PerSocketContext*, const char*, std::uint32_t)
{
}
