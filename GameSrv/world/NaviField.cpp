/*
 * Reads a map's grid of walkability bytes and ground heights from its file and answers lookups on
 * it. Load checks the header and the file length before it allocates the blocks, and hands them to
 * the members only once both are read. GetCellAttr takes point indexes and CalcHeight world
 * coordinates; both rely on the sizes Load set.
 */
#include "GameSrv/world/NaviField.h"

#include <cstring>

#include "common/FileToRead.h"

bool cNaviField::Load(const char* path)
{
    // Emptied first, so a load that fails does not leave the previous map's field in place.
    Release();
    cFileToRead file;
    if (!file.Open(path))
        return false;
    NaviFieldHeader header;
    if (file.GetSize() < sizeof(header) || file.Read(&header, sizeof(header)) != sizeof(header))
        return false;
    if (std::memcmp(header.magic, NAVIFIELD_MAGIC, sizeof(header.magic)) != 0 || header.version < 2 ||
        header.version > 4)
        return false;
    if (header.version < 4 && header.storedSize == 0)
        return false;
    const std::uint32_t size = header.version < 4 ? header.storedSize - 1 : header.storedSize;
    if ((size & 511) != 0 || size > NAVI_MAX_SIZE)
        return false;
    // 64-bit sizes: the point count of a large field overflows 32 bits once multiplied by the height width.
    const std::uint64_t dim = std::uint64_t{size} + 1;
    // A size of 512 gives dim 513 and 263169 points, so the file must hold at least 30 + 263169 *
    // 5 = 1315875 bytes.
    const std::uint64_t points = dim * dim;
    if (std::uint64_t{file.GetSize()} < sizeof(header) + points * (1 + sizeof(float)))
        return false;
    auto attributes = std::make_unique<std::uint8_t[]>(points);
    auto heights = std::make_unique<float[]>(points);
    if (file.Read(attributes.get(), static_cast<std::uint32_t>(points)) != points ||
        file.Read(heights.get(), static_cast<std::uint32_t>(points * sizeof(float))) != points * sizeof(float))
        return false;
    mSize = size;
    mDim = static_cast<std::uint32_t>(dim);
    mAttributes = std::move(attributes);
    mHeights = std::move(heights);
    return true;
}

void cNaviField::Release()
{
    mSize = 0;
    mDim = 0;
    mAttributes.reset();
    mHeights.reset();
}

std::uint8_t cNaviField::GetCellAttr(std::uint32_t i, std::uint32_t j) const
{
    if (i >= mDim || j >= mDim)
        return 0;
    return mAttributes[std::size_t{j} * mDim + i];
}

bool cNaviField::CalcHeight(float& height, float x, float y) const
{
    // The cell is the truncated quotient; checked as a float first so that no value (NaN included) is converted
    // out of range.
    const float fi = x / NAVI_CELL;
    const float fj = y / NAVI_CELL;
    const auto limit = static_cast<float>(mSize);
    if (!(fi > -1.0f && fi < limit && fj > -1.0f && fj < limit))
        return false;
    const auto i = static_cast<std::uint32_t>(fi);
    const auto j = static_cast<std::uint32_t>(fj);
    const float x0 = NAVI_CELL * static_cast<float>(i);
    const float y0 = NAVI_CELL * static_cast<float>(j);
    const float dx = x - x0;
    const float dy = y - y0;
    const float h00 = GetPointHeight(i, j), h10 = GetPointHeight(i + 1, j);
    const float h01 = GetPointHeight(i, j + 1), h11 = GetPointHeight(i + 1, j + 1);
    // On the cell's left edge dx is 0: slope 1 avoids the division and picks the triangle that
    // holds this edge.
    const float slope = x == x0 ? 1.0f : dy / dx;
    const float spanX = (x0 + NAVI_CELL) - x0;
    const float spanY = (y0 + NAVI_CELL) - y0;
    // The diagonal from h00 to h11 splits the cell. With dx 25, dy 75, h00 0, h01 20 and h11 40
    // the slope is 3, and the height is 20 + 5 - 5 = 20.
    if (slope >= 1.0f)
        height = h01 + (h11 - h01) * dx / spanX + (h00 - h01) * (y0 + NAVI_CELL - y) / spanY;
    else
        height = h10 + (h11 - h10) * dy / spanY + (h00 - h10) * (x0 + NAVI_CELL - x) / spanX;
    return true;
}
