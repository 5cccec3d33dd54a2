/*
 * Checks what the platform helpers report about error codes, the host and the running process.
 * Expected values come from the system the test runs on, so most checks ask for properties of the
 * answer and few for exact text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/WSAStartup.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"

TEST(ErrorMessageTest, KnownAndUnknownCodes)
{
    // Starts filled to show that the message replaces the old text instead of being appended.
    std::string text = "stale";
    std::size_t length = FormatErrorMessage(text, ENOENT);
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(text, "No such file or directory");
    EXPECT_GT(FormatErrorMessage(text, ENOTCONN), 0u);
    // An unknown code returns 0 and empties the text that the call before had filled.
    EXPECT_EQ(FormatErrorMessage(text, 99999), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(FormatErrorMessage(text, -1), 0u);
}

TEST(NetworkParamsTest, HostNameAndLoopbackAddress)
{
    cWSAStartup startup;
    EXPECT_EQ(startup.mNetworkParams, nullptr);
    ASSERT_TRUE(startup.FillNetworkParams());
    ASSERT_NE(startup.mNetworkParams, nullptr);
    EXPECT_FALSE(startup.mNetworkParams->hostName.empty());
    EXPECT_EQ(startup.mNetworkParams->hostName.find('.'), std::string::npos);
    const auto& addresses = startup.mNetworkParams->addresses;
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());

    // A copy, because the next call replaces the block; the reference `addresses` points into the
    // old one and must not be read after it.
    std::string host = startup.mNetworkParams->hostName;
    ASSERT_TRUE(startup.FillNetworkParams()); // a second call replaces the block
    EXPECT_EQ(startup.mNetworkParams->hostName, host);
}

TEST(ProcessIdentityTest, ModulePathAndUserName)
{
    std::string module = GetModuleFileName();
    // Tied to the name of the test executable; renaming that target means changing this line.
    EXPECT_EQ(std::filesystem::path(module).filename(), "common_tests");
    EXPECT_TRUE(std::filesystem::path(module).is_absolute());

    std::string name;
    ASSERT_TRUE(GetUserName(name));
    EXPECT_FALSE(name.empty());
    // Root is the one user whose name the test can know beforehand.
    if (geteuid() == 0)
    {
        EXPECT_EQ(name, "root");
    }
}
