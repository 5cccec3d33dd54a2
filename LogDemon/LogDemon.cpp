/*
 * Starts the collector in stages: configuration and working directory first, then the database
 * secrets and time limits, then the parts. DeclareParts only registers how each part is created,
 * initialized and shut down; mParts.Start() runs those steps later, so the callbacks read mConfig
 * and the earlier parts at that time. A failure in any stage makes Initialize return 1.
 */
#include "LogDemon/LogDemon.h"

#include <cstdio>
#include <filesystem>

#include "LogDemon/DailyLog.h"
#include "LogDemon/LogSender.h"
#include "LogDemon/SQLLog.h"
#include "common/DbSecrets.h"
#include "common/app/ProgramPrologue.h"
#include "common/db/SQLTimeLimitsSetting.h"
#include "common/net/PeerNetworks.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr std::uint32_t kSenderThreadsPerProcessor = 2;
constexpr std::uint32_t kPoolThreadsPerProcessor = 4;
constexpr std::uint32_t kRecverThreadsPerProcessor = 2;

// Gives sender and receiver one place for link warnings: the day's warning log under the
// receiver's service name.
void LinkWarning(const std::string& line)
{
    cDailyLog::WriteWarning(cLogRecver::SERVICE_NAME, line);
}
} // namespace

cLogDemon::cLogDemon(sTraceOptions options) : mOptions(options) {}

cLogDemon::~cLogDemon()
{
    // Stopping has to happen in this destructor: by the time the base's runs, mParts is gone and
    // StopParts no longer resolves to this class.
    Stop();
}

int cLogDemon::Initialize(int /*argc*/, char** /*argv*/)
{
    if (!ReadConfiguration())
        return 1;

    std::string error;
    auto secrets = cDbSecrets::Find(mConfigPath, error);
    // The time limits come from the same secrets, so they are set only once those are found;
    // either failure leaves its reason in `error`.
    if (!secrets || !SetSQLTimeLimits(*secrets, error))
    {
        std::fprintf(stderr, "\n%s\n", error.c_str());
        return 1;
    }
    const std::string user = secrets->Value("NYRA_LOGDB_USER", "DB_USER");
    std::string password = secrets->Value("NYRA_LOGDB_PASSWORD", "DB_PASSWORD");
    // The pool's start step keeps references to these two locals, so the parts must be started
    // before this function returns.
    DeclareParts(user, password);
    const bool started = mParts.Start();
    // Wiped after Start, because the pool logs in with it there, and before the result is looked
    // at, so a failed start clears it too.
    WipeSecret(password);
    return started ? 0 : 1;
}

void cLogDemon::DeclareParts(const std::string& user, const std::string& password)
{
    // Stays empty when none are configured, and the parts then keep their own default. The start
    // steps capture it by value, since they run after this function has returned.
    cPeerNetworks networks;
    if (!mConfig.peerNetworks.empty())
        networks.Parse(mConfig.peerNetworks);

    mSender = &mParts.Add<cLogSender>(
        "cSender", [this] { return std::make_unique<cLogSender>(mConfig.loginPort, mConfig.gamePort, mConfig.logPort); },
        [this, networks](cLogSender& sender) {
            if (!networks.Empty())
                sender.SetPeerNetworks(networks);
            // Networks and key are set before Initialize, so they are in place when the link
            // opens.
            sender.SetLinkKey(mConfig.link.key, LinkWarning);
            return sender.Initialize(mConfig.broadcastSend.c_str(), mConfig.broadcastRecv.c_str(),
                                     kSenderThreadsPerProcessor, IO_BUFFER_SIZE);
        },
        [](cLogSender& sender) { sender.Shutdown(~0u); });
    // The login is used while the parts start, within Initialize.
    mSQLLog = &mParts.Add<cSQLLog>(
        "cSQLLog", [] { return std::make_unique<cSQLLog>(); },
        [&user, &password](cSQLLog& pool) {
            return pool.Initialize(DATA_SOURCE, user.c_str(), password.c_str(), kPoolThreadsPerProcessor);
        },
        [](cSQLLog& pool) { pool.Shutdown(); });
    // The sender is fetched when the receiver is created, not when it is declared, as no sender
    // exists yet at this point. This is why the sender must be declared first.
    mRecver = &mParts.Add<cLogRecver>(
        "cRecver", [this] { return std::make_unique<cLogRecver>(*mSender->Get(), mOptions.Link()); },
        [this, networks](cLogRecver& recver) {
            if (!networks.Empty())
                recver.SetPeerNetworks(networks);
            recver.SetLinkKey(mConfig.link.key, LinkWarning);
            recver.SetMaxOrigins(mConfig.link.maxOrigins);
            // The receiver keeps using the pool, so the pool has to start before it and stop after
            // it.
            recver.SetSQLLog(mSQLLog->Get());
            return recver.Initialize(mConfig.broadcastRecv.c_str(), mConfig.logPort, kRecverThreadsPerProcessor,
                                     IO_BUFFER_SIZE);
        },
        [](cLogRecver& recver) { recver.Shutdown(~0u); });
}

bool cLogDemon::ReadConfiguration()
{
    namespace fs = std::filesystem;
    sProgramPrologue prologue;
    if (!RunProgramPrologue(*this, GetModuleFileName(), {mOptions.verbose, true, false}, prologue))
        return false;
    mUserName = prologue.userName;
    const sConfigLocation& location = prologue.config;
    mConfigPath = location.path;
    std::string error;
    auto config = cLogDemonConfig::Load(mConfigPath, error);
    if (!config)
    {
        std::fprintf(stderr, "\n%s\n", error.c_str());
        return false;
    }
    mConfig = *config;
    if (mOptions.verbose)
    {
        std::printf("\nLogDemon Broadcast Recv..: %s", mConfig.broadcastRecv.c_str());
        std::printf("\nLogDemon Broadcast Send..: %s", mConfig.broadcastSend.c_str());
        std::printf("\nLogin Port...............: %d", mConfig.loginPort);
        std::printf("\nGame Port................: %d", mConfig.gamePort);
        std::printf("\nLog Port.................: %d", mConfig.logPort);
        std::printf("\n");
    }
    // The configuration's path stays valid: it is absolute before the directory changes.
    std::error_code code;
    mConfigPath = fs::absolute(mConfigPath, code).string();
    return location.EnterWorkingDirectory(code);
}

void cLogDemon::StopParts()
{
    mParts.Stop();
}
