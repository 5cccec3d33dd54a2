/*
 * Reads link settings from configuration lines and then loads the key from the file they name. An
 * sLinkSettings carries the file name from ReadLinkSettings to LoadLinkKey, and an empty name
 * means that no key is wanted.
 */
#include "common/LinkSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/ConfigLines.h"
#include "common/tests/TempFolder.h"

TEST(LinkSettings, LinesTheLastCountsBadValuesFail)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* keyFile;
        std::uint32_t maxOrigins;
    };
    // Names match in either case and the last line of a name counts. LINK_ORIGINS runs from 16 to
    // 1000000 inclusive, so 15 and 1000001 fail just outside it, and the key file must be a single
    // word.
    const Case cases[] = {
        {"A: b\n", true, "", kDefaultLinkOrigins},
        {"link_key_file: /k/one\nLINK_ORIGINS: 16\nLINK_KEY_FILE: /k/two\n", true, "/k/two", 16},
        {"LINK_ORIGINS: 1000000\n", true, "", 1'000'000},
        {"LINK_ORIGINS: 15\n", false, "", 0},
        {"LINK_ORIGINS: 1000001\n", false, "", 0},
        {"LINK_ORIGINS: many\n", false, "", 0},
        {"LINK_KEY_FILE:\n", false, "", 0},
        {"LINK_KEY_FILE: a b\n", false, "", 0},
    };
    for (const Case& c : cases)
    {
        sLinkSettings settings;
        std::string error;
        EXPECT_EQ(ReadLinkSettings(cConfigLines(c.text), 0, settings, error), c.ok) << c.text;
        if (!c.ok)
        {
            EXPECT_FALSE(error.empty()) << c.text;
            // After a failure the settings are not compared; only the error text is promised.
            continue;
        }
        EXPECT_EQ(settings.keyFile, c.keyFile) << c.text;
        EXPECT_EQ(settings.maxOrigins, c.maxOrigins) << c.text;
    }
}

TEST(LinkSettings, KeyIsReadOnlyWhenAFileIsNamed)
{
    sLinkSettings settings;
    std::string error;
    ASSERT_TRUE(LoadLinkKey(settings, error));
    EXPECT_FALSE(settings.key);

    cTempFolder folder("linksettings");
    settings.keyFile = (folder.Path() / "link.key").string();
    // The file is named but not written yet, which is an error, unlike an empty name.
    EXPECT_FALSE(LoadLinkKey(settings, error));
    std::ofstream(settings.keyFile) << "LINK_KEY: 000102030405060708090a0b0c0d0e0f\n";
    ::chmod(settings.keyFile.c_str(), 0600);
    ASSERT_TRUE(LoadLinkKey(settings, error)) << error;
    EXPECT_TRUE(settings.key);
}
