/*
 * Parses into a local list first, so a rejected text never reaches the caller's networks.
 */
#include "common/OperatorAllow.h"

cPeerNetworks LoopbackOnly()
{
    cPeerNetworks loopback;
    loopback.Add(0x7F000000, 8);
    return loopback;
}

bool ParseOperatorAllow(const std::string& text, cPeerNetworks& networks)
{
    cPeerNetworks allowed;
    if (!allowed.Parse(text) || allowed.Empty())
        return false;
    networks = allowed;
    return true;
}
