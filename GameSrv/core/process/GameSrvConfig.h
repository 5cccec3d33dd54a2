#pragma once
// The world server's configuration file: one section per service, "SERVICE_NAME: <name>" followed by the keys in
// a fixed order, one a line. The first six keys are required; from "GAME_BILLING(IPv4):" on, a missing or
// misplaced key ends the reading and the keys from there on keep their defaults. Two optional lines may stand
// anywhere after the required keys, up to the next section: "PEER_NETWORKS:" lists the networks whose server
// datagrams the link takes (the networks of the configured addresses when absent), "OPERATOR_ALLOW:" those whose
// console frames are served (loopback only when absent); a third, "MAX_CONNECTIONS:", bounds the open client
// connections (1 to 1,000,000; 5,000 when absent); so may the link's settings (LinkSettings.h) and
// "PVP_CLOCK_RATE:", how many times faster a PvP server runs its event to rehearse it (1 to 600; 1 when absent),
// and "MONSTER_DECIDERS:", the threads that compute the monsters' decisions and file the frame's output, the game
// thread among them (1 to 64; when absent the usable processors but one, at least 2).
#include <cstdint>
#include <istream>
#include <string>

#include "GameSrv/services/GameSrvSettings.h"
#include "common/ConfigLines.h"
#include "common/LinkSettings.h"
#include "common/OperatorAllow.h"

inline constexpr const char* PVP_CLOCK_RATE_KEY = "PVP_CLOCK_RATE:";
inline constexpr std::uint32_t PVP_CLOCK_RATE_MAX = 600;
inline constexpr const char* MONSTER_DECIDERS_KEY = "MONSTER_DECIDERS:";
inline constexpr std::uint32_t MONSTER_DECIDERS_MAX = 64;

struct GameSrvConfig
{
    std::int32_t serverNo = 0;
    std::int32_t channelNo = 0;
    std::string serverAddress;  // the client listener's local address
    std::string broadcastRecv;  // the UDP receiver's address, the origin the sender writes
    std::string broadcastSend;  // where the UDP sender sends
    std::string firewall;       // this server's address as the outside sees it
    std::string billingAddress = "0.0.0.0"; // "0.0.0.0": no billing server
    std::int32_t billingPort = 0;
    std::uint16_t loginPort = DEFAULT_LOGIN_PORT;
    std::uint16_t gamePort = DEFAULT_GAME_PORT;
    std::uint16_t logPort = DEFAULT_LOG_PORT;
    std::string peerNetworks; // as written; empty: the link's default
    cPeerNetworks operatorAllow = LoopbackOnly();
    std::uint32_t maxConnections = 5'000; // MAX_CONNECTIONS: open client connections at once
    std::uint32_t maxPerAddress = DEFAULT_MAX_PER_ADDRESS; // MAX_PER_ADDRESS: open ones from one address
    std::uint32_t pvpClockRate = 1; // PVP_CLOCK_RATE: the PvP event's clocks run this many times faster
    std::uint32_t monsterDeciders = 0; // MONSTER_DECIDERS: the frame's worker threads; 0: by the processors
    sLinkSettings link;
};

enum class eConfigResult
{
    OK,
    NO_SECTION,      // the file ends before the service's section
    MISSING_KEY,     // a required key is missing or out of place
    VALUE_TOO_LONG,  // a text value longer than its 259-character field
    BAD_NETWORKS,    // a "PEER_NETWORKS:" list that is empty or holds a bad entry
    BAD_LIMIT,       // a "MAX_CONNECTIONS:" value outside 1 to 1,000,000
    BAD_LINK,        // a link setting with a bad value
    BAD_CLOCK_RATE,  // a "PVP_CLOCK_RATE:" value outside 1 to PVP_CLOCK_RATE_MAX
    BAD_DECIDERS,    // a "MONSTER_DECIDERS:" value outside 1 to MONSTER_DECIDERS_MAX
};

// Reads the section of `serviceName` (compared without case). `config` comes in with the defaults; `failedKey`
// names the key of a MISSING_KEY, VALUE_TOO_LONG, BAD_NETWORKS, BAD_LIMIT or BAD_CLOCK_RATE result, and holds the reason of a
// BAD_LINK result.
eConfigResult ReadGameSrvConfig(std::istream& file, const std::string& serviceName, GameSrvConfig& config,
                                std::string& failedKey);

// A decimal number as the configuration writes it: leading blanks and a sign allowed, reading stops at the first
// non-digit, no digits give 0; values beyond 32 bits are clamped.
std::int32_t ParseConfigNumber(const std::string& text);
