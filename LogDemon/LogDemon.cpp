#include "LogDemon/LogDemon.h"

#include <cstdio>
#include <filesystem>

#include "LogDemon/LogSender.h"
#include "LogDemon/SQLLog.h"
#include "common/ConfigLocation.h"
#include "common/DbSecrets.h"
#include "common/net/PeerNetworks.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr std::uint32_t kSenderThreadsPerProcessor = 2;
constexpr std::uint32_t kPoolThreadsPerProcessor = 4;
constexpr std::uint32_t kRecverThreadsPerProcessor = 2;
} // namespace

cLogDemon::cLogDemon(sLogDemonOptions options) : mOptions(options) {}

cLogDemon::~cLogDemon()
{
    Stop();
    DeleteParts();
}

int cLogDemon::Initialize(int /*argc*/, char** /*argv*/)
{
    if (!ReadIdentity() || !ReadConfiguration())
        return 1;

    std::string error;
    auto secrets = cDbSecrets::Find(mConfigPath, error);
    if (!secrets)
    {
        std::fprintf(stderr, "\n%s\n", error.c_str());
        return 1;
    }
    std::string user = secrets->Value("NYRA_LOGDB_USER", "DB_USER");
    std::string password = secrets->Value("NYRA_LOGDB_PASSWORD", "DB_PASSWORD");

    cPeerNetworks networks;
    if (!mConfig.peerNetworks.empty())
        networks.Parse(mConfig.peerNetworks);

    mSender = std::make_unique<cLogSender>(mConfig.loginPort, mConfig.gamePort, mConfig.logPort);
    if (!networks.Empty())
        mSender->SetPeerNetworks(networks);
    if (!mSender->Initialize(mConfig.broadcastSend.c_str(), mConfig.broadcastRecv.c_str(), kSenderThreadsPerProcessor,
                             IO_BUFFER_SIZE))
    {
        WipeSecret(password);
        return 1;
    }

    mSQLLog = std::make_unique<cSQLLog>();
    const bool pool = mSQLLog->Initialize(DATA_SOURCE, user.c_str(), password.c_str(), kPoolThreadsPerProcessor);
    WipeSecret(password);
    if (!pool)
        return 1;

    mRecver = std::make_unique<cLogRecver>(*mSender, mOptions.trace);
    if (!networks.Empty())
        mRecver->SetPeerNetworks(networks);
    mRecver->SetSQLLog(mSQLLog.get());
    if (!mRecver->Initialize(mConfig.broadcastRecv.c_str(), mConfig.logPort, kRecverThreadsPerProcessor,
                             IO_BUFFER_SIZE))
        return 1;
    return 0;
}

bool cLogDemon::ReadIdentity()
{
    if (!GetUserName(mUserName))
    {
        if (mOptions.verbose)
        {
            std::string text;
            FormatErrorMessage(text, errno);
            std::printf("\nGetUserName (%d): %s\n", errno, text.c_str());
        }
        return false;
    }
    if (!FillNetworkParams())
    {
        if (mOptions.verbose)
        {
            std::string text;
            FormatErrorMessage(text, errno);
            std::printf("\nGetNetworkParams (%d): %s\n", errno, text.c_str());
        }
        return false;
    }
    if (mOptions.verbose)
        PrintIdentity(mUserName);
    return true;
}

bool cLogDemon::ReadConfiguration()
{
    namespace fs = std::filesystem;
    const std::string modulePath = GetModuleFileName();
    const sConfigLocation location = LocateConfig(modulePath);
    mConfigPath = location.path;
    if (mOptions.verbose)
    {
        std::printf("Binary Path Name.....: %s%s%s%s \n", modulePath.c_str(), "", "", "");
        std::printf("Working Directory....: %s \n", location.workingDirectory.c_str());
        std::printf("Module Path Name.....: %s \n", mConfigPath.c_str());
    }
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
    if (mRecver)
        mRecver->Shutdown(~0u);
    if (mSQLLog)
        mSQLLog->Shutdown();
    if (mSender)
        mSender->Shutdown(~0u);
}

void cLogDemon::DeleteParts()
{
    mRecver.reset();
    mSQLLog.reset();
    mSender.reset();
}
