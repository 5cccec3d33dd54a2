// Gatehost while its web member database is away: the program reaches that database through a TCP forwarder
// that the test closes and opens again. A login during the outage is answered with the failure code after the
// bounded wait, instead of waiting for the database; once it is back, logins pass again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LogDemon/tests/DbProxy.h"
#include "LoginSrv/LoginMessages.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginSrv.h"
#include "LoginSrv/SQLSession.h"
#include "LoginSrv/tests/ConsoleLoginMode.h"
#include "common/db/SQLBinding.h"
#include "tools/accounts/AccountAdmin.h"
#include "tools/loginclient/LoginClient.h"
#include "common/tests/TestPaths.h"

namespace
{
sLoginKeyTable Keys()
{
    std::string error;
    return cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error).value();
}

// The private instance's ODBC file with the Port= lines of `dsn` rewritten by `port` (the old port when 0);
// returns the port it had.
std::uint16_t RewriteDsnPort(const std::string& from, const std::string& to, const std::string& dsn,
                             std::uint16_t port)
{
    std::ifstream in(from);
    std::ostringstream out;
    std::string section;
    std::uint16_t old = 0;
    for (std::string line; std::getline(in, line); out << line << "\n")
    {
        if (!line.empty() && line[0] == '[')
            section = line;
        else if (section == "[" + dsn + "]" && line.rfind("Port=", 0) == 0)
        {
            old = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
            line = "Port=" + std::to_string(port ? port : old);
        }
    }
    std::ofstream(to) << out.str();
    return old;
}

TEST(GatehostOutage, ALoginDuringAnOutageIsAnsweredAfterTheBoundedWait)
{
    const char* source = std::getenv("ODBCINI");
    const char* secretPath = std::getenv("NYRA_DB_SECRET");
    ASSERT_TRUE(source && secretPath) << "the database tests need the private instance: eval \"$(scripts/db env)\"";
    const std::string ini =
        (std::filesystem::temp_directory_path() / ("gatehost_odbc_" + std::to_string(getpid()) + ".ini")).string();
    const std::uint16_t serverPort = RewriteDsnPort(source, ini, cLoginSrv::WEB_DSN, 0);
    ASSERT_NE(serverPort, 0);
    cDbProxy proxy(serverPort);
    const std::uint16_t proxyPort = proxy.Open();
    RewriteDsnPort(source, ini, cLoginSrv::WEB_DSN, proxyPort);
    // Before the first connection of the process: the driver manager keeps what it read first.
    setenv("ODBCINI", ini.c_str(), 1);

    std::string error;
    const auto secrets = cLoginSecrets::Load(secretPath, error);
    ASSERT_TRUE(secrets) << error;
    cAccountAdmin admin;
    ASSERT_TRUE(admin.Open(secrets->web.user, secrets->web.password, error)) << error;
    const std::string account = "go" + std::to_string(getpid() % 100'000'000);
    const auto password = admin.Create(account, 3, 20, error);
    ASSERT_TRUE(password) << error;

    const std::uint16_t loginPort = std::uint16_t(40000 + (getpid() % 8000) * 3);
    sLoginConfig config;
    config.serverAddress = config.broadcastRecv = config.broadcastSend = "127.0.0.1";
    config.loginPort = loginPort;
    config.gamePort = std::uint16_t(loginPort + 1);
    config.logPort = std::uint16_t(loginPort + 2);
    cLoginSrv server;
    server.SetJobDelay(0);
    server.SetOutageWait(1'000);
    ASSERT_EQ(server.StartParts(config, *secrets, nyra::test::LoginKeyFile(), 0), 0);
    for (int i = 0; i < 500 && !server.LoginProcess()->Started(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server.LoginProcess()->Started());
    cLoginClient console(Keys());
    ASSERT_TRUE(console.Connect("127.0.0.1", server.LoginProcess()->GetListenPort()));
    SetLoginModeThroughConsole(console, 3); // every level

    auto login = [&] {
        cLoginClient client(Keys(), 30'000);
        EXPECT_TRUE(client.Connect("127.0.0.1", server.LoginProcess()->GetListenPort()));
        EXPECT_TRUE(client.IdLogin(account, *password));
        return client.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    };
    proxy.Close();
    const auto during = login();
    ASSERT_TRUE(during);
    EXPECT_EQ(during->Code(), std::optional<std::uint32_t>(LOGIN_CODE_REFUSED));

    proxy.Open(proxyPort);
    const auto after = login();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->As<sLoginResult>());

    server.Stop();
    struct
    {
        char id[17];
    } row{};
    account.copy(row.id, sizeof(row.id) - 1);
    static constexpr SQLField kId[] = {sqlrec::In(0, sqlrec::text(16))};
    cSQLSession web;
    ASSERT_TRUE(web.Open(cLoginSrv::WEB_DSN, secrets->web.user, secrets->web.password, error)) << error;
    web.Statement().SetRecordCapacity(sizeof(row));
    EXPECT_TRUE(SQL_SUCCEEDED(RunProcedure(web.Statement(), "DELETE FROM member_account WHERE id_loginid = ?",
                                                   reinterpret_cast<char*>(&row), kId)));
    std::filesystem::remove(ini);
}
} // namespace
