/*
 * Chooses between two configuration files by probing the disk once: only the one beside the
 * program is tested, so the fallback path may name a file that does not exist. Only
 * EnterWorkingDirectory changes the state of the process.
 */
#include "common/ConfigLocation.h"

#include <filesystem>

namespace fs = std::filesystem;

bool sConfigLocation::EnterWorkingDirectory(std::error_code& error) const
{
    fs::current_path(workingDirectory, error);
    return !error;
}

sConfigLocation LocateConfig(const std::string& modulePath, const std::string& currentDirectory)
{
    const fs::path module(modulePath);
    const fs::path beside = fs::path(module).replace_extension(".cfg");
    // Taking an error code makes a failed lookup count as "no such file" instead of throwing.
    std::error_code ignored;
    sConfigLocation location;
    location.nextToProgram = !modulePath.empty() && fs::is_regular_file(beside, ignored);
    if (location.nextToProgram)
    {
        location.path = beside.string();
        location.workingDirectory = (module.parent_path() / "").string();
    }
    else
    {
        // stem() drops the folder and the last extension: "/opt/game.bin" with the current folder
        // "/srv" gives "/srv/game.cfg".
        location.path = (fs::path(currentDirectory) / module.stem()).string() + ".cfg";
        location.workingDirectory = currentDirectory;
    }
    return location;
}

sConfigLocation LocateConfig(const std::string& modulePath)
{
    std::error_code ignored;
    return LocateConfig(modulePath, fs::current_path(ignored).string());
}
