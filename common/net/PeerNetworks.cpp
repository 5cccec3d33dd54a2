/*
 * Turns configured text and the addresses of local interfaces into masked host-order networks, and
 * tests datagram sources against them. Parsing, explicit additions and interface lookups append to
 * one list, and a source is allowed as soon as one entry matches, so duplicates and overlaps do no
 * harm. An empty list allows no source.
 */
#include "common/net/PeerNetworks.h"

#include <sstream>

#include <asio.hpp>

#include "common/net/NetAddress.h"
#include "common/platform/NetworkParams.h"

namespace
{
std::uint32_t MaskOf(std::uint32_t prefixLength)
{
    // Shifting a 32-bit value by 32 is undefined, so /0 is handled apart; /24 gives 0xFFFFFF00.
    return prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
}
} // namespace

bool cPeerNetworks::Parse(const std::string& text)
{
    std::string normalized = text;
    for (char& c : normalized)
        if (c == ',')
            c = ' ';
    std::istringstream in(normalized);
    // Entries gather here first, so a bad one late in the text leaves mNetworks as it was.
    std::vector<Network> parsed;
    std::string entry;
    while (in >> entry)
    {
        const std::size_t slash = entry.find('/');
        std::uint32_t prefix = 32;
        if (slash != std::string::npos)
        {
            const std::string digits = entry.substr(slash + 1);
            // Two digits at most keep std::stoul within range, and the digit test turns away signs
            // that it would accept.
            if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            prefix = static_cast<std::uint32_t>(std::stoul(digits));
            if (prefix > 32)
                return false;
        }
        sockaddr_in address{};
        // Without a slash the position is npos, and substr then yields the whole entry.
        if (!ParseIpv4(entry.substr(0, slash).c_str(), address))
            return false;
        const std::uint32_t mask = MaskOf(prefix);
        parsed.push_back({ntohl(address.sin_addr.s_addr) & mask, mask});
    }
    mNetworks.insert(mNetworks.end(), parsed.begin(), parsed.end());
    return true;
}

void cPeerNetworks::Add(std::uint32_t network, std::uint32_t prefixLength)
{
    const std::uint32_t mask = MaskOf(prefixLength > 32 ? 32 : prefixLength);
    mNetworks.push_back({network & mask, mask});
}

void cPeerNetworks::AddNetworksOf(const sockaddr_in& address)
{
    AddLocalNetworks(ntohl(address.sin_addr.s_addr), true, 24);
}

void cPeerNetworks::AddHostsReachedBy(const sockaddr_in& destination)
{
    // An own address is not matched here: a datagram sent to it reaches one host, hence /32 and
    // not the interface's network.
    AddLocalNetworks(ntohl(destination.sin_addr.s_addr), false, 32);
}

void cPeerNetworks::AddLocalNetworks(std::uint32_t wanted, bool byOwnAddress, std::uint32_t otherwisePrefix)
{
    const bool everyInterface = wanted == 0 || wanted == 0xFFFFFFFF;
    std::vector<InterfaceAddress> interfaces;
    ReadInterfaceAddresses(interfaces);
    bool found = false;
    for (const InterfaceAddress& entry : interfaces)
    {
        const std::uint32_t broadcast = entry.address | ~entry.netmask;
        if (everyInterface || (byOwnAddress && wanted == entry.address) || wanted == broadcast)
        {
            mNetworks.push_back({entry.address & entry.netmask, entry.netmask});
            found = true;
        }
    }
    // Several interfaces may match and each adds its network. The fallback is skipped for the two
    // wildcard addresses, which as a network of their own would name no real peer.
    if (!found && !everyInterface)
        Add(wanted, otherwisePrefix);
}

bool cPeerNetworks::Allows(const sockaddr_in& source) const
{
    const std::uint32_t address = ntohl(source.sin_addr.s_addr);
    for (const Network& network : mNetworks)
        if ((address & network.mask) == network.address)
            return true;
    return false;
}

std::string cPeerNetworks::ToString() const
{
    std::string text;
    for (const Network& network : mNetworks)
    {
        std::uint32_t prefix = 0;
        // Counts the leading one bits: 0xFFFFFF00 gives 24, and a zero mask gives 0.
        for (std::uint32_t m = network.mask; m & 0x80000000u; m <<= 1)
            ++prefix;
        if (!text.empty())
            text += ' ';
        text += asio::ip::address_v4(network.address).to_string() + "/" + std::to_string(prefix);
    }
    return text;
}
