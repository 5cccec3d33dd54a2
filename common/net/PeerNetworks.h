#pragma once
// The networks from which the reliable link takes datagrams. Configured as a list of "a.b.c.d/len" entries;
// by default the networks of the link's configured addresses.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

class cPeerNetworks
{
public:
    // Whitespace- or comma-separated "a.b.c.d/len" or "a.b.c.d" (a /32); false, with nothing added, on any bad entry.
    bool Parse(const std::string& text);
    void Add(std::uint32_t network, std::uint32_t prefixLength); // host order
    // For each address: the network of the local interface whose address or broadcast address it is; else its
    // /24; 0.0.0.0 and 255.255.255.255 stand for every network of the local interfaces.
    void AddNetworksOf(const sockaddr_in& address);
    // The hosts a datagram sent to `destination` reaches: for a local broadcast address its network, for
    // 255.255.255.255 every local network, for any other address that one host.
    void AddHostsReachedBy(const sockaddr_in& destination);

    bool Allows(const sockaddr_in& source) const;
    bool Empty() const { return mNetworks.empty(); }
    std::string ToString() const;

private:
    // The networks of the local interfaces whose broadcast address (or, byOwnAddress, own address) `wanted` is,
    // every one for 0.0.0.0 and 255.255.255.255; none found: `wanted` with otherwisePrefix.
    void AddLocalNetworks(std::uint32_t wanted, bool byOwnAddress, std::uint32_t otherwisePrefix);

    struct Network
    {
        std::uint32_t address; // host order, masked
        std::uint32_t mask;
    };
    std::vector<Network> mNetworks;
};
