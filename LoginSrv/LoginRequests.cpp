// The request dispatcher of the login server and the account checks behind it: launcher, code and id/password
// logins through the web member database, the login-mode gate, the member login and logout, the console's
// requests and the end of another session.
#include <cctype>
#include <cstring>

#include "LoginSrv/LoginMessages.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginTrace.h"
#include "LoginSrv/TextField.h"
#include "common/Clock.h"

namespace
{
// Takes a body only when its length equals the record's size exactly; otherwise record stays
// untouched. Copying instead of casting keeps the read valid at any alignment of payload, so T has
// to be trivially copyable.
template <class T> bool ReadRecord(const std::uint8_t* payload, std::uint32_t length, T& record)
{
    if (length != sizeof(T))
        return false;
    std::memcpy(&record, payload, sizeof(T));
    return true;
}

// The volatile pointer keeps the compiler from dropping the zeroing of a buffer that is not read
// again, as it may do with a plain memset just before a local goes out of scope.
void Wipe(void* data, std::size_t size)
{
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

// An empty string gives true. The cast keeps isalnum's argument in its defined range, and the 0x7F
// test refuses letters that a locale may add above ASCII.
bool AsciiAlnum(const char* text)
{
    for (; *text; ++text)
        if (!std::isalnum(static_cast<unsigned char>(*text)) || static_cast<unsigned char>(*text) > 0x7F)
            return false;
    return true;
}
} // namespace

// One buffered frame: category 14 is the console's, everything else a client request.
bool cLoginProcess::BatchComplete(PerSocketContext* connection, const char* frame, std::uint16_t tlen)
{
    const PacketHeader header = ReadPacketHeader(frame);
    const auto* payload = reinterpret_cast<const std::uint8_t*>(frame) + sizeof(PacketHeader);
    // tlen counts the packet header too and must be at least that large: the subtraction is
    // unsigned, so a smaller value would wrap to a huge length and pass the next test.
    const std::uint32_t length = tlen - sizeof(PacketHeader);
    if (length < sizeof(sMsgRoot))
        return false; // a data frame without category and protocol
    ConsoleTrace(gLoginTrace.packet,
                 "LoginProcess::BatchComplete:MSGROOT::Category:%d/Protocol:%d\n", payload[0], payload[1]);
    // Console frames branch off before the TOS test below because they arrive plain;
    // ConsoleRequest tests for its own TOS.
    if (payload[0] == kCategoryHelmdesk)
        return ConsoleRequest(connection, header.tos, payload, length);
    // Client requests travel enciphered only.
    if (header.tos != LOGIN_TOS_CLIENT)
    {
        LogLine("cLoginProcess::BatchComplete: plain client request refused from " + PeerText(connection));
        return false;
    }
    // Set before the dispatch, so even a client request with an unknown protocol or a wrong length
    // makes ConsoleRequest refuse this connection while the flag stands.
    Info(connection).mClientSeen = 1;
    return ClientRequest(connection, payload, length, TickMs());
}

// Console requests: ping (0) and the login mode (8 to 11), in plain TOS 10 frames from the operators' networks
// on a connection that never sent a client request.
bool cLoginProcess::ConsoleRequest(PerSocketContext* connection, std::uint8_t tos, const std::uint8_t* payload,
                                   std::uint32_t length)
{
    loginClientInfo& info = Info(connection);
    if (tos != LOGIN_TOS_CONSOLE)
        return false;
    if (info.mClientSeen || !mSettings.operatorAllow.Allows(connection->addr))
    {
        LogLine("cLoginProcess::ConsoleRequest: console frame refused from " + PeerText(connection));
        return false;
    }
    info.mConsoleSeen = 1;
    // An operator's console stays connected without logging in.
    Admit(connection);
    const std::uint8_t protocol = payload[1];
    if (protocol == NM_HELMDESK_PING)
    {
        // NM_HELMDESK 0: u32 echo -> NM_HELMDESK 1 {u32 echo, u32 0, u32 login mode, u32 0}
        sConsolePing ping;
        // A known request with a wrong body length is dropped with true; false is kept for a wrong
        // TOS, a refused peer and an unknown protocol.
        if (!ReadRecord(payload, length, ping))
            return true;
        const sConsolePingReply reply{{kCategoryHelmdesk, NM_HELMDESK_PING_REPLY}, ping.echo, 0, mLoginMode, 0};
        SendReply(connection, &reply, sizeof(reply));
        return true;
    }
    if (protocol >= NM_HELMDESK_LOGIN_MODE_0 && protocol <= NM_HELMDESK_LOGIN_MODE_3)
    {
        // NM_HELMDESK 8..11: no body -> login mode 0..3, no reply
        if (length != sizeof(sMsgRoot))
            return true;
        // The subtraction needs the four protocol constants to be consecutive: 10 - 8 gives mode
        // 2, in which LevelAdmitted takes levels 1, 4 and 5.
        const std::uint32_t mode = protocol - NM_HELMDESK_LOGIN_MODE_0;
        LogLine("cLoginProcess::ConsoleRequest: login mode " + std::to_string(mLoginMode) + " -> " +
                std::to_string(mode) + " by " + PeerText(connection));
        // Also reaches checks already in flight: LevelAdmitted reads the mode when the answer
        // arrives, whereas the job's mode0 was fixed when it was posted. Members already logged in
        // are not touched here.
        mLoginMode = mode;
        return true;
    }
    return false;
}

// Login requests only copy their fields into the connection's record, set a job bit and a due
// time; RunDueChecks makes the database call later. Only an unknown protocol returns false, while
// a known one with a wrong length is ignored with true.
bool cLoginProcess::ClientRequest(PerSocketContext* connection, const std::uint8_t* payload, std::uint32_t length,
                                  std::uint64_t now)
{
    loginClientInfo& info = Info(connection);
    const std::uint8_t protocol = payload[1];
    if (info.mRestricted && protocol != NM_USER_END_SESSION_REQ)
        SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_REFUSED);
    // IN_FLIGHT_CHECK covers both the web check and the member login that follows it. A waiting
    // launcher or code job does not count as busy, so repeating one overwrites its fields and
    // moves its due time, while a second id/password request is refused as long as the first still
    // waits.
    const bool busy = (info.mState & STATE_LOGGED_IN) || (info.mJobs & JOB_LOGIN) || (info.mInFlight & IN_FLIGHT_CHECK);
    switch (protocol)
    {
    case NM_USER_WEB_LAUNCHER_REQ:
    {
        // NM_USER 0: char[33] account id, char[5] launcher key, u8 unused -> NM_USER 4 later
        sLauncherReq request;
        if (!ReadRecord(payload, length, request))
            return true;
        if (busy)
        {
            SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_BUSY);
            return true;
        }
        SetText(info.mLauncherId, TextOf(request.accountId));
        SetText(info.mLauncherKey, TextOf(request.launcherKey));
        info.mJobs |= JOB_LAUNCHER;
        // With the default 500 ms, a request at tick 10000 is due at 10500, and a repeat at 10300
        // moves that to 10800. RunDueChecks compares strictly, so the job goes out once the tick
        // is past the due time.
        info.mLauncherDue = now + mSettings.jobDelayMs;
        // Forgets the outcome of an earlier check: EndOtherSession refuses until a new one passes,
        // and with mViaPassword at 0 CheckPassed applies the login mode and names the launcher's
        // account to the throttle.
        info.mWebChecked = info.mViaPassword = info.mRestricted = 0;
        return true;
    }
    case NM_USER_CODE_LOGIN_REQ:
    {
        // NM_USER 2: char[5] code (id and password of the earlier request 3 stay) -> NM_USER 4 later
        sCodeLoginReq request;
        if (!ReadRecord(payload, length, request))
            return true;
        if (busy)
        {
            SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_REFUSED);
            return true;
        }
        // Only the code is replaced. RunDueChecks sends it along with mUserId and mPassword as
        // they stand, and the password lasts until CheckPassed wipes it.
        SetText(info.mCode, TextOf(request.code));
        info.mJobs |= JOB_CODE;
        info.mCodeDue = now + mSettings.jobDelayMs;
        return true;
    }
    case NM_USER_LOGIN_REQ:
    {
        // NM_USER 3: char[17] account id, char[17] password, char[5] code, u8 unused -> NM_USER 4 later
        sIdLoginReq request;
        if (!ReadRecord(payload, length, request))
            return true;
        if (busy)
        {
            // The local copy holds the password in clear, so this early return has to wipe it just
            // as the normal path does.
            Wipe(&request, sizeof(request));
            SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_REFUSED);
            return true;
        }
        SetText(info.mUserId, TextOf(request.accountId));
        SetText(info.mPassword, TextOf(request.password));
        SetText(info.mCode, TextOf(request.code));
        Wipe(&request, sizeof(request));
        info.mJobs |= JOB_LOGIN;
        info.mLoginDue = now + mSettings.jobDelayMs;
        info.mWebChecked = info.mRestricted = 0;
        // Makes CheckPassed name mUserId to the throttle and, when gameLoginCheck is set, lets
        // LevelAdmitted judge by the fixed levels instead of the login mode.
        info.mViaPassword = 1;
        return true;
    }
    case NM_USER_SERVER_LIST_REQ:
        // NM_USER 5: no body -> NM_USER 6 after 500 ms
        if (length == sizeof(sMsgRoot))
            ServerListRequest(connection, now);
        return true;
    case NM_USER_SERVER_CHOICE_REQ:
    {
        // NM_USER 8: u32 server, 9 bytes unused -> NM_USER 9 code, then the TOS 4 hand-over frame
        sServerChoiceReq request;
        if (ReadRecord(payload, length, request))
            ServerChoiceRequest(connection, request.server, now);
        return true;
    }
    case NM_USER_END_SESSION_REQ:
        // NM_USER 34: no body -> NM_USER 4 code 10 (or 8), NM_USER 33 to the other connection
        if (length == sizeof(sMsgRoot))
            EndOtherSession(connection);
        return true;
    default:
        return false;
    }
}

// Serves a client whose web check has passed but whose member login is not complete, for example
// because it came back with an error code. CheckPassed sets mWebChecked and MemberLoginResult
// clears it on success, so the member index used here comes from a passed check.
void cLoginProcess::EndOtherSession(PerSocketContext* connection)
{
    loginClientInfo& info = Info(connection);
    if (info.mWebChecked != 1)
    {
        SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_REFUSED);
        return;
    }
    // The lookup works by the key that MemberLoginResult registers, so it finds a connection that
    // logged in here as the same member. The asking connection itself and one already closing are
    // left alone.
    PerSocketContext* other = mSocketContextPool->FindSocketContext(info.mMemberIdx);
    if (other && other != connection && !(other->flags & SOCKET_FLAG_CLOSING))
    {
        const sMsgRoot notice{kCategoryUser, NM_USER_SESSION_ENDED};
        SendReply(other, &notice, sizeof(notice));
        CloseSocket(other);
    }
    // Called whether or not a connection was found above, and the reply is the same in both cases,
    // so code 10 does not tell the client that a session existed.
    mPeers.KickSession(info.mMemberIdx);
    SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_SESSION_ENDED);
}

// A check is not even posted while the client's address, the address with the account, or the account is over
// its failure limit; it counts as a failed check with the refusal code.
bool cLoginProcess::CheckAllowed(PerSocketContext* connection, const char* account, std::uint64_t now)
{
    // The address goes in host byte order, as it does in CheckFailed and CheckPassed; the three
    // must agree, or failures and successes would be booked under a different address than the one
    // tested here.
    if (mThrottle.Allowed(ntohl(connection->addr.sin_addr.s_addr), account, now))
        return true;
    // A refused attempt thus reaches the throttle as one more failure and raises mFailCount. With
    // launcher passed as false, even a launcher job that is refused after five answered failures
    // closes the connection instead of restricting it.
    CheckFailed(connection, false, LOGIN_CODE_REFUSED, 0, account);
    return false;
}

// Turns due jobs into database calls. A job bit is cleared when its job is refused or posted; when
// PostJob fails it stays set, so the next call tries again. IN_FLIGHT_CHECK is set only after a
// successful post, and the result handlers drop an answer that arrives without it.
void cLoginProcess::RunDueChecks(PerSocketContext* connection, std::uint64_t now)
{
    loginClientInfo& info = Info(connection);
    const std::string address = PeerText(connection);
    const std::uint8_t mode0 = mLoginMode == 0 ? 1 : 0;
    if ((info.mJobs & JOB_LAUNCHER) && info.mLauncherDue < now)
    {
        if (!CheckAllowed(connection, info.mLauncherId, now))
            info.mJobs &= ~JOB_LAUNCHER;
        else
        {
            sWebLauncherJob job{};
            SetText(job.accountId, info.mLauncherId);
            SetText(job.address, address.c_str());
            SetText(job.launcherKey, info.mLauncherKey);
            job.mode0 = mode0;
            if (PostJob(connection, SQL_WEB_PROC_LAUNCHER, &job, sizeof(job)))
            {
                info.mJobs &= ~JOB_LAUNCHER;
                info.mInFlight |= IN_FLIGHT_CHECK;
            }
        }
    }
    const bool code = (info.mJobs & JOB_CODE) && info.mCodeDue < now;
    const bool login = (info.mJobs & JOB_LOGIN) && info.mLoginDue < now;
    if (code || login)
    {
        // With both jobs due, the code check goes first and JOB_LOGIN keeps its bit, so the
        // id/password check waits for a later call.
        const std::uint32_t bit = code ? JOB_CODE : JOB_LOGIN;
        // This refusal is answered directly, without CheckFailed, so it costs no database call and
        // counts neither in the throttle nor in mFailCount.
        if (login && !code && !AsciiAlnum(info.mUserId))
        {
            info.mJobs &= ~JOB_LOGIN;
            SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_REFUSED);
        }
        else if (!CheckAllowed(connection, info.mUserId, now))
            info.mJobs &= ~bit;
        else
        {
            sWebLoginJob job{};
            SetText(job.accountId, info.mUserId);
            SetText(job.password, info.mPassword);
            SetText(job.code, info.mCode);
            SetText(job.address, address.c_str());
            job.mode0 = mode0;
            const bool posted = PostJob(connection, code ? SQL_WEB_PROC_LOGIN_CODE : SQL_WEB_PROC_LOGIN, &job, sizeof(job));
            // Wiped whether or not the post succeeded, so PostJob must have taken its own copy by
            // the time it returns. A retry builds the record anew from info.
            Wipe(&job, sizeof(job));
            if (posted)
            {
                info.mJobs &= ~bit;
                info.mInFlight |= IN_FLIGHT_CHECK;
            }
        }
    }
}

// A failed check: answered while fewer than five were answered; the sixth is final (closed, or restricted when
// the launcher says 4).
void cLoginProcess::CheckFailed(PerSocketContext* connection, bool launcher, std::int32_t code,
                                std::int32_t memberIdx, const char* account)
{
    loginClientInfo& info = Info(connection);
    const std::string address = PeerText(connection);
    // Reported before the connection's own limit is looked at, so the final, unanswered failure
    // reaches the throttle as well.
    if (mThrottle.Failure(ntohl(connection->addr.sin_addr.s_addr), account, TickMs()))
        LogLine("cLoginProcess: repeated failed logins from " + address + " for account [" + account + "]");
    char text[96];
    // Only these launcher codes put the account into the log text: -2 for account abc gives
    // "ErrorCode(=-2) [abc]", while -5 gives "ErrorCode(=-5)". snprintf cuts the text at 95
    // characters.
    if (launcher && (code == -8 || (code >= -3 && code <= -1)))
        std::snprintf(text, sizeof(text), "ErrorCode(=%d) [%s]", code, account);
    else
        std::snprintf(text, sizeof(text), "ErrorCode(=%d)", code);
    if (info.mFailCount < MAX_ANSWERED_FAILURES)
    {
        ++info.mFailCount;
        // Negative codes travel as their unsigned 32-bit pattern, so -1 is sent as 4294967295.
        SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, std::uint32_t(code));
        // Among answered failures only the launcher's go to the member log; the final one below is
        // logged for every kind of check.
        if (launcher)
            mPeers.LogMember(1, 0, std::uint32_t(memberIdx), address.c_str(), text);
        return;
    }
    mPeers.LogMember(1, 0, std::uint32_t(memberIdx), address.c_str(), text);
    if (launcher && code == 4)
        info.mRestricted = 1;
    else
        CloseSocket(connection);
}

// Takes the answers of all three web checks. iParam tells which record the buffer holds:
// sWebLauncherJob for the launcher, sWebLoginJob for the code and the id/password check.
void cLoginProcess::WebCheckResult(PerSocketContext* connection, PerIoContext* job)
{
    loginClientInfo& info = Info(connection);
    // Without the bit this connection awaits no check, so a stray or repeated answer is dropped
    // before it can change the login.
    if (!(info.mInFlight & IN_FLIGHT_CHECK))
        return;
    // Must come before the branches: CheckPassed sets the same bit again for the member login, and
    // clearing it afterwards would make MemberLoginResult drop that answer.
    info.mInFlight &= ~IN_FLIGHT_CHECK;
    const bool callOk = job->requestResult == 0;
    if (job->iParam == SQL_WEB_PROC_LAUNCHER)
    {
        sWebLauncherJob result;
        std::memcpy(&result, job->buffer, sizeof(result));
        ConsoleTrace(gLoginTrace.verbose,
                     "SQL_WEB_PROC_LAUNCHER  - %s\n\tpropid:           %d\n\tRetValue:         %d\n"
                     "\tsLevel:           %d\n\tAge:              %d\n\tPCBang:           %d\n",
                     callOk ? "SUCCESS" : "FAILED", result.memberIdx, result.retValue, result.level, result.age,
                     result.pcBang);
        // A call that failed before the procedure set its value is a failure too, never code 0.
        if (!callOk || result.retValue != 0)
            CheckFailed(connection, true, result.retValue != 0 ? result.retValue : std::int32_t(LOGIN_CODE_REFUSED),
                        result.memberIdx, info.mLauncherId);
        else
            CheckPassed(connection, result.memberIdx, result.level, result.age, result.pcBang);
        return;
    }
    sWebLoginJob result;
    std::memcpy(&result, job->buffer, sizeof(result));
    // The password came back in the job's buffer and now exists in the local copy too. Both are
    // wiped before the trace and the returns. info.mPassword stays after a failure, because a
    // following code request needs it.
    Wipe(job->buffer + offsetof(sWebLoginJob, password), sizeof(result.password));
    Wipe(result.password, sizeof(result.password));
    ConsoleTrace(gLoginTrace.verbose, "SQL_WEB_PROC_LOGIN  - %s\n\tid_idx:           %d\n\tid_loginid:       %s\n"
                 "\tERROR CODE:       %d\n",
                 callOk ? "SUCCESS" : "FAILED", result.memberIdx, result.accountId, result.errorCode);
    if (!callOk || result.errorCode != 0)
    {
        CheckFailed(connection, false, result.errorCode != 0 ? result.errorCode : std::int32_t(LOGIN_CODE_REFUSED),
                    result.memberIdx, info.mUserId);
        return;
    }
    // The code check returns no age and no internet-cafe value.
    const bool codeCheck = job->iParam == SQL_WEB_PROC_LOGIN_CODE;
    CheckPassed(connection, result.memberIdx, result.level, codeCheck ? 0 : result.age, codeCheck ? 0 : result.pcBang);
}

// With gameLoginCheck set, an id/password login ignores the login mode: in mode 2 a level 4 member
// is refused by password but admitted through the launcher. ConsoleRequest sets modes 0 to 3, so
// the default branch serves mode 3.
bool cLoginProcess::LevelAdmitted(std::uint8_t level, bool viaPassword)
{
    if (mSettings.gameLoginCheck && viaPassword)
        return level == 1 || level == 5;
    switch (mLoginMode)
    {
    case 0: return level == 1;
    case 1: return level == 1 || level == 5;
    case 2: return level == 1 || level == 4 || level == 5;
    default: return true;
    }
}

// The middle step of a login: it gates the level, stores what the web check returned and posts the
// member login. The client is not logged in yet; MemberLoginResult sets that state when the answer
// arrives.
void cLoginProcess::CheckPassed(PerSocketContext* connection, std::int32_t memberIdx, std::int8_t level,
                                std::int32_t age, std::int32_t pcBang)
{
    loginClientInfo& info = Info(connection);
    // Stands before everything else, so a member turned away by level is not reported to the
    // throttle as a success, keeps the stored password and leaves mWebChecked unset by this check.
    if (!LevelAdmitted(std::uint8_t(level), info.mViaPassword == 1))
    {
        SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_MODE);
        return;
    }
    mThrottle.Success(ntohl(connection->addr.sin_addr.s_addr), info.mViaPassword ? info.mUserId : info.mLauncherId);
    Wipe(info.mPassword, sizeof(info.mPassword));
    info.mWebChecked = 1;
    info.mMemberIdx = std::uint32_t(memberIdx);
    info.mLevel = std::uint8_t(level);
    // The cast keeps the low byte as a signed number: ages up to 127 come through unchanged, while
    // 200 would become -56.
    info.mAge = std::int8_t(age & 0xFF);
    info.mPcBang = std::uint32_t(pcBang);
    sMemberLoginJob job{};
    job.memberIdx = memberIdx;
    job.level = level;
    job.pcBang = pcBang;
    SetText(job.address, PeerText(connection).c_str());
    // Set only after a successful post; otherwise the client would count as busy while waiting for
    // an answer that cannot come.
    if (PostJob(connection, SQL_CLIENT_PROC_MEMBER_LOGIN, &job, sizeof(job)))
        info.mInFlight |= IN_FLIGHT_CHECK;
}

// The last step of a login. Only a successful call with error code 0 changes the record beyond the
// in-flight bit; the other two outcomes send an error and leave mWebChecked set, so the client can
// still ask to end the other session.
void cLoginProcess::MemberLoginResult(PerSocketContext* connection, PerIoContext* job)
{
    loginClientInfo& info = Info(connection);
    if (!(info.mInFlight & IN_FLIGHT_CHECK))
        return;
    info.mInFlight &= ~IN_FLIGHT_CHECK;
    sMemberLoginJob result;
    std::memcpy(&result, job->buffer, sizeof(result));
    // The linked account's password is wiped from the job's buffer at once. The local copy has to
    // live until SendLoginResult has used it and is wiped at the end, on all three outcomes.
    Wipe(job->buffer + offsetof(sMemberLoginJob, twitterPassword), sizeof(result.twitterPassword));
    // The fields come out of a raw record, so the last byte is forced to zero before %s and the
    // member log read them as strings.
    result.twitterId[sizeof(result.twitterId) - 1] = result.twitterPassword[sizeof(result.twitterPassword) - 1] = 0;
    result.address[sizeof(result.address) - 1] = 0;
    ConsoleTrace(gLoginTrace.verbose,
                 "SQL_CLIENT_PROC_MEMBER_LOGIN  - %s\n\tMEMBER_IDX:       %d\n\tLOGIN_IDX:        %d\n"
                 "\tINETNUM:          %s\n\tLAST SERVER NUM:  %d\n\tLAST CHANNEL NUM: %d\n"
                 "\tTWITTER UID:      %s\n\tERROR CODE:       %d\n",
                 job->requestResult == 0 ? "SUCCESS" : "FAILED", result.memberIdx, result.loginIdx, result.address,
                 result.lastServer, result.lastChannel, result.twitterId, result.errorCode);
    // Tested first, because after a failed call the record's error code need not have been set and
    // a 0 there would look like success.
    if (job->requestResult != 0)
    {
        SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, LOGIN_CODE_REFUSED);
        LogLine("ERROR SQL_CLIENT_PROC_MEMBER_LOGIN");
    }
    else if (result.errorCode != 0)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "ErrorCode(=%d)", result.errorCode);
        mPeers.LogMember(1, 0, std::uint32_t(result.memberIdx), result.address, text);
        SendError(connection, kCategoryUser, NM_USER_LOGIN_RESULT, std::uint32_t(result.errorCode));
    }
    else
    {
        info.mState |= STATE_LOGGED_IN;
        // The first refresh falls 90 seconds after the login: at tick 1000000 it is due at
        // 1090000.
        info.mUpdateDue = TickMs() + SESSION_REFRESH_MS;
        info.mLoginIdx = std::uint32_t(result.loginIdx);
        info.mServer = std::uint32_t(result.lastServer);
        info.mChannel = std::uint32_t(result.lastChannel);
        info.mWebChecked = 0;
        // From here on EndOtherSession can find this connection by its member index, which
        // CheckPassed stored before posting the job.
        mSocketContextPool->RegisterKey(connection, info.mMemberIdx);
        Admit(connection);
        mPeers.LogMember(0, 0, std::uint32_t(result.memberIdx), result.address, "ErrorCode(=0)");
        // Sent after the state and the key are in place, so the client's next request meets a
        // complete record.
        SendLoginResult(connection, result);
    }
    Wipe(&result, sizeof(result));
}

// NM_USER 4 with code 0: key, member index, login index and the linked account, NUL-padded to 65 bytes each.
bool cLoginProcess::SendLoginResult(PerSocketContext* connection, const sMemberLoginJob& job)
{
    // Zeroed as a whole, so no leftover stack bytes can go out in unused parts of the text fields.
    sLoginResult reply{};
    reply.root = {kCategoryUser, NM_USER_LOGIN_RESULT};
    reply.code = LOGIN_CODE_OK;
    reply.key = connection->key;
    reply.memberIdx = std::uint32_t(job.memberIdx);
    reply.loginIdx = std::uint32_t(job.loginIdx);
    SetText(reply.twitterId, TextOf(job.twitterId));
    SetText(reply.twitterPassword, TextOf(job.twitterPassword));
    // The result is held in a variable so that the linked password can be wiped before returning,
    // whether or not the send worked.
    const bool sent = SendReply(connection, &reply, sizeof(reply));
    Wipe(&reply, sizeof(reply));
    return sent;
}

void cLoginProcess::MemberLogoutResult(PerSocketContext* connection, PerIoContext* job)
{
    loginClientInfo& info = Info(connection);
    if (!(info.mInFlight & IN_FLIGHT_LOGOUT))
        return;
    info.mInFlight &= ~IN_FLIGHT_LOGOUT;
    // Cleared whatever the call returned: even a failed logout ends the login in this record, and
    // the outcome shows only in the trace and the member log.
    info.mState &= ~STATE_LOGGED_IN;
    sMemberLogoutJob result;
    std::memcpy(&result, job->buffer, sizeof(result));
    ConsoleTrace(gLoginTrace.verbose,
                 "SQL_CLIENT_PROC_MEMBER_LOGOUT - %s\n\tLOGIN_IDX:  %d\n\tMEMBER_IDX: %d\n\tERROR CODE: %d\n",
                 job->requestResult == 0 ? "SUCCESS" : "FAILED", result.loginIdx, result.memberIdx,
                 result.errorCode);
    // The longest text, "ErrorCode(=-2147483648)", has 23 characters, so 32 bytes hold any code
    // with its terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "ErrorCode(=%d)", result.errorCode);
    mPeers.LogMember(0, 255, std::uint32_t(result.memberIdx), PeerText(connection).c_str(), text);
}
