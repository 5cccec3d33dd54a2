#include "GameSrv/data/HostedMaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint16_t> Visited(uint16_t mapNumber, uint16_t failAt = 0)
{
    std::vector<uint16_t> maps;
    ForEachHostedMap(mapNumber, [&](uint16_t map) {
        maps.push_back(map);
        return map != failAt;
    });
    return maps;
}
} // namespace

TEST(HostedMapsTest, MapsOfAServer)
{
    std::vector<uint16_t> field;
    for (uint16_t map = 1; map <= kFieldServerMapCount; ++map)
        field.push_back(map);
    EXPECT_EQ(Visited(0), field);  // a field server
    EXPECT_EQ(Visited(7), std::vector<uint16_t>{7});
    // The highest map number is visited once; the loop does not wrap around to map 0.
    EXPECT_EQ(Visited(65535), std::vector<uint16_t>{65535});
}

TEST(HostedMapsTest, StopsAtTheFirstMapThatFails)
{
    EXPECT_EQ(Visited(0, 3), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_FALSE(ForEachHostedMap(0, [](uint16_t map) { return map != 22; }));
    EXPECT_TRUE(ForEachHostedMap(9, [](uint16_t) { return true; }));
}
