#pragma once
// The login server's configuration file: one key and its value per line, in a fixed order. The first three lines
// (addresses) are required; the four after them keep their defaults from the first line that is missing or holds
// another key. Three optional lines may stand anywhere after the third: "OPERATOR_ALLOW:" (networks whose console
// frames are accepted; loopback only when absent), "PEER_NETWORKS:" (networks whose server datagrams are
// accepted; the link's default when absent) and "MAX_CONNECTIONS:" (open client connections at once); so may the
// link's settings (LinkSettings.h). Load reads the link key's file too.
#include <cstdint>
#include <optional>
#include <string>

#include "common/ConfigLines.h"
#include "common/LinkSettings.h"
#include "common/OperatorAllow.h"

struct sLoginConfig
{
    std::string serverAddress; // LOGIN_SERVER_ADDRESS(IPv4): the client endpoint (port 14400)
    std::string broadcastRecv; // LOGIN_BROADCAST_RECV(IPv4): the UDP receiver's address
    std::string broadcastSend; // LOGIN_BROADCAST_SEND(IPv4): both UDP destinations and the datagrams' origin
    std::uint16_t loginPort = 15002;
    std::uint16_t gamePort = 15004;
    std::uint16_t logPort = 15000;
    bool gameLoginCheck = false;
    cPeerNetworks operatorAllow = LoopbackOnly();
    std::string peerNetworks; // as written; empty = the link's default
    std::uint32_t maxConnections = 5'000; // MAX_CONNECTIONS: open client connections at once
    std::uint32_t maxPerAddress = DEFAULT_MAX_PER_ADDRESS; // MAX_PER_ADDRESS: open ones from one address
    sLinkSettings link;
};

class cLoginConfig
{
public:
    static constexpr std::size_t MAX_ADDRESS = 259;

    // Reads the file's text; nothing and a reason when a required line is wrong.
    static std::optional<sLoginConfig> Parse(const std::string& text, std::string& error);
    static std::optional<sLoginConfig> Load(const std::string& path, std::string& error);

private:
    static std::optional<sLoginConfig> Read(const cConfigLines& lines, std::string& error);
};
