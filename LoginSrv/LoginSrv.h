#pragma once
// Gatehost's program object: reads the configuration and the database logins, creates and starts its five parts
// in a fixed order (UDP sender, web member pool, member pool, client endpoint, UDP receiver), runs the 100 ms loop
// of the service shell and stops the parts in the reverse order. It is also what the client endpoint reaches the
// pools and the link through.
#include <cstdint>
#include <memory>
#include <string>

#include "LoginSrv/LoginConfig.h"
#include "LoginSrv/LoginJobPool.h"
#include "LoginSrv/LoginPeers.h"
#include "LoginSrv/LoginSecrets.h"
#include "common/ServiceHost.h"
#include "common/app/ProgramParts.h"

class cSender;
class cSQLWeb;
class cSQLAccount;
class cLoginProcess;
class cLoginRecver;
class cLoginLink;

class cLoginSrv : public cServiceHost, public iLoginPeers
{
public:
    static constexpr const char* SERVICE = "LoginServer";
    static constexpr const char* WEB_DSN = "WEB_MEMBERDB";
    static constexpr const char* MEMBER_DSN = "NYRA_MEMBERDB";
    static constexpr std::uint32_t UDP_THREADS = 2, UDP_BUFFER = 32'768;
    static constexpr std::uint32_t DB_THREADS = 2;
    static constexpr std::uint32_t CLIENT_THREADS = 2, CLIENT_BUFFER = 65'536;

    cLoginSrv();
    ~cLoginSrv() override;

    // Locates and reads the configuration, makes the working directory current and starts the parts; 0 or 1.
    int Initialize(int argc, char** argv) override;
    // Starts the parts from a configuration already read (tests pass port 0 for the client endpoint); 0 or 1.
    int StartParts(const sLoginConfig& config, const sLoginSecrets& secrets, const std::string& keyFile,
                   std::uint16_t clientPort);

    cLoginProcess* LoginProcess() const { return PartOf(mLoginProcess); }
    // Before StartParts: the delay of the client endpoint's jobs (500 ms; the benchmark also runs with 0).
    void SetJobDelay(std::uint64_t milliseconds) { mJobDelayMs = milliseconds; }
    // Before StartParts: how long a client's check waits in a database outage before it is answered as failed.
    void SetOutageWait(std::uint32_t milliseconds) { mOutageWaitMs = milliseconds; }

    // iLoginPeers
    bool PostJob(PerSocketContext* key, PerIoContext* job) override;
    bool RequestServerStatus() override;
    bool SendServerStatus(std::uint32_t channelId, std::uint8_t state) override;
    bool SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels) override;
    bool KickSession(std::uint32_t memberIdx) override;
    bool LogText(const std::string& text) override;
    bool LogMember(std::uint8_t audit, std::uint8_t event, std::uint32_t memberIdx, const char* address,
                   const std::string& text) override;
    bool LogConcurrent(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                       const std::string& text) override;
    void GetLinkContextCounts(sContextCounts& sender, sContextCounts& recver) override;

protected:
    void StopParts() override;
    const char* ServiceName() const override { return SERVICE; }

private:
    std::string mUserName;
    std::uint64_t mJobDelayMs = 500;
    std::uint32_t mOutageWaitMs = cLoginJobPool::OUTAGE_WAIT_MS;
    // In start order; the parts list owns them.
    cProgramParts mParts;
    cProgramPart<cSender>* mSender = nullptr;
    cProgramPart<cLoginLink>* mLink = nullptr;
    cProgramPart<cSQLWeb>* mSQLWeb = nullptr;
    cProgramPart<cSQLAccount>* mSQLAccount = nullptr;
    cProgramPart<cLoginProcess>* mLoginProcess = nullptr;
    cProgramPart<cLoginRecver>* mRecver = nullptr;
};
