// Gatehost end to end on the private database: the program object starts its real parts (both database pools,
// the UDP link, the client endpoint on a free port); the test kit's login client logs in through the cipher, a
// fake world server reports channel status, and a bare socket stands in for the log collector.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <asio.hpp>

#include "tools/testkit/ChannelLock.h"
#include "LoginSrv/CaptchaUpload.h"
#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginSrv.h"
#include "LoginSrv/SQLSession.h"
#include "LoginSrv/TextField.h"
#include "LoginSrv/tests/ConsoleLoginMode.h"
#include "common/net/ServerMessages.h"
#include "common/db/SQLBinding.h"
#include "common/log/LogRecords.h"
#include "common/net/UdpPacketHeader.h"
#include "common/tests/FreePorts.h"
#include "tools/accounts/AccountAdmin.h"
#include "tools/loginclient/FakeWorldServer.h"
#include "tools/loginclient/LoginClient.h"
#include "tools/testkit/LinkPeer.h"
#include "common/tests/TestPaths.h"

using namespace sqlrec;

namespace
{
sLoginKeyTable Keys()
{
    std::string error;
    return cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error).value();
}

sLoginSecrets Secrets()
{
    const char* path = std::getenv("NYRA_DB_SECRET");
    std::string error;
    auto secrets = path ? cLoginSecrets::Load(path, error) : std::nullopt;
    if (!secrets)
        ADD_FAILURE() << "the database tests need the private instance: eval \"$(scripts/db env)\" (" << error << ")";
    return secrets.value_or(sLoginSecrets{});
}

// Statements of the test itself on the member or web member database, with bound values only.
class cTestDatabase
{
public:
    explicit cTestDatabase(const char* dsn)
    {
        const sLoginSecrets secrets = Secrets();
        std::string error;
        mOpen = mSession.Open(dsn, secrets.member.user, secrets.member.password, error);
        EXPECT_TRUE(mOpen) << error;
    }
    // Runs text with the record's fields bound as params; reads the first row into columns when given.
    SQLRETURN Run(const char* text, char* record, std::span<const SQLField> params,
                  std::span<const SQLField> columns = {}, char* row = nullptr)
    {
        if (!mOpen)
            return SQL_ERROR;
        mSession.Statement().SetRecordCapacity(4096);
        cSQLCall call(mSession.Statement(), record);
        call.Bind(params);
        SQLRETURN result = call.ExecDirect(text);
        if (SQL_SUCCEEDED(result) && !columns.empty())
            result = call.FetchRow(columns, row);
        return call.Drain(result);
    }
    cSQLSession& Session() { return mSession; }

private:
    cSQLSession mSession;
    bool mOpen = false;
};

// GP_MEMBER_CHECK as a world server calls it for a connecting client on channel 1/7: its result code, and the
// level it returned.
std::int32_t MemberCheck(cTestDatabase& member, std::uint32_t loginIdx, std::uint32_t memberIdx,
                         std::int8_t* level = nullptr)
{
    struct
    {
        std::int32_t login, member, server, channel, lastChannel, character;
        std::int8_t flag, level;
        std::int32_t pc, result;
    } check{std::int32_t(loginIdx), std::int32_t(memberIdx), 1, 7, 0, 0, 0, 0, 0, -1};
    static constexpr SQLField kCheck[] = {In(0, i32),  In(4, i32),  In(8, i32),  In(12, i32), Out(16, i32),
                                          Out(20, i32), Out(24, i8), Out(25, i8), Out(28, i32), Out(32, i32)};
    EXPECT_TRUE(SQL_SUCCEEDED(
        member.Run("{call GP_MEMBER_CHECK(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}", reinterpret_cast<char*>(&check), kCheck)));
    if (level)
        *level = check.level;
    return check.result;
}

class GatehostTest : public testing::Test
{
protected:
    // Ports nobody holds, so parallel test runs do not meet.
    const std::array<std::uint16_t, 3> ports = FreeUdpPorts<3>();
    std::uint16_t loginPort = ports[0];
    const std::uint16_t gamePort = ports[1];
    const std::uint16_t logPort = ports[2];
    // The end-to-end runs on channel 7 hand their clients over by its row, which this registration rewrites.
    const cChannelLock channelLock{7};
    // Fixed width, so that one run's cleanup pattern never matches another run's accounts.
    const std::string prefix = [] {
        char text[16];
        std::snprintf(text, sizeof(text), "gh%06d", int(getpid() % 1000000));
        return std::string(text);
    }();

    void SetUp() override
    {
        ASSERT_TRUE(channelLock.Held());
        asio::error_code error;
        logSocket.open(asio::ip::udp::v4(), error);
        logSocket.bind({asio::ip::make_address_v4("127.0.0.1"), logPort}, error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(world.Open());
        const sLoginSecrets secrets = Secrets();
        std::string reason;
        ASSERT_TRUE(admin.Open(secrets.web.user, secrets.web.password, reason)) << reason;
        // The world server's registration of its channel, with the address the hand-over must carry.
        cTestDatabase member("NYRA_MEMBERDB");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(SQL_SUCCEEDED(member.Session().ExecFixed(
            "INSERT INTO TB_CHANNEL (server_num, channel_num, status, address, address_num, port) "
            "VALUES (1, 7, 3, '127.0.0.9', 151000959, 14677) ON DUPLICATE KEY UPDATE status = 3, "
            "address_num = 151000959, port = 14677")));
    }
    void TearDown() override
    {
        if (server)
            server->Stop();
        server.reset();
        cTestDatabase web("WEB_MEMBERDB");
        struct
        {
            char like[20];
        } pattern{};
        std::snprintf(pattern.like, sizeof(pattern.like), "%s%%", prefix.c_str());
        static constexpr SQLField kParams[] = {In(0, text(19))};
        web.Run("DELETE FROM member_account WHERE id_loginid LIKE ?", reinterpret_cast<char*>(&pattern), kParams);
    }

    void Start(bool gameLoginCheck = false)
    {
        sLoginConfig config;
        config.serverAddress = config.broadcastRecv = config.broadcastSend = "127.0.0.1";
        config.gamePort = gamePort;
        config.logPort = logPort;
        config.gameLoginCheck = gameLoginCheck;
        // A test beside this one can take the free login port before the server binds it: start again on another.
        int started = -1;
        for (int attempt = 0; attempt < 3 && started != 0; ++attempt)
        {
            if (attempt > 0)
            {
                server->Stop();
                loginPort = FreeUdpPorts<1>()[0];
                world.SetLoginPort(loginPort);
            }
            config.loginPort = loginPort;
            server = std::make_unique<cLoginSrv>();
            started = server->StartParts(config, Secrets(), nyra::test::LoginKeyFile(), 0);
        }
        ASSERT_EQ(started, 0);
        for (int i = 0; i < 500 && !server->LoginProcess()->Started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(server->LoginProcess()->Started());
        ASSERT_TRUE(world.SendStatus(1, 7, 3));
        ASSERT_TRUE(world.WaitFor(
            [](const auto& received) {
                for (const auto& d : received)
                    if (d.payload.size() == sizeof(sChannelStatusMsg) && d.payload[0] == SERVER_MSG_CHANNEL_STATUS)
                        return true;
                return false;
            },
            5000));
    }

    // An account of this run with the level; returns its password.
    std::string Account(const std::string& suffix, std::uint8_t level, std::int32_t age = 20)
    {
        std::string error;
        const auto password = admin.Create(prefix + suffix, level, age, error);
        EXPECT_TRUE(password) << error;
        return password.value_or("");
    }

    std::unique_ptr<cLoginClient> Client()
    {
        auto client = std::make_unique<cLoginClient>(Keys(), 10'000);
        EXPECT_TRUE(client->Connect("127.0.0.1", server->LoginProcess()->GetListenPort()));
        return client;
    }

    std::optional<sLoginReply> Login(cLoginClient& client, const std::string& account, const std::string& password)
    {
        EXPECT_TRUE(client.IdLogin(account, password));
        return client.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    }

    void SetMode(std::uint32_t mode)
    {
        auto console = Client();
        SetLoginModeThroughConsole(*console, mode);
    }

    // Logs the run's account in and chooses server 1: the login's result once the choice is answered 0.
    std::optional<sLoginResult> HandOver(cLoginClient& client, const std::string& suffix, const std::string& password)
    {
        const auto reply = Login(client, prefix + suffix, password);
        const auto result = reply ? reply->As<sLoginResult>() : std::nullopt;
        if (!result || !client.ChooseServer(1))
            return std::nullopt;
        const auto choice = client.ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT);
        return choice && choice->Code() == 0u ? result : std::nullopt;
    }

    // The login's come-in-game row expires, as it does 60 s after the hand-over when no world server took it up.
    void ExpireComeInGame(std::uint32_t loginIdx)
    {
        cTestDatabase member("NYRA_MEMBERDB");
        struct
        {
            std::int32_t login;
        } row{std::int32_t(loginIdx)};
        static constexpr SQLField kLogin[] = {In(0, i32)};
        ASSERT_TRUE(SQL_SUCCEEDED(member.Run("UPDATE TB_GAME_TO_GAME SET expires_at = NOW(3) - INTERVAL 1 SECOND "
                                             "WHERE login_idx = ?",
                                             reinterpret_cast<char*>(&row), kLogin)));
    }

    // Takes the log records that arrived: member records (kind 1) and the texts of kind 0.
    void ReadLogRecords()
    {
        std::vector<std::uint8_t> buffer(65536);
        asio::error_code error;
        while (logSocket.available(error) > 0)
        {
            const std::size_t bytes = logSocket.receive(asio::buffer(buffer), 0, error);
            const std::uint8_t* record = buffer.data() + sizeof(UdpPacketHeader);
            if (!error && bytes >= sizeof(UdpPacketHeader) + sizeof(LogMemberRecord) && *record == eLOG_KIND_MEMBER)
            {
                LogMemberRecord member;
                std::memcpy(&member, record, sizeof(member));
                memberEvents.push_back(member);
            }
            else if (!error && bytes >= sizeof(UdpPacketHeader) + sizeof(LogServerRecord) &&
                     *record == eLOG_KIND_SERVER)
                logTexts.emplace_back(reinterpret_cast<const char*>(record) + sizeof(LogServerRecord),
                                      reinterpret_cast<const char*>(buffer.data()) + bytes);
        }
    }

    // Whether a text log line holding `part` arrives within 5 s.
    bool LogLine(const std::string& part)
    {
        for (int i = 0; i < 500; ++i)
        {
            ReadLogRecords();
            for (const std::string& text : logTexts)
                if (text.find(part) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The state the member database holds for channel 1/`channel` (-1: no row).
    int ChannelRowStatus(std::uint32_t channel)
    {
        cTestDatabase member("NYRA_MEMBERDB");
        struct
        {
            std::int32_t channel;
            std::int32_t status;
        } row{std::int32_t(channel), -1};
        static constexpr SQLField kChannel[] = {In(0, i32)};
        static constexpr SQLField kStatus[] = {Col(4, i32)};
        EXPECT_TRUE(SQL_SUCCEEDED(member.Run("SELECT status FROM TB_CHANNEL WHERE server_num = 1 AND channel_num = ?",
                                             reinterpret_cast<char*>(&row), kChannel, kStatus,
                                             reinterpret_cast<char*>(&row))));
        return row.status;
    }

    // The member of account `suffix` after one login whose logout (event 255) has been logged; 0 on failure.
    std::uint32_t LoggedInAndOut(const std::string& suffix, const std::string& password)
    {
        std::uint32_t memberIdx = 0;
        {
            auto client = Client();
            const auto reply = Login(*client, prefix + suffix, password);
            const auto result = reply ? reply->As<sLoginResult>() : std::nullopt;
            if (!result)
                return 0;
            memberIdx = result->memberIdx;
        }
        // The logout record comes by datagram once the login server has seen the close: waited for, generously.
        for (int i = 0; i < 3000 && MemberEvents(memberIdx, 255) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return MemberEvents(memberIdx, 255) == 1 ? memberIdx : 0;
    }

    // Member log records (kind 1, success) received so far with this event, for this member.
    int MemberEvents(std::uint32_t memberIdx, std::uint8_t event)
    {
        ReadLogRecords();
        int count = 0;
        for (const LogMemberRecord& record : memberEvents)
            count += record.memberIdx == memberIdx && record.event == event && record.audit == 0;
        return count;
    }

    asio::io_context io;
    asio::ip::udp::socket logSocket{io};
    std::vector<LogMemberRecord> memberEvents;
    std::vector<std::string> logTexts;
    cFakeWorldServer world{"127.0.0.1", gamePort, loginPort};
    cAccountAdmin admin;
    std::unique_ptr<cLoginSrv> server;
};
} // namespace

TEST_F(GatehostTest, LoginThroughTheCipherWrongPasswordAndTheSixthFailure)
{
    Start();
    const std::string password = Account("a", 1);
    auto client = Client();
    const auto reply = Login(*client, prefix + "a", password);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->payload.size(), sizeof(sLoginResult));
    const auto result = reply->As<sLoginResult>();
    EXPECT_EQ(result->code, 0u);
    EXPECT_NE(result->memberIdx, 0u);
    EXPECT_EQ(result->key, result->memberIdx);
    EXPECT_NE(result->loginIdx, 0u);

    auto other = Client();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Login(*other, prefix + "a", "wrong-password")->Code(), 3u) << i;
    ASSERT_TRUE(other->IdLogin(prefix + "a", "wrong-password"));
    EXPECT_TRUE(other->Frames().WaitClosed());
}

TEST_F(GatehostTest, LoginModeTable)
{
    Start();
    const std::uint8_t levels[] = {1, 3, 4, 5};
    std::map<std::uint8_t, std::string> passwords;
    for (std::uint8_t level : levels)
        passwords[level] = Account("l" + std::to_string(level), level);
    const struct
    {
        std::uint32_t mode;
        std::uint8_t level;
        std::uint32_t code;
    } cases[] = {{0, 1, 0}, {0, 5, 2}, {1, 5, 0}, {1, 4, 2}, {2, 4, 0}, {2, 3, 2}, {3, 3, 0}};
    for (const auto& c : cases)
    {
        SetMode(c.mode);
        auto client = Client();
        const auto reply = Login(*client, prefix + "l" + std::to_string(c.level), passwords[c.level]);
        ASSERT_TRUE(reply);
        const std::uint32_t code = reply->As<sLoginResult>() ? 0 : reply->Code().value_or(~0u);
        EXPECT_EQ(code, c.code) << "mode " << c.mode << " level " << int(c.level);
    }
}

TEST_F(GatehostTest, GameLoginCheckAdmitsLevelsOneAndFiveByPasswordOnly)
{
    Start(true);
    SetMode(3);
    const std::string four = Account("g4", 4), five = Account("g5", 5);
    {
        auto client = Client();
        EXPECT_EQ(Login(*client, prefix + "g4", four)->Code(), 2u);
        auto admitted = Client();
        EXPECT_TRUE(Login(*admitted, prefix + "g5", five)->As<sLoginResult>());
    }
    // The launcher path of the same level-4 account passes: the launcher session is the web site's row.
    cTestDatabase web("WEB_MEMBERDB");
    struct
    {
        char id[33];
        char key[5];
    } session{};
    SetText(session.id, prefix + "g4");
    SetText(session.key, "K4K4");
    static constexpr SQLField kParams[] = {In(0, text(32)), In(33, text(4))};
    ASSERT_TRUE(SQL_SUCCEEDED(web.Run("REPLACE INTO launcher_session VALUES (?, ?, NOW() + INTERVAL 1 MINUTE)",
                                      reinterpret_cast<char*>(&session), kParams)));
    auto launcher = Client();
    ASSERT_TRUE(launcher->Launcher(prefix + "g4", "K4K4"));
    const auto reply = launcher->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->As<sLoginResult>()) << "code " << reply->Code().value_or(~0u);
}

TEST_F(GatehostTest, ServerListChoiceHandOverAndLogouts)
{
    Start();
    const std::string password = Account("h", 1);
    const std::string stay = Account("s", 1);
    std::uint32_t handedOver = 0, loginIdx = 0, stayed = 0;
    {
        auto client = Client();
        const auto result = Login(*client, prefix + "h", password)->As<sLoginResult>();
        ASSERT_TRUE(result);
        handedOver = result->memberIdx;
        loginIdx = result->loginIdx;
        ASSERT_TRUE(client->ServerList());
        const auto list = client->ReadUntil(kCategoryUser, NM_USER_SERVER_LIST);
        ASSERT_TRUE(list);
        sServerListHead head;
        std::memcpy(&head, list->payload.data(), sizeof(head));
        ASSERT_EQ(list->payload.size(), sizeof(head) + head.count * sizeof(sServerListEntry));
        bool listed = false;
        for (std::uint32_t i = 0; i < head.count; ++i)
        {
            sServerListEntry entry;
            std::memcpy(&entry, list->payload.data() + sizeof(head) + i * sizeof(entry), sizeof(entry));
            if (entry.server == 1)
                listed = entry.status == 2; // channel running, few users
        }
        EXPECT_TRUE(listed);

        ASSERT_TRUE(client->ChooseServer(1));
        EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT)->Code(), 0u);
        const auto handOver = client->ReadHandOver();
        ASSERT_TRUE(handOver);
        EXPECT_EQ(handOver->address, 151000959u); // as GP_GAME_TO_GAME returned it: 127.0.0.9
        EXPECT_EQ(handOver->port, 14677);
    }
    {
        auto client = Client();
        const auto result = Login(*client, prefix + "s", stay)->As<sLoginResult>();
        ASSERT_TRUE(result);
        stayed = result->memberIdx;
    }
    // The come-in-game row admits the member check on channel 1/7 exactly once.
    cTestDatabase member("NYRA_MEMBERDB");
    std::int8_t level = 0;
    EXPECT_EQ(MemberCheck(member, loginIdx, handedOver, &level), 0);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(MemberCheck(member, loginIdx, handedOver), 1); // single use

    // One logout for the connection that closed logged in, none for the one handed over.
    for (int i = 0; i < 300 && MemberEvents(stayed, 255) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(MemberEvents(stayed, 255), 1);
    EXPECT_EQ(MemberEvents(handedOver, 255), 0);
    EXPECT_EQ(MemberEvents(handedOver, 0), 1);
}

TEST_F(GatehostTest, ComeInGameRowsExpire)
{
    Start();
    const std::string password = Account("e", 1);
    auto client = Client();
    const auto result = HandOver(*client, "e", password);
    ASSERT_TRUE(result);
    ExpireComeInGame(result->loginIdx);
    cTestDatabase member("NYRA_MEMBERDB");
    EXPECT_EQ(MemberCheck(member, result->loginIdx, result->memberIdx), 2); // expired
}

// A hand-over holds the account while its come-in-game row lives; once the row expires unused (the client never
// reached the world server) the account logs in again at once, even when a login server's start has dropped the
// expired row first.
TEST_F(GatehostTest, AHandOverNeverTakenUpReleasesTheAccountWhenItExpires)
{
    Start();
    const std::string password = Account("u", 1);
    std::uint32_t loginIdx = 0;
    {
        auto client = Client();
        const auto result = HandOver(*client, "u", password);
        ASSERT_TRUE(result);
        loginIdx = result->loginIdx;
        ASSERT_TRUE(client->ReadHandOver());
    }
    auto early = Client();
    EXPECT_EQ(Login(*early, prefix + "u", password)->Code(), 7u);

    ExpireComeInGame(loginIdx);
    // A login server starting meanwhile drops the expired row: it releases the account with it.
    {
        cTestDatabase member("NYRA_MEMBERDB");
        struct
        {
            std::int32_t servers;
        } count{};
        static constexpr SQLField kCount[] = {Out(0, i32)};
        ASSERT_TRUE(SQL_SUCCEEDED(member.Run("{call GP_MATRIX_CREATE(?)}", reinterpret_cast<char*>(&count), kCount)));
    }
    auto late = Client();
    const auto lateReply = Login(*late, prefix + "u", password);
    ASSERT_TRUE(lateReply);
    EXPECT_TRUE(lateReply->As<sLoginResult>()) << lateReply->Code().value_or(0);
}

// Status datagrams do not steer the hand-over: a channel only they name (never registered, or stopped since with
// the address that channel 1/7 has now) is kept out of the table, and the client goes to the running channel,
// whose member check admits it.
TEST_F(GatehostTest, ForgedChannelStatusesDoNotMoveTheHandOver)
{
    // Channels 35 and 36 must stay unregistered meanwhile: the whole-server run registers them (after channel 7,
    // which the fixture holds, in ascending order).
    const cChannelLock forged35{35};
    const cChannelLock forged36{36};
    ASSERT_TRUE(forged35.Held() && forged36.Held());
    {
        cTestDatabase member("NYRA_MEMBERDB");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(SQL_SUCCEEDED(member.Session().ExecFixed(
            "INSERT INTO TB_CHANNEL (server_num, channel_num, status, address, address_num, port) "
            "VALUES (1, 36, 0, '127.0.0.9', 151000959, 14677) ON DUPLICATE KEY UPDATE status = 0, "
            "address_num = 151000959, port = 14677")));
        ASSERT_TRUE(SQL_SUCCEEDED(
            member.Session().ExecFixed("DELETE FROM TB_CHANNEL WHERE server_num = 1 AND channel_num = 35")));
    }
    Start();
    ASSERT_TRUE(world.SendStatus(1, 36, 3));
    ASSERT_TRUE(LogLine("S(01)CH(36)=_RUNNING_S2_ from 127.0.0.1:" + std::to_string(gamePort) +
                        " refused: the channel is not registered"));
    ASSERT_TRUE(world.SendStatus(1, 35, 2));
    ASSERT_TRUE(LogLine("S(01)CH(35)=_RUNNING_S1_ from 127.0.0.1:" + std::to_string(gamePort) +
                        " refused: the channel is not registered"));
    EXPECT_EQ(ChannelRowStatus(36), 0);

    const std::string password = Account("f", 1);
    auto client = Client();
    const auto result = HandOver(*client, "f", password);
    ASSERT_TRUE(result) << "the hand-over went to a channel only status datagrams named";
    const auto handOver = client->ReadHandOver();
    ASSERT_TRUE(handOver);
    EXPECT_EQ(handOver->address, 151000959u);
    EXPECT_EQ(handOver->port, 14677);
    cTestDatabase member("NYRA_MEMBERDB");
    EXPECT_EQ(MemberCheck(member, result->loginIdx, result->memberIdx), 0);
}

// A peer inside the link (a holder of its key) sends statuses for the running channel from an endpoint of its own:
// closing, failed, running and unknown states change nothing, the member database keeps the channel running, and
// a login afterwards is handed over and admitted by the member check.
TEST_F(GatehostTest, StatusesFromAnotherEndpointLeaveTheChannelRunning)
{
    Start();
    cLinkPeer intruder;
    ASSERT_TRUE(intruder.Open());
    const asio::ip::udp::endpoint login(asio::ip::make_address_v4("127.0.0.1"), loginPort);
    const std::string from = "from 127.0.0.1:" + std::to_string(intruder.Port()) +
                             " refused: the channel reports from 127.0.0.1:" + std::to_string(gamePort);
    for (const std::uint8_t state : {CHANNEL_CLOSING, CHANNEL_ERROR, CHANNEL_RUNNING_S4, CHANNEL_REMOVED})
        ASSERT_TRUE(intruder.SendMessage(login, sChannelStatusMsg{SERVER_MSG_CHANNEL_STATUS, ChannelId(1, 7), state}));
    EXPECT_TRUE(LogLine("S(01)CH(07)=_CLOSING_ " + from));
    EXPECT_TRUE(LogLine("S(01)CH(07)=_ERROR_ " + from));
    EXPECT_TRUE(LogLine("S(01)CH(07)=_RUNNING_S4_ " + from));
    EXPECT_TRUE(LogLine("S(01)CH(07)=_UNKNOWN_"));
    EXPECT_EQ(ChannelRowStatus(7), 3);

    const std::string password = Account("i", 1);
    auto client = Client();
    const auto result = HandOver(*client, "i", password);
    ASSERT_TRUE(result);
    ASSERT_TRUE(client->ReadHandOver());
    cTestDatabase member("NYRA_MEMBERDB");
    EXPECT_EQ(MemberCheck(member, result->loginIdx, result->memberIdx), 0);
}

TEST(CaptchaUpload, SkipsCommentsStoresSixHundredAndFailsCleanlyWithoutAList)
{
    const auto folder = std::filesystem::temp_directory_path() / ("gatehost-captcha-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "captcha");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        std::ofstream list("captcha/captcha.txt");
        list << "// answers and images\n\n\r\n";
        for (int i = 0; i < 600; ++i)
        {
            list << "a" << i << " i" << i << ".bin\n";
            std::ofstream image("captcha/i" + std::to_string(i) + ".bin", std::ios::binary);
            image << "image-" << i;
        }
    }
    const sLoginSecrets secrets = Secrets();
    std::string error;
    EXPECT_TRUE(cCaptchaUpload::Run("NYRA_MEMBERDB", secrets.member.user, secrets.member.password, error)) << error;
    cTestDatabase member("NYRA_MEMBERDB");
    struct
    {
        std::int32_t count;
    } rows{-1};
    static constexpr SQLField kCount[] = {Col(0, i32)};
    ASSERT_TRUE(SQL_SUCCEEDED(member.Run("SELECT COUNT(*) FROM TB_CAPTCHA", nullptr, {}, kCount,
                                         reinterpret_cast<char*>(&rows))));
    EXPECT_EQ(rows.count, 600);

    std::filesystem::remove("captcha/captcha.txt");
    EXPECT_FALSE(cCaptchaUpload::Run("NYRA_MEMBERDB", secrets.member.user, secrets.member.password, error));
    ASSERT_TRUE(SQL_SUCCEEDED(member.Run("SELECT COUNT(*) FROM TB_CAPTCHA", nullptr, {}, kCount,
                                         reinterpret_cast<char*>(&rows))));
    EXPECT_EQ(rows.count, 0); // emptied, then the missing list stopped the upload
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST_F(GatehostTest, LinkedAccountComesBackWithTheLogin)
{
    Start();
    const std::string password = Account("t", 1);
    const std::uint32_t memberIdx = LoggedInAndOut("t", password);
    ASSERT_NE(memberIdx, 0u);

    // As a world server stores it: 0x1008 GP_MEMBER_TWITTER +0 i32 member; +4 text100 id; +105 text100 password
    cTestDatabase member("NYRA_MEMBERDB");
    struct
    {
        std::int32_t member;
        char id[101];
        char password[101];
    } linked{std::int32_t(memberIdx), {}, {}};
    SetText(linked.id, std::string(20, 'i'));
    SetText(linked.password, "linked-secret");
    static constexpr SQLField kParams[] = {In(0, i32), In(4, text(100)), In(105, text(100))};
    ASSERT_TRUE(SQL_SUCCEEDED(
        member.Run("{call GP_MEMBER_TWITTER(?, ?, ?)}", reinterpret_cast<char*>(&linked), kParams)));

    auto client = Client();
    const auto result = Login(*client, prefix + "t", password)->As<sLoginResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(TextOf(result->twitterId), std::string(20, 'i'));
    EXPECT_EQ(TextOf(result->twitterPassword), "linked-secret");
    EXPECT_EQ(result->twitterPassword[13], '\0'); // NUL-padded to the end of its slot
    EXPECT_EQ(result->twitterPassword[64], '\0');
}

// An account from before the stored texts (salted SHA-256 iterated 8,192 times) still logs in; that login stores
// the password's argon2id text in its place, and later logins check that one.
TEST_F(GatehostTest, OlderPasswordHashLogsInAndIsStoredAnewAsArgon2id)
{
    Start();
    SetMode(3);
    struct
    {
        char id[17];
        char password[17];
    } account{};
    const std::string id = prefix + "old";
    id.copy(account.id, 16);
    std::string("older-pw-1").copy(account.password, 16);
    static constexpr SQLField kAccount[] = {In(0, text(16)), In(17, text(16))};
    cTestDatabase web("WEB_MEMBERDB");
    ASSERT_TRUE(SQL_SUCCEEDED(web.Run(
        "INSERT INTO member_account (id_loginid, pw_salt, pw_hash, pw_rounds, s_level, age) "
        "SELECT ?, s, fn_password_hash(s, ?, 8192), 8192, 3, 20 FROM (SELECT RANDOM_BYTES(16) AS s) AS t",
        reinterpret_cast<char*>(&account), kAccount)));
    // The stored text as the login server reads it.
    auto stored = [&] {
        struct
        {
            char id[17];
            char text[256];
        } lookup{};
        id.copy(lookup.id, 16);
        static constexpr SQLField kGet[] = {In(0, text(16)), Out(17, text(255))};
        EXPECT_TRUE(SQL_SUCCEEDED(web.Run("{call sp_password_get(?, ?)}", reinterpret_cast<char*>(&lookup), kGet)));
        return std::string(lookup.text);
    };
    EXPECT_EQ(stored().rfind("$nyra-sha256$r=8192$", 0), 0u) << stored();

    for (int login = 0; login < 2; ++login)
    {
        auto client = Client();
        const auto reply = Login(*client, id, "older-pw-1");
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->As<sLoginResult>()) << login;
        const std::string text = stored();
        EXPECT_EQ(text.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << text;
    }
    auto other = Client();
    EXPECT_EQ(Login(*other, id, "older-pw-2")->Code(), 3u);
}

// A failed anti-macro trial bars the member's logins for its hours (the world server's 0x1010 runs both
// procedures); Gatehost passes the member login's code 9 on and logs the refusal, and the member logs in again
// once the bar has run out.
TEST_F(GatehostTest, AFailedTrialBarsTheLoginUntilItsTimeHasRun)
{
    Start();
    const std::string password = Account("p", 1);
    const std::uint32_t memberIdx = LoggedInAndOut("p", password);
    ASSERT_NE(memberIdx, 0u);

    cTestDatabase member("NYRA_MEMBERDB");
    struct
    {
        std::int32_t member;
        std::int32_t flag;
        std::int32_t count;
    } limit{std::int32_t(memberIdx), 1, 0};
    static constexpr SQLField kCount[] = {In(0, i32), In(4, i32), InOut(8, i32)};
    static constexpr SQLField kTime[] = {In(0, i32), InOut(8, i32)};
    ASSERT_TRUE(SQL_SUCCEEDED(member.Run("{call GP_MEMBER_LOGIN_LIMIT_COUNT(?, ?, ?)}",
                                         reinterpret_cast<char*>(&limit), kCount)));
    ASSERT_EQ(limit.count, 1);
    ASSERT_TRUE(SQL_SUCCEEDED(
        member.Run("{call GP_MEMBER_LOGIN_LIMIT_TIME(?, ?)}", reinterpret_cast<char*>(&limit), kTime)));

    {
        auto client = Client();
        const auto reply = Login(*client, prefix + "p", password);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Code(), 9u);
        EXPECT_FALSE(reply->As<sLoginResult>()); // a refusal, not the login result
        bool refusalLogged = false;
        for (int i = 0; i < 300 && !refusalLogged; ++i)
        {
            ReadLogRecords();
            for (const LogMemberRecord& record : memberEvents)
                refusalLogged |= record.memberIdx == memberIdx && record.event == 0 && record.audit == 1;
            if (!refusalLogged)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(refusalLogged);
    }

    struct
    {
        std::int32_t member;
    } row{std::int32_t(memberIdx)};
    static constexpr SQLField kMember[] = {In(0, i32)};
    ASSERT_TRUE(SQL_SUCCEEDED(member.Run("UPDATE TB_MEMBER_TRIAL SET blocked_until = NOW() - INTERVAL 1 SECOND "
                                         "WHERE member_idx = ?",
                                         reinterpret_cast<char*>(&row), kMember)));
    auto client = Client();
    const auto result = Login(*client, prefix + "p", password)->As<sLoginResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, 0u);
    EXPECT_EQ(result->memberIdx, memberIdx);
}
