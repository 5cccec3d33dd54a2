#pragma once
// NM_TAROT (category 9): the messages of the world server's tarot code so far.
#include <cstdint>

enum eTarotProtocol : std::uint8_t
{
    NM_TAROT_BOARD = 15, // the tarot text a viewer is shown
};
