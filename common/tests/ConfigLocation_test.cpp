/*
 * Checks where the configuration file is looked for, given the program's path and the current
 * folder, and that the working directory found with it can be entered. The file takes the
 * program's name with the extension cfg.
 */
#include "common/ConfigLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/tests/TempFolder.h"

TEST(ConfigLocation, BesideTheProgramFirstElseInTheCurrentFolder)
{
    cTempFolder root("cfglocate");
    std::filesystem::create_directories(root.Path() / "bin");
    std::filesystem::create_directories(root.Path() / "run");
    const std::string run = (root.Path() / "run").string();
    const std::string module = (root.Path() / "bin" / "Gatehost.bin").string();

    // Neither folder holds the file yet, so the path in the current folder is returned without the
    // file having to exist.
    sConfigLocation location = LocateConfig(module, run);
    EXPECT_EQ(location.path, (root.Path() / "run" / "Gatehost.cfg").string());
    EXPECT_EQ(location.workingDirectory, run);
    EXPECT_FALSE(location.nextToProgram);

    // A folder of that name is no configuration file.
    std::filesystem::create_directories(root.Path() / "bin" / "Gatehost.cfg");
    EXPECT_FALSE(LocateConfig(module, run).nextToProgram);
    std::filesystem::remove(root.Path() / "bin" / "Gatehost.cfg");

    std::ofstream(root.Path() / "bin" / "Gatehost.cfg") << "x\n";
    location = LocateConfig(module, run);
    EXPECT_EQ(location.path, (root.Path() / "bin" / "Gatehost.cfg").string());
    // Beside the program the folder comes back with a trailing slash, unlike the current folder,
    // which is returned as given.
    EXPECT_EQ(location.workingDirectory, (root.Path() / "bin").string() + "/");
    EXPECT_TRUE(location.nextToProgram);
}

TEST(ConfigLocation, EntersTheWorkingDirectory)
{
    cTempFolder root("cfgenter");
    // The working directory belongs to the whole process, so it is put back at the end for later
    // tests.
    const std::filesystem::path before = std::filesystem::current_path();
    sConfigLocation location;
    location.workingDirectory = root.Path().string();
    std::error_code error;
    ASSERT_TRUE(location.EnterWorkingDirectory(error)) << error.message();
    // The system reports the directory with symbolic links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(root.Path()));
    location.workingDirectory = (root.Path() / "missing").string();
    EXPECT_FALSE(location.EnterWorkingDirectory(error));
    std::filesystem::current_path(before);
}
