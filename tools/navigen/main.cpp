// navigen FOLDER: writes the navigation fields of the sample maps ("001.navifield", "002.navifield" and those of
// the instance maps, "101.navifield" ...) into FOLDER.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/ReplaceFile.h"
#include "tools/navigen/NaviGen.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (std::uint32_t map : SAMPLE_MAPS)
        if (!ReplaceFile(NaviFieldFileName(folder, map), EncodeNaviField(MakeSampleField(map))))
        {
            std::fprintf(stderr, "navigen: cannot write the fields into %s\n", folder.c_str());
            return 1;
        }
    return 0;
}
