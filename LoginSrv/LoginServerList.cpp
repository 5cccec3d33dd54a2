// The login server's side of the server table: start-up steps, server list, server choice, the hand-over to a
// world server, the server jobs' results, and the table's neighbours (jobs, server messages, log records).
#include <cstring>

#include "LoginSrv/LoginMessages.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginTrace.h"
#include "common/net/ServerMessages.h"
#include "LoginSrv/TextField.h"
#include "common/Clock.h"
#include "common/net/NetAddress.h"

// One start-up step per pass, under the lock: start line, GP_MATRIX_CREATE, GP_SERVER_LIST, status request.
void cLoginProcess::StartStep()
{
    // The steps go in order: each one waits for the flag of the step before it. A line that
    // LogText does not accept leaves 0x01 clear, so the next pass tries it again.
    if (!(mStartFlags & 0x01))
    {
        if (mPeers.LogText("To start from the cLoginProcess '" + FormatAddress(mListenAddr) + "'."))
            mStartFlags |= 0x01;
    }
    else if (!(mStartFlags & 0x02))
    {
        // mPendingDb keeps a second copy of the job from being posted while the first is under
        // way. The step's own flag, 0x02, is set by ServerJobResult once the database has
        // answered, not here. A refused post leaves both clear and is tried again on the next
        // pass.
        if (!(mPendingDb & 0x01))
        {
            const sMatrixJob job{0};
            if (PostJob(nullptr, SQL_SERVER_PROC_MATRIX_CREATE, &job, sizeof(job)))
                mPendingDb |= 0x01;
        }
    }
    else if (!(mStartFlags & 0x04))
    {
        if (!(mPendingDb & 0x02))
        {
            const sServerListJob job{0};
            if (PostJob(nullptr, SQL_SERVER_PROC_SERVER_LIST, &job, sizeof(job)))
                mPendingDb |= 0x02;
        }
    }
    else if (mPeers.RequestServerStatus())
        mStartFlags |= 0x08;
}

void cLoginProcess::ServerJobResult(PerIoContext* job)
{
    const bool ok = job->requestResult == 0;
    switch (job->iParam)
    {
    case SQL_SERVER_PROC_MATRIX_CREATE:
        // An answer nobody waits for is ignored. A failed one clears only the pending bit, so
        // StartStep posts the job again.
        if (mPendingDb & 0x01)
        {
            mPendingDb &= ~0x01;
            if (ok)
                mStartFlags |= 0x02;
        }
        break;
    case SQL_SERVER_PROC_SERVER_LIST:
    {
        if (!(mPendingDb & 0x02))
            break;
        sServerListJob head;
        std::memcpy(&head, job->buffer, sizeof(head));
        const std::uint32_t room = (job->length - sizeof(head)) / sizeof(sServerListRow);
        // The smallest of three bounds wins: the count the answer claims, the whole rows that fit
        // behind the head, and the table's ceiling. A claim of 50 with bytes for 12 rows gives 12,
        // if the ceiling is no lower.
        const std::uint32_t count = std::min({head.count, room, kServerListMaxRows});
        ConsoleTrace(gLoginTrace.verbose,
                     "SQL_SERVER_PROC_SERVER_LIST - %s\n\tRow Count:...%u\n", ok ? "SUCCESS" : "FAILED", count);
        if (ok)
        {
            std::vector<sServerListRow> rows(count);
            // An empty vector may return a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (count)
                std::memcpy(rows.data(), job->buffer + sizeof(head), count * sizeof(sServerListRow));
            mServerManager.LoadServerList(rows.data(), count);
            mStartFlags |= 0x04;
        }
        // Cleared on failure too: 0x04 is then still missing, and StartStep asks for the list
        // again.
        mPendingDb &= ~0x02;
        break;
    }
    case SQL_SERVER_PROC_CHANNEL_UPDATE:
    {
        // The answer that brings a claimed channel in, or keeps it out.
        sChannelUpdateJob result;
        std::memcpy(&result, job->buffer, sizeof(result));
        ConsoleTrace(gLoginTrace.verbose, "IParam[%u] - %s\n", job->iParam, ok ? "SUCCESS" : "FAILED");
        mServerManager.ChannelRegistered(ChannelId(std::uint32_t(result.server), std::uint32_t(result.channel)),
                                         ok && result.result == 0, TickMs());
        break;
    }
    case SQL_SERVER_PROC_CONCURRENT_USER:
    {
        sConcurrentUserJob result;
        std::memcpy(&result, job->buffer, sizeof(result));
        // A negative count becomes 0 before the cast; -1 would otherwise turn into 4,294,967,295
        // users.
        if (ok)
            mServerManager.SetUsers(std::uint32_t(result.server), std::uint32_t(std::max(result.users, 0)));
        ConsoleTrace(gLoginTrace.verbose,
                     "SQL_SERVER_PROC_CONCURRENT_USER - %s\n\tServer Num:.....%d\n\tValue:..........%d\n",
                     ok ? "SUCCESS" : "FAILED", result.server, result.users);
        break;
    }
    default:
        ConsoleTrace(gLoginTrace.verbose, "IParam[%u] - %s\n", job->iParam, ok ? "SUCCESS" : "FAILED");
        break;
    }
}

void cLoginProcess::ServerListRequest(PerSocketContext* connection, std::uint64_t now)
{
    loginClientInfo& info = Info(connection);
    // A request made while one is waiting is dropped, so a client that asks repeatedly gets one
    // list per delay.
    if (!(info.mState & STATE_LOGGED_IN) || (info.mJobs & JOB_LIST))
        return;
    info.mJobs |= JOB_LIST;
    info.mListDue = now + mSettings.jobDelayMs;
}

void cLoginProcess::ServerChoiceRequest(PerSocketContext* connection, std::uint32_t server, std::uint64_t now)
{
    loginClientInfo& info = Info(connection);
    if (!(info.mState & STATE_LOGGED_IN) || (info.mJobs & JOB_CHOOSE))
        return;
    // The number is checked before it is shifted into an id, so 65,537 cannot wrap onto server 1.
    const sServerRecord* record = mServerManager.GetServerByNumber(server);
    if (!record)
    {
        SendError(connection, kCategoryUser, NM_USER_SERVER_CHOICE_RESULT, LOGIN_CODE_BUSY);
        return;
    }
    // The limit itself is old enough: with a limit of 18, age 18 passes and 17 is refused.
    if (info.mAge < std::int32_t(record->ageLimit))
    {
        SendError(connection, kCategoryUser, NM_USER_SERVER_CHOICE_RESULT, LOGIN_CODE_AGE);
        return;
    }
    // The client's stored channel number belongs to its stored server. It is passed on only when
    // that same server is chosen; for another one the wish is channel 0.
    const std::uint32_t wanted = server == info.mServer ? ChannelId(server, info.mChannel) : ChannelId(server, 0);
    const std::uint32_t picked = mServerManager.PickChannel(wanted);
    if (picked == 0)
    {
        SendError(connection, kCategoryUser, NM_USER_SERVER_CHOICE_RESULT, LOGIN_CODE_BUSY);
        return;
    }
    // The server sits in the upper 16 bits and the channel in the lower 16: 0x00030002 is server
    // 3, channel 2.
    info.mServer = picked >> 16;
    info.mChannel = picked & 0xFFFF;
    info.mJobs |= JOB_CHOOSE;
    info.mChooseDue = now + mSettings.jobDelayMs;
}

void cLoginProcess::RunDueServerJobs(PerSocketContext* connection, std::uint64_t now)
{
    loginClientInfo& info = Info(connection);
    // The comparison is strict: a list asked for at 1,000 with a delay of 500 goes out on the
    // first pass at 1,501 or later.
    if ((info.mJobs & JOB_LIST) && info.mListDue < now)
    {
        const std::vector<std::uint8_t> payload = mServerManager.BuildServerList(info.mServer);
        SendReply(connection, payload.data(), std::uint16_t(payload.size()));
        info.mJobs &= ~JOB_LIST;
    }
    if ((info.mJobs & JOB_CHOOSE) && info.mChooseDue < now)
    {
        // The channel may have left meanwhile: pick again.
        const std::uint32_t picked = mServerManager.PickChannel(ChannelId(info.mServer, info.mChannel));
        if (picked == 0)
            SendError(connection, kCategoryUser, NM_USER_SERVER_CHOICE_RESULT, LOGIN_CODE_BUSY);
        else
        {
            info.mServer = picked >> 16;
            info.mChannel = picked & 0xFFFF;
            PostComeInGame(connection);
        }
        info.mJobs &= ~JOB_CHOOSE;
    }
}

bool cLoginProcess::PostComeInGame(PerSocketContext* connection)
{
    loginClientInfo& info = Info(connection);
    // The job is filled from the client's record, so a caller must store the picked channel there
    // first.
    const sComeInGameJob job{std::int32_t(info.mLoginIdx), std::int32_t(info.mServer), std::int32_t(info.mChannel),
                             {0, 0, 0}, 0, 0, 0};
    if (!PostJob(connection, SQL_CLIENT_PROC_COMEIN_GAME, &job, sizeof(job)))
        return false;
    // Marked only once the job is accepted, because ComeInGameResult ignores an answer without
    // this bit.
    info.mInFlight |= IN_FLIGHT_MOVE;
    return true;
}

namespace
{
// GP_GAME_TO_GAME's code for a channel the database does not know as running.
constexpr std::uint32_t GAME_TO_GAME_NOT_RUNNING = 2;
} // namespace

// GP_GAME_TO_GAME result: NM_USER 9 with the code, and on success the hand-over frame (TOS 4: u32 address,
// u16 port). A failed call answers a non-zero code and the client stays logged in here.
void cLoginProcess::ComeInGameResult(PerSocketContext* connection, PerIoContext* job)
{
    loginClientInfo& info = Info(connection);
    if (!(info.mInFlight & IN_FLIGHT_MOVE))
        return;
    // Cleared before the retry below, since PostComeInGame sets it again for the new job.
    info.mInFlight &= ~IN_FLIGHT_MOVE;
    sComeInGameJob result;
    std::memcpy(&result, job->buffer, sizeof(result));
    // Printed from the lowest byte up: 0x0100007F appears as 127.0.0.1.
    const auto a = std::uint32_t(result.address);
    ConsoleTrace(gLoginTrace.verbose,
                 "SQL_CLIENT_PROC_COMEIN_GAME  - %s\n\tLOGIN IDX:   %d\n\tSERVER NUM:  %d\n\tCHANNEL NUM: %d\n"
                 "\tINETNUM:     %u.%u.%u.%u:%u\n\tERROR CODE:  %d\n",
                 job->requestResult == 0 ? "SUCCESS" : "FAILED", result.loginIdx, result.server, result.channel,
                 a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24, std::uint16_t(result.port), result.errorCode);
    const std::uint32_t code = job->requestResult != 0 ? LOGIN_CODE_BUSY : std::uint32_t(result.errorCode);
    if (code == GAME_TO_GAME_NOT_RUNNING)
    {
        // Only status datagrams named the channel (forged ones, or ones of a channel stopped since): it leaves the
        // table, and the choice goes on to another channel, so that such datagrams cannot steer the hand-over.
        mServerManager.RemoveChannel(ChannelId(info.mServer, info.mChannel));
        // The removal has to come first, or the pick could return the same channel. If no other
        // channel is found, or the new job is refused, the client gets code 2 below.
        const std::uint32_t picked = mServerManager.PickChannel(ChannelId(info.mServer, 0));
        if (picked != 0)
        {
            info.mChannel = picked & 0xFFFF;
            if (PostComeInGame(connection))
                return;
        }
    }
    // Code 0 goes out through the same message, so on success the client is sent the result first
    // and then the hand-over frame.
    SendError(connection, kCategoryUser, NM_USER_SERVER_CHOICE_RESULT, code);
    if (code != 0)
        return;
    // Without STATE_LOGGED_IN, later list and choice requests from this connection are turned
    // away.
    info.mState = (info.mState & ~STATE_LOGGED_IN) | STATE_HANDED_OVER;
    const sHandOver frame{std::uint32_t(result.address), std::uint16_t(result.port)};
    SendReply(connection, &frame, sizeof(frame), LOGIN_TOS_HANDOVER);
}

void cLoginProcess::ChannelStatus(std::uint32_t id, std::uint8_t status, const sockaddr_in& from)
{
    cCSLock lock(mLock);
    mServerManager.ChannelStatus(id, status, from, TickMs());
}

void cLoginProcess::PostChannelUpdate(std::uint32_t server, std::uint32_t channel, std::uint8_t status)
{
    // No connection is attached because no client waits for the answer; ServerJobResult finds the
    // channel again from the numbers in the job.
    const sChannelUpdateJob job{std::int32_t(server), std::int32_t(channel), status, 0};
    PostJob(nullptr, SQL_SERVER_PROC_CHANNEL_UPDATE, &job, sizeof(job));
}

void cLoginProcess::PostServerDown(std::uint32_t server, std::uint32_t channel)
{
    // ServerJobResult has no case for this job: an answer that arrives there is only traced.
    const sServerDownJob job{std::int32_t(server), std::int32_t(channel)};
    PostJob(nullptr, SQL_SERVER_PROC_SERVER_DOWN, &job, sizeof(job));
}

void cLoginProcess::PostSms(const std::string& text)
{
    sSmsJob job{};
    SetText(job.text, text);
    PostJob(nullptr, SQL_WEB_PROC_TP_SMS, &job, sizeof(job));
}

void cLoginProcess::PostConcurrentUser(std::uint32_t server)
{
    // The zero is where the count comes back; ServerJobResult takes server and users from the same
    // structure.
    const sConcurrentUserJob job{std::int32_t(server), 0};
    PostJob(nullptr, SQL_SERVER_PROC_CONCURRENT_USER, &job, sizeof(job));
}

void cLoginProcess::SendServerStatus(std::uint32_t channelId, std::uint8_t state)
{
    mPeers.SendServerStatus(channelId, state);
}

void cLoginProcess::SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels)
{
    mPeers.SendServerStatusList(channels);
}

void cLoginProcess::LogLine(const std::string& text) { mPeers.LogText(text); }

void cLoginProcess::LogConcurrentUsers(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                                       const std::string& text)
{
    mPeers.LogConcurrent(server, minimum, maximum, text);
}
