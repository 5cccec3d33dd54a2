// A character's side of the anti-macro trial: the accusation's checks and its reservation of the accused, the
// running trial with its deadline, tries and picture reloads, the verdict and its penalty.
#include "GameSrv/player/PlayerTrial.h"

#include <cstddef>
#include <cstring>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/LoginLimit.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/AIManager.h"

namespace
{
constexpr std::uint8_t TRIAL_MIN_LEVEL = 10;
constexpr std::uint16_t TRIAL_MAP_FIRST = 2;
// Both ends of the map range are allowed.
constexpr std::uint16_t TRIAL_MAP_LAST = 22;
constexpr std::uint32_t TRIAL_ANSWER_MS = 190000;
constexpr std::uint8_t TRIAL_ATTEMPTS = 3;
constexpr std::uint8_t TRIAL_RELOADS = 5;
constexpr std::uint32_t TRIAL_RECENT_MS = 10000;
constexpr std::uint32_t AUTO_CHECK_MS = 7200000;
// The automatic check sends no trial monster on this map.
constexpr std::uint16_t AUTO_CHECK_FREE_MAP = 1;
constexpr std::int32_t TRIAL_PASSED_IMMUNITY_S = 300;
constexpr std::uint32_t UNSET = 0xFFFFFFFF;

// Game-time `at` lies within `window` ms before now.
bool Within(std::uint32_t at, std::uint32_t window)
{
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms. A time ahead of now gives a huge difference and so counts as outside.
    return PlayerNow() - at <= window;
}

std::uint32_t RemainingMs(std::int64_t end)
{
    // The end is in calendar seconds and the result in milliseconds; an end that is past or unset
    // gives 0.
    const std::int64_t left = end - static_cast<std::int64_t>(std::time(nullptr));
    return left > 0 ? static_cast<std::uint32_t>(left * 1000) : 0;
}

// The calendar time `seconds` from now; 0 (none) for 0 or less.
std::int64_t EndIn(std::int32_t seconds)
{
    return seconds > 0 ? static_cast<std::int64_t>(std::time(nullptr)) + seconds : 0;
}

template <class Message>
void Send(std::uint32_t memberIdx, const Message& message)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().SendData(memberIdx, &message, sizeof(message));
}
} // namespace

// The first check that fails decides the code the accuser gets. Nothing is changed on either
// character until the request has been posted.
std::uint32_t cPlayerTrial::TrialCheck(PerSocketContext* connection, bool gameMaster, cPlayer& target)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    cPlayer& player = *mPlayer;
    if (player.GetLevel() < TRIAL_MIN_LEVEL)
        return TRIAL_LEVEL;
    if (player.GetMapIndex() < TRIAL_MAP_FIRST || player.GetMapIndex() > TRIAL_MAP_LAST)
        return TRIAL_WRONG_MAP;
    // A game master skips only this wait; all the other checks hold for him too.
    if (!gameMaster && mState.waitEnd > now)
        return TRIAL_WAIT;
    if (target.GetStateDie() || target.States().GetState() == eOBJECT_STATE_STOP || target.MapChange().IsMapChange())
        return TRIAL_REFUSED;
    if (player.Attack().GetDuelIdx() != 0 || target.Attack().GetDuelIdx() != 0)
        return TRIAL_REFUSED;
    if (target.Trial().mState.immunityEnd > now)
        return TRIAL_IMMUNE;
    if (target.Trial().IsAutoTrial() || IsAutoTrial())
        return TRIAL_BUSY;
    // Applies only when both stand on field PVP maps and the target hit a player within the last
    // 10 seconds.
    if (player.Attack().IsFieldPVPMap() && target.Attack().IsFieldPVPMap() && target.Trial().mState.hitPlayer &&
        Within(target.Trial().mState.lastPlayerHit, TRIAL_RECENT_MS))
        return TRIAL_FIELD_PVP;
    // The flag is needed beside the time, because lastHunt means nothing before the first hunting
    // action.
    if (!target.Trial().mState.hunted || !Within(target.Trial().mState.lastHunt, TRIAL_RECENT_MS))
        return TRIAL_REFUSED;
    const sMemberTrialCheckRecord check{static_cast<std::int32_t>(mPlayer->GetConnectionKey()),
                                        static_cast<std::int32_t>(target.GetCharacterIdx()), 0, 0};
    cWorldServices* game = WorldServices();
    if (!game || !game->PostRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK>(connection, check, COMMONDB_TRIAL))
        return TRIAL_REFUSED;
    // Reserves the accused while the database answers; the accuser's key is kept so that
    // SendTrialReqResult can tell whose reservation it is.
    target.Trial().mState.inTrial = true;
    target.Trial().mState.reservedBy = mPlayer->GetConnectionKey();
    return TRIAL_OK;
}

void cPlayerTrial::SendTrialReqResult(PerSocketContext* connection, std::uint32_t code, cPlayer* target)
{
    // Only two refusals carry a time: the wait is the accuser's own, the immunity is the target's.
    // Other codes send 0.
    std::uint32_t remaining = 0;
    if (code == TRIAL_WAIT)
        remaining = RemainingMs(mState.waitEnd);
    else if (code == TRIAL_IMMUNE && target)
        remaining = RemainingMs(target->Trial().mState.immunityEnd);
    const MsgTrialReqResult reply{{NM_PLAYER, NM_PLAYER_TRIAL_REQ_RESULT}, code, remaining};
    if (cWorldServices* game = WorldServices())
    {
        MsgRoot msg;
        if (char* payload = game->Sessions().GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_TRIAL_REQ_RESULT))
        {
            std::memcpy(payload, &reply, sizeof(reply));
            game->Sessions().SendPacket(msg, sizeof(reply));
        }
    }
    // Only this accuser's own reservation goes: another accuser's trial of the same character stays.
    if (code != TRIAL_OK && target && target->Trial().mState.inTrial && !target->Trial().mState.running &&
        target->Trial().mState.reservedBy == mPlayer->GetConnectionKey())
        target->Trial().TrialRelease();
}

void cPlayerTrial::TrialRelease()
{
    // Resets everything that belongs to one trial and carries over what outlives it. A new State
    // field that must survive a trial has to be copied here too, or each release clears it.
    const State kept = mState;
    mState = State{};
    mState.waitEnd = kept.waitEnd;
    mState.immunityEnd = kept.immunityEnd;
    mState.hunted = kept.hunted;
    mState.lastHunt = kept.lastHunt;
    mState.nextAutoCheck = kept.nextAutoCheck;
    mState.hitPlayer = kept.hitPlayer;
    mState.lastPlayerHit = kept.lastPlayerHit;
}

// Turns the reservation into a running trial with 190 seconds, three tries and five reloads. The
// answer must point to at least as many bytes as mState.answer holds.
void cPlayerTrial::CbTrialCaptchaSelect(std::uint32_t accuserMemberIdx, const char16_t* answer)
{
    mState.inTrial = true;
    mState.running = true;
    mState.failed = false;
    // From here on the trial belongs to no reservation, so a late refusal to the accuser cannot
    // release it.
    mState.reservedBy = 0;
    mState.accuser = accuserMemberIdx;
    mState.deadline = PlayerNow() + TRIAL_ANSWER_MS;
    mState.attempts = TRIAL_ATTEMPTS;
    mState.reloads = TRIAL_RELOADS;
    std::memcpy(mState.answer, answer, sizeof(mState.answer));
}

void cPlayerTrial::CbTrialCaptchaReload(const char16_t* answer)
{
    // The new picture replaces the answer but leaves the deadline and the tries as they were. The
    // reload is counted here and not in TrialReload, so a request that brings no picture costs
    // none.
    std::memcpy(mState.answer, answer, sizeof(mState.answer));
    if (mState.reloads > 0)
        --mState.reloads;
}

bool cPlayerTrial::IsTrialOver() const
{
    // The signed difference keeps the comparison right across a wrap of the clock; the trial is
    // over only after the deadline, not at it.
    return mState.running && (mState.failed || static_cast<std::int32_t>(PlayerNow() - mState.deadline) > 0);
}

// Only a wrong answer of the right length, given in time, costs a try; the earlier returns leave
// the count alone.
std::uint32_t cPlayerTrial::TrialAnswer(const char16_t (&answer)[5])
{
    if (!mState.running || mState.failed)
        return ANSWER_NO_TRIAL;
    // Read unit by unit: the request's text need not be aligned.
    char16_t units[TRIAL_ANSWER_UNITS + 1];
    std::memcpy(units, answer, sizeof(units));
    // The buffer is one unit longer than an answer, so text without a terminator counts one too
    // many and is refused for its length.
    std::size_t length = 0;
    while (length < std::size(units) && units[length] != 0)
        ++length;
    if (length != TRIAL_ANSWER_UNITS)
        return ANSWER_LENGTH;
    if (static_cast<std::int32_t>(PlayerNow() - mState.deadline) > 0)
        return ANSWER_LATE;
    if (std::memcmp(units, mState.answer, sizeof(mState.answer)) == 0)
        return ANSWER_RIGHT;
    if (mState.attempts > 0)
        --mState.attempts;
    // The tries go from 3 to 2 to 1 to 0, so the third wrong answer fails the trial. It still
    // returns ANSWER_WRONG; IsTrialOver reports the end.
    if (mState.attempts == 0)
        mState.failed = true;
    return ANSWER_WRONG;
}

std::uint32_t cPlayerTrial::TrialReload(PerSocketContext* connection)
{
    if (!mState.running || mState.failed)
        return TRIAL_RELOAD_NO_TRIAL;
    if (mState.reloads == 0)
        return TRIAL_RELOAD_NONE_LEFT;
    cWorldServices* game = WorldServices();
    sCaptchaReloadRecord record{};
    record.captchaNo = game ? game->GetCaptchaOffset() : 0;
    if (!game || !game->PostRequest<SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD>(connection, record))
        return TRIAL_RELOAD_NO_TRIAL;
    return TRIAL_RELOAD_OK;
}

// Failing files the login limit, while passing posts an immunity of 300 seconds. The immunityEnd
// in memory is not set here; SetTrialImmunity does that.
void cPlayerTrial::TrialReject(std::uint8_t failed)
{
    cWorldServices* game = WorldServices();
    const std::uint32_t accuser = mState.accuser;
    if (game && failed)
        FileLoginLimit(*mPlayer);
    else if (game)
    {
        const sMemberTrialRejectRecord reject{static_cast<std::int32_t>(mPlayer->GetConnectionKey()),
                                              TRIAL_PASSED_IMMUNITY_S, 0};
        game->PostRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE>(
            game->FindConnection(mPlayer->GetConnectionKey()), reject, COMMONDB_TRIAL);
    }
    MsgTrialOutcome outcome{{NM_PLAYER, NM_PLAYER_TRIAL_OUTCOME}, failed ? 0u : 1u, {}};
    // The name the object manager registered the character under.
    const char16_t* name = mPlayer->Talk().GetName();
    // The message starts zeroed and the loop stops one unit early, so the name stays terminated.
    for (std::size_t i = 0; i + 1 < std::size(outcome.name) && name[i] != 0; ++i)
        std::memcpy(reinterpret_cast<char*>(&outcome) + offsetof(MsgTrialOutcome, name) + i * 2, &name[i], 2);
    // Sent before TrialRelease, which clears the running trial and its accuser.
    if (accuser != 0)
        Send(accuser, outcome);
    TrialRelease();
}

void cPlayerTrial::SetTrialWait(std::int32_t seconds)
{
    mState.waitEnd = EndIn(seconds);
}

void cPlayerTrial::SetTrialImmunity(std::int32_t seconds)
{
    mState.immunityEnd = EndIn(seconds);
}

void cPlayerTrial::NoteHuntingAction()
{
    mState.hunted = true;
    mState.lastHunt = PlayerNow();
    // Only the first hunting action starts the two-hour clock; later ones just refresh lastHunt,
    // so steady hunting does not push the check back.
    if (mState.nextAutoCheck == UNSET)
        mState.nextAutoCheck = PlayerNow() + AUTO_CHECK_MS;
}

void cPlayerTrial::AutoCheck(std::uint32_t now)
{
    if (mState.nextAutoCheck == UNSET || static_cast<std::int32_t>(now - mState.nextAutoCheck) <= 0)
        return;
    // The check is due but the character has not hunted in the last 10 seconds: it is put off by
    // another 10 seconds, not dropped.
    if (now - mState.lastHunt > TRIAL_RECENT_MS)
    {
        mState.nextAutoCheck = now + TRIAL_RECENT_MS;
        return;
    }
    // Set before the map test, so a check that falls due on the free map is skipped for a full two
    // hours.
    mState.nextAutoCheck = now + AUTO_CHECK_MS;
    if (mPlayer->GetMapIndex() == AUTO_CHECK_FREE_MAP)
        return;
    cServerLog::WriteLog("AutoDetectSummonMonRegen");
    if (cAIManager* ai = AIMANAGER)
        ai->AutoDetectSummonMonReget(mPlayer->GetMapIndex(), mPlayer->GetX(), mPlayer->GetY());
}

void cPlayerTrial::NotePlayerHit()
{
    // Read by TrialCheck, which refuses an accusation on field PVP maps for 10 seconds after such
    // a hit.
    mState.hitPlayer = true;
    mState.lastPlayerHit = PlayerNow();
}
