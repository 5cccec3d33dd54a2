/*
 * Loads two files of ready-made doubles and serves them in sequence, wrapping at the end. Next
 * walks the million table with the cursor stored in it, so its callers share one sequence, while
 * Draw leaves the table untouched and advances a cursor the caller holds. A table that failed to
 * load has a count of zero, which makes draws return 0.0.
 */
#include "GameSrv/data/RandomTable.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "common/platform/PathResolve.h"

bool cRandomTable::Load()
{
    // Seeding comes first because each table picks its starting cursor with rand().
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The results are kept apart so that the second table loads even when the first fails.
    bool million = mMillion.Load(RAND_MILLION_PATH);
    bool hundred = mHundred.Load(RAND_HUNDRED_PATH);
    return million && hundred;
}

bool cRandomTable::Table::Load(const char* path)
{
    values.reset();
    cursor = 0;
    count = 0;
    std::FILE* file = std::fopen(ResolvePath(path).c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char header[RAND_TABLE_HEADER_SIZE];
    bool ok = std::fread(header, 1, sizeof(header), file) == sizeof(header) &&
              (header[0] | header[1] << 8) == RAND_TABLE_MAGIC;
    std::uint32_t fileCount = 0;
    std::int64_t fileSize = -1;
    if (ok)
    {
        fileCount = static_cast<std::uint32_t>(header[2]) | static_cast<std::uint32_t>(header[3]) << 8 |
                    static_cast<std::uint32_t>(header[4]) << 16 | static_cast<std::uint32_t>(header[5]) << 24;
        if (std::fseek(file, 0, SEEK_END) == 0)
            fileSize = std::ftell(file);
        // Every draw divides by the count, and the values must all be in the file.
        ok = fileCount >= 1 && fileSize >= RAND_TABLE_HEADER_SIZE &&
             static_cast<std::uint64_t>(fileCount) <=
                 static_cast<std::uint64_t>(fileSize - RAND_TABLE_HEADER_SIZE) / sizeof(double) &&
             std::fseek(file, RAND_TABLE_HEADER_SIZE, SEEK_SET) == 0;
    }
    std::unique_ptr<double[]> read;
    if (ok)
    {
        // nothrow turns a failed allocation into a null pointer, so the file is still closed
        // below.
        read.reset(new (std::nothrow) double[fileCount]());
        ok = read != nullptr && std::fread(read.get(), sizeof(double), fileCount, file) == fileCount;
    }
    std::fclose(file);
    if (!ok)
        return false;
    values = std::move(read);
    count = fileCount;
    cursor = static_cast<std::uint32_t>(std::rand()) % count;
    return true;
}

double cRandomTable::Next()
{
    if (mMillion.count == 0 || mMillion.cursor >= mMillion.count)
        return 0.0;
    double value = mMillion.values[mMillion.cursor];
    if (++mMillion.cursor >= mMillion.count)
        mMillion.cursor = 0;
    return value;
}

double cRandomTable::Table::Draw(std::uint32_t& at) const
{
    if (count == 0)
        return 0.0;
    // With 100 values, a cursor of 105 reads value 5 and is left at 6.
    if (at >= count)
        at %= count;
    double value = values[at];
    if (++at >= count)
        at = 0;
    return value;
}

std::uint32_t cRandomTable::Table::RandomIndex() const
{
    return count == 0 ? 0 : static_cast<std::uint32_t>(std::rand()) % count;
}
