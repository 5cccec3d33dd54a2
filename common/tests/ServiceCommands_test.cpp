/*
 * Checks how a service program's command line is read: how words are compared, which usage text is
 * printed, and which part of the program a first word starts. Printed text is captured from
 * standard output and compared character for character, spacing included. Each capture has to be
 * fetched before the next one begins, since only one can be open at a time. The inputs are chosen
 * so that no service is installed, removed or dispatched: names are left out, and the callback
 * that takes a new name refuses it.
 */
#include "common/ServiceCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ServiceCommands, WordsCompareWithoutCase)
{
    EXPECT_TRUE(IsCommandWord("/install", "/INSTALL"));
    EXPECT_TRUE(IsCommandWord("-Def", "-DEF"));
    // A word that is only the beginning of the command does not match; the lengths have to agree
    // too.
    EXPECT_FALSE(IsCommandWord("/INSTAL", "/INSTALL"));
}

// Covers the two ways a name can be missing: -DEF as the last word with nothing after it, and
// another option standing in its place although a name follows. Both return 1 and print only the
// part of the usage for that command.
TEST(ServiceCommands, NamedCommandsWithoutANamePrintTheirUsageAndChangeNothing)
{
    // Arrays rather than literals, because argv takes pointers to writable characters.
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
    // This short text has no closing newline and puts two spaces after NAME, unlike the same
    // option in the full usage below, which has one. The two texts cannot be built from one shared
    // line without changing the output.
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
    // The two calls use opposite values for all three flags. This one shows the /INSERT line and a
    // closing blank line but no -DEF; the second shows -DEF in three places and has neither of the
    // others. The word "Server" or "Demon" appears only in the /TEST line.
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

TEST(ServiceCommands, TheCommandLineRunsTheProgramsOwnPartsByTheFirstWord)
{
    // The callbacks write into these two strings, and the loop empties them before each case, so
    // an empty string means that the callback did not run.
    std::string ran;
    std::string renamed;
    const sServiceProgram program{{"[/INSTALL | /UNINSTALL | /INSERT | /TEST]", true, true, "Server", false},
                                  "x",
                                  [] { return "Never"; },
                                  nullptr,
                                  [&](int argc, char**) {
                                      // Counts the program's own name as well: "/test -VERBOSE"
                                      // arrives as 3.
                                      ran = "console " + std::to_string(argc);
                                      return 7;
                                  },
                                  false,
                                  [&](const char* name) {
                                      renamed = name;
                                      return false; // refused: the service is never dispatched here
                                  },
                                  {{"/INSERT", [&](int, char** argv) {
                                        // Notes the word as it was typed. "/Insert" in the result
                                        // shows that the table's "/INSERT" was matched without
                                        // regard to case and that the arguments were passed on
                                        // unchanged.
                                        ran = argv[1];
                                        return 5;
                                    }}}};
    const struct
    {
        std::vector<std::string> words;
        int result;
        const char* ran;
        // A name is taken only when -DEF and the name are the whole line: a third word makes "-def
        // Second third" run nothing. That line, an unknown word and a refused name all return 0,
        // while /INSTALL without its name returns 1.
        const char* renamed;
    } cases[] = {
        {{"/test", "-VERBOSE"}, 7, "console 3", ""},
        {{"/Insert", "more"}, 5, "/Insert", ""},
        {{"-DEF", "Second"}, 0, "", "Second"},
        {{"-def", "Second", "third"}, 0, "", ""},
        {{"/UNKNOWN"}, 0, "", ""},
        {{"/INSTALL"}, 1, "", ""},
    };
    for (const auto& c : cases)
    {
        ran.clear();
        renamed.clear();
        std::vector<std::string> words{"Worldhost"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // Points into the strings of words, so words must stay alive and unchanged until the call
        // is over.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(RunServiceCommandLine(program, "/nowhere/Worldhost", static_cast<int>(argv.size()), argv.data()),
                  c.result)
            << c.words[0];
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ran, c.ran) << c.words[0];
        EXPECT_EQ(renamed, c.renamed) << c.words[0];
    }

    // Without arguments the usage names the module's base name, and nothing else runs.
    char name[] = "anything";
    char* bare[] = {name};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunServiceCommandLine(program, "/nowhere/Worldhost.bin", 1, bare), 0);
    // 27 characters: 7 for the first line with its newline, 10 for the name and its space, 10 for
    // "[/INSTALL ".
    EXPECT_EQ(::testing::internal::GetCapturedStdout().substr(0, 27), "USAGE:\nWorldhost [/INSTALL ");
    EXPECT_EQ(ran, "");
}
