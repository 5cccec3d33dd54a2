// Fuzz target: the quest files and the drop-limit table. The first byte picks the file the rest replaces: a quest
// file, the quest list, the NPC quest list (after a fixed quest file loaded) or the drop-limit table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "common/FileSystem.h"

namespace
{
// Creates the process's own folder on the first call and makes it the working directory. The
// loaders below are given relative "./Script/Resource/" paths, which resolve only after this has
// run; Write calls it, so a write has to come before each load.
const std::filesystem::path& Resource()
{
    static const std::filesystem::path resource = [] {
        namespace fs = std::filesystem;
        // The process id in the name keeps fuzzers running side by side out of each other's files.
        const fs::path root = fs::temp_directory_path() / ("nyra_fuzz_quests_" + std::to_string(::getpid()));
        fs::create_directories(root / "Script" / "Resource");
        fs::current_path(root);
        // The stream is a temporary, so it closes at the end of this statement and the fixed
        // quests are on disk before a loader opens them.
        std::ofstream(root / "Script" / "Resource" / "Fixed.txt")
            << "quest 1 { description 1 2 takenpc 5 duty { hunt 7 1 } }\nquest 2 { description 1 2 takenpc 5 "
               "duty { talknpc 5 } }\n";
        return root / "Script" / "Resource";
    }();
    return resource;
}

// Truncation drops what a longer earlier input left in the same file, and the temporary stream is
// closed before the function returns.
void Write(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::ofstream(Resource() / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static cFileSystem fileSystem;
    // Taken before the pointer moves on: a first byte of 6 gives 6 % 4 = 2, the NPC list, and the
    // bytes after it become the file.
    const std::uint8_t pick = data[0] % 4;
    ++data;
    --size;
    if (pick == 3)
    {
        Write("item_droplimit.txt", data, size);
        DropScript drops;
        drops.LoadItemDropLimit();
        return 0;
    }
    // Script and manager are built anew for each input, so quests held by these objects do not
    // carry over to the next one.
    cQuestScript script;
    cQuestManager quests;
    script.Init();
    if (pick == 0)
    {
        Write("Quests.txt", data, size);
        quests.LoadQuestFile("./Script/Resource/Quests.txt");
    }
    else if (pick == 1)
    {
        Write("List.txt", data, size);
        quests.LoadQuestList("./Script/Resource/List.txt");
    }
    else
    {
        Write("Npcs.txt", data, size);
        // The NPC list is read only after the fixed quests load; the Write above has already
        // created Fixed.txt through Resource().
        if (quests.LoadQuestFile("./Script/Resource/Fixed.txt"))
            quests.LoadNpcQuestList("./Script/Resource/Npcs.txt");
    }
    return 0;
}
