// The worldclient program against the real programs with the login server open to players, as scripts/run leaves
// it: `play` takes an account into the world, buys at the shop, kills a monster, picks up its drop and logs out, or
// exits with the refusal's code; `load` takes many accounts in, and its summary's counts are those the world server
// logged.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"

namespace
{
constexpr std::uint32_t USERS_ONLY = 2; // the login mode of the console's "User ON"
constexpr std::uint8_t PLAYER = 4;
constexpr std::uint32_t LOAD_BOTS = 20;

class PlayRun : public WorldProgramsRun
{
protected:
    PlayRun() { mAccountLevels = {{"p", PLAYER}}; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldProgramsRun::SetUp());
        const auto last = mLogDb.Query("SELECT COALESCE(MAX(id), 0) FROM TB_CHARACTER_EVENT");
        ASSERT_FALSE(last.empty());
        mFirstCharacterEvent = last[0][0];
    }

    // worldclient with the command, the target's options for this run and the environment's account.
    int RunWorldclient(std::vector<std::string> arguments, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        for (const std::string& option :
             {std::string("-h"), mLoginAddress, std::string("-K"), nyra::test::LoginKeyFile(), std::string("-k"),
              std::string(nyra::test::SourceDir()) + "/data/Script/PayloadScramble.txt", std::string("-c"),
              std::to_string(mChannel)})
            arguments.push_back(option);
        cProgramRun client{folder.Path() / ("client" + std::to_string(++mRuns)),
                           nyra::test::BuiltProgram("tools/worldclient/worldclient")};
        EXPECT_TRUE(client.Start(arguments));
        const int code = client.Wait(limit);
        mConsole = client.Console();
        return code;
    }
    // The world server's character events of one label stored during this run.
    int CharacterEvents(const std::string& label, const std::string& message = "%")
    {
        const auto rows = mLogDb.Query("SELECT COUNT(*) FROM TB_CHARACTER_EVENT WHERE id > " + mFirstCharacterEvent +
                                       " AND service_name = '" + mService + "' AND event = '" + label +
                                       "' AND message LIKE '" + message + "'");
        return rows.empty() ? -1 : std::stoi(rows[0][0]);
    }

    std::string mFirstCharacterEvent;
    std::string mConsole; // the last run's output
    int mRuns = 0;
};

class PlayOnce : public PlayRun
{
protected:
    PlayOnce()
    {
        mChannel = 33;
        // A meadow rabbit stands near where new characters start and never flees; its 60 hit points outlast any
        // one blow of a new character (some 20, half as much again when critical), so that the fight strikes again
        // after the last blow's motion and the normal attack's cool time. It always drops one red potion (no rolls by
        // level add a second) and never money, and the normal attack always lands: the fight and the pick-up take no
        // chance.
        mContentFiles["MonsterRegen1_0.txt"] = Replaced(WithColumn(Shipped("MonsterRegen1_0.txt"), "1 {", 4, "0"),
                                                        "\t1001\t12000\t12000\t", "\t1001\t6400\t6400\t");
        std::string monsters = WithColumn(Shipped("MonsterList.txt"), "1001\t", 9, "60");
        monsters = WithColumn(WithColumn(monsters, "1001\t", 24, "0"), "1001\t", 25, "0");
        mContentFiles["MonsterList.txt"] = WithColumn(monsters, "1001\t", 33, "0");
        mContentFiles["Item_DropN.txt"] = Replaced(Shipped("Item_DropN.txt"),
                                                   "monster\t1001\t1\t100000\t0\t0\n\t1\t300000",
                                                   "monster\t1001\t0\t0\t0\t0\n\t1\t1000000");
        mContentFiles["Item_DropW.txt"] = "-- no rolls by level\n";
        mContentFiles["item_dropmoney.txt"] = WithColumn(Shipped("item_dropmoney.txt"), "1001\t", 2, "0");
        mContentFiles["item_droplist.txt"] =
            Replaced(Shipped("item_droplist.txt"), "1\t20001\t700000\t1\n1\t20002\t300000\t1", "1\t20001\t1000000\t1");
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(Shipped("SkillList_Sub.txt"), "1\t0\t", 26, "401"), "1\t0\t", 27, "10000");
        // Every rabbit of the hunt drops its tail, so that the quest's fights are a fixed few.
        mContentFiles["Item_DropQ.txt"] = "9000\t1001\t7450\t100\n";
    }
};

class LoadRun : public PlayRun
{
protected:
    LoadRun()
    {
        mChannel = 34;
        // Far fewer than the bots from one address: the run passes only when the bots spread over addresses (a
        // bot may hold its character-screen and world connections at once).
        mServerLines = "MAX_PER_ADDRESS: 4\n";
        mAccountLevels.clear();
        for (std::uint32_t i = 1; i <= LOAD_BOTS; ++i)
            mAccountLevels[std::to_string(i)] = PLAYER;
    }
};
} // namespace

TEST_F(PlayOnce, PlayEntersTheWorldAndLogsOutOrExitsWithTheRefusalCode)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(USERS_ONLY));
    ::setenv("NYRA_LOGIN_ACCOUNT", (mAccount + "p").c_str(), 1);

    ::setenv("NYRA_LOGIN_PASSWORD", (mPasswords["p"] + "x").c_str(), 1);
    EXPECT_EQ(RunWorldclient({"play"}), 3) << mConsole;
    EXPECT_NE(mConsole.find("login    refused: code 3"), std::string::npos) << mConsole;

    ::setenv("NYRA_LOGIN_PASSWORD", mPasswords["p"].c_str(), 1);
    ASSERT_EQ(RunWorldclient({"play"}), 0) << mConsole << WorldLog(0);
    const std::string& console = mConsole;
    for (const char* step : {"login ", "enter ", "walk  ", "talk  ", "buy   ", "fight ", "pickup", "quest ", "logout"})
        EXPECT_TRUE(std::regex_search(console, std::regex(std::string("\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  ") + step +
                                                          " +ok ")))
            << step << "\n" << console;
    std::smatch chosen;
    ASSERT_TRUE(std::regex_search(console, chosen, std::regex("chose character ([1-9][0-9]*)"))) << console;
    // The new character's purse is empty: it sells two red potions (2 each) for a herb (3).
    EXPECT_TRUE(std::regex_search(console, std::regex("buy +ok .*bought item 30001 from NPC 1001 into bag slot \\d+ "
                                                      "\\(1 there\\), having sold 2 of item 20001; purse 1\n")))
        << console;
    // The rabbit dies after some blows, each of which landed; its potion tops up the three left after the sales.
    std::smatch fight;
    ASSERT_TRUE(std::regex_search(console, fight,
                                  std::regex("fight +ok .*monster \\d+ of kind 1001 died after ([2-9]) uses of skill "
                                             "1; hits ((?:[1-9][0-9]*!? ?)+)\n")))
        << console;
    const std::string blows = fight[2].str();
    EXPECT_EQ(std::count(blows.begin(), blows.end(), ' ') + 1, std::stoi(fight[1].str())) << console;
    EXPECT_TRUE(std::regex_search(console, std::regex("pickup +ok .*took item 20001 into bag slot \\d+ \\(4 there\\)")))
        << console;
    // The rabbit hunt: three rabbits and their three tails, handed in and rewarded with 40 money.
    EXPECT_TRUE(std::regex_search(console, std::regex("quest +ok .*quest 9000 done in [3-9] fights, handed in at NPC "
                                                      "1001 and rewarded\n")))
        << console;
    // The logout's save, with the purchase, the pick-up and the reward in it.
    EXPECT_TRUE(logtest::WaitUntil([&] { return CharacterEvents("Logout", "UpdateComplete[0]%") == 1; }))
        << WorldLog(0);
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string character = " WHERE character_idx = " + chosen[1].str();
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_CHARACTER" + character), 41);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*) FROM TB_QUEST_END" + character + " AND quest_idx = 9000"), 1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COALESCE(SUM(item_count), 0) FROM TB_INVENTORY" + character +
                                      " AND item_id = 7450"),
              0)
        << "the tails are handed in";
    EXPECT_EQ(QueryNumber(gameDb, "SELECT SUM(item_count) FROM TB_INVENTORY" + character + " AND item_id = 30001"), 1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT SUM(item_count) FROM TB_INVENTORY" + character + " AND item_id = 20001"), 4);
}

TEST_F(LoadRun, EveryBotReachesTheWorldAndTheSummaryMatchesTheWorldServersLog)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(USERS_ONLY));
    const auto accounts = folder.Path() / "accounts.txt";
    {
        std::ofstream lines(accounts);
        for (const auto& [suffix, password] : mPasswords)
            lines << mAccount << suffix << " " << password << "\n";
    }
    ASSERT_EQ(RunWorldclient({"load", "-n", std::to_string(LOAD_BOTS), "-d", "10", "-P", "2", "-a", accounts.string()},
                             std::chrono::seconds(240)),
              0)
        << mConsole << WorldLog(0);
    const std::string& console = mConsole;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(console, summary,
                                  std::regex("summary bots (\\d+) entered (\\d+) created (\\d+) logged-out (\\d+) "
                                             "failed (\\d+)")))
        << console;
    const int bots = LOAD_BOTS;
    EXPECT_EQ(std::stoi(summary[1]), bots);
    EXPECT_EQ(std::stoi(summary[2]), bots) << "every bot reached the world";
    EXPECT_EQ(std::stoi(summary[5]), 0);
    EXPECT_NE(console.find("load    1s  connected"), std::string::npos) << "a progress line each second\n" << console;
    EXPECT_TRUE(logtest::WaitUntil([&] {
        return CharacterEvents("Create") == std::stoi(summary[3]) && CharacterEvents("Login") == std::stoi(summary[2]) &&
               CharacterEvents("Logout", "UpdateComplete[0]%") == std::stoi(summary[4]);
    })) << "created " << CharacterEvents("Create") << ", chosen " << CharacterEvents("Login") << ", saved at logout "
        << CharacterEvents("Logout", "UpdateComplete[0]%") << "\n" << console;
}
