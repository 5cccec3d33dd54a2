// Fuzz target: the random-table file reader (magic, count, values) on any file, then draws at cursors from the
// file itself.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameSrv/data/RandomTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once per process; the process id keeps parallel runs from overwriting each other's
    // file.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("nyra_fuzz_random_" + std::to_string(::getpid()))).string();
    // The temporary stream closes at the end of this statement, so both loaders open a fully
    // written file.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    static cRandomTable table;
    table.LoadMillion(path.c_str());
    table.LoadHundred(path.c_str());
    std::uint32_t cursor = 0;
    // At most four bytes are copied. A two-byte input fills two bytes of the cursor and leaves the
    // other two zero.
    std::memcpy(&cursor, data, std::min(size, sizeof(cursor)));
    for (int i = 0; i < 4; ++i)
    {
        table.NextMillion(cursor);
        table.NextHundred(cursor);
        table.Next();
    }
    table.MillionIndex();
    table.HundredIndex();
    return 0;
}
