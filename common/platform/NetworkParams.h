#pragma once
// The host's network identity, as the programs print it at start-up and put it into their log records.
#include <cstdint>
#include <string>
#include <vector>

struct NetworkParams
{
    std::string hostName;
    std::string domainName;             // what follows the first dot of a fully qualified host name
    std::vector<std::string> addresses; // IPv4 addresses of the interfaces that are up, dotted form
    bool ipRouting = false;             // the host forwards IPv4 between its interfaces
};

// False when the host name cannot be read.
bool ReadNetworkParams(NetworkParams& params);

// One IPv4 address of a local interface, host byte order.
struct InterfaceAddress
{
    std::uint32_t address;
    std::uint32_t netmask; // all ones when the interface reports none
    bool up;
};

// Every IPv4 address of the local interfaces; false when they cannot be listed.
bool ReadInterfaceAddresses(std::vector<InterfaceAddress>& out);
