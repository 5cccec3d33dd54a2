#pragma once
// The login server's TCP endpoint: greets every connection, checks and deciphers client frames, keeps one
// loginClientInfo per connection, and runs the backend thread that paces the whole login server at 16 ms per
// frame (request dispatch, delayed database jobs, session refresh, logouts, the server table's start-up steps,
// concurrent-user pass and channel sweep). One server lock (the base's) guards the connection records, the server
// table and the login mode.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginClientInfo.h"
#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginPeers.h"
#include "LoginSrv/LoginThrottle.h"
#include "LoginSrv/ServerManager.h"
#include "common/OperatorAllow.h"
#include "common/net/IocpServer.h"
#include "common/platform/WaveTrim.h"

struct sLoginProcessSettings
{
    // A request only sets its job; the job runs this long after the latest request, so a burst of requests costs
    // one database call. The benchmark also measures with 0 to compare the endpoint's own cost.
    std::uint64_t jobDelayMs = 500;
    bool gameLoginCheck = false;
    cPeerNetworks operatorAllow = LoopbackOnly();
};

class cLoginProcess : public cIocpServer, private iServerEvents
{
public:
    // The counts of the link's context pools, logged after a text exception of the frame phase.
    void LogLinkContextCounts();
    static constexpr std::uint64_t SESSION_REFRESH_MS = 90'000;
    static constexpr std::uint64_t CONCURRENT_MS = 600'000;
    static constexpr std::uint64_t FRAME_MS = 16;
    static constexpr std::int32_t MAX_ANSWERED_FAILURES = 5;
    // A wave of closed connections has drained when no connection was released for this long.
    static constexpr std::uint64_t WAVE_QUIET_MS = 10'000;

    cLoginProcess(const sLoginKeyTable& keys, iLoginPeers& peers, sLoginProcessSettings settings);
    ~cLoginProcess() override;

    bool SendExec(PerIoContext* context) override;
    bool AcceptComplete(PerSocketContext* connection) override;
    bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override;
    bool CallbackComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override;
    void Shutdown(std::uint32_t waitMs) override;
    void BackendThread() override;
    // Database results come back through here; once the end phase is over they are dropped, since the completion
    // port closes soon after.
    bool PostCompletion(PerSocketContext* key, PerIoContext* context, std::uint32_t bytes) override;

    // A world server's status datagram (type 2) from the source endpoint `from`, from the UDP receiver's backend
    // thread.
    void ChannelStatus(std::uint32_t id, std::uint8_t status, const sockaddr_in& from);

    // True once the start-up steps are done (the status request went to the world servers).
    bool Started();
    // Times the heap's free pages went back to the system after a wave of closed connections.
    std::uint64_t HeapTrims() const { return mHeapTrims.load(std::memory_order_relaxed); }

private:
    // Frame layer and sends (LoginProcess.cpp).
    bool OnFrame(PerSocketContext* connection, char* frame, const PacketHeader& header);
    bool SendReply(PerSocketContext* connection, const void* payload, std::uint16_t length,
                   std::uint8_t tos = 2);
    bool SendError(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol, std::uint32_t code);
    PerIoContext* AllocJob(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length);
    bool PostJob(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length);
    static loginClientInfo& Info(PerSocketContext* connection);
    static std::string PeerText(const PerSocketContext* connection);

    // Backend phases (LoginProcess.cpp).
    void BackendThreadBegin();
    void BackendThreadProc();
    void BackendThreadEnd();
    void ConnectionPass(std::uint64_t now);
    // Returns how many records it released.
    std::uint32_t ReleasePass(bool closeAll);
    void Pace(std::uint64_t start);

    // Requests and account checks (LoginRequests.cpp).
    bool BatchComplete(PerSocketContext* connection, const char* frame, std::uint16_t tlen);
    bool ConsoleRequest(PerSocketContext* connection, std::uint8_t tos, const std::uint8_t* payload,
                        std::uint32_t length);
    bool ClientRequest(PerSocketContext* connection, const std::uint8_t* payload, std::uint32_t length,
                       std::uint64_t now);
    void EndOtherSession(PerSocketContext* connection);
    void RunDueChecks(PerSocketContext* connection, std::uint64_t now);
    bool CheckAllowed(PerSocketContext* connection, const char* account, std::uint64_t now);
    void CheckFailed(PerSocketContext* connection, bool launcher, std::int32_t code, std::int32_t memberIdx,
                     const char* account);
    void WebCheckResult(PerSocketContext* connection, PerIoContext* job);
    void CheckPassed(PerSocketContext* connection, std::int32_t memberIdx, std::int8_t level, std::int32_t age,
                     std::int32_t pcBang);
    void MemberLoginResult(PerSocketContext* connection, PerIoContext* job);
    void MemberLogoutResult(PerSocketContext* connection, PerIoContext* job);
    bool LevelAdmitted(std::uint8_t level, bool viaPassword);
    bool SendLoginResult(PerSocketContext* connection, const sMemberLoginJob& job);

    // Server list, choice and hand-over (LoginServerList.cpp).
    void ServerListRequest(PerSocketContext* connection, std::uint64_t now);
    void ServerChoiceRequest(PerSocketContext* connection, std::uint32_t server, std::uint64_t now);
    void RunDueServerJobs(PerSocketContext* connection, std::uint64_t now);
    void ComeInGameResult(PerSocketContext* connection, PerIoContext* job);
    // GP_GAME_TO_GAME for the client's chosen server and channel; false when it could not be posted.
    bool PostComeInGame(PerSocketContext* connection);
    void ServerJobResult(PerIoContext* job);
    void StartStep();

    // iServerEvents: the server table's neighbours.
    void PostChannelUpdate(std::uint32_t server, std::uint32_t channel, std::uint8_t status) override;
    void PostServerDown(std::uint32_t server, std::uint32_t channel) override;
    void PostSms(const std::string& text) override;
    void PostConcurrentUser(std::uint32_t server) override;
    void SendServerStatus(std::uint32_t channelId, std::uint8_t state) override;
    void SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels) override;
    void LogLine(const std::string& text) override;
    void LogConcurrentUsers(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                            const std::string& text) override;

    const cLoginCipher mCipher;
    iLoginPeers& mPeers;
    const sLoginProcessSettings mSettings;
    cServerManager mServerManager;
    cLoginThrottle mThrottle;

    std::uint8_t mPendingDb = 0;  // bit 0 GP_MATRIX_CREATE, bit 1 GP_SERVER_LIST posted and unanswered
    std::uint8_t mStartFlags = 0; // bit 0 start logged, 1 matrix, 2 server list, 3 status request sent
    std::uint32_t mFpsFrames = 0;
    std::uint64_t mFpsDue = 0;
    std::uint64_t mFpsLine = 0; // when the last rate line was due
    std::uint64_t mConcurrentDue = 0;
    std::uint32_t mLoginMode = 0;
    cWaveTrim mWaveTrim{WAVE_QUIET_MS}; // the backend thread's
    std::atomic<std::uint64_t> mHeapTrims{0};

    std::mutex mResultsLock;
    bool mResultsOpen = true;
    std::mutex mRandomLock;
    std::mt19937 mRandom{std::random_device{}()};
};
