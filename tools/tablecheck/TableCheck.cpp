// Loads every table of a content tree with the world server's own loaders and prints one line per table with
// its record count; stops with a non-zero exit at the first table that fails, printing the loader's reason.
// Usage: tablecheck [content root]   (default "data"; the tables lie under <root>/Script/Resource)
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/FileSystem.h"
#include "tools/tablecheck/TableList.h"

int main(int argc, char** argv)
{
    const char* root = argc > 1 ? argv[1] : "data";
    std::error_code error;
    std::filesystem::current_path(root, error);
    if (error)
    {
        std::fprintf(stderr, "tablecheck: cannot enter %s: %s\n", root, error.message().c_str());
        return 2;
    }
    cFileSystem fileSystem;

    TableList tables = CoreTables();
    for (TableEntry& entry : ContentTables())
        tables.push_back(std::move(entry));

    for (TableEntry& entry : tables)
    {
        const TableResult result = entry.mLoad();
        if (!result.mLoaded)
        {
            std::printf("%-32s FAILED: %s\n", entry.mName.c_str(), result.mError.c_str());
            return 1;
        }
        std::printf("%-32s %6zu records%s%s\n", entry.mName.c_str(), result.mCount,
                    result.mDetail.empty() ? "" : "  ", result.mDetail.c_str());
    }
    std::printf("%zu tables loaded from %s\n", tables.size(), root);
    return 0;
}
