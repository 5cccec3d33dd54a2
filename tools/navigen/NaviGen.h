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
// The field of sample map 1 (Greenmeadow) or 2 (Echo Caverns); an empty image for any other map.
NaviFieldImage MakeSampleField(std::uint32_t map);
// "<folder>/%03d.navifield".
std::string NaviFieldFileName(const std::string& folder, std::uint32_t map);
