#pragma once
// The "PEER_NETWORKS:" setting: the networks whose server datagrams a program accepts (comma-separated
// "a.b.c.d" or "a.b.c.d/bits"), kept as written for the link to parse.
#include <string>

#include "common/ConfigLines.h"

// Every "PEER_NETWORKS:" line from line `from` on; the last one counts, `networks` is left as it was when there is
// none. False, with the reason in `error`, when a list is empty or an entry is bad.
bool ReadPeerNetworksSetting(const cConfigLines& lines, std::size_t from, std::string& networks, std::string& error);
