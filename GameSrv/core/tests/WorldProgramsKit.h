#pragma once
// Gatehost, Chronicler and Worldhost as programs on loopback with the private database, for the end-to-end tests:
// each run listens on loopback addresses of its own, the world server on channel mChannel of server 1 (each test
// file its own channel, since the member database's channel rows are shared), two accounts of the run, and their
// login clients.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "GameSrv/core/tests/ProgramRun.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginSecrets.h"
#include "common/tests/TempFolder.h"
#include "tools/accounts/AccountAdmin.h"
#include "tools/loginclient/LoginClient.h"

// The two programs' client ports are fixed (14400, 14600): each run listens on loopback addresses of its own.
inline std::string OwnLoopback(int last)
{
    const int pid = static_cast<int>(::getpid());
    return "127.93." + std::to_string(pid / 250 % 250 + 1) + "." + std::to_string(pid % 250 + last);
}

inline void CopySecret(const std::filesystem::path& to)
{
    std::filesystem::copy_file(std::getenv("NYRA_DB_SECRET"), to);
    ::chmod(to.c_str(), 0600);
}

class WorldProgramsRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("NYRA_DB_SECRET"), nullptr) << "the private database instance must run";
        ASSERT_TRUE(mLogDb.Connected());
        const auto last = mLogDb.Query("SELECT COALESCE(MAX(id), 0) FROM TB_SERVER_EVENT");
        ASSERT_FALSE(last.empty());
        mFirstEvent = last[0][0];
        std::ostringstream ports;
        ports << "LOGIN_PORT: " << mBase << "\nGAME_PORT: " << mBase + 1 << "\nLOG_PORT: " << mBase + 2 << "\n";

        std::ofstream(chronicler.Folder() / "Chronicler.cfg")
            << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n" << ports.str();
        ASSERT_TRUE(chronicler.Start({"/TEST"}));
        ASSERT_TRUE(chronicler.WaitFor("Running the Server in Console mode.")) << chronicler.Console();

        std::ofstream(gatehost.Folder() / "Gatehost.cfg")
            << "LOGIN_SERVER_ADDRESS(IPv4): " << mLoginAddress << "\nLOGIN_BROADCAST_RECV(IPv4): 127.0.0.1\n"
               "LOGIN_BROADCAST_SEND(IPv4): 127.0.0.1\n"
            << ports.str() << "GAME_LOGIN_CHECK: 0\n";
        std::filesystem::copy_file(NYRA_LOGIN_KEY_FILE, gatehost.Folder() / cLoginCipher::KEY_FILE);
        CopySecret(gatehost.Folder() / "Gatehost.secret");
        ASSERT_TRUE(gatehost.Start({"/TEST"}));
        ASSERT_TRUE(gatehost.WaitFor("Running the Server in Console mode.")) << gatehost.Console();

        std::filesystem::create_directory_symlink(std::filesystem::path(NYRA_SOURCE_DIR) / "data" / "Script",
                                                  world.Folder() / "Script");
        std::ofstream(world.Folder() / "Worldhost.cfg")
            << "SERVICE_NAME: " << mService
            << "\nSERVER_NO: 1\nCHANNEL_NO: " << mChannel << "\nGAME_SERVER_ADDRESS(IPv4): " << mWorldAddress
            << "\nGAME_BROADCAST_RECV(IPv4): 127.0.0.1\nGAME_BROADCAST_SEND(IPv4): 127.0.0.1\nGAME_FIREWALL(IPv4): "
            << mWorldAddress << "\nGAME_BILLING(IPv4): 0.0.0.0 0\n"
            << ports.str();
        CopySecret(world.Folder() / "Worldhost.secret");

        std::string error;
        const char* secretPath = std::getenv("NYRA_DB_SECRET");
        const auto secrets = cLoginSecrets::Load(secretPath, error);
        ASSERT_TRUE(secrets) << error;
        ASSERT_TRUE(mAccounts.Open(secrets->web.user, secrets->web.password, error)) << error;
        for (const char* suffix : {"a", "b"})
        {
            const std::string account = mAccount + suffix;
            auto password = mAccounts.Create(account, 1, 20, error);
            if (!password)
                password = mAccounts.ResetPassword(account, error); // left by an earlier run of this process id
            ASSERT_TRUE(password) << error;
            mPasswords[suffix] = *password;
        }
        mKeys = cLoginCipher::LoadKeyTable(NYRA_LOGIN_KEY_FILE, error);
        ASSERT_TRUE(mKeys) << error;
    }
    void TearDown() override
    {
        world.End();
        gatehost.End();
        chronicler.End();
    }

    // Whether a login server's line about this run's channel of server 1 ending in `state` has been stored.
    bool LoginServerLogged(const std::string& state)
    {
        char channel[8];
        std::snprintf(channel, sizeof(channel), "%02u", mChannel);
        return !mLogDb
                    .Query("SELECT id FROM TB_SERVER_EVENT WHERE id > " + mFirstEvent +
                           " AND service_name = 'LoginServer' AND message = 'cLoginProcess::ChannelStatus:S(01)CH(" +
                           channel + ")=" + state + "'")
                    .empty();
    }
    bool WorldServerLogged(const std::string& line)
    {
        for (const auto& row : mLogDb.Query("SELECT message FROM TB_SERVER_EVENT WHERE id > " + mFirstEvent +
                                            " AND service_name = '" + mService + "'"))
            if (row.at(0) == line)
                return true;
        return false;
    }
    // A logged-in client of one of this test's two accounts.
    std::unique_ptr<cLoginClient> LoggedIn(const std::string& suffix)
    {
        auto client = std::make_unique<cLoginClient>(*mKeys, 10'000);
        if (!client->Connect(mLoginAddress) || !client->IdLogin(mAccount + suffix, mPasswords[suffix]))
            return nullptr;
        const auto reply = client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
        if (!reply || !reply->As<sLoginResult>())
            return nullptr;
        return client;
    }
    // Server 1's load byte in the server list, or nothing when it is not listed.
    static std::optional<std::uint8_t> ListedLoad(cLoginClient& client)
    {
        if (!client.ServerList())
            return std::nullopt;
        const auto list = client.ReadUntil(kCategoryUser, NM_USER_SERVER_LIST);
        if (!list || list->payload.size() < sizeof(sServerListHead))
            return std::nullopt;
        sServerListHead head;
        std::memcpy(&head, list->payload.data(), sizeof(head));
        for (std::uint32_t i = 0; i < head.count && sizeof(head) + (i + 1) * sizeof(sServerListEntry) <=
                                                        list->payload.size();
             ++i)
        {
            sServerListEntry entry;
            std::memcpy(&entry, list->payload.data() + sizeof(head) + i * sizeof(entry), sizeof(entry));
            if (entry.server == 1)
                return entry.status;
        }
        return std::nullopt;
    }

    // Channel 1 is the other world server tests'; each end-to-end file takes its own.
    std::uint32_t mChannel = 2;
    const std::string mLoginAddress = OwnLoopback(1);
    const std::string mWorldAddress = OwnLoopback(2);
    logtest::cLogDb mLogDb;
    std::string mFirstEvent;
    const std::uint16_t mBase = static_cast<std::uint16_t>(45000 + (::getpid() % 5000) * 3);
    const std::string mService = "Link" + std::to_string(::getpid());
    const std::string mAccount = "wl" + std::to_string(::getpid() % 1000000);
    std::map<std::string, std::string> mPasswords;
    std::optional<sLoginKeyTable> mKeys;
    cAccountAdmin mAccounts;
    cTempFolder folder{"worldlink"};
    cProgramRun chronicler{folder.Path() / "log", NYRA_CHRONICLER};
    cProgramRun gatehost{folder.Path() / "login", NYRA_GATEHOST};
    cProgramRun world{folder.Path() / "world", std::filesystem::path(NYRA_TEST_PROGRAM_DIR) / "Worldhost"};
};
