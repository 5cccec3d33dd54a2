/*
 * Reads the PEER_NETWORKS value out of configuration lines, starting at a given line, and checks
 * what the caller's string holds after success and after failure.
 */
#include "common/PeerNetworksSetting.h"

#include <gtest/gtest.h>

TEST(PeerNetworksSetting, LastLineCountsBlanksAfterCommasBelongToTheList)
{
    std::string networks = "unchanged";
    std::string error;
    // Finding no such line from index 1 on is a success, and the caller's value stays.
    ASSERT_TRUE(ReadPeerNetworksSetting(cConfigLines("PEER_NETWORKS: 1.2.3.4\nA: b\n"), 1, networks, error));
    EXPECT_EQ(networks, "unchanged"); // the line before `from` is not read
    ASSERT_TRUE(ReadPeerNetworksSetting(
        cConfigLines("A: b\npeer_networks: 10.0.0.0/8\nPEER_NETWORKS: 10.1.0.0/16, 192.168.1.7\n"), 1, networks,
        error));
    // The text comes back as written, with the blank after the comma.
    EXPECT_EQ(networks, "10.1.0.0/16, 192.168.1.7");
}

TEST(PeerNetworksSetting, EmptyOrBadListsFail)
{
    for (const char* text : {"PEER_NETWORKS:\n", "PEER_NETWORKS: nowhere\n", "PEER_NETWORKS: 10.0.0.0/33\n"})
    {
        std::string networks = "unchanged";
        std::string error;
        EXPECT_FALSE(ReadPeerNetworksSetting(cConfigLines(text), 0, networks, error)) << text;
        EXPECT_EQ(error, "PEER_NETWORKS: needs a comma-separated list of IPv4 addresses or networks");
        // A refused list must not touch the value the caller had.
        EXPECT_EQ(networks, "unchanged");
    }
}
