#pragma once
// The two tables of pre-generated random fractions in [0, 1) that the world's chance rolls draw from, and the
// cursors that walk them.
#include <cstdint>
#include <memory>

#include "common/SingleInstance.h"

inline constexpr const char* RAND_MILLION_PATH = "./Script/Resource/rand_million.";
inline constexpr const char* RAND_HUNDRED_PATH = "./Script/Resource/rand_hundred.";
inline constexpr std::uint16_t RAND_TABLE_MAGIC = 0x5452; // "RT"
inline constexpr std::uint32_t RAND_TABLE_HEADER_SIZE = 6;

class cRandomTable : public cSingleInstance<cRandomTable>
{
public:
    cRandomTable() = default;
    virtual ~cRandomTable() = default;

    // Both files from the working directory; true only when both loaded.
    bool Load();
    // One table file; false (the table unloaded) when it is missing, has another magic, or a count of 0 or more
    // values than the file holds.
    bool LoadMillion(const char* path) { return mMillion.Load(path); }
    bool LoadHundred(const char* path) { return mHundred.Load(path); }

    // The million table at the shared cursor; 0.0 without a table.
    double Next();
    // A table at a caller's cursor, which is first reduced modulo the count and then advanced; 0.0 without a
    // table.
    double NextMillion(std::uint32_t& cursor) { return mMillion.Draw(cursor); }
    double NextHundred(std::uint32_t& cursor) { return mHundred.Draw(cursor); }
    // A random start position (the C library's generator modulo the count); 0 without a table.
    std::uint32_t MillionIndex() const { return mMillion.RandomIndex(); }
    std::uint32_t HundredIndex() const { return mHundred.RandomIndex(); }

    std::uint32_t GetMillionCount() const { return mMillion.count; }
    std::uint32_t GetHundredCount() const { return mHundred.count; }
    std::uint32_t GetSharedCursor() const { return mMillion.cursor; }
    void SetSharedCursor(std::uint32_t cursor) { mMillion.cursor = cursor; }

private:
    struct Table
    {
        std::unique_ptr<double[]> values;
        std::uint32_t cursor = 0;
        std::uint32_t count = 0;

        bool Load(const char* path);
        double Draw(std::uint32_t& at) const;
        std::uint32_t RandomIndex() const;
    };

    Table mMillion;
    Table mHundred;
};

#define RANDOMTABLE cRandomTable::GetInstance()
