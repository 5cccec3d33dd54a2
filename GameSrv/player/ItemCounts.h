#pragma once
// How many units of each item a character holds, by where they lie (equipment slots 0 to 24, bag and special bag
// 33 to 157, every other slot), so that "how many of item X" never scans the records. The cash box is not counted.
#include <cstdint>
#include <map>

struct ItemCount
{
    std::int32_t equip = 0;
    std::int32_t bag = 0;
    std::int32_t other = 0;
    std::int32_t sum = 0;
};

class cItemCounts
{
public:
    // Adds the delta to the slot's column and to the sum. An entry whose sum reaches 0 goes; a sum below 0 is
    // logged and the entry goes too.
    void Update(std::uint32_t itemIndex, std::uint32_t slot, std::int32_t delta);
    const ItemCount* Find(std::uint32_t itemIndex) const;
    std::int32_t BagUnits(std::uint32_t itemIndex) const;
    std::int32_t Sum(std::uint32_t itemIndex) const;
    void Clear() { mCounts.clear(); }
    std::size_t Size() const { return mCounts.size(); }

private:
    std::map<std::uint32_t, ItemCount> mCounts;
};
