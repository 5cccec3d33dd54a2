#pragma once
// A list of IPv4 networks ("a.b.c.d" or "a.b.c.d/bits", separated by commas) that a peer address is checked
// against: the operators allowed to send console frames.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

class cNetworkList
{
public:
    // Replaces the list; false (list unchanged) when any entry does not parse.
    bool Parse(const std::string& text);
    // 127.0.0.0/8 only: the default when no list is configured.
    static cNetworkList Loopback();

    bool Contains(const in_addr& address) const;
    bool Contains(std::uint32_t hostOrder) const;
    bool Empty() const { return mNetworks.empty(); }

private:
    struct sNetwork
    {
        std::uint32_t address; // host order, masked
        std::uint32_t mask;
    };
    std::vector<sNetwork> mNetworks;
};
