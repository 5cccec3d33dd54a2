#pragma once
// The maps whose per-map tables a server loads: map 0 stands for a field server, which hosts maps 1 to 22.
#include <cstdint>

inline constexpr uint16_t kFieldServerMapCount = 22;

// Runs load for the map, or for each field map when the map is 0; false at the first map that fails.
template <class Load>
bool ForEachHostedMap(uint16_t mapNumber, Load&& load)
{
    // Counted wider than a map number, so the highest map number ends the loop.
    const uint32_t first = mapNumber == 0 ? 1 : mapNumber;
    const uint32_t last = mapNumber == 0 ? kFieldServerMapCount : mapNumber;
    for (uint32_t map = first; map <= last; ++map)
    {
        if (!load(static_cast<uint16_t>(map)))
            return false;
    }
    return true;
}
