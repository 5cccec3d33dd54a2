#include "tools/navigen/NaviGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "GameSrv/world/NaviField.h"

void NaviFieldImage::Resize(std::uint32_t newSize)
{
    size = newSize;
    const std::size_t points = std::size_t{Dim()} * Dim();
    attributes.assign(points, 1);
    heights.assign(points, 0.0f);
}

void NaviFieldImage::Wall(std::uint32_t i0, std::uint32_t j0, std::uint32_t i1, std::uint32_t j1)
{
    for (std::uint32_t j = std::min(j0, j1); j <= std::max(j0, j1); ++j)
        for (std::uint32_t i = std::min(i0, i1); i <= std::max(i0, i1); ++i)
            attributes[std::size_t{j} * Dim() + i] = 0;
}

std::vector<unsigned char> EncodeNaviField(const NaviFieldImage& image, std::uint32_t version)
{
    NaviFieldHeader header{};
    std::memcpy(header.magic, NAVIFIELD_MAGIC, sizeof(header.magic));
    header.version = version;
    header.storedSize = version < 4 ? image.size + 1 : image.size;
    std::vector<unsigned char> bytes(sizeof(header) + image.attributes.size() + image.heights.size() * sizeof(float));
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), image.attributes.data(), image.attributes.size());
    std::memcpy(bytes.data() + sizeof(header) + image.attributes.size(), image.heights.data(),
                image.heights.size() * sizeof(float));
    return bytes;
}

namespace
{
NaviFieldImage MakeInstanceField()
{
    NaviFieldImage image;
    // The smallest field (51,200 units a side), flat but for a gentle slope; the sample content lies between
    // 1,000 and 11,000.
    image.Resize(512);
    for (std::uint32_t j = 0; j < image.Dim(); ++j)
        for (std::uint32_t i = 0; i < image.Dim(); ++i)
            image.heights[std::size_t{j} * image.Dim() + i] = 0.1f * static_cast<float>(i + j);
    // A short wall in a corner that no placement uses, so that paths have something to go round.
    image.Wall(100, 10, 100, 30);
    return image;
}
} // namespace

NaviFieldImage MakeSampleField(std::uint32_t map)
{
    NaviFieldImage image;
    if (std::find(std::begin(SAMPLE_MAPS), std::end(SAMPLE_MAPS), map) == std::end(SAMPLE_MAPS))
        return image;
    if (map != 1 && map != 2)
        return MakeInstanceField();
    image.Resize(512);
    for (std::uint32_t j = 0; j < image.Dim(); ++j)
        for (std::uint32_t i = 0; i < image.Dim(); ++i)
            image.heights[std::size_t{j} * image.Dim() + i] =
                map == 1 ? 20.0f * std::sin(static_cast<float>(i) / 40.0f) + 0.05f * static_cast<float>(j)
                         : -200.0f + 10.0f * std::cos(static_cast<float>(i + j) / 25.0f);
    // Walls away from the sample content (which lies below 25,000 units on both axes).
    if (map == 1)
    {
        image.Wall(300, 40, 300, 420); // a north-south ridge
        image.Wall(40, 300, 260, 300); // an east-west ridge, open at its eastern end
    }
    else
    {
        image.Wall(250, 20, 250, 480);
        image.Wall(260, 250, 500, 250);
        image.Wall(100, 300, 240, 300);
    }
    return image;
}

std::string NaviFieldFileName(const std::string& folder, std::uint32_t map)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/%03u.navifield", map);
    return folder + name;
}
