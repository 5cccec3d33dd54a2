/*
 * Checks text building in a fixed buffer and file writing through cSignalSafeText and
 * cSignalSafeFile. The text calls chain and append to a buffer the caller owns, which stays
 * terminated even when the text is cut. The file must be created before it is written and takes
 * nothing more once closed.
 */
#include "common/platform/SignalSafeText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/tests/TempFolder.h"

TEST(SignalSafeTextTest, NumbersAndText)
{
    struct Case
    {
        std::uint64_t value;
        int digits;
        const char* hex;
        const char* dec;
    };
    // The digit count is a least width, filled with zeros: 0 at width 4 gives "0000", while the
    // largest value at width 1 is not cut.
    for (const Case& c : {Case{0, 1, "0", "0"}, Case{0, 4, "0000", "0000"}, Case{0xC0000005, 8, "C0000005", "3221225477"},
                          Case{0x401A2B, 16, "0000000000401A2B", "0000000004201003"},
                          Case{~0ull, 1, "FFFFFFFFFFFFFFFF", "18446744073709551615"}})
    {
        char buffer[64];
        cSignalSafeText hex(buffer, sizeof(buffer));
        EXPECT_STREQ(hex.Hex(c.value, c.digits).Get(), c.hex);
        cSignalSafeText dec(buffer, sizeof(buffer));
        EXPECT_STREQ(dec.Dec(c.value, c.digits).Get(), c.dec);
    }
    char buffer[32];
    cSignalSafeText text(buffer, sizeof(buffer));
    // A null text adds nothing, so the length is 2 + 2 + 1 + 2 = 7.
    EXPECT_STREQ(text.Text("x=").Dec(42).Char(' ').Hex(7, 2).Text(nullptr).Get(), "x=42 07");
    EXPECT_EQ(text.Length(), 7u);
}

TEST(SignalSafeTextTest, OverlongTextIsCutAndTerminated)
{
    char buffer[8];
    buffer[7] = 'X'; // outside the size the text is given
    cSignalSafeText text(buffer, sizeof(buffer) - 1);
    // Of the 7 bytes one is kept for the terminator, which leaves room for "012345"; the hex
    // digits that follow are dropped.
    text.Text("0123456789").Hex(0xABCDEF);
    EXPECT_STREQ(buffer, "012345");
    EXPECT_EQ(text.Length(), 6u);
    EXPECT_EQ(buffer[7], 'X');
}

TEST(SignalSafeFileTest, CreatedForTheOwnerOnlyAndReplaced)
{
    cTempFolder folder("nyra_safefile");
    std::string path = (folder.Path() / "record").string();
    std::ofstream(path) << "an older, longer content";
    // The old file is longer and readable by others, so both its content and its mode must be
    // replaced.
    chmod(path.c_str(), 0644);

    cSignalSafeFile file;
    ASSERT_TRUE(file.Create(path.c_str()));
    EXPECT_TRUE(file.Write("head\n"));
    // Files under /proc give their size as 0, so a copy has to read until the end.
    EXPECT_TRUE(file.CopyFrom("/proc/self/status"));
    EXPECT_FALSE(file.CopyFrom((folder.Path() / "missing").c_str()));
    file.Close();
    EXPECT_FALSE(file.Write("after close"));

    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str().rfind("head\nName:", 0), 0u) << content.str();

    // A symbolic link planted under the name is not followed.
    std::string link = (folder.Path() / "link").string();
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_FALSE(file.Create(link.c_str()));
}
