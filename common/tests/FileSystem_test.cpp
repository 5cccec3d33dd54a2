/*
 * Checks file access through plain, in-memory and handle objects, in narrow and wide form, and the
 * cutting of a directory from a path. Each fixture test runs inside a fresh scratch directory and
 * with its own file system object, which handles need in order to open anything. Paths are matched
 * without case and with either separator. The last two tests use no fixture, since one needs a
 * process without a file system and the other only handles strings.
 */
#include "common/DirectoryPath.h"
#include "common/FileHandle.h"
#include "common/FileSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A scratch directory that is also the working directory while the test runs, so relative paths are tested.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mOldDir = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "nyra_files_XXXXXX").string();
        // mkdtemp writes the real name over the X characters in place, so the string afterwards
        // holds the path that was created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
        fs::current_path(mDir);
    }
    void TearDown() override
    {
        // Leaves the scratch directory first, so that the process is not left in a directory that
        // no longer exists.
        fs::current_path(mOldDir);
        fs::remove_all(mDir);
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        // A bare file name has an empty parent, which is no directory to create, so the current
        // one stands in.
        fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Registers itself while it lives, which lets cFileHandle open files in these tests. It goes
    // away with each test.
    cFileSystem mFileSystem;
    fs::path mOldDir;
    fs::path mDir;
};

TEST_F(FileTest, EmptyFileFailsPlainOpenButLoadsEmptyInMemory)
{
    Write("empty.txt", "");
    cFileToRead plain;
    EXPECT_FALSE(plain.Open("empty.txt"));

    cMemFileToRead memory;
    ASSERT_TRUE(memory.Open("empty.txt"));
    EXPECT_EQ(memory.GetSize(), 0u);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(memory.Read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(memory.ReadLine(buffer, sizeof(buffer)), 0u);
    // The buffer was filled with x, so an empty string proves that ReadLine writes the terminator
    // even when there is nothing to read.
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(memory.IsEOF());
    EXPECT_EQ(memory.Seek(5, SEEK_SET), 0);
    EXPECT_EQ(memory.Read(buffer, sizeof(buffer)), 0u);

    cFileHandle handle;
    // Mode 1 loads the file into memory, so the handle accepts an empty file as cMemFileToRead
    // does.
    ASSERT_TRUE(handle.Open("empty.txt", 1));
    EXPECT_EQ(handle.GetSize(), 0u);
    EXPECT_FALSE(mFileSystem.OpenRead("empty.txt"));
    EXPECT_FALSE(mFileSystem.OpenMemRead("missing.txt"));
}

TEST_F(FileTest, FileOfFourGigabytesOrMoreIsRefused)
{
    // Sizes are 32 bits wide; a sparse file holds the size without the bytes.
    Write("huge.bin", "");
    // One byte more than 32 bits can count; cut down to 32 bits, this size would look like 0.
    fs::resize_file("huge.bin", 0x1'0000'0000ull);
    cFileToRead plain;
    EXPECT_FALSE(plain.Open("huge.bin"));
    EXPECT_EQ(plain.GetSize(), 0u);
    cMemFileToRead memory;
    EXPECT_FALSE(memory.Open("huge.bin"));

    // The largest size that still fits. Only the plain file opens it, as the in-memory one would
    // have to load nearly 4 GB.
    fs::resize_file("huge.bin", 0xFFFF'FFFFull);
    ASSERT_TRUE(plain.Open("huge.bin"));
    EXPECT_EQ(plain.GetSize(), 0xFFFF'FFFFu);
}

TEST_F(FileTest, LinesComeInPiecesWithCarriageReturnsKept)
{
    Write("lines.txt", "ab\r\ncdefgh\nlast");
    // Four bytes hold three characters and the terminator. "ab\r" fills them, so its line feed
    // comes next as an empty piece, and "cdefgh" gives "cde", "fgh" and an empty piece. Length 0
    // can therefore mean the end of a line or of the file.
    const std::vector<std::string> pieces = {"ab\r", "", "cde", "fgh", "", "las", "t", ""};
    cFileToRead plain;
    cMemFileToRead memory;
    for (cFileToRead* file : {&plain, static_cast<cFileToRead*>(&memory)})
    {
        ASSERT_TRUE(file->Open("lines.txt"));
        for (const std::string& piece : pieces)
        {
            char line[4];
            EXPECT_EQ(file->ReadLine(line, sizeof(line)), piece.size());
            EXPECT_EQ(std::string(line), piece);
        }
        // A buffer of one byte has room for the terminator only.
        char one[1] = {'x'};
        EXPECT_EQ(file->ReadLine(one, 1), 0u);
        EXPECT_EQ(one[0], '\0');
    }
}

TEST_F(FileTest, MemorySeekClampsToLastByteAndRejectsOriginEnd)
{
    Write("ten.bin", "0123456789");
    cMemFileToRead file;
    ASSERT_TRUE(file.Open("ten.bin"));
    struct Case
    {
        long offset;
        int origin;
        int result;
        long position;
    };
    // The cases share one file, so each starts where the one before ended, and their order
    // matters. From 9, -2 gives 7; from 7, -100 falls before the start and lands on the last byte,
    // 9, not on 0. SEEK_END fails and leaves the position alone. From 2, LONG_MAX would overflow a
    // plain addition and must also end at 9.
    const Case cases[] = {
        {5, SEEK_SET, 0, 5},   {3, SEEK_CUR, 0, 8},    {20, SEEK_SET, 0, 9},
        {-2, SEEK_CUR, 0, 7},  {-100, SEEK_CUR, 0, 9}, {0, SEEK_END, -1, 9},
        {2, SEEK_SET, 0, 2},   {LONG_MAX, SEEK_CUR, 0, 9},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
        EXPECT_EQ(file.Tell(), c.position) << c.offset << " " << c.origin;
    }
    char byte = 0;
    // Five bytes are asked for at position 9, but only the last one is left.
    EXPECT_EQ(file.Read(&byte, 5), 1u);
    EXPECT_EQ(byte, '9');
    EXPECT_TRUE(file.IsEOF());
}

TEST_F(FileTest, MixedCaseAndBackslashPathsReachOneFile)
{
    Write("Script/Resource/MonsterList.txt", "1 2 3");
    const char* spellings[] = {"./Script/Resource/MonsterList.txt", "./Script/resource/MonsterList.txt",
                               "./script/resource/MonsterList.txt", "script\\RESOURCE\\monsterlist.TXT",
                               "Script/Resource/../resource/MonsterList.txt"};
    for (const char* path : spellings)
    {
        cFileHandle handle;
        ASSERT_TRUE(handle.Open(path, 1)) << path;
        EXPECT_EQ(std::string(handle.GetBuffer(), handle.GetSize()), "1 2 3") << path;
        EXPECT_TRUE(mFileSystem.Exists(path)) << path;
    }
    EXPECT_FALSE(mFileSystem.Exists("./script/resource/Missing.txt"));
    // The match ignores case but not spelling: "scripts" is not "Script".
    EXPECT_FALSE(mFileSystem.Exists("./scripts/resource/MonsterList.txt"));

    // A new file lands in the existing directory, under its own spelling.
    auto out = mFileSystem.OpenWrite("script/resource/New.txt");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Write("abc", 3), 3u);
    out->Close();
    EXPECT_TRUE(fs::exists("Script/Resource/New.txt"));
    // No second directory in lower case may appear beside the existing one.
    EXPECT_FALSE(fs::exists("script"));
}

TEST_F(FileTest, HandleReopensItsObjectAndKeepsItsMode)
{
    Write("a.txt", "first");
    Write("b.txt", "second!");
    cFileHandle handle;
    EXPECT_EQ(handle.GetBuffer(), nullptr);
    ASSERT_TRUE(handle.Open("a.txt", 1));
    // The handle is still open, so mode 0 has no effect: the object made for the first file is
    // reused and still offers a buffer.
    ASSERT_TRUE(handle.Open("b.txt", 0));
    EXPECT_EQ(std::string(handle.GetBuffer(), handle.GetSize()), "second!");
    EXPECT_FALSE(handle.Open("missing.txt", 1));
    // Closing gives up the object and its mode, so the next Open can choose anew.
    handle.Close();
    EXPECT_EQ(handle.GetSize(), 0u);
    EXPECT_EQ(handle.GetBuffer(), nullptr);

    ASSERT_TRUE(handle.Open("a.txt", 0));
    // A plain file has no buffer; its bytes are reached only through Read.
    EXPECT_EQ(handle.GetBuffer(), nullptr);
    char text[16] = {};
    EXPECT_EQ(handle.Read(text, sizeof(text)), 5u);
    EXPECT_STREQ(text, "first");
}

TEST_F(FileTest, WideTwinsTakeUtf16PathsAndWidenBytesAsSigned)
{
    // The name on disk is UTF-8, while the path below spells the same letter in UTF-16 and the
    // folder in lower case.
    Write("Wide/\xC3\xA4.bin", std::string("A\x80\xFF\n", 4));
    const char16_t path[] = u"wide/\u00E4.bin";
    EXPECT_TRUE(mFileSystem.ExistsW(path));

    char16_t line[8];
    auto plain = mFileSystem.OpenReadW(path);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->ReadLine(line, 8), 3u);
    // Bytes widen with their sign: 0x80 is -128 and becomes 0xFF80, and 0xFF is -1 and becomes
    // 0xFFFF.
    EXPECT_EQ(std::u16string(line), (std::u16string{u'A', 0xFF80, 0xFFFF}));

    auto memory = mFileSystem.OpenMemReadW(path);
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->GetSize(), 4u);
    EXPECT_EQ(memory->GetBuffer()[1], 0xFF80);
    EXPECT_EQ(memory->ReadLine(line, 8), 3u);
    EXPECT_EQ(std::u16string(line), (std::u16string{u'A', 0xFF80, 0xFFFF}));
    EXPECT_TRUE(memory->IsEOF());

    auto out = mFileSystem.OpenWriteW(u"wide/out.bin");
    ASSERT_TRUE(out);
    // Writing does not widen: two bytes go in and the file is two bytes long.
    EXPECT_EQ(out->Write("xy", 2), 2u);
    // The file is still open, so the bytes must be flushed before its size on disk is checked.
    EXPECT_EQ(out->Flush(), 0);
    EXPECT_EQ(fs::file_size("Wide/out.bin"), 2u);
}

TEST(FileSystemInstance, HandleNeedsARegisteredFileSystem)
{
    // Holds only while no other file system object is alive in the process.
    ASSERT_EQ(cFileSystem::GetInstance(), nullptr);
    cFileHandle handle;
    EXPECT_FALSE(handle.Open("/etc/hostname", 1));
    {
        cFileSystem first;
        cFileSystem second;
        // The first object stays registered when a second is made, and once both are gone there is
        // none.
        EXPECT_EQ(cFileSystem::GetInstance(), &first);
    }
    EXPECT_EQ(cFileSystem::GetInstance(), nullptr);
}

TEST(DirectoryPath, CutsBehindTheLastSeparatorOfEitherKind)
{
    struct Case
    {
        const char* path;
        bool found;
        const char* directory;
    };
    // The separator stays in the result, and whichever kind comes last decides. Without one, the
    // output string is left as it was.
    const Case cases[] = {
        {"a/b\\c.txt", true, "a/b\\"}, {"a\\b/c.txt", true, "a\\b/"}, {"/x", true, "/"},
        {"dir/", true, "dir/"},        {"file.txt", false, "unchanged"}, {"", false, "unchanged"},
    };
    for (const Case& c : cases)
    {
        std::string out = "unchanged";
        EXPECT_EQ(GetDirectoryPath(out, c.path), c.found) << c.path;
        EXPECT_EQ(out, c.directory) << c.path;
    }
}
} // namespace
