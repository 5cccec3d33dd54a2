/*
 * Keeps the link to the billing server and translates between its fixed-size records and the
 * game's billing handlers. The connect thread makes the connection and announces the server on it;
 * received bytes are gathered into whole records, put in host order and passed to Handle, which
 * answers a keep-alive itself and posts results to the game thread. In the other direction, each
 * sending method fills a zeroed record in host order, and Send swaps a copy and hands it to the
 * socket. Losing the current connection is also posted to the game thread, so this code never
 * touches session state directly.
 */
#include "GameSrv/core/billing/BillConnector.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "GameSrv/core/billing/BillingClient.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "common/platform/ErrorMessage.h"

namespace
{
constexpr std::uint32_t RECORD = sizeof(BillingRecord);
constexpr auto CONNECT_PERIOD = std::chrono::milliseconds(16);

void Verbose(const std::string& line)
{
    if (OPTIONS.verbose)
        std::printf("%s\n", line.c_str());
}

void ResultLog(const std::string& text, const BillingRecord& record)
{
    SendLog("PC BILL CHECK - %s [userid:%s][userip:%s]", text.c_str(), BillingText(record.userId).c_str(),
            BillingText(record.userAddress).c_str());
}

const char* ResultReason(std::int32_t result)
{
    switch (result)
    {
    case 0: return "Billing Success";
    case 3: return "Network Error has occurred";
    case 10:
    case 11:
    case 33: return "You have insufficient points to play. Please top up.";
    case 17: return "You have already connected another game.";
    case 18: return "You are illegal user.";
    case 2:
    case 12:
    case 20:
    case 25:
    case 26:
    case 27:
    case 30:
    case 31:
    case 35:
    case 100:
    case 200:
    case 201:
    case 210:
    case 211:
    case 301: return "Billing Error";
    default: return "Unknown Error";
    }
}
} // namespace

std::string BillingResultText(std::int32_t result)
{
    return "RT->ACCT::Packet_Result(" + std::to_string(result) + ")-" + ResultReason(result);
}

// End notices have their own codes, separate from the table above: -2 gets the double-login text,
// -4, -3, -1, 0 and 1 give the bare packet text, and 5, for example, gives
// "RT->ACCT::Packet_Result(5)-Unknown Error".
std::string BillingEndText(std::int32_t result)
{
    std::string text = "RT->ACCT::Packet_Result(" + std::to_string(result) + ")";
    switch (result)
    {
    case -4:
    case -3:
    case -1:
    case 0:
    case 1: return text;
    case -2: return text + "-You are disconnected due to double login from other PC";
    default: return text + "-Unknown Error";
    }
}

cBillConnector::cBillConnector(std::string serverName) : mServerName(std::move(serverName)) {}

cBillConnector::~cBillConnector()
{
    Shutdown(~0u);
}

bool cBillConnector::Connect(const char* host, std::uint16_t port, std::uint32_t threadsPerProcessor,
                             std::uint32_t ioBufferSize)
{
    return Initialize(host, port, threadsPerProcessor, ioBufferSize);
}

bool cBillConnector::Shutdown(std::uint32_t waitMs)
{
    // The last records (a game end, the reset) get their time to leave.
    if (mRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(mShutdownDelayMs));
    return cIocpClient::Shutdown(waitMs);
}

void cBillConnector::ConnectThread()
{
    while (!mStop)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!IsConnected() && cIocpClient::Connect(mTarget))
        {
            SendServerOpen(mServerName.c_str(), BILLING_VALUE);
            SendServerReset(mServerName.c_str(), BILLING_VALUE);
        }
        const auto spent = std::chrono::steady_clock::now() - start;
        // An attempt that took 5 ms sleeps the remaining 11; one that took 16 ms or longer is
        // followed by the next pass at once, so a refused connection is not retried in a tight
        // loop.
        if (spent < CONNECT_PERIOD)
            std::this_thread::sleep_for(CONNECT_PERIOD - spent);
    }
    if (IsConnected())
        SendServerReset(mServerName.c_str(), BILLING_VALUE);
}

// Runs ahead of the base class's close, because whether the context belongs to the live connection
// has to be judged while that connection still counts as current. During a stop nothing is posted.
void cBillConnector::Close(std::uintptr_t key, PerIoContext* context)
{
    // Only the loss of the current connection is news; a stale context just goes back. The game process's
    // handlers run on the game thread (its inbox), never on this one.
    const bool current = !mStop && IsConnected() && context->socket == GetSocket();
    if (current)
    {
        if (OPTIONS.verbose)
        {
            const int error = errno;
            std::string text;
            FormatErrorMessage(text, error);
            std::printf("\nBillConnector::Close(%d)-%s\n", error, text.c_str());
        }
        if (cGameProcess* game = NETWORK2)
            game->PostTask([game] { game->Billing().Pg_Link_Lost(); });
    }
    cIocpClient::Close(key, context);
}

// TCP keeps no record boundaries, so the context's offset counts the bytes gathered so far, and a
// completion may bring part of a record or several. With 100 bytes waiting and 300 arriving, the
// offset is 400: two records are handled, "at" ends at 392 and the remaining 8 bytes move to the
// next context. The I/O buffer must hold at least one 196-byte record, or none would ever be
// complete.
bool cBillConnector::RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    context->offset += bytes;
    if (context->offset < RECORD)
        return RecvPost(key, context);
    std::uint32_t at = 0;
    for (; context->offset - at >= RECORD; at += RECORD)
    {
        BillingRecord record;
        std::memcpy(&record, context->buffer + at, RECORD);
        SwapBillingFields(record);
        if (!Handle(record))
        {
            Verbose("RT->ACCT::Packet_Type=Unknown(" + std::to_string(record.type) + ")");
            // Close takes the context over, so it is not used or released here afterwards, and the
            // records behind the unknown one are dropped.
            Close(key, context);
            return false;
        }
    }
    // The start of the next record waits at the start of a fresh context.
    PerIoContext* next = mIoContextPool->AllocIoContext(context->socket, IO_REQUEST_RECV);
    // What is left is less than a record, possibly nothing; the offset makes the next receive
    // count on from it.
    next->offset = context->offset - at;
    std::memcpy(next->buffer, context->buffer + at, next->offset);
    mIoContextPool->ReleaseIoContext(context);
    return RecvPost(key, next);
}

// Returns true for a known type even when the result is a failure or there is no game process, so
// only an unknown type costs the connection.
bool cBillConnector::Handle(const BillingRecord& record)
{
    cGameProcess* game = NETWORK2;
    // The result's handler runs on the game thread, with its own copy of the record.
    const auto post = [game, record](void (cBillingClient::*handler)(const BillingRecord&)) {
        game->PostTask([game, record, handler] { (game->Billing().*handler)(record); });
    };
    // The field is unsigned in the record but the codes can be negative: 0xFFFFFFFD becomes -3.
    const auto result = static_cast<std::int32_t>(record.result);
    switch (record.type)
    {
    case BILLING_GAME_START:
    case BILLING_GAME_NOTICE:
    {
        const std::string text = BillingResultText(result);
        Verbose(text);
        // 301 is not logged here, yet it is no success either: a start with 301 is still posted
        // and takes the refused branch of Pg_Game_Start, while a notice with 301 is not posted.
        if (result != 0 && result != 301)
            ResultLog(text, record);
        if (game && record.type == BILLING_GAME_START)
            post(&cBillingClient::Pg_Game_Start);
        else if (game && result == 0)
            post(&cBillingClient::Pg_Game_Notice);
        return true;
    }
    case BILLING_SERVER_ALIVE:
        // The keep-alive is answered with a record of the same type directly from this call,
        // without waiting for the game thread.
        ServerAlive(BILLING_VALUE);
        Verbose("RT->ACCT::Packet_Type=Server_Alive");
        return true;
    case BILLING_GAME_END_NOTICE:
    {
        const std::string text = BillingEndText(result);
        Verbose(text);
        // 1 and -3 are the results on which Pg_Game_End leaves the session's billing bit set, so
        // they get no log line.
        if (result != 1 && result != -3)
            ResultLog(text, record);
        if (game)
            post(&cBillingClient::Pg_Game_End);
        return true;
    }
    case BILLING_USER_SYNC:
    case BILLING_CLIENT_MOVE:
        if (game && result == 0)
        {
            if (record.type == BILLING_USER_SYNC)
                post(&cBillingClient::Pg_User_Sync);
            else
                post(&cBillingClient::Pg_Client_Move);
        }
        Verbose(std::string("RT->ACCT::Packet_Type=") +
                (record.type == BILLING_USER_SYNC ? "User_Sync(" : "Client_Move(") + BillingText(record.userId) +
                ", " + BillingText(record.pcCode) + ")");
        return true;
    default:
        return false;
    }
}

// Takes the record in host order and swaps a copy, so the caller's record stays as it was. The
// context's offset is the number of bytes filled in.
bool cBillConnector::Send(const BillingRecord& record)
{
    PerIoContext* context = mIoContextPool->AllocIoContext(GetSocket(), IO_REQUEST_SEND);
    BillingRecord wire = record;
    SwapBillingFields(wire);
    std::memcpy(context->buffer, &wire, RECORD);
    context->offset = RECORD;
    return SendExec(0, context);
}

bool cBillConnector::GameStart(const char* serverName, const char* sessionKey, const char* userId,
                               const char* userAddress, std::uint32_t value)
{
    if (!IsConnected())
    {
        SendLog("PC BILL CHECK : cBillConnector::GameStart() - NOT CONNECT BILLING!!!");
        return false;
    }
    BillingRecord record{};
    record.type = BILLING_GAME_START;
    SetBillingText(record.serverName, serverName);
    SetBillingKey(record, sessionKey);
    // Copied raw because the code fills all 4 characters; SetBillingText would keep the last byte
    // for a NUL and send only "XQT".
    std::memcpy(record.gameCode, BILLING_GAME_CODE, sizeof(record.gameCode));
    SetBillingText(record.userId, userId);
    SetBillingText(record.userAddress, userAddress);
    record.value = value;
    return Send(record);
}

bool cBillConnector::GameEnd(const char* sessionKey, const char* userId, const char* userAddress,
                             const char* pcCode, std::uint32_t value)
{
    if (!IsConnected())
    {
        SendLog("PC BILL CHECK : cBillConnector::GameEnd() - NOT CONNECT BILLING!!!");
        return false;
    }
    BillingRecord record{};
    record.type = BILLING_GAME_END;
    SetBillingKey(record, sessionKey);
    std::memcpy(record.gameCode, BILLING_GAME_CODE, sizeof(record.gameCode));
    SetBillingText(record.userId, userId);
    SetBillingText(record.userAddress, userAddress);
    SetBillingText(record.pcCode, pcCode, BILLING_PC_CODE_LIMIT);
    record.value = value;
    return Send(record);
}

bool cBillConnector::ServerAlive(std::uint32_t value)
{
    if (!IsConnected())
    {
        SendLog("PC BILL CHECK : cBillConnector::ServerAlive() - NOT CONNECT BILLING!!!");
        return false;
    }
    BillingRecord record{};
    record.type = BILLING_SERVER_ALIVE;
    std::memcpy(record.gameCode, BILLING_GAME_CODE, sizeof(record.gameCode));
    record.value = value;
    return Send(record);
}

// Fails without a log line when the link is down, unlike the game and keep-alive records.
bool cBillConnector::SendServerReset(const char* serverName, std::uint32_t value)
{
    if (!IsConnected())
        return false;
    BillingRecord record{};
    record.type = BILLING_SERVER_RESET;
    SetBillingText(record.serverName, serverName);
    record.value = value;
    return Send(record);
}

// The result is the caller's answer to a sync request: Pg_User_Sync passes 1 when the member's
// character is found and 0 otherwise.
bool cBillConnector::UserSync(std::uint32_t result, const char* sessionKey, const char* userId,
                              const char* userAddress, const char* pcCode)
{
    if (!IsConnected())
    {
        SendLog("PC BILL CHECK : cBillConnector::UserSync() - NOT CONNECT BILLING!!!");
        return false;
    }
    BillingRecord record{};
    record.type = BILLING_USER_SYNC;
    record.result = result;
    SetBillingKey(record, sessionKey);
    SetBillingText(record.userId, userId);
    SetBillingText(record.userAddress, userAddress);
    SetBillingText(record.pcCode, pcCode, BILLING_PC_CODE_LIMIT);
    return Send(record);
}

bool cBillConnector::SendServerOpen(const char* serverName, std::uint32_t value)
{
    if (!IsConnected())
        return false;
    BillingRecord record{};
    record.type = BILLING_SERVER_OPEN;
    SetBillingText(record.serverName, serverName);
    record.value = value;
    return Send(record);
}
