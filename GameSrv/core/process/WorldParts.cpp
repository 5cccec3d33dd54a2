/*
 * Describes to the parts list how each part of the world server is made, started, stopped and
 * released, and wires the parts to each other. Declare only hands over the steps; the list runs
 * them later, when they read the server's settings and the global ports and look up the other
 * parts through PartOf. The sender serves the receiver, the game process and the log sink, and the
 * pools deliver their results to the game process. Each of these links is cut before the object at
 * its far end goes, which is why the steps rely on the orders set in GameSrvStart.cpp.
 */
#include "GameSrv/core/process/WorldParts.h"

#include <cstdio>

#include "GameSrv/core/billing/BillConnector.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameSQLRequests.h"
#include "GameSrv/core/process/GameSrv.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/process/ServerLogSink.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/core/link/GameRecver.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLGame.h"
#include "common/app/ProgramParts.h"

namespace
{
constexpr const char* MEMBER_DSN = "NYRA_MEMBERDB";
constexpr const char* GAME_DSN = "NYRA_GAMEDB";
constexpr std::uint32_t UDP_THREADS = 1, UDP_BUFFER = 32'768;
constexpr std::uint32_t MEMBER_DB_THREADS = 2, GAME_DB_THREADS = 4, DB_BUFFER = 32'768;
constexpr std::uint32_t BILLING_THREADS = 1, BILLING_BUFFER = 8'192;
constexpr std::uint32_t CLIENT_THREADS = 2, CLIENT_BUFFER = 16'384;
// All bits set, the value of the Win32 INFINITE.
constexpr std::uint32_t NO_TIME_LIMIT = ~0u;

// The network objects' lines: to the log, and with "-UDP" on the console as well.
void NetLine(const std::string& line)
{
    if (OPTIONS.udp)
        std::printf("\n%s", line.c_str());
    // The line goes through "%s", so a percent sign in it stays text and is not read as a format.
    SendLog("%s", line.c_str());
}

void PoolLine(const char* line)
{
    SendLog("%s", line);
}

std::string HostName(const cGameSrv& server)
{
    // Without network parameters the name is empty, and the log records then carry an empty host
    // name.
    return server.mNetworkParams ? server.mNetworkParams->hostName : std::string();
}

// The configured peer networks; none (the link's default) when the line is absent.
cPeerNetworks PeerNetworks(const cGameSrv& server)
{
    cPeerNetworks networks;
    // The result is not looked at: a bad list already ended the configuration's reading with
    // BAD_NETWORKS.
    networks.Parse(server.mPeerNetworks);
    return networks;
}

// Keeps pointers to the list's entries, not to the objects, because an object exists only once its
// maker has run. The steps capture this object and the server, so both must outlive the list's
// release; the destructor of cGameSrv releases the list first for that reason.
class cWorldParts : public cGameSrvParts
{
public:
    // Each case gives Add the maker, then the start, stop and release steps as far as the part
    // needs them. A start step that returns false fails the whole start.
    void Declare(cGameSrv& server, cProgramParts& parts, eGameSrvPart part) override
    {
        const std::string name = GameSrvPartName(part);
        // The steps run within the list's start, stop and release, while the server exists.
        switch (part)
        {
        case eGameSrvPart::Sender:
            mSender = &parts.Add<cGameSender>(
                name,
                [&server] {
                    auto sender = std::make_unique<cGameSender>(LOGIN_PORT, GAME_PORT, LOG_PORT);
                    sender->SetLog(NetLine);
                    sender->SetPeerNetworks(PeerNetworks(server));
                    sender->SetLinkKey(server.mLink.key, NetLine);
                    sender->SetTrace(OPTIONS.Link());
                    return sender;
                },
                [&server](cGameSender& sender) {
                    if (!sender.Initialize(server.mBroadcastSend.c_str(), server.mBroadcastRecv.c_str(), UDP_THREADS,
                                           UDP_BUFFER))
                        return false;
                    // Attached only after the sender is initialized, so no line is sent through a
                    // sender that could not start.
                    SetLogSink(MakeServerLogSink(sender, HostName(server)));
                    return true;
                },
                [](cGameSender& sender) {
                    // The sink refers to the sender, so it is detached before the shutdown. The
                    // release step detaches it again for a sender that is released without having
                    // been stopped.
                    SetLogSink({});
                    sender.Shutdown(NO_TIME_LIMIT);
                },
                [](cGameSender&) { SetLogSink({}); });
            return;
        case eGameSrvPart::SQLAccount:
            mSQLAccount = &DeclarePool<cSQLAccount>(server, parts, name, MEMBER_DSN, MEMBER_DB_THREADS);
            return;
        case eGameSrvPart::SQLGame:
            mSQLGame = &DeclarePool<cSQLGame>(server, parts, name, GAME_DSN, GAME_DB_THREADS);
            return;
        case eGameSrvPart::BillConnector:
            parts.Add<cBillConnector>(
                name, [&server] { return std::make_unique<cBillConnector>(server.mServerName); },
                [&server](cBillConnector& billing) {
                    // Without a billing server the step succeeds without connecting, so the part
                    // exists but stays idle and the start goes on.
                    return !server.HasBilling() ||
                           billing.Connect(server.mBillingAddress.c_str(),
                                           static_cast<std::uint16_t>(server.mBillingPort), BILLING_THREADS,
                                           BILLING_BUFFER);
                },
                [](cBillConnector& billing) { billing.Shutdown(NO_TIME_LIMIT); });
            return;
        case eGameSrvPart::GameProcess:
            mGameProcess = &parts.Add<cGameProcess>(
                name,
                [this, &server] {
                    auto game = std::make_unique<cGameProcess>(static_cast<std::uint32_t>(server.mServerNo),
                                                               static_cast<std::uint32_t>(server.mChannelNo),
                                                               server.mFirewall.c_str());
                    // The operator networks, the limits and the links are all set in the maker,
                    // before Initialize opens the client listener, so the first client already
                    // meets them.
                    game->Configure({server.mOperatorAllow, server.mPvPClockRate, server.mMonsterDeciders});
                    game->SetMaxConnections(server.mMaxConnections);
                    game->SetMaxPerAddress(server.mMaxPerAddress);
                    game->SetAdmissionWindow(kAdmissionMs);
                    // The sender starts first and stops after the game process.
                    game->Link().SetLink(PartOf(mSender), HostName(server));
                    // Takes the raw pointer because the maker has not returned yet, so the list's
                    // entry does not hold the new object.
                    ConnectPools(game.get());
                    return game;
                },
                [&server](cGameProcess& game) {
                    return game.Initialize(server.mServerAddress.c_str(), cGameSrv::CLIENT_PORT, CLIENT_THREADS,
                                           CLIENT_BUFFER);
                },
                [this](cGameProcess& game) {
                    // The end phase still saves players through the pools, so they are
                    // disconnected only after it. The release step disconnects them too, for a
                    // game process whose stop step never ran.
                    game.Shutdown(NO_TIME_LIMIT);
                    ConnectPools(nullptr);
                },
                [this](cGameProcess&) { ConnectPools(nullptr); });
            return;
        case eGameSrvPart::Verbose:
            // Only a maker: the trace has nothing to start or stop.
            parts.Add<cVerbose>(name, [] { return std::make_unique<cVerbose>(); });
            return;
        case eGameSrvPart::Recver:
            parts.Add<cGameRecver>(
                name,
                [this, &server] {
                    // Dereferences the sender, which must therefore be made before the receiver
                    // and released after it.
                    auto recver = std::make_unique<cGameRecver>(*PartOf(mSender));
                    recver->SetLog(NetLine);
                    recver->SetPeerNetworks(PeerNetworks(server));
                    // The same key as the sender's; both take it from the server's link settings.
                    recver->SetLinkKey(server.mLink.key, NetLine);
                    recver->SetMaxOrigins(server.mLink.maxOrigins);
                    recver->SetTrace(OPTIONS.Link());
                    return recver;
                },
                [this, &server](cGameRecver& recver) {
                    if (!recver.Initialize(server.mBroadcastRecv.c_str(), GAME_PORT, UDP_THREADS, UDP_BUFFER))
                        return false;
                    // The game process learns of the receiver only once it has started, and a
                    // failed Initialize leaves it unset.
                    if (PartOf(mGameProcess))
                        PartOf(mGameProcess)->Link().SetLinkRecver(&recver);
                    return true;
                },
                [this](cGameRecver& recver) {
                    // Taken back before the shutdown, so the game process no longer reaches a
                    // receiver that is closing.
                    if (PartOf(mGameProcess))
                        PartOf(mGameProcess)->Link().SetLinkRecver(nullptr);
                    recver.Shutdown(NO_TIME_LIMIT);
                });
            return;
        }
    }

private:
    // A database pool whose lines go to the log, started with the server's database login.
    template <class Pool>
    static cProgramPart<Pool>& DeclarePool(cGameSrv& server, cProgramParts& parts, const std::string& name,
                                           const char* dataSource, std::uint32_t threads)
    {
        return parts.Add<Pool>(
            name,
            [] {
                auto pool = std::make_unique<Pool>();
                pool->SetLogSink(PoolLine);
                return pool;
            },
            [&server, dataSource, threads](Pool& pool) {
                // Read from the server when the step runs instead of being captured at
                // declaration: StartParts wipes the login after the start, and a captured copy
                // would stay in memory.
                const GameSecrets& login = server.GetSecrets();
                return pool.Startup(dataSource, login.user.c_str(), login.password.c_str(), threads, DB_BUFFER);
            },
            [](Pool& pool) { pool.Shutdown(); });
    }

    // The database results go to the game process's completion port; none while it is gone.
    void ConnectPools(cGameProcess* game)
    {
        // A null game disconnects the pools. The sender is passed along on each call, so it must
        // still exist when the pools are disconnected.
        ConnectSQLPools(game, PartOf(mSQLAccount), PartOf(mSQLGame), PartOf(mSender));
    }

    // The parts the others are connected to; the list owns their objects.
    cProgramPart<cGameSender>* mSender = nullptr;
    cProgramPart<cSQLAccount>* mSQLAccount = nullptr;
    cProgramPart<cSQLGame>* mSQLGame = nullptr;
    cProgramPart<cGameProcess>* mGameProcess = nullptr;
};
} // namespace

std::unique_ptr<cGameSrvParts> MakeWorldParts()
{
    return std::make_unique<cWorldParts>();
}
