// The process object's start and stop: configuration, working directory, the parts in their orders.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/process/GameSrv.h"
#include "GameSrv/core/process/GameSrvConfig.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLGame.h"
#include "common/ConfigLines.h"
#include "common/app/ProgramPrologue.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
// The sender leads because the game process and the receiver are both made with it, and the pools
// precede the game process whose results they deliver. The receiver comes last, so that link
// messages start arriving only when the game process is there to take them.
constexpr eGameSrvPart START_ORDER[] = {eGameSrvPart::Sender,      eGameSrvPart::SQLAccount,
                                        eGameSrvPart::SQLGame,     eGameSrvPart::BillConnector,
                                        eGameSrvPart::GameProcess, eGameSrvPart::Verbose,
                                        eGameSrvPart::Recver};
// The receiver first, so that no link message reaches the game process any more; the game process's end phase
// still saves players and logs, so the pools and the sender stop after it. The console trace has nothing to stop.
constexpr eGameSrvPart STOP_ORDER[] = {eGameSrvPart::Recver, eGameSrvPart::GameProcess,
                                       eGameSrvPart::BillConnector, eGameSrvPart::SQLAccount,
                                       eGameSrvPart::SQLGame, eGameSrvPart::Sender};
// The console trace goes last: the others' ends may still print through it.
constexpr eGameSrvPart RELEASE_ORDER[] = {eGameSrvPart::Recver,         eGameSrvPart::GameProcess,
                                          eGameSrvPart::BillConnector, eGameSrvPart::SQLGame,
                                          eGameSrvPart::SQLAccount,    eGameSrvPart::Sender,
                                          eGameSrvPart::Verbose};
// The same text as GameSrvConfig's default address. HasBilling compares the text itself, so
// another spelling of a zero address counts as a billing server.
constexpr const char* NO_BILLING = "0.0.0.0";

// The parts list takes its stop and release orders as names. They match the declared parts because
// Declare takes its names from GameSrvPartName too.
template <std::size_t N> std::vector<std::string> PartNames(const eGameSrvPart (&parts)[N])
{
    std::vector<std::string> names;
    for (eGameSrvPart part : parts)
        names.push_back(GameSrvPartName(part));
    return names;
}
} // namespace

const char* GameSrvPartName(eGameSrvPart part)
{
    // Indexed by the enum's value, so the names must stand in the order of eGameSrvPart: Recver is
    // 6 and gives "cRecver". A part added to the enum needs its name at the same position.
    static constexpr const char* NAMES[] = {"cSender",       "cSQLAccount", "cSQLGame", "cBillConnector",
                                            "cGameProcess",  "cVerbose",    "cRecver"};
    return NAMES[static_cast<std::size_t>(part)];
}

cGameSrv::~cGameSrv()
{
    // The parts' steps reach the parts object and the settings: the list is released while both exist.
    mPartList.Release();
    // StartParts wipes the login after the start; this covers the runs that end between
    // ReadSettings and that wipe.
    mSecrets.Wipe();
}

bool cGameSrv::HasBilling() const
{
    return mBillingAddress != NO_BILLING;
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

// Returns 0 once the parts run and 1 at the first step that fails. Each step needs the one before:
// the prologue finds the configuration, the settings are read from it, and the parts are made from
// the settings.
int cGameSrv::Initialize(int, char**)
{
    // Until ReadSettings has stored the configured address, HasBilling answers false.
    mBillingAddress = NO_BILLING;
    mBillingPort = 0;
    if (mModulePath.empty())
        mModulePath = GetModuleFileName();
    sProgramPrologue prologue;
    if (!RunProgramPrologue(*this, mModulePath, {OPTIONS.verbose, false, true}, prologue))
        return 1;
    mUserName = prologue.userName;
    mConfig = prologue.config;
    if (!ReadSettings())
        return 1;
    std::error_code error;
    // Entered after the settings are read and before the parts start, so the parts already run in
    // the working directory.
    if (!mConfig.EnterWorkingDirectory(error))
        return 1;
    return StartParts() ? 0 : 1;
}

// Reads into a local configuration and copies it to the members only when the whole section and
// the link key are good. A later failure, of the server name or the login, leaves the members set,
// but the false return still ends the start.
bool cGameSrv::ReadSettings()
{
    std::ifstream file(mConfig.path);
    if (!file)
        return false;
    GameSrvConfig config;
    std::string failedKey;
    eConfigResult result = ReadGameSrvConfig(file, SERVICE_NAME, config, failedKey);
    // The failed results with a message of their own are told apart here; all of them, and those
    // without one, end in the common false return below.
    if (result == eConfigResult::VALUE_TOO_LONG)
        std::printf("\nConfiguration: the value of %s is longer than %zu characters.\n", failedKey.c_str(),
                    TEXT_FIELD_LIMIT);
    if (result == eConfigResult::BAD_NETWORKS)
        std::printf("\nConfiguration: %s needs a comma-separated list of IPv4 addresses or networks.\n",
                    failedKey.c_str());
    if (result == eConfigResult::BAD_LIMIT)
        std::printf("\nConfiguration: %s needs a number from 1 to %u.\n", failedKey.c_str(), MAX_CONNECTIONS_LIMIT);
    if (result == eConfigResult::BAD_CLOCK_RATE)
        std::printf("\nConfiguration: %s needs a whole number from 1 to %u.\n", failedKey.c_str(), PVP_CLOCK_RATE_MAX);
    if (result == eConfigResult::BAD_DECIDERS)
        std::printf("\nConfiguration: %s needs a whole number from 1 to %u.\n", failedKey.c_str(),
                    MONSTER_DECIDERS_MAX);
    if (result == eConfigResult::BAD_LINK)
        std::printf("\nConfiguration: %s.\n", failedKey.c_str());
    std::string linkError;
    // The key is loaded only after a good read, and into config.link, so the copy to mLink below
    // carries it to the sender and the receiver.
    if (result == eConfigResult::OK && !LoadLinkKey(config.link, linkError))
    {
        std::printf("\nConfiguration: %s.\n", linkError.c_str());
        return false;
    }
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
    mMaxPerAddress = config.maxPerAddress;
    mPvPClockRate = config.pvpClockRate;
    mMonsterDeciders = config.monsterDeciders;
    mLink = config.link;
    // The ports are globals, which the makers of the sender and the start step of the receiver
    // read when they run; they must be set before StartParts.
    LOGIN_PORT = config.loginPort;
    GAME_PORT = config.gamePort;
    LOG_PORT = config.logPort;

    char name[512];
    // The channel is padded to three digits: server 2, channel 5 gives the service name followed
    // by "-2005". Text beyond 511 characters is cut here, before the length check below.
    std::snprintf(name, sizeof(name), "%s-%d%03d", SERVICE_NAME.c_str(), mServerNo, mChannelNo);
    mServerName = name;
    if (mServerName.size() > TEXT_FIELD_LIMIT)
    {
        std::printf("\nConfiguration: the server name %s... is longer than %zu characters.\n",
                    mServerName.substr(0, 32).c_str(), TEXT_FIELD_LIMIT);
        return false;
    }
    if (OPTIONS.verbose)
        PrintSettings();

    std::string error;
    // The login is looked up beside the configuration file and kept in mSecrets only until the
    // pools have started.
    std::optional<GameSecrets> secrets = cGameSecrets::Find(mConfig.path, error);
    if (!secrets)
    {
        std::printf("\nDatabase login: %s.\n", error.c_str());
        return false;
    }
    mSecrets = std::move(*secrets);
    return true;
}

bool cGameSrv::StartParts()
{
    // A request code declared on one side only would post calls no pool runs or drop results no one applies.
    const std::string unpaired = RequestPairingFault({GameRequests().All(), AccountRequests().All()});
    if (!unpaired.empty())
    {
        std::printf("\nThe start stops: %s.\n", unpaired.c_str());
        return false;
    }
    // Declaring only records each part's steps. The orders below name the parts, so all are
    // declared first, and nothing runs before Start.
    for (eGameSrvPart part : START_ORDER)
        mParts->Declare(*this, mPartList, part);
    mPartList.SetStopOrder(PartNames(STOP_ORDER));
    mPartList.SetReleaseOrder(PartNames(RELEASE_ORDER));
    // A failed start leaves what it made to the process object's destructor; the parts end their own work there.
    mPartList.LeaveFailedStartToRelease();
    // The result is held back so that the login is wiped after a failed start as well as after a
    // good one.
    const bool started = mPartList.Start();
    // The pools keep their own copy of the login.
    mSecrets.Wipe();
    return started;
}

// Stops the parts but does not release them; their objects stay on the list until the destructor's
// Release.
void cGameSrv::StopParts()
{
    mPartList.Stop();
    mUserName.clear();
}
