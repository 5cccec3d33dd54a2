#pragma once
// The character as its mailbox sees it: name, state, bag, purse and pending word.
#include <cstdint>

#include "GameSrv/player/PlayerPost.h"

class cPlayer;

PostSubject PostSubjectOf(cPlayer& player, std::uint32_t serverType);
