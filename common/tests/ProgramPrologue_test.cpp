// The start-up prologue of every program: the identity and the paths it finds, and the lines "-VERBOSE" prints in
// each program's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/WSAStartup.h"
#include "common/app/ProgramPrologue.h"
#include "common/tests/TempFolder.h"

namespace
{
// Runs the prologue once per style against a temporary folder and captures what goes to standard
// output. Whatever the style, the user name, the network parameters and the path of the
// configuration beside the program must be found. Only then does the output matter: empty for the
// third style, otherwise identity lines first and the three paths last, with an extra newline
// before both blocks and after the paths when blankLines is set.
TEST(ProgramPrologue, FindsTheIdentityAndTheConfigurationAndPrintsThemInTheProgramsLayout)
{
    cTempFolder folder;
    const std::filesystem::path bin = folder.Path() / "bin";
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // prologue looks for it. No file is created at the module path itself.
    std::ofstream(bin / "Probe.cfg") << "KEY: 1\n";
    const std::string module = (bin / "Probe").string();
    const std::string paths = "Binary Path Name.....: " + module + " \nWorking Directory....: " + bin.string() +
                              "/ \nModule Path Name.....: " + (bin / "Probe.cfg").string() + " \n";

    const struct
    {
        sPrologueStyle style;
        const char* before; // what comes before the first identity line
        const char* after;  // what follows the paths
    } cases[] = {
        {{true, true, false}, "", ""},
        {{true, false, true}, "\n", "\n"},
        {{false, true, true}, nullptr, nullptr}, // nothing printed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style.blankLines);
        cWSAStartup host;
        sProgramPrologue prologue;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(RunProgramPrologue(host, module, c.style, prologue));
        const std::string output = ::testing::internal::GetCapturedStdout();

        EXPECT_FALSE(prologue.userName.empty());
        ASSERT_NE(host.mNetworkParams, nullptr);
        EXPECT_EQ(prologue.config.path, (bin / "Probe.cfg").string());
        EXPECT_TRUE(prologue.config.nextToProgram);
        if (!c.before)
        {
            EXPECT_EQ(output, "");
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(output.rfind(std::string(c.before) + "User Name............: " + prologue.userName + " \n", 0), 0u)
            << output;
        EXPECT_NE(output.find("WINS Proxy Enabled...: NO \n" + std::string(c.before) + "Binary Path Name"),
                  std::string::npos)
            << output;
        const std::string end = paths + c.after;
        // A shorter output would make the subtraction below wrap and substr throw.
        ASSERT_GE(output.size(), end.size());
        EXPECT_EQ(output.substr(output.size() - end.size()), end) << output;
    }
}
} // namespace
