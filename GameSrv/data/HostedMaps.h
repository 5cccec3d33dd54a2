#pragma once
// The maps whose per-map tables a server loads: map 0 stands for a field server, which hosts maps 1 to 22.
#include <cstdint>

inline constexpr uint16_t kFieldServerMapCount = 22;

// Runs load for the map, or for each field map when the map is 0; false at the first map that fails.
template <class Load>
bool ForEachHostedMap(uint16_t mapNumber, Load&& load)
{
    const uint16_t first = mapNumber == 0 ? 1 : mapNumber;
    const uint16_t last = mapNumber == 0 ? kFieldServerMapCount : mapNumber;
    for (uint16_t map = first; map <= last; ++map)
    {
        if (!load(map))
            return false;
    }
    return true;
}
