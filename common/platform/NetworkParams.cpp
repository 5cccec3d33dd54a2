/*
 * Gathers the host's name, domain, IPv4 forwarding state and active IPv4 addresses.
 * ReadNetworkParams fails only when the host name cannot be read; a missing forwarding setting or
 * interface list leaves that part at its default. It takes its addresses from
 * ReadInterfaceAddresses, which keeps them as host-order numbers and includes interfaces that are
 * down.
 */
#include "common/platform/NetworkParams.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <fstream>

bool ReadNetworkParams(NetworkParams& params)
{
    params = NetworkParams();
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return false;
    params.hostName = name;
    // Splits at the first dot: "web1.example.org" gives "web1" and "example.org". The domain is
    // copied before resize cuts it off.
    std::size_t dot = params.hostName.find('.');
    if (dot != std::string::npos)
    {
        params.domainName = params.hostName.substr(dot + 1);
        params.hostName.resize(dot);
    }

    std::ifstream forward("/proc/sys/net/ipv4/ip_forward");
    int forwarding = 0;
    params.ipRouting = forward >> forwarding && forwarding != 0;

    std::vector<InterfaceAddress> interfaces;
    ReadInterfaceAddresses(interfaces); // without them the name alone still identifies the host
    for (const InterfaceAddress& entry : interfaces)
    {
        if (!entry.up)
            continue;
        in_addr address{htonl(entry.address)};
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &address, text, sizeof(text)) != nullptr)
            params.addresses.emplace_back(text);
    }
    return true;
}

bool ReadInterfaceAddresses(std::vector<InterfaceAddress>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface can be listed without an address, so the null test must precede the family
        // test.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto hostOrder = [](const sockaddr* addr) {
            return ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
        };
        out.push_back({hostOrder(entry->ifa_addr), entry->ifa_netmask ? hostOrder(entry->ifa_netmask) : ~0u,
                       (entry->ifa_flags & IFF_UP) != 0});
    }
    freeifaddrs(list);
    return true;
}
