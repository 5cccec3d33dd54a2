// The process object's start and stop: configuration, working directory, the parts in their orders.

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "GameSrv/core/GameSrv.h"
#include "GameSrv/core/GameSrvConfig.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "common/ConfigLines.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
// Runs from the last part started back to the first, except that the two pools stop in their start
// order. Verbose is absent because StartParts creates it without starting it.
constexpr eGameSrvPart STOP_ORDER[] = {eGameSrvPart::Recver, eGameSrvPart::GameProcess,
                                       eGameSrvPart::BillConnector, eGameSrvPart::SQLAccount,
                                       eGameSrvPart::SQLGame, eGameSrvPart::Sender};
// The reverse of the creation order in StartParts, except that Verbose goes last and so outlives
// the other parts.
constexpr eGameSrvPart DELETE_ORDER[] = {eGameSrvPart::Recver,         eGameSrvPart::GameProcess,
                                         eGameSrvPart::BillConnector, eGameSrvPart::SQLGame,
                                         eGameSrvPart::SQLAccount,    eGameSrvPart::Sender,
                                         eGameSrvPart::Verbose};
constexpr const char* NO_BILLING = "0.0.0.0";
} // namespace

// The enum value indexes the table, so the names must follow the order of eGameSrvPart: Sender is
// 0, Recver is 6.
const char* GameSrvPartName(eGameSrvPart part)
{
    static constexpr const char* NAMES[] = {"cSender",       "cSQLAccount", "cSQLGame", "cBillConnector",
                                            "cGameProcess",  "cVerbose",    "cRecver"};
    return NAMES[static_cast<std::size_t>(part)];
}

// Deletes the parts that exist without stopping them; StopParts is the separate step for that. The
// Exists test makes this work after a start that failed halfway. The wipe covers a login that was
// read but never got as far as StartParts, as when the working directory cannot be entered.
cGameSrv::~cGameSrv()
{
    for (eGameSrvPart part : DELETE_ORDER)
        if (mParts->Exists(*this, part))
            mParts->Delete(*this, part);
    mSecrets.Wipe();
}

void cGameSrv::PrintHost() const
{
    std::printf("\n");
    PrintIdentity(mUserName);
    std::printf("\n");
}

void cGameSrv::PrintSettings() const
{
    std::printf("\nServer Name..........: %s", mServerName.c_str());
    std::printf("\nServer Number........: %d", mServerNo);
    std::printf("\nChannel Number.......: %d", mChannelNo);
    std::printf("\nGame Server Address..: %s:%d (FW%s)", mServerAddress.c_str(), CLIENT_PORT, mFirewall.c_str());
    std::printf("\nGame Broadcast Recv..: %s", mBroadcastRecv.c_str());
    std::printf("\nGame Broadcast Send..: %s", mBroadcastSend.c_str());
    std::printf("\nGame Billing Address.: %s:%d", mBillingAddress.c_str(), mBillingPort);
    std::printf("\nLogin Port...........: %d", LOGIN_PORT);
    std::printf("\nGame Port............: %d", GAME_PORT);
    std::printf("\nLog Port.............: %d", LOG_PORT);
    std::printf("\n");
}

// Returns 0 on success and 1 on failure. A failed user name lookup only leaves the name empty;
// each later step must succeed before the next one runs. Nothing is undone here on failure, so
// parts already created stay until the destructor.
int cGameSrv::Initialize(int, char**)
{
    mBillingAddress = NO_BILLING;
    mBillingPort = 0;
    if (!GetUserName(mUserName))
        mUserName.clear();
    if (!FillNetworkParams())
    {
        if (OPTIONS.verbose)
        {
            // errno is saved first because the string work and printing that follow may overwrite
            // it.
            int error = errno;
            std::string text;
            FormatErrorMessage(text, error);
            std::printf("\nGetNetworkParams (%d): %s\n", error, text.c_str());
        }
        return 1;
    }
    if (OPTIONS.verbose)
        PrintHost();
    if (!ReadSettings())
        return 1;
    std::error_code error;
    // The directory changes only after the settings and the login have been looked up through
    // mConfig.path, and before any part starts.
    if (!mConfig.EnterWorkingDirectory(error))
        return 1;
    return StartParts() ? 0 : 1;
}

// Parses into a local config and copies it to the members and port globals only when the result is
// OK, so a file that fails to parse leaves them as they were. The name and login checks come after
// the copy; a failure there returns false with the new settings already in place.
bool cGameSrv::ReadSettings()
{
    if (mModulePath.empty())
        mModulePath = GetModuleFileName();
    mConfig = LocateConfig(mModulePath);
    if (OPTIONS.verbose)
    {
        std::printf("Binary Path Name.....: %s \n", mModulePath.c_str());
        std::printf("Working Directory....: %s \n", mConfig.workingDirectory.c_str());
        std::printf("Module Path Name.....: %s \n", mConfig.path.c_str());
        std::printf("\n");
    }

    std::ifstream file(mConfig.path);
    if (!file)
        return false;
    GameSrvConfig config;
    std::string failedKey;
    eConfigResult result = ReadGameSrvConfig(file, SERVICE_NAME, config, failedKey);
    if (result == eConfigResult::VALUE_TOO_LONG)
        std::printf("\nConfiguration: the value of %s is longer than %zu characters.\n", failedKey.c_str(),
                    TEXT_FIELD_LIMIT);
    if (result == eConfigResult::BAD_NETWORKS)
        std::printf("\nConfiguration: %s needs a comma-separated list of IPv4 addresses or networks.\n",
                    failedKey.c_str());
    if (result == eConfigResult::BAD_LIMIT)
        std::printf("\nConfiguration: %s needs a number from 1 to %u.\n", failedKey.c_str(), MAX_CONNECTIONS_LIMIT);
    if (result != eConfigResult::OK)
        return false;
    mServerNo = config.serverNo;
    mChannelNo = config.channelNo;
    mServerAddress = config.serverAddress;
    mBroadcastRecv = config.broadcastRecv;
    mBroadcastSend = config.broadcastSend;
    mFirewall = config.firewall;
    mBillingAddress = config.billingAddress;
    mBillingPort = config.billingPort;
    mPeerNetworks = config.peerNetworks;
    mOperatorAllow = config.operatorAllow;
    mMaxConnections = config.maxConnections;
    LOGIN_PORT = config.loginPort;
    GAME_PORT = config.gamePort;
    LOG_PORT = config.logPort;

    char name[512];
    // The channel number is padded to three digits: server 12, channel 3 gives the service name
    // followed by "-12003".
    std::snprintf(name, sizeof(name), "%s-%d%03d", SERVICE_NAME.c_str(), mServerNo, mChannelNo);
    mServerName = name;
    if (mServerName.size() > TEXT_FIELD_LIMIT)
    {
        std::printf("\nConfiguration: the server name %s... is longer than %zu characters.\n",
                    mServerName.substr(0, 32).c_str(), TEXT_FIELD_LIMIT);
        return false;
    }
    // Has to follow the copy above, because PrintSettings reads the members and the port globals,
    // not config.
    if (OPTIONS.verbose)
        PrintSettings();

    std::string error;
    std::optional<GameSecrets> secrets = cGameSecrets::Find(mConfig.path, error);
    if (!secrets)
    {
        std::printf("\nDatabase login: %s.\n", error.c_str());
        return false;
    }
    mSecrets = std::move(*secrets);
    return true;
}

bool cGameSrv::StartPart(eGameSrvPart part)
{
    return mParts->Create(*this, part) && mParts->Start(*this, part);
}

// The chain stops at the first failure: later parts are not even created, and earlier ones are
// left as they are. BillConnector is created either way but started only when the address differs
// from NO_BILLING. The login is wiped whether or not the start succeeded, so a second call would
// find no login in mSecrets.
bool cGameSrv::StartParts()
{
    bool started = StartPart(eGameSrvPart::Sender) && StartPart(eGameSrvPart::SQLAccount) &&
                   StartPart(eGameSrvPart::SQLGame) && mParts->Create(*this, eGameSrvPart::BillConnector) &&
                   (mBillingAddress == NO_BILLING || mParts->Start(*this, eGameSrvPart::BillConnector)) &&
                   StartPart(eGameSrvPart::GameProcess) && mParts->Create(*this, eGameSrvPart::Verbose) &&
                   StartPart(eGameSrvPart::Recver);
    // The pools keep their own copy of the login.
    mSecrets.Wipe();
    return started;
}

// Stops parts without deleting them, so they still exist for the destructor. Exists tells only
// that a part was created, so one that failed to start gets a Stop call too.
void cGameSrv::StopParts()
{
    for (eGameSrvPart part : STOP_ORDER)
        if (mParts->Exists(*this, part))
            mParts->Stop(*this, part);
    mUserName.clear();
}
