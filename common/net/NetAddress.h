#pragma once
// IPv4 socket addresses as the records carry them (sockaddr_in, network order) and their Asio forms.
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <netinet/in.h>

#include <cstdint>
#include <string>

// Dotted IPv4 text only; false for empty or anything else.
bool ParseIpv4(const char* text, sockaddr_in& out);
// Dotted IPv4, else the first IPv4 address the name resolves to.
bool ResolveIpv4(const char* text, sockaddr_in& out);
// The first IPv4 address of the local host's name.
bool LocalHostAddress(sockaddr_in& out);

sockaddr_in ToSockaddr(const asio::ip::address_v4& address, std::uint16_t port);
asio::ip::tcp::endpoint ToTcpEndpoint(const sockaddr_in& addr);
asio::ip::udp::endpoint ToUdpEndpoint(const sockaddr_in& addr);
sockaddr_in FromUdpEndpoint(const asio::ip::udp::endpoint& endpoint);
// "a.b.c.d:port", for log lines.
std::string FormatAddress(const sockaddr_in& addr);
