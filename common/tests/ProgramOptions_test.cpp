// The option table of the program shell: flags, value options, case, unknown words and a refused value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app/ProgramOptions.h"
#include "common/app/TraceOptions.h"

namespace
{
TEST(ProgramOptions, FlagsAndValuesFromTheTable)
{
    // The second word of each row stands at index 1 and is skipped, because reading starts at
    // index 2. That is why the -VERBOSE of the last row has no effect.
    const struct
    {
        std::vector<std::string> words;
        bool verbose;
        bool udp;
        std::string name;
        bool result;
    } cases[] = {
        {{"prog", "/TEST"}, false, false, "", true},
        {{"prog", "/TEST", "-verbose", "-UDP"}, true, true, "", true},
        {{"prog", "/TEST", "-UDPFROM", "-other"}, false, false, "", true}, // no prefix match, unknown ignored
        {{"prog", "/TEST", "-DEF", "World2", "-VERBOSE"}, true, false, "World2", true},
        {{"prog", "/TEST", "-DEF"}, false, false, "", true}, // a value option at the end keeps its default
        {{"prog", "/TEST", "-DEF", "bad", "-UDP"}, false, false, "", false},
        {{"prog", "-VERBOSE"}, false, false, "", true}, // only words from `first` on count
    };
    for (const auto& c : cases)
    {
        // The rows have no names, so a failure prints the number of words to narrow down the row.
        SCOPED_TRACE(c.words.size());
        std::vector<char*> argv;
        std::vector<std::string> words = c.words;
        // argv points into the strings of this copy, so `words` must not grow or change its
        // strings until parsing is done.
        for (std::string& word : words)
            argv.push_back(word.data());
        // These start values are the defaults; an option that is absent leaves them alone.
        bool verbose = false, udp = false;
        std::string name;
        const bool result = ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), 2,
                                                {{"-VERBOSE", &verbose},
                                                 {"-UDP", &udp},
                                                 {"-DEF", nullptr, [&name](const char* value) {
                                                      // A refused value fails the whole parse and stops it
                                                      // there: in the row with "bad" the -UDP behind it is
                                                      // not set.
                                                      if (std::string(value) == "bad")
                                                          return false;
                                                      name = value;
                                                      return true;
                                                  }}});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(verbose, c.verbose);
        EXPECT_EQ(udp, c.udp);
        EXPECT_EQ(name, c.name);
    }
}

TEST(ProgramOptions, AStrictReadingRefusesUnknownWordsAndMissingValues)
{
    const struct
    {
        std::vector<std::string> words;
        bool result;
        // Checked for failing rows as well: a value taken before the bad word stays, so
        // "/srv/page" is set although -HTTPS is refused.
        std::string web;
    } cases[] = {
        {{"prog"}, true, ""},
        {{"prog", "-web", "/srv/page"}, true, "/srv/page"},
        {{"prog", "-WEB", "/srv/page", "-HTTPS", "x"}, false, "/srv/page"},
        {{"prog", "-WEB"}, false, ""},
        {{"prog", "/srv/page"}, false, ""},
    };
    // Strict reading starts at index 1, so each word after the program name must be an option or
    // its value. A lone -WEB fails here, while the lenient reading above accepts a -DEF without a
    // value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.size());
        std::vector<std::string> words = c.words;
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        std::string web;
        const bool result = ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), 1,
                                                {{"-WEB", nullptr, [&web](const char* value) {
                                                      web = value;
                                                      return true;
                                                  }}},
                                                eOptionReading::Strict);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(web, c.web);
    }
}
TEST(ProgramOptions, TraceSwitchesWithTheProgramsOwnOptions)
{
    // "/test" at index 1 is skipped and the switches match in either case. "-udpfrom" must not
    // pass for -UDP, which has its own word at the end.
    std::vector<std::string> words = {"prog", "/test", "-udpfrom", "-EVENT", "-Fps", "-PACKETS", "-UDP"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    sTraceOptions trace;
    bool event = false;
    // The program's own option is read in the same pass as the trace switches.
    EXPECT_TRUE(ParseTraceOptions(static_cast<int>(argv.size()), argv.data(), 2, trace, {{"-EVENT", &event}}));
    EXPECT_TRUE(event);
    EXPECT_TRUE(trace.fps);
    EXPECT_FALSE(trace.packet); // "-PACKETS" names no option
    EXPECT_FALSE(trace.verbose);
    // Link gathers the UDP switches into the form a link takes; udpPacket stays false because none
    // of the words sets it.
    const cLinkTrace link = trace.Link();
    EXPECT_TRUE(link.udp);
    EXPECT_TRUE(link.udpFrom);
    EXPECT_FALSE(link.udpPacket);
}
} // namespace
