/*
 * Turns a comma-separated text into pairs of address and mask in host order, and tests a peer by
 * masking its address and comparing. Parse fills a local list and moves it over the old one only
 * after the last entry has passed.
 */
#include "LoginSrv/NetworkList.h"

#include <arpa/inet.h>

#include <sstream>

bool cNetworkList::Parse(const std::string& text)
{
    std::vector<sNetwork> networks;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
    {
        const auto slash = item.find('/');
        const std::string host = item.substr(0, slash);
        int bits = 32;
        if (slash != std::string::npos)
        {
            const std::string count = item.substr(slash + 1);
            if (count.empty() || count.size() > 2 || count.find_first_not_of("0123456789") != std::string::npos)
                return false;
            bits = std::stoi(count);
            if (bits > 32)
                return false;
        }
        in_addr address{};
        if (inet_pton(AF_INET, host.c_str(), &address) != 1)
            return false;
        // Shifting a 32-bit value by 32 is undefined, so /0 gets its zero mask directly; /8 gives
        // ~0 << 24 = 0xFF000000.
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        networks.push_back({ntohl(address.s_addr) & mask, mask});
    }
    if (networks.empty())
        return false;
    mNetworks = std::move(networks);
    return true;
}

cNetworkList cNetworkList::Loopback()
{
    cNetworkList list;
    list.mNetworks.push_back({0x7F000000u, 0xFF000000u});
    return list;
}

bool cNetworkList::Contains(std::uint32_t hostOrder) const
{
    for (const sNetwork& network : mNetworks)
        if ((hostOrder & network.mask) == network.address)
            return true;
    return false;
}

bool cNetworkList::Contains(const in_addr& address) const { return Contains(ntohl(address.s_addr)); }
