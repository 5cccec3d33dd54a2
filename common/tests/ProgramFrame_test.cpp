// The frame of a program's main(): the body's exit code comes out, and a fault in the body leaves the crash
// record with the program's prefix.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/app/ProgramFrame.h"
#include "common/tests/TempFolder.h"

namespace
{
// Gives 40 + 2 = 42 for two arguments ending in "x", so the result shows that both argc and argv
// reached the body.
int ReturnsArgumentCount(int argc, char** argv)
{
    return argv[argc - 1][0] == 'x' ? 40 + argc : 1;
}

int Faults(int, char**)
{
    kill(getpid(), SIGSEGV);
    return 0;
}

TEST(ProgramFrame, TheBodysCodeIsTheProgramsCode)
{
    char first[] = "prog";
    char second[] = "x";
    char* argv[] = {first, second, nullptr};
    EXPECT_EQ(RunProgramFrame({"FrameTest", false, true}, 2, argv, ReturnsArgumentCount), 42);
}

TEST(ProgramFrame, AFaultInTheBodyLeavesTheCrashRecord)
{
    cTempFolder folder;
    // The fault ends the process, so it happens in a child while the parent stays alive to look at
    // the folder.
    const pid_t child = fork();
    if (child == 0)
    {
        // Keeps the child from leaving a core file.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The parent looks for the record in this folder, so the child has to work there before
        // the body runs.
        if (chdir(folder.Path().c_str()) != 0)
            _exit(2);
        char name[] = "prog";
        char* argv[] = {name, nullptr};
        RunProgramFrame({"FrameTest", false, false}, 1, argv, Faults);
        // Reached only if the frame returns; 3 is then a normal exit, which fails the signal check
        // in the parent. _exit also keeps the child from running on into the remaining tests.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    int records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind("FrameTest_", 0) == 0 && entry.path().extension() == ".dmp")
            ++records;
    // One fault must leave exactly one record.
    EXPECT_EQ(records, 1);
}
} // namespace
