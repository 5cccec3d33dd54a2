#pragma once
// The networks whose operators may send console frames to a server: loopback only unless the configuration's
// "OPERATOR_ALLOW:" list names others.
#include <string>

#include "common/net/PeerNetworks.h"

// 127.0.0.0/8: the list when none is configured.
cPeerNetworks LoopbackOnly();

// A configured list replaces `networks`; false, with `networks` unchanged, when it is empty or an entry is bad.
bool ParseOperatorAllow(const std::string& text, cPeerNetworks& networks);
