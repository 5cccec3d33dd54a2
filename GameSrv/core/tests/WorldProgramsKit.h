#pragma once
// Gatehost, Chronicler and one or more Worldhost channels of server 1 as programs on loopback with the private
// database, for the end-to-end tests. Each run takes free link ports and loopback addresses of its own; every
// world server is a channel (mChannel, then mOtherChannels) with its own folder and configuration, and the link
// datagrams go to the loopback broadcast address, so that every channel and the login server hear each other. The
// member database's channel rows are shared by all runs, so runs on the same channel take turns (cChannelLock);
// test files still spread over the channels so that they can run side by side:
// 1 Worldhost_e2etest, 2 WorldLink_e2etest, 4 PreGame_e2etest, 6 Walk_e2etest, 8 MonsterBots_e2etest, 11 and 12
// TalkChannels_e2etest, 13 and 14 Inventory_e2etest, 15 and 16 PartyBoard_e2etest, 17 and 18 ChannelChange_e2etest,
// 21 and 22 PartyChannels_e2etest, 23 Portal_e2etest, 25 and 26 GuildChannels_e2etest, 27 and 28 GuildStorage_e2etest,
// 29 and 30 Inventory_e2etest's talk run, 33 and 34 Play_e2etest, 35 and 36 Mail_e2etest,
// 37 and 38 Trade_e2etest, 41 Combat_e2etest, 7 and 9 Trade_e2etest's stalls, 3 and 5 Exchange_e2etest and with 102
// LinkWorlds_e2etest, 101, 200, 501 and 102 InstanceServers_e2etest, 20 and 24
// Skills_e2etest, 19 Consign_e2etest, 10 Influences_e2etest, 31 and 32 Mail_e2etest's deposit run, 42
// SkillFight_e2etest, 39 and 40 GuildRestart_e2etest, 39 Cheats_e2etest, 23 ItemPickUp_e2etest, 41 and 37
// SentryFight_e2etest, 40 PartyKill_e2etest, 30 Gathering_e2etest, 39 and 40 GameMasters_e2etest, 12 and 200,
// 11 and 501 ThemeRooms_e2etest, 10 ItemSeal_e2etest, 19 and 101 PvPEvent_e2etest.
// The run's accounts (mAccountLevels) and their login clients, and bots that enter the world through the login
// server's hand-over and the character screen.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameSrv/core/process/GameSrv.h"
#include "tools/testkit/ChannelLock.h"
#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/ProgramRun.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginSecrets.h"
#include "LoginSrv/tests/ConsoleLoginMode.h"
#include "common/tests/FreePorts.h"
#include "common/tests/TempFolder.h"
#include "common/tests/TestConnection.h"
#include "tools/accounts/AccountAdmin.h"
#include "tools/loginclient/LoginClient.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"
#include "common/tests/TestPaths.h"

inline void CopySecret(const std::filesystem::path& to)
{
    std::filesystem::copy_file(std::getenv("NYRA_DB_SECRET"), to);
    ::chmod(to.c_str(), 0600);
}

inline std::string DottedText(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    const in_addr addr{address};
    ::inet_ntop(AF_INET, &addr, text, sizeof(text));
    return text;
}

class WorldProgramsRun : public ::testing::Test
{
protected:
    // What the login server hands a client over with: the world server's address and the client's indexes.
    struct HandOver
    {
        std::string host;
        std::uint16_t port = 0;
        std::uint32_t loginIdx = 0;
        std::uint32_t memberIdx = 0;
    };
    // A bot in the world and its character.
    struct InWorld
    {
        std::unique_ptr<cPreGameBot> bot;
        std::int32_t characterIdx = 0;
    };

    // The next frame of that kind the bot receives, read as its record; none when it did not come or is short.
    template <class Record>
    static std::optional<Record> AwaitRecord(InWorld& in, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(in.bot->Client(), category, protocol);
        if (!frame || frame->payload.size() < sizeof(Record))
            return std::nullopt;
        Record record;
        std::memcpy(&record, frame->payload.data(), sizeof(record));
        return record;
    }

    // The speaker sends a talk request (built by the talk kit); every hearer reads that kind of line with the text.
    static void TalkHeard(InWorld& speaker, const std::string& request, std::uint8_t protocol,
                          const std::u16string& text, std::initializer_list<InWorld*> hearers)
    {
        ASSERT_TRUE(speaker.bot->Client().Send(request.data(), request.size()));
        for (InWorld* hearer : hearers)
        {
            const auto line = chat::Await(hearer->bot->Client(), NM_CHAT, protocol);
            ASSERT_TRUE(line) << hearer->bot->Client().LastError();
            EXPECT_EQ(line->text, text);
        }
    }

    void SetUp() override
    {
        ASSERT_NE(std::getenv("NYRA_DB_SECRET"), nullptr) << "the private database instance must run";
        std::vector<std::uint32_t> channels{mChannel};
        channels.insert(channels.end(), mOtherChannels.begin(), mOtherChannels.end());
        std::sort(channels.begin(), channels.end());
        channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
        for (const std::uint32_t channel : channels)
        {
            mChannelLocks.push_back(std::make_unique<cChannelLock>(channel));
            ASSERT_TRUE(mChannelLocks.back()->Held()) << "channel " << channel << "'s lock";
        }
        ASSERT_TRUE(mLogDb.Connected());
        const auto last = mLogDb.Query("SELECT COALESCE(MAX(id), 0) FROM TB_SERVER_EVENT");
        ASSERT_FALSE(last.empty());
        mFirstEvent = last[0][0];
        const auto udp = FreeUdpPorts<3>();
        std::ostringstream ports;
        ports << "LOGIN_PORT: " << udp[0] << "\nGAME_PORT: " << udp[1] << "\nLOG_PORT: " << udp[2] << "\n";
        mLoginAddress = FreeLoopbackAddress(kLoginPort);
        const auto worldAddresses = FreeLoopbackAddresses(cGameSrv::CLIENT_PORT, 1 + mOtherChannels.size());
        mWorldAddress = worldAddresses[0];

        std::ofstream(chronicler.Folder() / "Chronicler.cfg")
            << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n" << ports.str();
        ASSERT_TRUE(chronicler.Start({"/TEST"}));
        ASSERT_TRUE(chronicler.WaitFor("Running the Server in Console mode.")) << chronicler.Console();

        std::ofstream(gatehost.Folder() / "Gatehost.cfg")
            << "LOGIN_SERVER_ADDRESS(IPv4): " << mLoginAddress << "\nLOGIN_BROADCAST_RECV(IPv4): 127.0.0.1\n"
            << "LOGIN_BROADCAST_SEND(IPv4): " << LINK_BROADCAST << "\n"
            << ports.str() << "GAME_LOGIN_CHECK: 0\n" << mServerLines;
        std::filesystem::copy_file(nyra::test::LoginKeyFile(), gatehost.Folder() / cLoginCipher::KEY_FILE);
        CopySecret(gatehost.Folder() / "Gatehost.secret");
        ASSERT_TRUE(gatehost.Start({"/TEST"}));
        ASSERT_TRUE(gatehost.WaitFor("Running the Server in Console mode.")) << gatehost.Console();

        for (std::size_t i = 0; i < mOtherChannels.size(); ++i)
        {
            const std::string number = std::to_string(mOtherChannels[i]);
            mOtherWorlds.push_back({worldAddresses[i + 1], mService + "_" + number,
                                    std::make_unique<cProgramRun>(folder.Path() / ("world" + number),
                                                                  WORLDHOST_PROGRAM)});
        }
        for (std::size_t i = 0; i < WorldCount(); ++i)
            WriteWorldFolder(i, ports.str());

        std::string error;
        const auto secrets = cLoginSecrets::Load(std::getenv("NYRA_DB_SECRET"), error);
        ASSERT_TRUE(secrets) << error;
        ASSERT_TRUE(mAccounts.Open(secrets->web.user, secrets->web.password, error)) << error;
        for (const auto& [suffix, level] : mAccountLevels)
        {
            const std::string account = mAccount + suffix;
            const auto password = mAccounts.Provide(account, level, 20, error); // perhaps left by an earlier run
            ASSERT_TRUE(password) << error;
            mPasswords[suffix] = *password;
        }
        mKeys = cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error);
        ASSERT_TRUE(mKeys) << error;
        const auto table = LoadScrambleTable(std::string(nyra::test::SourceDir()) + "/data/Script/PayloadScramble.txt", error);
        ASSERT_TRUE(table) << error;
        mScramble = *table;
    }
    void TearDown() override
    {
        for (std::size_t i = WorldCount(); i-- > 0;)
            World(i).End();
        gatehost.End();
        chronicler.End();
        mChannelLocks.clear();
    }

    // The run's world servers: 0 is `world` on mChannel, then one per entry of mOtherChannels.
    std::size_t WorldCount() const { return 1 + mOtherWorlds.size(); }
    std::uint32_t Channel(std::size_t i) const { return i == 0 ? mChannel : mOtherChannels.at(i - 1); }
    cProgramRun& World(std::size_t i) { return i == 0 ? world : *mOtherWorlds.at(i - 1).program; }
    const std::string& WorldAddress(std::size_t i) const
    {
        return i == 0 ? mWorldAddress : mOtherWorlds.at(i - 1).address;
    }
    const std::string& WorldService(std::size_t i) const
    {
        return i == 0 ? mService : mOtherWorlds.at(i - 1).service;
    }

    // Starts every world server and waits until the login server runs each channel. A world server started again
    // passes through the runnable state, so only the login server's lines after this start count.
    void StartWorlds()
    {
        std::vector<std::size_t> all(WorldCount());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        StartWorlds(all);
    }
    // StartWorlds for some of the world servers only (the others may start later, e.g. after content edits).
    void StartWorlds(const std::vector<std::size_t>& worlds)
    {
        const auto last = mLogDb.Query("SELECT COALESCE(MAX(id), 0) FROM TB_SERVER_EVENT");
        ASSERT_FALSE(last.empty());
        const std::string since = last[0][0];
        for (const std::size_t i : worlds)
            ASSERT_TRUE(World(i).Start({"/TEST", "-DEF", WorldService(i)}));
        for (const std::size_t i : worlds)
        {
            ASSERT_TRUE(World(i).WaitFor("Running the Server in Console mode."))
                << World(i).Console() << WorldLog(i);
            ASSERT_TRUE(
                logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_", Channel(i), since); }, 90))
                << "channel " << Channel(i) << "\n" << World(i).Console() << WorldLog(i);
        }
    }

    // Whether a login server's line about `channel` of server 1 ending in `state` has been stored (after event
    // `since`, by default after the run's start).
    bool LoginServerLogged(const std::string& state, std::uint32_t channel = 0, const std::string& since = {})
    {
        char number[16];
        std::snprintf(number, sizeof(number), "%02u", channel != 0 ? channel : mChannel);
        return !mLogDb
                    .Query("SELECT id FROM TB_SERVER_EVENT WHERE id > " + (since.empty() ? mFirstEvent : since) +
                           " AND service_name = 'LoginServer' AND message = 'cLoginProcess::ChannelStatus:S(01)CH(" +
                           number + ")=" + state + "'")
                    .empty();
    }
    // The lines world server i has sent to the collector so far, in their order.
    std::vector<std::string> WorldLines(std::size_t i = 0)
    {
        std::vector<std::string> lines;
        for (const auto& row : mLogDb.Query("SELECT message FROM TB_SERVER_EVENT WHERE id > " + mFirstEvent +
                                            " AND service_name = '" + WorldService(i) + "' ORDER BY log_time"))
            lines.push_back(row.at(0));
        return lines;
    }
    bool WorldServerLogged(const std::string& line)
    {
        const auto lines = WorldLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // World server i's lines as text, one a line (why a start failed, for example).
    std::string WorldLog(std::size_t i)
    {
        std::string text;
        for (const std::string& line : WorldLines(i))
            text += line + "\n";
        return text;
    }
    // A logged-in client of one of this run's accounts.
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
    // The login server's login mode, set through its console as an operator does (3 admits every level).
    void SetLoginMode(std::uint32_t mode)
    {
        cLoginClient console(*mKeys, 10'000);
        ASSERT_TRUE(console.Connect(mLoginAddress));
        SetLoginModeThroughConsole(console, mode);
    }
    // Account `suffix` logged in, server 1 chosen and handed over to the channel the login server picks; the
    // login client stays connected until the run ends.
    std::optional<HandOver> HandedOver(const std::string& suffix)
    {
        auto client = std::make_unique<cLoginClient>(*mKeys, 10'000);
        if (!client->Connect(mLoginAddress) || !client->IdLogin(mAccount + suffix, mPasswords[suffix]))
            return std::nullopt;
        const auto reply = client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
        const auto login = reply ? reply->As<sLoginResult>() : std::nullopt;
        if (!login || login->code != 0 || !client->ChooseServer(1))
            return std::nullopt;
        const auto handOver = client->ReadHandOver();
        if (!handOver)
            return std::nullopt;
        mLogins.push_back(std::move(client));
        mMembers[suffix] = login->memberIdx;
        return HandOver{DottedText(handOver->address), handOver->port, login->loginIdx, login->memberIdx};
    }
    // Account `suffix` through the login server's hand-over and the character screen into the world on `channel`
    // with a new character `name`, its only one (choosing is a server move, to `channel`'s world server, whose
    // member check then names the character); no bot on any failure, which is reported. `beforeChoice` runs with
    // the new character's index before it is chosen.
    InWorld EnteredWorld(const std::string& suffix, const std::u16string& name, std::uint32_t channel,
                         const std::function<void(std::int32_t)>& beforeChoice = {})
    {
        const auto handOver = HandedOver(suffix);
        if (!handOver)
            return Failed("account " + suffix + " was not handed over");
        EXPECT_NE(WorldOf(handOver->host), WorldCount()) << handOver->host << " is none of the run's world servers";
        cPreGameBot screen(mScramble, handOver->loginIdx, handOver->memberIdx);
        if (!screen.Enter(handOver->host, handOver->port))
            return Failed("account " + suffix + " did not reach the character screen: " + screen.LastError());
        if (const auto created = screen.Create(name, 0, 1000); created != 0)
            return Failed("no new character of " + suffix + ": " +
                          (created ? "answer " + std::to_string(*created) : screen.LastError()));
        const auto list = screen.List();
        if (!list || list->size() != 1)
            return Failed("account " + suffix + " does not list its one character: " +
                          (list ? std::to_string(list->size()) + " listed" : screen.LastError()));
        char16_t listed[CHARACTER_NAME_UNITS];
        std::memcpy(listed, list->front().name, sizeof(listed));
        EXPECT_EQ(std::u16string(listed), name);
        const std::int32_t character = list->front().characterIdx;
        if (beforeChoice)
            beforeChoice(character);
        const auto move = screen.Choose(channel, static_cast<std::uint32_t>(character));
        if (!move)
            return Failed("no server move of " + suffix + ": " + screen.LastError());
        const std::size_t target = WorldOf(DottedText(move->address));
        EXPECT_TRUE(target < WorldCount() && Channel(target) == channel) << DottedText(move->address);
        auto bot = std::make_unique<cPreGameBot>(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto in = bot->Enter(DottedText(move->address), move->port) ? bot->GameIn(5) : std::nullopt;
        if (!in || in->result != 0 || in->channelNo != channel)
            return Failed("account " + suffix + " did not enter channel " + std::to_string(channel) + ": " +
                          bot->LastError());
        return {std::move(bot), character};
    }
    // Account `suffix`'s existing character chosen again and taken into the world on `channel` (by default the
    // run's channel); no bot on any failure, which is reported.
    InWorld ReEntered(const std::string& suffix, std::int32_t character, std::uint32_t channel = 0)
    {
        if (channel == 0)
            channel = mChannel;
        // The world server lets the member's login go only when the last session's logout has stored everything;
        // a new login before that is refused as a second one.
        if (const auto member = mMembers.find(suffix); member != mMembers.end())
        {
            cTestConnection memberDb{"NYRA_MEMBERDB"};
            const std::string login =
                "SELECT COUNT(*) FROM TB_LOGIN WHERE member_idx = " + std::to_string(member->second);
            if (!logtest::WaitUntil([&] { return QueryNumber(memberDb, login) == 0; }, 60))
                return Failed("account " + suffix + "'s last login was not let go");
        }
        const auto handOver = HandedOver(suffix);
        if (!handOver)
            return Failed("account " + suffix + " was not handed over");
        cPreGameBot screen(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto move = screen.Enter(handOver->host, handOver->port) && screen.List()
                              ? screen.Choose(channel, static_cast<std::uint32_t>(character))
                              : std::nullopt;
        if (!move)
            return Failed("no server move of " + suffix + ": " + screen.LastError());
        auto bot = std::make_unique<cPreGameBot>(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto in = bot->Enter(DottedText(move->address), move->port) ? bot->GameIn(5) : std::nullopt;
        if (!in || in->result != 0 || in->channelNo != channel)
            return Failed("account " + suffix + " did not come back on channel " + std::to_string(channel) + ": " +
                          bot->LastError());
        return {std::move(bot), character};
    }
    // Where a new character will stand when it is chosen (run it from EnteredWorld's `beforeChoice`).
    static void PlaceCharacter(std::int32_t character, std::uint16_t map, float x, float y)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        const std::string update = "UPDATE TB_CHARACTER SET map_idx = " + std::to_string(map) +
                                   ", pos_x = " + std::to_string(x) + ", pos_y = " + std::to_string(y) +
                                   " WHERE character_idx = " + std::to_string(character);
        cSQLStatement& s = gameDb.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)update.c_str(), SQL_NTS)));
        SQLLEN rows = 0;
        SQLRowCount(s.GetHandle(), &rows);
        EXPECT_EQ(rows, 1);
        s.Reset();
    }
    // The purse a new character will have when it is chosen.
    static void SetMoney(std::int32_t character, std::uint32_t money)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        const std::string update = "UPDATE TB_CHARACTER SET money = " + std::to_string(money) +
                                   " WHERE character_idx = " + std::to_string(character);
        cSQLStatement& s = gameDb.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)update.c_str(), SQL_NTS)));
        s.Reset();
    }
    // A character name unique to this run: `prefix` and the run's tag.
    static std::u16string TaggedName(const std::u16string& prefix)
    {
        const std::string& tag = RunTag();
        return prefix + std::u16string(tag.begin(), tag.end());
    }
    // This run's tag in its accounts' and characters' names: its process number and the ten seconds it started in.
    // The database outlives the runs: with the process number alone, a run whose number an earlier run had used
    // met that run's account (two characters listed) or character name (taken), and failed.
    static const std::string& RunTag()
    {
        static const std::string tag = [] {
            const long long slot = std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count() /
                                   10 % 100000;
            char text[16];
            std::snprintf(text, sizeof(text), "%07d%05lld", static_cast<int>(::getpid() % 10000000), slot);
            return std::string(text);
        }();
        return tag;
    }
    // A number a query answers (its first column), or -1.
    static long long QueryNumber(cTestConnection& db, const std::string& query)
    {
        cSQLStatement& s = db.Statement();
        s.Reset();
        long long value = -1;
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
        {
            SQLBIGINT read = 0;
            SQLLEN length = 0;
            if (SQL_SUCCEEDED(SQLGetData(s.GetHandle(), 1, SQL_C_SBIGINT, &read, sizeof(read), &length)))
                value = read;
        }
        s.Reset();
        return value;
    }
    static void Execute(cTestConnection& db, const std::string& statement)
    {
        cSQLStatement& s = db.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)statement.c_str(), SQL_NTS))) << statement;
        s.Reset();
    }
    // The rows a query answers.
    static int QueryRows(cTestConnection& db, const std::string& query)
    {
        cSQLStatement& s = db.Statement();
        s.Reset();
        int rows = 0;
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)))
            while (SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
                ++rows;
        s.Reset();
        return rows;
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

    // Channel 1 is the other world server tests'; each end-to-end file takes its own (see above).
    std::uint32_t mChannel = 2;
    std::vector<std::uint32_t> mOtherChannels;
    std::string mServerLines; // more lines for the login and world servers' configurations
    std::string mWorldLines;  // more lines for the world servers' configurations only
    // Each world server's link datagrams leave from its own address (as on a machine that runs a whole server),
    // not from 127.0.0.1.
    bool mLinkFromOwnAddress = false;
    // Content files of Script/Resource that this run's world servers read instead of the shipped ones.
    std::map<std::string, std::string> mContentFiles;
    // The run's accounts by suffix and their levels (1: game master; other levels log in only in login mode 3).
    std::map<std::string, std::uint8_t> mAccountLevels{{"a", 1}, {"b", 1}};
    std::string mLoginAddress;
    std::string mWorldAddress;
    logtest::cLogDb mLogDb;
    std::string mFirstEvent;
    const std::string mService = "Link" + std::to_string(::getpid());
    const std::string mAccount = "wl" + RunTag();
    std::map<std::string, std::string> mPasswords;
    // The member index of each account that logged in, by its suffix.
    std::map<std::string, std::uint32_t> mMembers;
    std::optional<sLoginKeyTable> mKeys;
    ScrambleTable mScramble{};
    cAccountAdmin mAccounts;
    std::vector<std::unique_ptr<cLoginClient>> mLogins;
    cTempFolder folder{"worldlink"};
    cProgramRun chronicler{folder.Path() / "log", nyra::test::BuiltProgram("LogDemon/Chronicler")};
    cProgramRun gatehost{folder.Path() / "login", nyra::test::BuiltProgram("LoginSrv/Gatehost")};
    cProgramRun world{folder.Path() / "world", WORLDHOST_PROGRAM};

private:
    // Every program's link datagrams go to every program of the run listening on their port.
    static constexpr const char* LINK_BROADCAST = "127.255.255.255";
    inline static const std::filesystem::path WORLDHOST_PROGRAM =
        std::filesystem::path(nyra::test::ProgramDir()) / "Worldhost";

    struct OtherWorld
    {
        std::string address;
        std::string service;
        std::unique_ptr<cProgramRun> program;
    };

    // A failed step of a bot's way in, reported with what every world server of the run logged (a refused member
    // check or a failed database request says why there).
    InWorld Failed(const std::string& why)
    {
        std::string logs;
        for (std::size_t i = 0; i < WorldCount(); ++i)
            logs += "\nchannel " + std::to_string(Channel(i)) + " logged:\n" + WorldLog(i);
        ADD_FAILURE() << why << logs;
        return {};
    }
    // The index of the world server at that address; WorldCount() for none.
    std::size_t WorldOf(const std::string& address) const
    {
        std::size_t i = 0;
        while (i < WorldCount() && WorldAddress(i) != address)
            ++i;
        return i;
    }

    // World server i's folder: the content, its configuration and its database login.
    void WriteWorldFolder(std::size_t i, const std::string& ports)
    {
        const std::filesystem::path& at = World(i).Folder();
        const std::filesystem::path script = std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script";
        if (mContentFiles.empty())
            std::filesystem::create_directory_symlink(script, at / "Script");
        else
            WriteContent(script, at / "Script", mContentFiles);
        std::ofstream(at / "Worldhost.cfg")
            << "SERVICE_NAME: " << WorldService(i) << "\nSERVER_NO: 1\nCHANNEL_NO: " << Channel(i)
            << "\nGAME_SERVER_ADDRESS(IPv4): " << WorldAddress(i)
            << "\nGAME_BROADCAST_RECV(IPv4): " << (mLinkFromOwnAddress ? WorldAddress(i) : "127.0.0.1")
            << "\nGAME_BROADCAST_SEND(IPv4): " << LINK_BROADCAST
            << "\nGAME_FIREWALL(IPv4): " << WorldAddress(i) << "\nGAME_BILLING(IPv4): 0.0.0.0 0\n"
            << ports << mServerLines << mWorldLines;
        CopySecret(at / "Worldhost.secret");
    }

    std::vector<OtherWorld> mOtherWorlds;
    std::vector<std::unique_ptr<cChannelLock>> mChannelLocks; // held from the set-up to the programs' end
};
