#pragma once
// Navigation fields for the sample maps: open ground with a few walls, heights rolling gently, written in the
// world server's ".navifield" layout.
#include <cstdint>
#include <string>
#include <vector>

// A field's points, row by row (row j holds points i = 0 .. dim - 1).
struct NaviFieldImage
{
    std::uint32_t size = 0; // dim = size + 1
    std::vector<std::uint8_t> attributes; // 0 blocked
    std::vector<float> heights;

    std::uint32_t Dim() const { return size + 1; }
    void Resize(std::uint32_t newSize);
    // Blocks the points of a straight wall from (i0, j0) to (i1, j1), both ends included; one of the two
    // coordinates must stay the same.
    void Wall(std::uint32_t i0, std::uint32_t j0, std::uint32_t i1, std::uint32_t j1);
};

// The file bytes; versions 2 and 3 store size + 1, version 4 the size.
std::vector<unsigned char> EncodeNaviField(const NaviFieldImage& image, std::uint32_t version = 4);
// The sample maps: the two field maps, then those of the instanced servers (the PvP arenas of channels 101 and
// 102, the theme keep of 200, the tutorial grounds of 501).
inline constexpr std::uint32_t SAMPLE_MAPS[] = {1, 2, 101, 102, 200, 501};
// The field of a sample map: map 1 (Greenmeadow), 2 (Echo Caverns) or a small open field for an instance map; an
// empty image for any other map.
NaviFieldImage MakeSampleField(std::uint32_t map);
// "<folder>/%03d.navifield".
std::string NaviFieldFileName(const std::string& folder, std::uint32_t map);
