#pragma once
// The item block files of the table upload: keyword blocks of several tab-separated lines (enhancement values,
// enhancement rates, item changes), each block one record. A file is read whole before its tables are touched.
#include <cstdint>
#include <string>
#include <vector>

struct EnhancedBlock
{
    struct Entry
    {
        std::int8_t first;
        std::int16_t second;
        float values[10];
    };
    std::int32_t key;
    std::int32_t count; // 0 to 5
    Entry entries[5];
};

struct EnhancedRateBlock
{
    struct Grade
    {
        std::int8_t grade;
        std::int32_t success[10]; // millionths
        std::int32_t down[10];
        std::int32_t destruct[10];
    };
    std::int32_t key;
    Grade grades[2];
};

struct ChangeBlock
{
    static constexpr std::size_t MAX_ITEMS = 40;
    std::int32_t key;
    std::int32_t money1;
    std::int32_t money2;
    std::int32_t rate;
    std::int32_t count; // 0 to 40
    std::int32_t items[MAX_ITEMS];
    std::int16_t counts[MAX_ITEMS];
    std::int8_t enhanced[MAX_ITEMS];
    std::int32_t changeRates[MAX_ITEMS];
};

inline constexpr const char* ITEM_ENHANCED_FILE = "Script/Resource/Item_Enhanced.txt";
inline constexpr const char* ITEM_ENHANCED_RATE_FILE = "Script/Resource/Item_EnhancedRate.txt";
inline constexpr const char* ITEM_CHANGE_FILE = "Script/Resource/Item_Change.txt";

// Each: false, with the reason, when the file cannot be opened or a block is broken.
bool ReadEnhancedFile(const char* path, std::vector<EnhancedBlock>& blocks, std::string& reason);
bool ReadEnhancedRateFile(const char* path, std::vector<EnhancedRateBlock>& blocks, std::string& reason);
bool ReadChangeFile(const char* path, std::vector<ChangeBlock>& blocks, std::string& reason);
