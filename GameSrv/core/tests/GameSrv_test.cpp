#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/core/process/GameSrv.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "common/app/ProgramParts.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/TempFolder.h"

namespace
{
// Records every step the process object's parts list takes on its parts; the step numbered `failAt` fails.
struct PartsLog
{
    std::vector<std::string> calls;
    // Index into calls, counted from 0 since the last clear; -1 matches no size, so nothing fails.
    int failAt = -1;
};
// Global because the server makes the parts itself through MakeRecordingParts, so a test holds no
// pointer to them.
PartsLog gParts;

// Compares the size before appending, so the failing step is logged too: with failAt 2, two steps
// pass and the third is recorded as the last entry and returns false. Only create and start use
// the result; stop and delete ignore it.
bool Record(const char* what, const std::string& name)
{
    bool ok = static_cast<int>(gParts.calls.size()) != gParts.failAt;
    gParts.calls.push_back(std::string(what) + " " + name);
    return ok;
}

// Exists only after its create step succeeded, so a refused create leaves no delete entry behind.
struct sRecordedPart
{
    std::string name;
    ~sRecordedPart() { Record("delete", name); }
};

// Declares each part as the real ones do: the console trace has nothing to start or stop, the billing client
// connects only to a configured billing server.
class cRecordingParts : public cGameSrvParts
{
public:
    void Declare(cGameSrv& server, cProgramParts& parts, eGameSrvPart part) override
    {
        const std::string name = GameSrvPartName(part);
        // With starts false the start function below succeeds without logging, which is why START
        // holds "create cVerbose" but no start for it.
        const bool starts = part != eGameSrvPart::Verbose;
        parts.Add<sRecordedPart>(
            name,
            [name]() -> std::unique_ptr<sRecordedPart> {
                // Recorded before the object is made: a null result is how a failed creation is
                // reported.
                if (!Record("create", name))
                    return nullptr;
                auto recorded = std::make_unique<sRecordedPart>();
                recorded->name = name;
                return recorded;
            },
            [starts, part, &server](sRecordedPart& recorded) {
                // A skipped start leaves no entry and so uses up no step number; failAt counts
                // logged steps only.
                if (!starts || (part == eGameSrvPart::BillConnector && !server.HasBilling()))
                    return true;
                return Record("start", recorded.name);
            },
            [](sRecordedPart& recorded) { Record("stop", recorded.name); });
    }
};

std::unique_ptr<cGameSrvParts> MakeRecordingParts()
{
    return std::make_unique<cRecordingParts>();
}

// The sequence without a billing server: cBillConnector is created, but its start is not logged.
const std::vector<std::string> START = {
    "create cSender",   "start cSender",       "create cSQLAccount",  "start cSQLAccount", "create cSQLGame",
    "start cSQLGame",   "create cBillConnector", "create cGameProcess", "start cGameProcess", "create cVerbose",
    "create cRecver",   "start cRecver"};
// The stop function has no condition, so cBillConnector appears here although its start was
// skipped. cVerbose is absent because the server is expected not to stop it at all.
const std::vector<std::string> STOP = {"stop cRecver",      "stop cGameProcess", "stop cBillConnector",
                                       "stop cSQLAccount",  "stop cSQLGame",     "stop cSender"};
// Not the same order as STOP: here cSQLGame goes before cSQLAccount, and cVerbose comes last.
const std::vector<std::string> DELETE = {"delete cRecver",     "delete cGameProcess", "delete cBillConnector",
                                         "delete cSQLGame",    "delete cSQLAccount",  "delete cSender",
                                         "delete cVerbose"};

// A program folder with its configuration and secrets, the current directory restored afterwards.
class WorldhostStart : public ::testing::Test
{
protected:
    // The current directory is saved because a successful Initialize moves it to the
    // configuration's folder; mBin is created empty, so a test without WriteConfig has no
    // configuration.
    void SetUp() override
    {
        gParts = PartsLog{};
        ResetGameSrvSettings();
        mPrevious = std::filesystem::current_path();
        mBin = mFolder.Path() / "bin";
        std::filesystem::create_directories(mBin);
        mModule = (mBin / "Worldhost").string();
    }
    void TearDown() override
    {
        // Leaves the temporary folder before mFolder is destroyed, which happens after TearDown.
        std::filesystem::current_path(mPrevious);
        ResetGameSrvSettings();
    }

    // The defaults describe server 1, channel 2 and no billing server. serverNoKey carries its own
    // separator, so a case can leave out the blank before the number. A second call overwrites
    // both files.
    void WriteConfig(const std::filesystem::path& folder, const std::string& billing = "0.0.0.0 0",
                     int server = 1, int channel = 2, const char* serverNoKey = "SERVER_NO: ")
    {
        std::ofstream(folder / "Worldhost.cfg") << "SERVICE_NAME: GameServer\n"
                                                << serverNoKey << server << "\nCHANNEL_NO: " << channel
                                                << "\nGAME_SERVER_ADDRESS(IPv4): 127.0.0.1\n"
                                                   "GAME_BROADCAST_RECV(IPv4): 127.0.0.1\n"
                                                   "GAME_BROADCAST_SEND(IPv4): 127.0.0.1\n"
                                                   "GAME_FIREWALL(IPv4): 127.0.0.1\n"
                                                   "GAME_BILLING(IPv4): "
                                                << billing << "\n";
        std::string secret = (folder / "Worldhost.secret").string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the mode is narrowed to the owner. The blank inside the password gives the tests
        // a distinctive text to look for in the output.
        std::ofstream(secret) << "DB_USER: world\nDB_PASSWORD: pa ss\n";
        ::chmod(secret.c_str(), 0600);
    }

    cTempFolder mFolder;
    std::filesystem::path mPrevious;
    std::filesystem::path mBin;
    std::string mModule;
};

// Passes the program name alone, with the closing null that argv has by convention; argc does not
// count it.
int Initialize(cGameSrv& server)
{
    char* argv[] = {const_cast<char*>("Worldhost"), nullptr};
    return server.Initialize(1, argv);
}
} // namespace

TEST_F(WorldhostStart, PartsStartInOrderAndStopInReverseOfTheirDependencies)
{
    // The inner block ends the server's life before the last check, so the destructor's deletes
    // can be compared separately from the stops.
    WriteConfig(mBin);
    {
        cGameSrv server(MakeRecordingParts);
        server.SetModulePath(mModule);
        ASSERT_EQ(Initialize(server), 0);
        EXPECT_EQ(gParts.calls, START);
        // Compared in canonical form, since the temporary path may contain symbolic links while
        // current_path gives the resolved one.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(mBin));
        EXPECT_EQ(server.mServerName, "GameServer-1002");
        EXPECT_TRUE(server.GetSecrets().password.empty()); // wiped once the pools have it
        gParts.calls.clear();
        server.Stop();
        server.Stop(); // once only
        EXPECT_EQ(gParts.calls, STOP);
        gParts.calls.clear();
    }
    EXPECT_EQ(gParts.calls, DELETE);
}

TEST_F(WorldhostStart, FailureAtEachStepLeavesTheEarlierPartsToTheDestructor)
{
    // A real billing address makes the billing start a logged step, giving 13 steps that can fail
    // in turn.
    WriteConfig(mBin, "10.9.9.9 7000");
    const std::vector<std::string> withBilling = {
        "create cSender",    "start cSender",       "create cSQLAccount",    "start cSQLAccount",
        "create cSQLGame",   "start cSQLGame",      "create cBillConnector", "start cBillConnector",
        "create cGameProcess", "start cGameProcess", "create cVerbose",       "create cRecver",
        "start cRecver"};
    for (int failAt = 0; failAt < static_cast<int>(withBilling.size()); ++failAt)
    {
        gParts = PartsLog{};
        gParts.failAt = failAt;
        std::set<std::string> created;
        // Stops before failAt: a refused create made no part. If a start fails, its create is the
        // step before and is counted. For failAt 7, the billing start, the set holds cSender,
        // cSQLAccount, cSQLGame and cBillConnector.
        for (int i = 0; i < failAt; ++i)
            if (withBilling[i].rfind("create ", 0) == 0)
                created.insert(withBilling[i].substr(7));
        {
            cGameSrv server(MakeRecordingParts);
            server.SetModulePath(mModule);
            EXPECT_EQ(Initialize(server), 1) << failAt;
            // The failing step is included, hence the + 1. The exact comparison also shows that
            // nothing is started or stopped after the failure.
            std::vector<std::string> expected(withBilling.begin(), withBilling.begin() + failAt + 1);
            EXPECT_EQ(gParts.calls, expected) << failAt;
            gParts.calls.clear();
        }
        // Exactly the created parts are deleted, in the destructor's order.
        std::vector<std::string> deleted;
        // "create " and "delete " are both 7 characters long, so substr(7) gives the bare part
        // name in either list.
        for (const std::string& name : DELETE)
            if (created.count(name.substr(7)) != 0)
                deleted.push_back(name);
        EXPECT_EQ(gParts.calls, deleted) << failAt;
    }
}

TEST_F(WorldhostStart, BillingConnectsForAnyAddressButTheExactNone)
{
    for (const char* billing : {"0.0.0.0 0", "0.0.0.00 0", "10.0.0.1 7000"})
    {
        // The previous round's server logged its deletes when it went out of scope, so the log has
        // to start afresh here.
        gParts = PartsLog{};
        WriteConfig(mBin, billing);
        cGameSrv server(MakeRecordingParts);
        server.SetModulePath(mModule);
        ASSERT_EQ(Initialize(server), 0) << billing;
        bool connects = std::count(gParts.calls.begin(), gParts.calls.end(), "start cBillConnector") == 1;
        EXPECT_EQ(connects, std::string(billing) != "0.0.0.0 0") << billing;
    }
}

TEST_F(WorldhostStart, ServerNameAndConfigurationFailures)
{
    struct Case
    {
        // The number in the name is the server number followed by the channel in three digits:
        // server 3 with channel 5 gives 3005, and with channel 101 gives 3101.
        int server, channel;
        const char* serverNoKey;
        int result;
        const char* name;
    } cases[] = {{1, 2, "SERVER_NO: ", 0, "GameServer-1002"},
                 {3, 101, "SERVER_NO: ", 0, "GameServer-3101"},
                 {3, 5, "SERVER_NO: ", 0, "GameServer-3005"},
                 {1, 2, "SERVER_NO:", 1, ""}}; // "SERVER_NO:1" is another key
    for (const Case& c : cases)
    {
        gParts = PartsLog{};
        WriteConfig(mBin, "0.0.0.0 0", c.server, c.channel, c.serverNoKey);
        cGameSrv server(MakeRecordingParts);
        server.SetModulePath(mModule);
        EXPECT_EQ(Initialize(server), c.result) << c.name;
        EXPECT_EQ(server.mServerName, c.name);
        if (c.result != 0)
        {
            // The configuration is refused before any part is created, so the destructor has
            // nothing to delete either.
            EXPECT_TRUE(gParts.calls.empty());
        }
    }
}

TEST_F(WorldhostStart, WithoutAConfigurationBesideTheProgramTheCurrentFolderIsUsed)
{
    // mBin exists but holds no configuration, so the search has to go on to the current folder.
    std::filesystem::path current = mFolder.Path() / "current";
    std::filesystem::create_directories(current);
    WriteConfig(current);
    std::filesystem::current_path(current);
    cGameSrv server(MakeRecordingParts);
    server.SetModulePath(mModule);
    ASSERT_EQ(Initialize(server), 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(current));
    EXPECT_EQ(server.GetConfigPath(), (std::filesystem::canonical(current) / "Worldhost.cfg").string());
}

TEST_F(WorldhostStart, SecretsFileMustBeTheOwnersAlone)
{
    // WriteConfig sets the mode to 0600; the next line opens the file to group and others again.
    WriteConfig(mBin);
    ::chmod((mBin / "Worldhost.secret").c_str(), 0644);
    cGameSrv server(MakeRecordingParts);
    server.SetModulePath(mModule);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Initialize(server), 1);
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("may be read by others"), std::string::npos);
    // The refusal must not print the password, and it comes before the first part is created.
    EXPECT_EQ(output.find("pa ss"), std::string::npos);
    EXPECT_TRUE(gParts.calls.empty());
}

namespace
{
class WorldhostCommands : public WorldhostStart
{
protected:
    // Runs one command line on a new server and returns what it printed. Main is expected to
    // return 0 in each case, even for commands that report a failure, so the tests judge by the
    // text. The text is collected before the server is destroyed, so its destructor's output is
    // not included.
    std::string Run(std::vector<const char*> words)
    {
        std::vector<char*> argv;
        for (const char* word : words)
            argv.push_back(const_cast<char*>(word));
        argv.push_back(nullptr);
        cGameSrv server(MakeRecordingParts);
        server.SetModulePath(mModule);
        // Replaces the wait for a real key, which would otherwise block the test.
        server.SetKeyWait([this] { ++mKeyWaits; });
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(server.Main(static_cast<int>(words.size()), argv.data()), 0);
        return ::testing::internal::GetCapturedStdout();
    }

    int mKeyWaits = 0;
};
} // namespace

TEST_F(WorldhostCommands, NoArgumentPrintsTheUsage)
{
    std::string output = Run({"Worldhost"});
    // rfind with position 0 looks only at the start of the text, so this is a "starts with" check.
    EXPECT_EQ(output.rfind("USAGE:\nWorldhost [/INSTALL | /UNINSTALL | /INSERT | /CLEAR | /TEST]\n\n", 0), 0u);
    EXPECT_NE(output.find("               -DEF NAME Uses the name specified during execution.\n"),
              std::string::npos);
}

TEST_F(WorldhostCommands, VersionWaitsForAKey)
{
    // The extra word does not change the result.
    EXPECT_EQ(Run({"Worldhost", "/ver", "extra"}), "\nVersion(1.18)\n\nPress Any Key to Continue.");
    EXPECT_EQ(mKeyWaits, 1);
}

TEST_F(WorldhostCommands, PressAnyKeyPrintsTheTextAndWaits)
{
    cGameSrv server(MakeRecordingParts);
    int waits = 0;
    server.SetKeyWait([&] { ++waits; });
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(server.PressAnyKey("TB_ITEM_CARD table was not complete!!!"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "TB_ITEM_CARD table was not complete!!!\nPress Any Key to Continue...\n");
    EXPECT_EQ(waits, 1);
}

TEST_F(WorldhostCommands, UnknownWordPrintsNothing)
{
    EXPECT_EQ(Run({"Worldhost", "/START"}), "");
    EXPECT_EQ(Run({"Worldhost", "-def"}), ""); // two arguments only
    EXPECT_TRUE(gParts.calls.empty());
}

TEST_F(WorldhostCommands, DefWithThreeArgumentsRunsServiceMode)
{
    std::string output = Run({"Worldhost", "-DEF", "World7"});
    // SERVICE_NAME is global and keeps the given name after Run's server is gone.
    EXPECT_EQ(SERVICE_NAME, "World7");
    EXPECT_EQ(output.rfind("\nStartServiceCtrlDispatcher being called.\nThis may take several seconds.  Please "
                           "wait.\n\nStartServiceCtrlDispatcher (",
                           0),
              0u)
        << output; // not started by the service registry: the dispatcher refuses at once
}

TEST_F(WorldhostCommands, InstallAndUninstallThroughTheServiceRegistry)
{
    // A registry of its own keeps the test away from services installed on the machine.
    cTempFolder registry("nyra_services");
    ::setenv("NYRA_SERVICE_ROOT", registry.Path().c_str(), 1);
    std::string output = Run({"Worldhost", "/INSTALL", "-def", "WorldTest"});
    EXPECT_EQ(output, "\nInstallation to your service is initiated.\n\nInstallation to your service is completed.\n");
    ServiceConfig config;
    ASSERT_EQ(cServiceRegistry(registry.Path()).ReadConfig("WorldTest", config), 0);
    // The stored command repeats -def and the name, so the service starts under the name it was
    // installed with.
    EXPECT_EQ(config.command, (std::vector<std::string>{mModule, "-def", "WorldTest"}));
    EXPECT_EQ(config.displayName, "NYRA ON LINE - WorldTest");

    // The name without -def before it is refused, and the usage of /INSTALL is printed.
    EXPECT_EQ(Run({"Worldhost", "/INSTALL", "WorldTest"}).rfind("USAGE:\n    /INSTALL", 0), 0u);
    output = Run({"Worldhost", "/uninstall", "-DEF", "WorldTest"});
    EXPECT_EQ(output, "\nDeleting your service is initiated.\n\nDeleting your service is completed.\n");
    EXPECT_NE(cServiceRegistry(registry.Path()).ReadConfig("WorldTest", config), 0);
    // The entry is already gone, so the second removal reports failure in its text while Main
    // still returns 0.
    output = Run({"Worldhost", "/UNINSTALL", "-def", "WorldTest"});
    EXPECT_NE(output.find("\nDeleting our service is not completed.\n"), std::string::npos);
    ::unsetenv("NYRA_SERVICE_ROOT");
}

TEST_F(WorldhostCommands, ConsoleOptionsAndALoneDefKeepsTheDefaultName)
{
    std::string output = Run({"Worldhost", "/TEST", "-def"});
    EXPECT_EQ(SERVICE_NAME, "GameServer");
    EXPECT_EQ(output, "\nInitialize fail.\n"); // no configuration anywhere
    EXPECT_FALSE(OPTIONS.verbose);

    // Options match in any case and an unknown one is skipped. They take effect although the start
    // fails for want of a configuration.
    Run({"Worldhost", "/test", "-verbose", "-FPS", "-Event", "-whatever"});
    EXPECT_TRUE(OPTIONS.verbose);
    EXPECT_TRUE(OPTIONS.fps);
    EXPECT_TRUE(OPTIONS.event);
    EXPECT_FALSE(OPTIONS.packet);
    EXPECT_FALSE(OPTIONS.udp);
}

TEST_F(WorldhostCommands, MaintenanceModesTakeTheLoginFromTheSecretsFileOnly)
{
    // Neither the shared secrets file of the test instance nor the command line gives the login here.
    const char* shared = std::getenv("NYRA_DB_SECRET");
    // Copied before the variable is removed, because the pointer from getenv need not stay valid
    // afterwards.
    const std::string saved = shared ? shared : "";
    ::unsetenv("NYRA_DB_SECRET");
    for (const char* mode : {"/INSERT", "/CLEAR", "/GUILD"})
    {
        std::string output = Run({"Worldhost", mode, "-DB_USER", "world", "-DB_PASSWORD", "pa ss"});
        EXPECT_EQ(output.rfind("\nDatabase login: ", 0), 0u) << mode << output;
        // No banner means the mode ended at the login, before its work began.
        EXPECT_EQ(output.find("==="), std::string::npos) << mode;
    }
    // With the secrets file beside the program, the same command gets past the login and prints
    // its banner.
    WriteConfig(mBin);
    std::string output = Run({"Worldhost", "/INSERT"});
    EXPECT_EQ(output.rfind("\n=============== INSERT START ===============\n", 0), 0u);
    EXPECT_EQ(output.find("pa ss"), std::string::npos);
    EXPECT_TRUE(gParts.calls.empty());
    if (!saved.empty())
        ::setenv("NYRA_DB_SECRET", saved.c_str(), 1);
}
