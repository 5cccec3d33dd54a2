#pragma once
// Where tests, benchmarks and fuzz targets find the trees they were built from, at run time. Paths compiled in
// would make every clone's objects differ (no compiler-cache hit across folders) and tie a program to one checkout.
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace nyra::test
{
// The folder of the running program, where its folder's helper programs are built beside it.
inline std::string ProgramDir()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The build tree: the nearest folder above the running program that holds CMakeCache.txt.
inline const std::filesystem::path& BuildDir()
{
    static const std::filesystem::path dir = [] {
        for (std::filesystem::path at = ProgramDir(); !at.empty(); at = at.parent_path())
        {
            if (std::filesystem::exists(at / "CMakeCache.txt"))
                return at;
            if (at == at.root_path())
                break;
        }
        throw std::runtime_error("no CMakeCache.txt above " + ProgramDir() + ": not run from a build tree");
    }();
    return dir;
}

// The source tree: NYRA_SOURCE_DIR when set, else the one the build tree was configured from.
inline const std::string& SourceDir()
{
    static const std::string dir = [] {
        if (const char* set = std::getenv("NYRA_SOURCE_DIR"); set && *set)
            return std::string(set);
        std::ifstream cache(BuildDir() / "CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);)
        {
            if (line.compare(0, key.size(), key) == 0)
                return line.substr(key.size());
        }
        throw std::runtime_error("CMakeCache.txt of " + BuildDir().string() + " names no source tree");
    }();
    return dir;
}

// A program of the build tree by its path there, e.g. "LogDemon/Chronicler".
inline std::string BuiltProgram(const std::string& relative)
{
    return (BuildDir() / relative).string();
}

// The login server's sample key table, which the tests and the bots share with the server.
inline std::string LoginKeyFile()
{
    return SourceDir() + "/LoginSrv/data/LoginCipher.txt";
}
} // namespace nyra::test
