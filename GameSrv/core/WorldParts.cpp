/*
 * Builds, starts, stops and deletes the parts of the world server, one part per call, as the
 * server asks through cGameSrvParts. Create makes the object and wires it to parts that already
 * exist, Start opens it with the server's settings, Stop shuts it down but keeps the object, and
 * Delete frees it. The parts share the sender, which also carries the log once it has started, and
 * the two database pools, which are tied to the game process while it exists. The order of the
 * calls therefore matters, and it is the caller who keeps it.
 */
#include "GameSrv/core/WorldParts.h"

#include <cstdio>

#include "GameSrv/core/BillConnector.h"
#include "GameSrv/core/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/GameSQLRequests.h"
#include "GameSrv/core/GameSrv.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/core/ServerLogSink.h"
#include "GameSrv/core/Verbose.h"
#include "GameSrv/core/link/GameRecver.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLGame.h"

namespace
{
constexpr const char* MEMBER_DSN = "NYRA_MEMBERDB";
constexpr const char* GAME_DSN = "NYRA_GAMEDB";
constexpr std::uint32_t UDP_THREADS = 1, UDP_BUFFER = 32'768;
constexpr std::uint32_t MEMBER_DB_THREADS = 2, GAME_DB_THREADS = 4, DB_BUFFER = 32'768;
constexpr std::uint32_t BILLING_THREADS = 1, BILLING_BUFFER = 8'192;
constexpr std::uint32_t CLIENT_THREADS = 2, CLIENT_BUFFER = 16'384;
// All 32 bits set, 4294967295, given as the wait to the Shutdown calls that take one.
constexpr std::uint32_t NO_TIME_LIMIT = ~0u;

// The network objects' lines: to the log, and with "-UDP" on the console as well.
void NetLine(const std::string& line)
{
    if (OPTIONS.udp)
        std::printf("\n%s", line.c_str());
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    SendLog("%s", line.c_str());
}

// "-UDP", "-UDPPACKET" and "-UDPFROM" of the receiver and the sender.
cLinkTrace LinkTrace()
{
    cLinkTrace trace;
    trace.udp = OPTIONS.udp;
    trace.udpPacket = OPTIONS.udpPacket;
    trace.udpFrom = OPTIONS.udpFrom;
    return trace;
}

void PoolLine(const char* line)
{
    SendLog("%s", line);
}

// Empty while the server has no network parameters; the name is copied when a part is created or
// started, so a later change does not reach it.
std::string HostName(const cGameSrv& server)
{
    return server.mNetworkParams ? server.mNetworkParams->hostName : std::string();
}

// The configured peer networks; none (the link's default) when the line is absent.
cPeerNetworks PeerNetworks(const cGameSrv& server)
{
    cPeerNetworks networks;
    networks.Parse(server.mPeerNetworks);
    return networks;
}

// Owns every part through its own pointer. Start and Stop use the pointer of their part without a
// test, so Create must have run for it and Delete must not; Exists answers that question.
class cWorldParts : public cGameSrvParts
{
public:
    bool Create(cGameSrv& server, eGameSrvPart part) override
    {
        switch (part)
        {
        case eGameSrvPart::Sender:
            mSender = std::make_unique<cGameSender>(LOGIN_PORT, GAME_PORT, LOG_PORT);
            mSender->SetLog(NetLine);
            mSender->SetPeerNetworks(PeerNetworks(server));
            mSender->SetTrace(LinkTrace());
            return true;
        case eGameSrvPart::SQLAccount:
            mSQLAccount = std::make_unique<cSQLAccount>();
            mSQLAccount->SetLogSink(PoolLine);
            return true;
        case eGameSrvPart::SQLGame:
            mSQLGame = std::make_unique<cSQLGame>();
            mSQLGame->SetLogSink(PoolLine);
            return true;
        case eGameSrvPart::BillConnector:
            mBillConnector = std::make_unique<cBillConnector>(server.mServerName);
            return true;
        case eGameSrvPart::GameProcess:
            mGameProcess = std::make_unique<cGameProcess>(static_cast<std::uint32_t>(server.mServerNo),
                                                   static_cast<std::uint32_t>(server.mChannelNo),
                                                   server.mFirewall.c_str());
            mGameProcess->SetOperatorAllow(server.mOperatorAllow);
            mGameProcess->SetMaxConnections(server.mMaxConnections);
            // The sender starts first and stops after the game process.
            mGameProcess->SetLink(mSender.get(), HostName(server));
            // Create connects the pools only here, with the pointers of this moment, so both pools
            // and the sender have to be created before the game process.
            ConnectPools(mGameProcess.get());
            return true;
        case eGameSrvPart::Verbose:
            mVerbose = std::make_unique<cVerbose>();
            return true;
        case eGameSrvPart::Recver:
            // The sender is dereferenced here, so it must exist before the receiver is created.
            mRecver = std::make_unique<cGameRecver>(*mSender);
            mRecver->SetLog(NetLine);
            mRecver->SetPeerNetworks(PeerNetworks(server));
            mRecver->SetTrace(LinkTrace());
            return true;
        }
        return false;
    }

    // False means the part did not start; its object stays until Delete.
    bool Start(cGameSrv& server, eGameSrvPart part) override
    {
        const GameSecrets& login = server.GetSecrets();
        switch (part)
        {
        case eGameSrvPart::Sender:
            if (!mSender->Initialize(server.mBroadcastSend.c_str(), server.mBroadcastRecv.c_str(),
                                            UDP_THREADS, UDP_BUFFER))
                return false;
            // Set only after the sender has started, so no log line is sent through one that is
            // not open. The sink refers to *mSender and has to be removed before the sender goes.
            SetLogSink(MakeServerLogSink(*mSender, HostName(server)));
            return true;
        case eGameSrvPart::SQLAccount:
            return mSQLAccount->Startup(MEMBER_DSN, login.user.c_str(), login.password.c_str(),
                                               MEMBER_DB_THREADS, DB_BUFFER);
        case eGameSrvPart::SQLGame:
            return mSQLGame->Startup(GAME_DSN, login.user.c_str(), login.password.c_str(), GAME_DB_THREADS,
                                            DB_BUFFER);
        case eGameSrvPart::BillConnector:
            return mBillConnector->Connect(server.mBillingAddress.c_str(),
                                                  static_cast<std::uint16_t>(server.mBillingPort), BILLING_THREADS,
                                                  BILLING_BUFFER);
        case eGameSrvPart::GameProcess:
            return mGameProcess->Initialize(server.mServerAddress.c_str(), cGameSrv::CLIENT_PORT,
                                                   CLIENT_THREADS, CLIENT_BUFFER);
        case eGameSrvPart::Recver:
            if (!mRecver->Initialize(server.mBroadcastRecv.c_str(), GAME_PORT, UDP_THREADS, UDP_BUFFER))
                return false;
            // The game process learns of the receiver only once that has started; without a game
            // process the receiver runs unlinked.
            if (mGameProcess)
                mGameProcess->SetLinkRecver(mRecver.get());
            return true;
        case eGameSrvPart::Verbose:
            return true; // nothing to start
        }
        return false;
    }

    // Tells whether the part is created, not whether it runs: it stays true after a failed Start
    // and after Stop, until Delete.
    bool Exists(const cGameSrv& /*server*/, eGameSrvPart part) const override
    {
        switch (part)
        {
        case eGameSrvPart::Sender: return mSender != nullptr;
        case eGameSrvPart::SQLAccount: return mSQLAccount != nullptr;
        case eGameSrvPart::SQLGame: return mSQLGame != nullptr;
        case eGameSrvPart::BillConnector: return mBillConnector != nullptr;
        case eGameSrvPart::GameProcess: return mGameProcess != nullptr;
        case eGameSrvPart::Verbose: return mVerbose != nullptr;
        case eGameSrvPart::Recver: return mRecver != nullptr;
        }
        return false;
    }

    void Stop(cGameSrv& /*server*/, eGameSrvPart part) override
    {
        switch (part)
        {
        case eGameSrvPart::Recver:
            // Unlinked first, so that the game process no longer holds the receiver while it shuts
            // down.
            if (mGameProcess)
                mGameProcess->SetLinkRecver(nullptr);
            mRecver->Shutdown(NO_TIME_LIMIT);
            break;
        case eGameSrvPart::GameProcess:
            mGameProcess->Shutdown(NO_TIME_LIMIT);
            // Done after the shutdown, so the pools are still connected while the game process
            // finishes its work.
            ConnectPools(nullptr);
            break;
        case eGameSrvPart::BillConnector: mBillConnector->Shutdown(NO_TIME_LIMIT); break;
        case eGameSrvPart::SQLAccount: mSQLAccount->Shutdown(); break;
        case eGameSrvPart::SQLGame: mSQLGame->Shutdown(); break;
        case eGameSrvPart::Sender:
            // The log lets go of the sender before it closes; lines written during its shutdown no
            // longer go through it.
            SetLogSink({});
            mSender->Shutdown(NO_TIME_LIMIT);
            break;
        case eGameSrvPart::Verbose: break;
        }
    }

    void Delete(cGameSrv& /*server*/, eGameSrvPart part) override
    {
        switch (part)
        {
        case eGameSrvPart::Recver: mRecver.reset(); break;
        case eGameSrvPart::GameProcess:
            // Repeats the step from Stop, so that a game process deleted without being stopped
            // leaves no pointer to itself with the pools.
            ConnectPools(nullptr);
            mGameProcess.reset();
            break;
        case eGameSrvPart::BillConnector: mBillConnector.reset(); break;
        case eGameSrvPart::SQLGame: mSQLGame.reset(); break;
        case eGameSrvPart::SQLAccount: mSQLAccount.reset(); break;
        case eGameSrvPart::Sender:
            // Also covers a sender that is deleted without Stop; otherwise the sink would keep a
            // reference to a destroyed object.
            SetLogSink({});
            mSender.reset();
            break;
        case eGameSrvPart::Verbose: mVerbose.reset(); break;
        }
    }

private:
    // Members are destroyed in reverse order: if the parts were not deleted one by one, the
    // receiver goes first, the game process before the pools, and the sender last. Keep this order
    // when adding a part.
    std::unique_ptr<cGameSender> mSender;
    std::unique_ptr<cSQLAccount> mSQLAccount;
    std::unique_ptr<cSQLGame> mSQLGame;
    std::unique_ptr<cBillConnector> mBillConnector;
    std::unique_ptr<cGameProcess> mGameProcess;
    std::unique_ptr<cVerbose> mVerbose;
    std::unique_ptr<cGameRecver> mRecver;

    // The database results go to the game process's completion port; none while it is gone.
    void ConnectPools(cGameProcess* game)
    {
        ConnectSQLPools(game, mSQLAccount.get(), mSQLGame.get(), mSender.get());
    }
};
} // namespace

// The caller owns the result; it holds no part until Create is called.
std::unique_ptr<cGameSrvParts> MakeWorldParts()
{
    return std::make_unique<cWorldParts>();
}
