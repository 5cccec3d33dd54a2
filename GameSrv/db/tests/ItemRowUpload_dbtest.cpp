// The row upload against the private instance: a file replaces its table's rows; a missing or broken file leaves
// the table as it was and fails; a refused row fails the upload.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

TEST(ItemRowUpload, FileReplacesTheRowsAndAFailedReadLeavesThemAlone)
{
    cTestConnection db;
    ASSERT_TRUE(db.Connected());
    const TestDbLogin login = ReadTestDbLogin();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("upload_" + std::to_string(::getpid()) + ".txt")).string();
    const RowFileFormat format{path.c_str(), "TB_TEST_ROWS", "{call GP_TEST_ROWS_INSERT(?, ?, ?, ?)}",
                               {{eRowColumn::I32, 1}, {eRowColumn::NAME, 2}, {eRowColumn::IGNORED, 0},
                                {eRowColumn::I16, 3}}};
    cSQLGame game;
    auto upload = [&] { return game.UploadItemRows(format, "NYRA_GAMEDB", login.user.c_str(), login.password.c_str()); };
    ASSERT_TRUE(db.Run("DELETE FROM TB_TEST_ROWS"));
    ASSERT_TRUE(db.Run("INSERT INTO TB_TEST_ROWS VALUES (99, 'old', 0)"));

    std::ofstream(path) << "// key, name, unused, small\n1\tSword\tx\t70000\n2\tShield of the north\tx\t5\n";
    EXPECT_TRUE(upload());
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_TEST_ROWS"), 2);
    EXPECT_EQ(db.Scalar("SELECT small FROM TB_TEST_ROWS WHERE row_key = 1 AND row_name = 'Sword'"), 4464);

    std::ofstream(path) << "3\tAxe\tx\t1\n4\tBow\t1\n"; // the second row lacks a column
    EXPECT_FALSE(upload());
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_TEST_ROWS"), 2);
    std::filesystem::remove(path);
    EXPECT_FALSE(upload());
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_TEST_ROWS"), 2);

    std::ofstream(path) << "5\tAxe\tx\t1\n-6\tBow\tx\t1\n7\tStaff\tx\t1\n";
    EXPECT_FALSE(upload());
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_TEST_ROWS"), 1); // the rows before the refused one stay
    std::filesystem::remove(path);
}
