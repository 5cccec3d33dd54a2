/*
 * Asks a cPeerNetworks which addresses it allows, first as LoopbackOnly makes it and then after
 * ParseOperatorAllow was given a list.
 */
#include "common/OperatorAllow.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace
{
// Family and port stay zero, so the answers rest on the address alone.
sockaddr_in Ip(const char* text)
{
    sockaddr_in address{};
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}
} // namespace

TEST(OperatorAllow, LoopbackUntilAListReplacesIt)
{
    cPeerNetworks networks = LoopbackOnly();
    EXPECT_TRUE(networks.Allows(Ip("127.3.2.1")));
    EXPECT_FALSE(networks.Allows(Ip("10.1.200.3")));

    ASSERT_TRUE(ParseOperatorAllow("10.1.0.0/16,192.168.5.7", networks));
    EXPECT_TRUE(networks.Allows(Ip("10.1.200.3")));
    EXPECT_TRUE(networks.Allows(Ip("192.168.5.7")));
    EXPECT_FALSE(networks.Allows(Ip("192.168.5.8")));
    // Loopback was allowed at the start; a parsed list replaces the networks rather than adding to
    // them.
    EXPECT_FALSE(networks.Allows(Ip("127.0.0.1")));
}

TEST(OperatorAllow, EmptyOrBadListsLeaveTheNetworksAsTheyWere)
{
    // The last list begins with a good address, so a parser that stored entries as it went would
    // be caught here.
    for (const char* text : {"", " , ", "10.0.0.0/33", "nowhere", "10.0.0.1,300.1.1.1"})
    {
        cPeerNetworks networks = LoopbackOnly();
        EXPECT_FALSE(ParseOperatorAllow(text, networks)) << text;
        EXPECT_TRUE(networks.Allows(Ip("127.0.0.1"))) << text;
    }
}
