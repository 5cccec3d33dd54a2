/*
 * Brings the login server up in stages and then passes calls between its parts. Initialize gathers
 * the configuration and the database logins and hands them to StartParts, which registers each
 * part with the steps that create, start and stop it; the steps themselves run inside
 * mParts.Start. The order of registration matters, since later parts are built from earlier ones.
 * Once running, the client endpoint reaches the database pools and the UDP link through the
 * forwarding methods at the end, which answer false while the part they need is absent.
 */
#include "LoginSrv/LoginSrv.h"

#include <cstdio>

#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginLink.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginRecver.h"
#include "LoginSrv/LoginTrace.h"
#include "LoginSrv/SQLAccount.h"
#include "LoginSrv/SQLWeb.h"
#include "common/app/ProgramPrologue.h"
#include "common/net/Sender.h"
#include "common/platform/ProcessIdentity.h"

cLoginSrv::cLoginSrv()
{
    mReportStopFirst = false; // the login server stops its parts before it reports that it stopped
}

// The parts list stops and deletes the parts in the order receiver, client endpoint, member pool, web pool, link,
// sender.
cLoginSrv::~cLoginSrv() = default;

int cLoginSrv::Initialize(int /*argc*/, char** /*argv*/)
{
    sProgramPrologue prologue;
    if (!RunProgramPrologue(*this, GetModuleFileName(), {gLoginTrace.verbose, true, true}, prologue))
        return 1;
    mUserName = prologue.userName;
    const sConfigLocation& location = prologue.config;
    const std::string& path = location.path;

    std::string reason;
    const auto config = cLoginConfig::Load(path, reason);
    if (!config)
    {
        std::printf("cLoginSrv::Initialize - %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    auto secrets = cLoginSecrets::Find(path, reason);
    if (!secrets)
    {
        std::printf("cLoginSrv::Initialize - database logins: %s\n", reason.c_str());
        return 1;
    }
    std::error_code error;
    // Comes after the configuration and the secrets are read, because it changes what a relative
    // path points to. The key file is opened after it, in StartParts.
    if (!location.EnterWorkingDirectory(error))
    {
        secrets->Wipe();
        return 1;
    }
    const int result = StartParts(*config, *secrets, cLoginCipher::KEY_FILE, kLoginPort);
    // The start steps read the passwords through a reference, so they can be wiped only after
    // StartParts has returned. Each exit since Find succeeded wipes them.
    secrets->Wipe();
    return result;
}

int cLoginSrv::StartParts(const sLoginConfig& config, const sLoginSecrets& secrets, const std::string& keyFile,
                          std::uint16_t clientPort)
{
    // The link's create step below reads the host name from mNetworkParams, so without these
    // values no part may be started.
    if (!mNetworkParams && !FillNetworkParams())
        return 1;
    ConsoleTrace(gLoginTrace.verbose,
                 "\nLogin Server Address..: %s\nLogin Broadcast Recv..: %s\nLogin Broadcast Send..: %s"
                 "\nLogin Port............: %d\nGame Port.............: %d\nLog Port..............: %d\n",
                 config.serverAddress.c_str(), config.broadcastRecv.c_str(), config.broadcastSend.c_str(),
                 config.loginPort, config.gamePort, config.logPort);
    std::string reason;
    // Loaded before any part is registered, so a key table that cannot be read ends the start with
    // nothing to undo.
    const auto keys = cLoginCipher::LoadKeyTable(keyFile, reason);
    if (!keys)
    {
        std::printf("cLoginSrv::Initialize - key table: %s\n", reason.c_str());
        return 1;
    }

    // Datagrams travel to the world servers (GAME_PORT) and the log collector (LOG_PORT); resend requests come
    // back to the receiver's endpoint (LOGIN_BROADCAST_RECV with LOGIN_PORT).
    cLinkTrace trace = gLoginTrace.Link();
    trace.texts = {"#Recver::RecvComplete - Addr(%d.%d.%d.%d):Port(%d)\n", kLinkTraceTexts.resend};
    // The pools hand over plain C strings, and LogText's answer is dropped: a line logged while
    // the link is absent is lost. The sink captures only this, so it stays usable after StartParts
    // has returned.
    const auto logSink = [this](const char* line) { LogText(line); };
    // The steps run within mParts.Start below, while the arguments are in scope.
    mSender = &mParts.Add<cSender>(
        "cSender",
        [&config] {
            return std::make_unique<cSender>(std::vector<std::uint16_t>{config.gamePort, config.logPort},
                                             config.loginPort);
        },
        [this, &config, trace](cSender& sender) {
            sender.SetTrace(trace);
            // Its only line is the stop's count of dropped datagrams: the link it would travel is going down.
            sender.SetLog([](const std::string& line) { std::printf("%s\n", line.c_str()); });
            sender.SetLinkKey(config.link.key, [this](const std::string& line) { LogText(line); });
            return sender.Initialize(config.broadcastSend.c_str(), config.broadcastRecv.c_str(), UDP_THREADS,
                                     UDP_BUFFER);
        },
        [](cSender& sender) { sender.Shutdown(~0u); });
    // The link has no start or stop step. It is built on the sender's object, so the sender must
    // be registered ahead of it and must outlive it.
    mLink = &mParts.Add<cLoginLink>("cLoginLink", [this, &config] {
        return std::make_unique<cLoginLink>(*mSender->Get(), config.gamePort, config.logPort, mNetworkParams->hostName);
    });
    mSQLWeb = &mParts.Add<cSQLWeb>(
        "cSQLWeb", [] { return std::make_unique<cSQLWeb>(); },
        [this, logSink, &secrets](cSQLWeb& web) {
            // Sink and outage wait are in place before Open, so they already hold when the pool
            // begins work.
            web.SetLogSink(logSink);
            web.SetOutageWait(mOutageWaitMs);
            return web.Open(WEB_DSN, secrets.web.user.c_str(), secrets.web.password.c_str(), DB_THREADS);
        },
        [](cSQLWeb& web) { web.Shutdown(); });
    mSQLAccount = &mParts.Add<cSQLAccount>(
        "cSQLAccount", [] { return std::make_unique<cSQLAccount>(); },
        [this, logSink, &secrets](cSQLAccount& account) {
            account.SetLogSink(logSink);
            account.SetOutageWait(mOutageWaitMs);
            return account.Open(MEMBER_DSN, secrets.member.user.c_str(), secrets.member.password.c_str(), DB_THREADS);
        },
        [](cSQLAccount& account) { account.Shutdown(); });
    mLoginProcess = &mParts.Add<cLoginProcess>(
        "cLoginProcess",
        [this, &config, &keys] {
            // The delay is copied here, while the endpoint is being created; a later SetJobDelay
            // does not reach a running endpoint.
            sLoginProcessSettings settings;
            settings.jobDelayMs = mJobDelayMs;
            settings.gameLoginCheck = config.gameLoginCheck;
            settings.operatorAllow = config.operatorAllow;
            return std::make_unique<cLoginProcess>(*keys, *this, settings);
        },
        [this, &config, clientPort](cLoginProcess& process) {
            process.SetLog([this](const std::string& line) { LogText(line); });
            // The limits are set before Initialize opens the client port, so the first client
            // already meets them.
            process.SetMaxConnections(config.maxConnections);
            process.SetReservedSocketStates(config.maxConnections);
            process.SetMaxPerAddress(config.maxPerAddress);
            process.SetAdmissionWindow(kAdmissionMs);
            // The pools are started by now but do not know this endpoint yet. They must learn
            // where results go before Initialize lets clients in, whose jobs they will answer.
            mSQLWeb->Get()->SetResultTarget(&process);
            mSQLAccount->Get()->SetResultTarget(&process);
            return process.Initialize(config.serverAddress.c_str(), clientPort, CLIENT_THREADS, CLIENT_BUFFER);
        },
        [](cLoginProcess& process) { process.Shutdown(~0u); });
    mRecver = &mParts.Add<cLoginRecver>(
        "cRecver", [this] { return std::make_unique<cLoginRecver>(*mSender->Get(), *mLoginProcess->Get()); },
        [this, &config, trace](cLoginRecver& recver) {
            // With no networks configured the receiver keeps its own setting.
            if (!config.peerNetworks.empty())
            {
                cPeerNetworks peers;
                peers.Parse(config.peerNetworks);
                recver.SetPeerNetworks(peers);
            }
            // The login server logs no loss lines, it only traces them (-UDP); the receiver's other lines are
            // logged.
            recver.SetTrace(trace);
            recver.SetLog([this](const std::string& line) {
                // With start position 0, rfind matches only at the beginning of the line:
                // "Packets: Loss 3" is skipped, while "Total Packets: Loss 3" is logged.
                if (line.rfind("Packets: Loss", 0) != 0)
                    LogText(line);
            });
            recver.SetLinkKey(config.link.key, [this](const std::string& line) { LogText(line); });
            recver.SetMaxOrigins(config.link.maxOrigins);
            return recver.Initialize(config.broadcastRecv.c_str(), config.loginPort, UDP_THREADS, UDP_BUFFER);
        },
        [](cLoginRecver& recver) { recver.Shutdown(~0u); });
    return mParts.Start() ? 0 : 1;
}

// Receiver first, sender last: the client endpoint's end phase still posts logouts and log records.
void cLoginSrv::StopParts()
{
    mParts.Stop();
}

bool cLoginSrv::PostJob(PerSocketContext* key, PerIoContext* job)
{
    // The job number picks the pool. False means the pool is absent or did not take the job;
    // StartStep relies on this to leave its pending bit clear and post again.
    if (IsWebJob(job->iParam))
        return PartOf(mSQLWeb) && PartOf(mSQLWeb)->Post(key, job);
    return PartOf(mSQLAccount) && PartOf(mSQLAccount)->Post(key, job);
}

// False also while there is no link; StartStep then repeats the request on a later pass.
bool cLoginSrv::RequestServerStatus() { return PartOf(mLink) && PartOf(mLink)->RequestServerStatus(); }

bool cLoginSrv::SendServerStatus(std::uint32_t channelId, std::uint8_t state)
{
    return PartOf(mLink) && PartOf(mLink)->SendServerStatus(channelId, state);
}

bool cLoginSrv::SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels)
{
    return PartOf(mLink) && PartOf(mLink)->SendServerStatusList(channels);
}

bool cLoginSrv::KickSession(std::uint32_t memberIdx) { return PartOf(mLink) && PartOf(mLink)->KickSession(memberIdx); }

bool cLoginSrv::LogText(const std::string& text) { return PartOf(mLink) && PartOf(mLink)->LogText(text); }

bool cLoginSrv::LogMember(std::uint8_t audit, std::uint8_t event, std::uint32_t memberIdx, const char* address,
                          const std::string& text)
{
    return PartOf(mLink) && PartOf(mLink)->LogMember(audit, event, memberIdx, address, text);
}

bool cLoginSrv::LogConcurrent(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                              const std::string& text)
{
    return PartOf(mLink) && PartOf(mLink)->LogConcurrent(server, minimum, maximum, text);
}

void cLoginSrv::GetLinkContextCounts(sContextCounts& sender, sContextCounts& recver)
{
    // Cleared first, so an absent part reports zeros instead of old numbers.
    sender = recver = {};
    if (PartOf(mSender))
        PartOf(mSender)->GetIoContextCount(sender.busy, sender.free, sender.total);
    if (PartOf(mRecver))
        PartOf(mRecver)->GetIoContextCount(recver.busy, recver.free, recver.total);
}
