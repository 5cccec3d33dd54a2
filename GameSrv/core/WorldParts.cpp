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
constexpr std::uint32_t NO_TIME_LIMIT = ~0u;

// The network objects' lines: to the log, and with "-UDP" on the console as well.
void NetLine(const std::string& line)
{
    if (OPTIONS.udp)
        std::printf("\n%s", line.c_str());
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

template <class Part>
void DeletePart(Part*& part)
{
    delete part;
    part = nullptr;
}

class cWorldParts : public cGameSrvParts
{
public:
    bool Create(cGameSrv& server, eGameSrvPart part) override
    {
        switch (part)
        {
        case eGameSrvPart::Sender:
            server.mSender = new cGameSender(LOGIN_PORT, GAME_PORT, LOG_PORT);
            server.mSender->SetLog(NetLine);
            server.mSender->SetPeerNetworks(PeerNetworks(server));
            server.mSender->SetTrace(LinkTrace());
            return true;
        case eGameSrvPart::SQLAccount:
            server.mSQLAccount = new cSQLAccount();
            server.mSQLAccount->SetLogSink(PoolLine);
            return true;
        case eGameSrvPart::SQLGame:
            server.mSQLGame = new cSQLGame();
            server.mSQLGame->SetLogSink(PoolLine);
            return true;
        case eGameSrvPart::BillConnector:
            server.mBillConnector = new cBillConnector(server.mServerName);
            return true;
        case eGameSrvPart::GameProcess:
            server.mGameProcess = new cGameProcess(static_cast<std::uint32_t>(server.mServerNo),
                                                   static_cast<std::uint32_t>(server.mChannelNo),
                                                   server.mFirewall.c_str());
            server.mGameProcess->SetOperatorAllow(server.mOperatorAllow);
            // The sender starts first and stops after the game process.
            server.mGameProcess->SetLink(server.mSender, HostName(server));
            ConnectPools(server, server.mGameProcess);
            return true;
        case eGameSrvPart::Verbose:
            server.mVerbose = new cVerbose();
            return true;
        case eGameSrvPart::Recver:
            server.mRecver = new cGameRecver(*server.mSender);
            server.mRecver->SetLog(NetLine);
            server.mRecver->SetPeerNetworks(PeerNetworks(server));
            server.mRecver->SetTrace(LinkTrace());
            return true;
        }
        return false;
    }

    bool Start(cGameSrv& server, eGameSrvPart part) override
    {
        const GameSecrets& login = server.GetSecrets();
        switch (part)
        {
        case eGameSrvPart::Sender:
            if (!server.mSender->Initialize(server.mBroadcastSend.c_str(), server.mBroadcastRecv.c_str(),
                                            UDP_THREADS, UDP_BUFFER))
                return false;
            SetLogSink(MakeServerLogSink(*server.mSender, HostName(server)));
            return true;
        case eGameSrvPart::SQLAccount:
            return server.mSQLAccount->Startup(MEMBER_DSN, login.user.c_str(), login.password.c_str(),
                                               MEMBER_DB_THREADS, DB_BUFFER);
        case eGameSrvPart::SQLGame:
            return server.mSQLGame->Startup(GAME_DSN, login.user.c_str(), login.password.c_str(), GAME_DB_THREADS,
                                            DB_BUFFER);
        case eGameSrvPart::BillConnector:
            return server.mBillConnector->Connect(server.mBillingAddress.c_str(),
                                                  static_cast<std::uint16_t>(server.mBillingPort), BILLING_THREADS,
                                                  BILLING_BUFFER);
        case eGameSrvPart::GameProcess:
            return server.mGameProcess->Initialize(server.mServerAddress.c_str(), cGameSrv::CLIENT_PORT,
                                                   CLIENT_THREADS, CLIENT_BUFFER);
        case eGameSrvPart::Recver:
            return server.mRecver->Initialize(server.mBroadcastRecv.c_str(), GAME_PORT, UDP_THREADS, UDP_BUFFER);
        case eGameSrvPart::Verbose:
            return true; // nothing to start
        }
        return false;
    }

    bool Exists(const cGameSrv& server, eGameSrvPart part) const override
    {
        switch (part)
        {
        case eGameSrvPart::Sender: return server.mSender != nullptr;
        case eGameSrvPart::SQLAccount: return server.mSQLAccount != nullptr;
        case eGameSrvPart::SQLGame: return server.mSQLGame != nullptr;
        case eGameSrvPart::BillConnector: return server.mBillConnector != nullptr;
        case eGameSrvPart::GameProcess: return server.mGameProcess != nullptr;
        case eGameSrvPart::Verbose: return server.mVerbose != nullptr;
        case eGameSrvPart::Recver: return server.mRecver != nullptr;
        }
        return false;
    }

    void Stop(cGameSrv& server, eGameSrvPart part) override
    {
        switch (part)
        {
        case eGameSrvPart::Recver: server.mRecver->Shutdown(NO_TIME_LIMIT); break;
        case eGameSrvPart::GameProcess:
            server.mGameProcess->Shutdown(NO_TIME_LIMIT);
            ConnectPools(server, nullptr);
            break;
        case eGameSrvPart::BillConnector: server.mBillConnector->Shutdown(NO_TIME_LIMIT); break;
        case eGameSrvPart::SQLAccount: server.mSQLAccount->Shutdown(); break;
        case eGameSrvPart::SQLGame: server.mSQLGame->Shutdown(); break;
        case eGameSrvPart::Sender:
            SetLogSink({});
            server.mSender->Shutdown(NO_TIME_LIMIT);
            break;
        case eGameSrvPart::Verbose: break;
        }
    }

    void Delete(cGameSrv& server, eGameSrvPart part) override
    {
        switch (part)
        {
        case eGameSrvPart::Recver: DeletePart(server.mRecver); break;
        case eGameSrvPart::GameProcess:
            ConnectPools(server, nullptr);
            DeletePart(server.mGameProcess);
            break;
        case eGameSrvPart::BillConnector: DeletePart(server.mBillConnector); break;
        case eGameSrvPart::SQLGame: DeletePart(server.mSQLGame); break;
        case eGameSrvPart::SQLAccount: DeletePart(server.mSQLAccount); break;
        case eGameSrvPart::Sender:
            SetLogSink({});
            DeletePart(server.mSender);
            break;
        case eGameSrvPart::Verbose: DeletePart(server.mVerbose); break;
        }
    }

private:
    // The database results go to the game process's completion port; none while it is gone.
    static void ConnectPools(cGameSrv& server, cGameProcess* game)
    {
        ConnectSQLPools(game, server.mSQLAccount, server.mSQLGame, server.mSender);
    }
};
} // namespace

std::unique_ptr<cGameSrvParts> MakeWorldParts()
{
    return std::make_unique<cWorldParts>();
}
