#pragma once
// NM_TAROT (category 9): the messages of the world server's tarot code so far.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_TAROT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_TAROT(X)                                                                                               \
    X(NM_TAROT_BOARD, 15) /* the tarot text a viewer is shown */
NYRA_PROTOCOL_ENUM(eTarotProtocol, NYRA_NM_TAROT);
