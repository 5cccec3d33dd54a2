#include "common/ServiceCommands.h"

#include <gtest/gtest.h>

TEST(ServiceCommands, WordsCompareWithoutCase)
{
    EXPECT_TRUE(IsCommandWord("/install", "/INSTALL"));
    EXPECT_TRUE(IsCommandWord("-Def", "-DEF"));
    EXPECT_FALSE(IsCommandWord("/INSTAL", "/INSTALL"));
}

TEST(ServiceCommands, NamedCommandsWithoutANamePrintTheirUsageAndChangeNothing)
{
    char program[] = "Steward";
    char install[] = "/INSTALL";
    char uninstall[] = "/UNINSTALL";
    char def[] = "-DEF";
    char other[] = "-NAME";
    char name[] = "Nobody";
    char* missing[] = {program, install, def};
    char* wrongOption[] = {program, uninstall, other, name};

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(InstallNamedServiceCommand(3, missing, "/nowhere/Steward", "x"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "USAGE:\n"
              "    /INSTALL   Creates a service object and adds it to the specified service\n"
              "               control manager database.\n"
              "    OPTION     -DEF NAME  Uses the name specified during installation.");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(UninstallNamedServiceCommand(4, wrongOption), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "USAGE:\n"
              "    /UNINSTALL Marks the specified service for deletion from the service\n"
              "               control manager database.\n"
              "    OPTION     -DEF NAME  While deleting the specified name is used.");
}

TEST(ServiceCommands, UsageTexts)
{
    ::testing::internal::CaptureStdout();
    PrintServiceUsage("Gatehost", {"[/INSTALL | /UNINSTALL | /INSERT | /TEST]", false, true, "Server", true});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "USAGE:\n"
              "Gatehost [/INSTALL | /UNINSTALL | /INSERT | /TEST]\n\n"
              "    /INSTALL   Creates a service object and adds it to the specified service\n"
              "               control manager database.\n"
              "    /UNINSTALL Marks the specified service for deletion from the service\n"
              "               control manager database.\n"
              "    /INSERT    Upload script files to MSSQL Database.\n"
              "    /TEST      Running the Server Program in Console mode.\n"
              "    OPTIONS    -VERBOSE  Display Debug Information.\n"
              "               -PACKET   Display Network Information.\n"
              "\n");

    ::testing::internal::CaptureStdout();
    PrintServiceUsage("Steward", {"[/INSTALL | /UNINSTALL | /TEST]", true, false, "Demon", false});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "USAGE:\n"
              "Steward [/INSTALL | /UNINSTALL | /TEST]\n\n"
              "    /INSTALL   Creates a service object and adds it to the specified service\n"
              "               control manager database.\n"
              "    OPTION     -DEF NAME Uses the name specified during installation.\n"
              "    /UNINSTALL Marks the specified service for deletion from the service\n"
              "               control manager database.\n"
              "    OPTION     -DEF NAME While deleting the specified name is used.\n"
              "    /TEST      Running the Demon Program in Console mode.\n"
              "    OPTIONS    -VERBOSE  Display Debug Information.\n"
              "               -PACKET   Display Network Information.\n"
              "               -DEF NAME Uses the name specified during execution.\n");
}
