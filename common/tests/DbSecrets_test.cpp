/*
 * Checks how database credentials are parsed from text and which file they are taken from. A file
 * named after the configuration comes first, then the one named by an environment variable, and a
 * file that others may read is refused. The second test goes through these states in turn, so its
 * steps depend on their order.
 */
#include "common/DbSecrets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "common/tests/TempFolder.h"

TEST(DbSecrets, KeysWithoutCaseLastOneCountsCommentsSkipped)
{
    const cDbSecrets secrets = cDbSecrets::Parse("# DB_USER: commented\n"
                                                 "  db_user : first\n"
                                                 "DB_PASSWORD:\t pa ss \r\n"
                                                 "no colon here\n"
                                                 "DB_USER: second\n"
                                                 "EMPTY:\n");
    std::string value;
    ASSERT_TRUE(secrets.Get("DB_USER", value));
    EXPECT_EQ(value, "second");
    ASSERT_TRUE(secrets.Get("db_password", value));
    // The space inside the value stays, while the white space around it and the carriage return
    // go.
    EXPECT_EQ(value, "pa ss");
    // Get tells a key without a value from a missing key; Value, further down, gives an empty
    // string for a missing one.
    ASSERT_TRUE(secrets.Get("EMPTY", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(secrets.Get("no colon here", value));
    // The first name is not in the text, so the second one supplies the value.
    EXPECT_EQ(secrets.Value("NYRA_LOGDB_USER", "DB_USER"), "second");
    EXPECT_EQ(secrets.Value("NOTHING", "NEITHER"), "");
}

TEST(DbSecrets, OwnFileFirstThenTheNamedOneAndOnlyOwnerOnly)
{
    cTempFolder folder("dbsecrets");
    const std::string config = (folder.Path() / "Gatehost.cfg").string();
    const std::string own = (folder.Path() / "Gatehost.secret").string();
    const std::string shared = (folder.Path() / "shared.secret").string();
    std::ofstream(shared) << "DB_USER: shared\n";
    ::chmod(shared.c_str(), 0600);
    std::string error;
    std::string value;

    ::unsetenv("NYRA_DB_SECRET");
    EXPECT_FALSE(cDbSecrets::Find(config, error));
    EXPECT_NE(error.find("NYRA_DB_SECRET"), std::string::npos);

    ::setenv("NYRA_DB_SECRET", shared.c_str(), 1);
    auto secrets = cDbSecrets::Find(config, error);
    ASSERT_TRUE(secrets) << error;
    EXPECT_TRUE(secrets->Get("DB_USER", value));
    EXPECT_EQ(value, "shared");

    std::ofstream(own) << "DB_USER: own\nDB_PASSWORD: hidden\n";
    ::chmod(own.c_str(), 0640);
    error.clear();
    // An own file with the wrong mode is an error, not a reason to fall back: the shared file is
    // still valid here, yet Find fails.
    EXPECT_FALSE(cDbSecrets::Find(config, error));
    EXPECT_NE(error.find("may be read by others"), std::string::npos);
    EXPECT_EQ(error.find("hidden"), std::string::npos);

    ::chmod(own.c_str(), 0600);
    secrets = cDbSecrets::Find(config, error);
    ASSERT_TRUE(secrets) << error;
    EXPECT_TRUE(secrets->Get("DB_USER", value));
    EXPECT_EQ(value, "own");
    ::unsetenv("NYRA_DB_SECRET");
}
