#pragma once
// The collector's configuration file: one key and its value per line, keys compared without regard to case, in
// this order: "LOGDEMON_BROADCAST_SEND(IPv4):" and "LOGDEMON_BROADCAST_RECV(IPv4):" (required), then
// "LOGIN_PORT:", "GAME_PORT:" and "LOG_PORT:" (the first missing or different key ends the reading and the ports
// from there on keep their defaults). An optional "PEER_NETWORKS:" line anywhere after the two addresses lists
// the networks whose datagrams are taken (comma-separated "a.b.c.d" or "a.b.c.d/bits"; the link's default, the
// networks of the two addresses, when absent); so may the link's settings (LinkSettings.h). Load reads the link
// key's file too.
#include <cstdint>
#include <optional>
#include <string>

#include "common/LinkSettings.h"

class cConfigLines;

struct sLogDemonConfig
{
    std::string broadcastSend; // both heartbeat destinations (LOGIN_PORT, GAME_PORT)
    std::string broadcastRecv; // the receiver's address and the datagrams' origin (LOG_PORT)
    std::uint16_t loginPort = 15002;
    std::uint16_t gamePort = 15004;
    std::uint16_t logPort = 15000;
    std::string peerNetworks; // empty: the link's default
    sLinkSettings link;
};

class cLogDemonConfig
{
public:
    static constexpr std::size_t MAX_ADDRESS = 259; // address texts

    // Nothing, and a reason, when a required line is missing or a value is malformed.
    static std::optional<sLogDemonConfig> Parse(const std::string& text, std::string& error);
    static std::optional<sLogDemonConfig> Load(const std::string& path, std::string& error);
    static std::optional<sLogDemonConfig> Parse(const cConfigLines& lines, std::string& error);
};
