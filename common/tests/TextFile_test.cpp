/*
 * Checks that a text file is read byte for byte, replacing the old text, and that a failed open
 * names the path.
 */
#include "common/TextFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/tests/TempFolder.h"

TEST(TextFile, ReadsEveryByteOrNamesTheFileItCannotOpen)
{
    cTempFolder folder("textfile");
    const std::string path = (folder.Path() / "list.txt").string();
    // The explicit length of 9 keeps the embedded NUL, which would end a plain C string after 6
    // bytes.
    const std::string bytes("a: 1\r\n\0b\n", 9);
    std::ofstream(path, std::ios::binary) << bytes;
    std::string text = "old";
    std::string error;
    ASSERT_TRUE(ReadTextFile(path, text, error));
    EXPECT_EQ(text, bytes);
    EXPECT_FALSE(ReadTextFile(path + ".missing", text, error));
    EXPECT_EQ(error, "cannot open " + path + ".missing");
}
