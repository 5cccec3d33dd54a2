// Fuzz target: every table loader of the world server. A copy of the sample content is the working tree; the first
// byte picks one of its table files, the rest replaces that file's text, and every table is loaded in the world
// server's order (up to the first that fails) with the ids each names checked, as the table check does.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/FileSystem.h"
#include "tools/tablecheck/TableList.h"
#include "common/tests/TestPaths.h"

namespace
{
struct sContent
{
    std::vector<std::filesystem::path> files;
    std::vector<std::string> texts;
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const char* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
}

// The sample tables (without the generated random tables) and the maps' navigation fields copied to a folder of
// this process, which becomes the working directory.
sContent& Content()
{
    static sContent content = [] {
        namespace fs = std::filesystem;
        const fs::path root = fs::temp_directory_path() / ("nyra_fuzz_tables_" + std::to_string(::getpid()));
        const fs::path resource = root / "Script" / "Resource";
        fs::create_directories(resource);
        sContent made;
        for (const auto& entry : fs::directory_iterator(fs::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource"))
        {
            if (entry.is_directory())
            {
                // The maps' navigation fields stay as built: large binary files the table text does not reach.
                fs::copy(entry.path(), resource / entry.path().filename(), fs::copy_options::recursive);
                continue;
            }
            if (entry.path().filename().string().rfind("rand_", 0) == 0)
                continue;
            fs::copy_file(entry.path(), resource / entry.path().filename(), fs::copy_options::overwrite_existing);
            made.files.push_back(resource / entry.path().filename());
        }
        std::sort(made.files.begin(), made.files.end());
        for (const auto& file : made.files)
            made.texts.push_back(ReadAll(file));
        fs::current_path(root);
        return made;
    }();
    return content;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static cFileSystem fileSystem;
    sContent& content = Content();
    const std::size_t pick = data[0] % content.files.size();
    WriteAll(content.files[pick], reinterpret_cast<const char*>(data) + 1, size - 1);

    TableList tables = CoreTables();
    for (TableEntry& entry : ContentTables())
        tables.push_back(std::move(entry));
    for (TableEntry& entry : tables)
        if (!entry.mLoad().mLoaded)
            break;

    WriteAll(content.files[pick], content.texts[pick].data(), content.texts[pick].size());
    return 0;
}
