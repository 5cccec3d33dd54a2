#pragma once
// The quest-item drops that hang on monster and gathering records: quest index -> list of (item, rate), filled
// by the drop tables after the records are loaded.
#include <cstdint>
#include <unordered_map>
#include <vector>

struct DropQ
{
    uint32_t mItemIdx;
    uint32_t mRate;
};

using QuestDropMap = std::unordered_map<uint32_t, std::vector<DropQ>>;
