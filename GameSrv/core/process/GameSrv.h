#pragma once
// Worldhost's process object: it reads the command line (service, console, install and removal, version, the
// maintenance modes), the configuration section of its service and the database login, declares its seven parts
// on its parts list in their start order, runs the service shell's 100 ms loop, and stops the parts in the reverse
// order of their dependencies. The list owns the parts; every other part of the world server reaches the process
// object's settings and the host name through GAMESRV.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "GameSrv/core/process/GameSecrets.h"
#include "GameSrv/core/process/GameSrvParts.h"
#include "common/ConfigLocation.h"
#include "common/ConfigLines.h"
#include "common/LinkSettings.h"
#include "common/OperatorAllow.h"
#include "common/ServiceHost.h"
#include "common/app/ProgramParts.h"

inline constexpr const char* GAMESRV_DESCRIPTION = "The world server of one channel: game clients, the world and its "
                                                   "database requests.";

class cGameSrv : public cServiceHost
{
public:
    static constexpr std::uint8_t VERSION_MAJOR = 1;
    static constexpr std::uint8_t VERSION_MINOR = 18;
    static constexpr std::uint16_t CLIENT_PORT = 14600;

    // `parts` makes the parts object of this process object and of the one a service start creates.
    explicit cGameSrv(GameSrvPartsFactory parts);
    ~cGameSrv() override;

    // The command line; always 0.
    int Main(int argc, char** argv);
    // 0 when every part started, 1 at the first failure (what was made stays for the destructor).
    int Initialize(int argc, char** argv) override;
    // The service entry: a second process object runs the service.
    static void ServiceMain(int argc, char** argv);
    // Prints the text and waits for a key; 1.
    int PressAnyKey(const char* text);

    // The executable path that names the configuration file and the service binary (the running program's by
    // default).
    void SetModulePath(std::string path) { mModulePath = std::move(path); }
    // Replaces the key wait of the console dialogues.
    void SetKeyWait(std::function<void()> wait) { mKeyWait = std::move(wait); }
    const std::string& GetConfigPath() const { return mConfig.path; }
    // The database login; empty outside the start.
    const GameSecrets& GetSecrets() const { return mSecrets; }
    // A billing server is configured (any address but exactly "0.0.0.0").
    bool HasBilling() const;

    std::string mUserName;
    std::uint16_t mVersion = VERSION_MAJOR | VERSION_MINOR << 8;
    std::int32_t mServerNo = 0;
    std::int32_t mChannelNo = 0;
    std::string mServerName;
    std::string mServerAddress;
    std::string mBroadcastRecv;
    std::string mBroadcastSend;
    std::string mFirewall;
    std::string mBillingAddress;
    std::int32_t mBillingPort = 0;
    std::string mPeerNetworks; // the link's peer networks as configured; empty: its default
    sLinkSettings mLink;
    cPeerNetworks mOperatorAllow = LoopbackOnly(); // who may send console requests
    std::uint32_t mMaxConnections = 5'000;           // MAX_CONNECTIONS: open client connections at once
    std::uint32_t mMaxPerAddress = DEFAULT_MAX_PER_ADDRESS; // MAX_PER_ADDRESS: open ones from one address
    std::uint32_t mPvPClockRate = 1;                         // PVP_CLOCK_RATE: the PvP event's speed-up
    std::uint32_t mMonsterDeciders = 0;                      // MONSTER_DECIDERS: 0 by the processors

protected:
    void StopParts() override;
    const char* ServiceName() const override;

private:
    // The configuration section and the database login, once the prologue found the file.
    bool ReadSettings();
    bool StartParts();
    void PrintSettings() const;
    void RunConsole(int argc, char** argv);
    // "/INSERT", "/CLEAR" or "/GUILD" with the database login of the secrets file (GameSrvMaintenance.cpp).
    void RunMaintenance(const char* command);

    GameSrvPartsFactory mPartsFactory;
    std::unique_ptr<cGameSrvParts> mParts; // declares the parts; outlives the list's steps
    cProgramParts mPartList;
    std::string mModulePath;
    sConfigLocation mConfig;
    GameSecrets mSecrets;
    std::function<void()> mKeyWait;
};

// The process object built last, or none.
cGameSrv* GetGameSrv();
#define GAMESRV GetGameSrv()
