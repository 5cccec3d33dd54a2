#pragma once
// A map's navigation field: a square grid of points 100 world units apart, each with a walkability byte and a
// ground height, read from "./Script/Resource/Map/%03d.navifield".
#include <cstdint>
#include <memory>

#pragma pack(push, 1)
// The file's header; attributes (dim x dim bytes, row by row) and heights (dim x dim f32) follow it.
struct NaviFieldHeader
{
    char magic[14]; // "NyraNaviField" and a NUL
    std::uint32_t version; // 2, 3 or 4
    std::uint32_t storedSize; // versions 2 and 3 store size + 1, version 4 the size
    std::uint8_t reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(NaviFieldHeader) == 30);

inline constexpr char NAVIFIELD_MAGIC[14] = "NyraNaviField";
inline constexpr const char* NAVIFIELD_PATH = "./Script/Resource/Map/%03d.navifield";
inline constexpr float NAVI_CELL = 100.0f;
// The largest size a file may give: a map is 512 cells wide; a size far above that is a damaged or hostile file
// and would ask for gigabytes.
inline constexpr std::uint32_t NAVI_MAX_SIZE = 4096;

class cNaviField
{
public:
    // False for a file that cannot be opened, a short header, another magic, a version outside 2 to 4, a size
    // that is not a multiple of 512 or above the cap, or a file shorter than its two blocks.
    bool Load(const char* path);
    void Release();

    std::uint32_t GetSize() const { return mSize; }
    std::uint32_t GetDim() const { return mDim; }
    // 0 outside the field.
    std::uint8_t GetCellAttr(std::uint32_t i, std::uint32_t j) const;
    float GetPointHeight(std::uint32_t i, std::uint32_t j) const { return mHeights[std::size_t{j} * mDim + i]; }
    // Ground height at a world position by the two triangles of its cell; false (height untouched) outside.
    bool CalcHeight(float& height, float x, float y) const;

private:
    std::uint32_t mSize = 0;
    std::uint32_t mDim = 0;
    std::unique_ptr<std::uint8_t[]> mAttributes;
    std::unique_ptr<float[]> mHeights;
};
