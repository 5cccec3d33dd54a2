/*
 * Converts IPv4 addresses between text, sockaddr_in and Asio endpoints. Parsing and resolving both
 * build their result with ToSockaddr and port 0, which leaves the port to the caller, and they
 * leave `out` untouched on failure.
 */
#include <asio.hpp>

#include "common/net/NetAddress.h"

bool ParseIpv4(const char* text, sockaddr_in& out)
{
    if (!text || !*text)
        return false;
    asio::error_code error;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(text, error);
    if (error)
        return false;
    out = ToSockaddr(address, 0);
    return true;
}

bool ResolveIpv4(const char* text, sockaddr_in& out)
{
    // Tried first, so dotted text needs no name lookup.
    if (ParseIpv4(text, out))
        return true;
    if (!text || !*text)
        return false;
    // The context is never run: this resolve is synchronous and blocks the calling thread until
    // the lookup ends.
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    asio::error_code error;
    // Restricting the lookup to v4 is what makes to_v4 below valid. TCP is only a formality, as
    // just the address is used.
    const auto results = resolver.resolve(asio::ip::tcp::v4(), text, "", error);
    if (error || results.empty())
        return false;
    out = ToSockaddr(results.begin()->endpoint().address().to_v4(), 0);
    return true;
}

bool LocalHostAddress(sockaddr_in& out)
{
    return ResolveIpv4(asio::ip::host_name().c_str(), out);
}

sockaddr_in ToSockaddr(const asio::ip::address_v4& address, std::uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(address.to_uint());
    return addr;
}

asio::ip::tcp::endpoint ToTcpEndpoint(const sockaddr_in& addr)
{
    return {asio::ip::address_v4(ntohl(addr.sin_addr.s_addr)), ntohs(addr.sin_port)};
}

asio::ip::udp::endpoint ToUdpEndpoint(const sockaddr_in& addr)
{
    return {asio::ip::address_v4(ntohl(addr.sin_addr.s_addr)), ntohs(addr.sin_port)};
}

sockaddr_in FromUdpEndpoint(const asio::ip::udp::endpoint& endpoint)
{
    // to_v4 throws for an IPv6 endpoint, so only IPv4 endpoints may be passed.
    return ToSockaddr(endpoint.address().to_v4(), endpoint.port());
}

std::string FormatAddress(const sockaddr_in& addr)
{
    return ToTcpEndpoint(addr).address().to_string() + ":" + std::to_string(ntohs(addr.sin_port));
}
