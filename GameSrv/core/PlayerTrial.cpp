// The anti-macro trial on the characters: the accusation's checks and its reservation of the accused, the running
// trial with its deadline, tries and picture reloads, the verdict and its penalty, and the NM_PLAYER rows of the
// accusation (115), the answer (118) and a new picture (121).
#include "GameSrv/core/PlayerTrial.h"

#include <cstddef>
#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The level and the map range are required of the accuser, not of the accused. Both map limits are
// inclusive.
constexpr std::uint8_t TRIAL_MIN_LEVEL = 10;
constexpr std::uint16_t TRIAL_MAP_FIRST = 2;
constexpr std::uint16_t TRIAL_MAP_LAST = 22;
// Game time in milliseconds: the accused has 190 seconds from the moment the picture is sent. A
// reload does not extend this.
constexpr std::uint32_t TRIAL_ANSWER_MS = 190000;
constexpr std::uint8_t TRIAL_ATTEMPTS = 3;
constexpr std::uint8_t TRIAL_RELOADS = 5;
// How recent a noted hunting action or player hit must be to count in TrialCheck: 10 seconds.
constexpr std::uint32_t TRIAL_RECENT_MS = 10000;
constexpr std::uint32_t AUTO_CHECK_MS = 7200000;
constexpr std::int32_t TRIAL_PASSED_IMMUNITY_S = 300;
constexpr std::int32_t TRIAL_PASSED_WAIT_S = 3600;
// Marks nextAutoCheck as not scheduled, so that 0 and other ordinary game times remain valid
// values.
constexpr std::uint32_t UNSET = 0xFFFFFFFF;

// Results of an accusation, sent to the client as they stand in NM_PLAYER 116.
// MemberResultsTrial.cpp repeats 0, 1 and 3 as its own constants, so a renumbering must change
// both.
enum eTrialCode : std::uint32_t
{
    TRIAL_OK = 0,
    TRIAL_REFUSED = 1,
    TRIAL_WRONG_MAP = 2,
    TRIAL_WAIT = 3,
    TRIAL_LEVEL = 4,
    TRIAL_BUSY = 5,
    TRIAL_IMMUNE = 7,
    TRIAL_GAME_MASTER = 8,
    TRIAL_FIELD_PVP = 9,
};
// The answer's codes.
enum eTrialAnswer : std::uint32_t
{
    ANSWER_RIGHT = 0,
    ANSWER_NO_TRIAL = 1,
    ANSWER_WRONG = 2,
    ANSWER_LATE = 3,
    ANSWER_LENGTH = 4,
};
// TrialReload's refusals, sent in NM_PLAYER 122; 0 means that the request was posted. The value 1
// is used by the database answer when the picture itself could not be delivered.
constexpr std::uint32_t RELOAD_NONE_LEFT = 2;
constexpr std::uint32_t RELOAD_NO_TRIAL = 3;

// Game-time `at` lies within `window` ms before now.
bool Within(std::uint32_t at, std::uint32_t window)
{
    // The unsigned subtraction stays right when the game clock wraps: at 0xFFFFFF00 and now 0x100
    // give 512 ms. A time ahead of now gives a huge difference and so counts as outside the
    // window.
    return PlayerNow() - at <= window;
}

// Turns a calendar end time into milliseconds for the client. An end 60 seconds ahead gives 60000;
// one that has passed, or 0 for none, gives 0.
std::uint32_t RemainingMs(std::int64_t end)
{
    const std::int64_t left = end - static_cast<std::int64_t>(std::time(nullptr));
    return left > 0 ? static_cast<std::uint32_t>(left * 1000) : 0;
}

// The calendar time `seconds` from now; 0 (none) for 0 or less.
std::int64_t EndIn(std::int32_t seconds)
{
    // Waits and immunities use calendar seconds, while deadlines and recent actions use the game
    // clock in milliseconds. The two must not be compared with each other.
    return seconds > 0 ? static_cast<std::int64_t>(std::time(nullptr)) + seconds : 0;
}

cPlayer* PlayerOf(std::uint32_t characterIdx)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}

template <class Message>
void Send(std::uint32_t memberIdx, const Message& message)
{
    if (cGameProcess* game = NETWORK2)
        game->SendData(memberIdx, &message, sizeof(message));
}
} // namespace

// True from the reservation on, thus also while the check and the picture are still under way;
// mTrial.running tells whether the accused already has a picture to answer.
bool cPlayer::IsAutoTrial() const
{
    return mTrial.inTrial;
}

// Called on the accuser. The tests run in a fixed order and the first that fails gives the code,
// so an accuser of too low a level on a wrong map hears about the level. Success means only that
// the database check was posted: the accused is then reserved, and the final answer comes with the
// check's result.
std::uint32_t cPlayer::TrialCheck(PerSocketContext* connection, bool gameMaster, cPlayer& target)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    if (GetLevel() < TRIAL_MIN_LEVEL)
        return TRIAL_LEVEL;
    if (GetMapIndex() < TRIAL_MAP_FIRST || GetMapIndex() > TRIAL_MAP_LAST)
        return TRIAL_WRONG_MAP;
    // Only the accuser's own wait is waived for a game master; all the other tests apply to him
    // too.
    if (!gameMaster && mTrial.waitEnd > now)
        return TRIAL_WAIT;
    if (target.GetStateDie() || target.GetState() == eOBJECT_STATE_STOP || target.IsMapChange())
        return TRIAL_REFUSED;
    if (mDuelIdx != 0 || target.mDuelIdx != 0)
        return TRIAL_REFUSED;
    if (target.mTrial.immunityEnd > now)
        return TRIAL_IMMUNE;
    // A character on trial can neither be accused again nor accuse others, and a mere reservation
    // already counts as a trial.
    if (target.IsAutoTrial() || IsAutoTrial())
        return TRIAL_BUSY;
    // On field PVP maps a player hit noted in the last 10 seconds shields the accused. The flag is
    // tested besides the time because lastPlayerHit means nothing until a first hit was noted.
    if (IsFieldPVPMap() && target.IsFieldPVPMap() && target.mTrial.hitPlayer &&
        Within(target.mTrial.lastPlayerHit, TRIAL_RECENT_MS))
        return TRIAL_FIELD_PVP;
    // Only a character seen hunting within the last 10 seconds can be accused; one who merely
    // stands about is refused.
    if (!target.mTrial.hunted || !Within(target.mTrial.lastHunt, TRIAL_RECENT_MS))
        return TRIAL_REFUSED;
    const sMemberTrialCheckRecord check{static_cast<std::int32_t>(mMemberIdx),
                                        static_cast<std::int32_t>(target.GetCharacterIdx()), 0, 0};
    cGameProcess* game = NETWORK2;
    if (!game || !game->PostRequest(connection, SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, &check, sizeof(check),
                                    COMMONDB_TRIAL))
        return TRIAL_REFUSED;
    // The reservation is made only after the post succeeded, so a failed post leaves nothing to
    // undo. It makes a second accuser get TRIAL_BUSY, and reservedBy records whose refusal may
    // lift it.
    target.mTrial.inTrial = true;
    target.mTrial.reservedBy = mMemberIdx;
    return TRIAL_OK;
}

// Called on the accuser, either at once when TrialCheck refuses or later with the database's
// answer. The time left is his own wait for TRIAL_WAIT, the accused's immunity for TRIAL_IMMUNE,
// and 0 otherwise. The reservation is handled even if no packet could be built.
void cPlayer::SendTrialReqResult(PerSocketContext* connection, std::uint32_t code, cPlayer* target)
{
    std::uint32_t remaining = 0;
    if (code == TRIAL_WAIT)
        remaining = RemainingMs(mTrial.waitEnd);
    else if (code == TRIAL_IMMUNE && target)
        remaining = RemainingMs(target->mTrial.immunityEnd);
    const MsgTrialReqResult reply{{NM_PLAYER, NM_PLAYER_TRIAL_REQ_RESULT}, code, remaining};
    if (cGameProcess* game = NETWORK2)
    {
        MsgRoot msg;
        if (char* payload = game->GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_TRIAL_REQ_RESULT))
        {
            std::memcpy(payload, &reply, sizeof(reply));
            game->SendPacket(msg, sizeof(reply));
        }
    }
    // Only this accuser's own reservation goes: another accuser's trial of the same character stays.
    if (code != TRIAL_OK && target && target->mTrial.inTrial && !target->mTrial.running &&
        target->mTrial.reservedBy == mMemberIdx)
        target->TrialRelease();
}

// Resets the whole state and then restores what must outlive a trial: the wait, the immunity, the
// hunting and hit marks and the automatic check time. A field added to TrialState is therefore
// cleared here unless it is copied back.
void cPlayer::TrialRelease()
{
    const TrialState kept = mTrial;
    mTrial = TrialState{};
    mTrial.waitEnd = kept.waitEnd;
    mTrial.immunityEnd = kept.immunityEnd;
    mTrial.hunted = kept.hunted;
    mTrial.lastHunt = kept.lastHunt;
    mTrial.nextAutoCheck = kept.nextAutoCheck;
    mTrial.hitPlayer = kept.hitPlayer;
    mTrial.lastPlayerHit = kept.lastPlayerHit;
}

// Turns the reservation into a running trial. All counters start afresh, and reservedBy is cleared
// because from now on the trial belongs to accuser, the member who is told the outcome. The answer
// must hold as many units as mTrial.answer, as a whole array is copied.
void cPlayer::CbTrialCaptchaSelect(std::uint32_t accuserMemberIdx, const char16_t* answer)
{
    mTrial.inTrial = true;
    mTrial.running = true;
    mTrial.failed = false;
    mTrial.reservedBy = 0;
    mTrial.accuser = accuserMemberIdx;
    mTrial.deadline = PlayerNow() + TRIAL_ANSWER_MS;
    mTrial.attempts = TRIAL_ATTEMPTS;
    mTrial.reloads = TRIAL_RELOADS;
    std::memcpy(mTrial.answer, answer, sizeof(mTrial.answer));
}

// Swaps the expected answer only: the deadline and the tries left stay as they were, so a new
// picture buys no time. The reload is charged here, on delivery, and not when it was asked for.
void cPlayer::CbTrialCaptchaReload(const char16_t* answer)
{
    std::memcpy(mTrial.answer, answer, sizeof(mTrial.answer));
    if (mTrial.reloads > 0)
        --mTrial.reloads;
}

bool cPlayer::IsTrialOver() const
{
    // The signed difference keeps the comparison right across a wrap of the game clock. The trial
    // is late only past the deadline: at exactly the deadline an answer still counts.
    return mTrial.running && (mTrial.failed || static_cast<std::int32_t>(PlayerNow() - mTrial.deadline) > 0);
}

// Judges one answer without ending the trial: a last wrong try only sets failed, which IsTrialOver
// then reports, and a right one leaves the verdict to the caller.
std::uint32_t cPlayer::TrialAnswer(const char16_t (&answer)[5])
{
    if (!mTrial.running || mTrial.failed)
        return ANSWER_NO_TRIAL;
    // Read unit by unit: the request's text need not be aligned.
    char16_t units[TRIAL_ANSWER_UNITS + 1];
    std::memcpy(units, answer, sizeof(units));
    // Without a terminator the count reaches 5 and is refused like a short text. Neither a wrong
    // length nor a late answer costs a try.
    std::size_t length = 0;
    while (length < std::size(units) && units[length] != 0)
        ++length;
    if (length != TRIAL_ANSWER_UNITS)
        return ANSWER_LENGTH;
    if (static_cast<std::int32_t>(PlayerNow() - mTrial.deadline) > 0)
        return ANSWER_LATE;
    // The comparison is exact, terminator included, so upper and lower case differ.
    if (std::memcmp(units, mTrial.answer, sizeof(mTrial.answer)) == 0)
        return ANSWER_RIGHT;
    // With three tries, the first two wrong answers leave 2 and 1; the third leaves 0 and marks
    // the trial as failed, after which further answers get ANSWER_NO_TRIAL.
    if (mTrial.attempts > 0)
        --mTrial.attempts;
    if (mTrial.attempts == 0)
        mTrial.failed = true;
    return ANSWER_WRONG;
}

// Only asks for the picture. The current answer stays valid and no reload is used until
// CbTrialCaptchaReload receives the new one.
std::uint32_t cPlayer::TrialReload(PerSocketContext* connection)
{
    if (!mTrial.running || mTrial.failed)
        return RELOAD_NO_TRIAL;
    if (mTrial.reloads == 0)
        return RELOAD_NONE_LEFT;
    cGameProcess* game = NETWORK2;
    sCaptchaReloadRecord record{};
    record.captchaNo = game ? game->GetCaptchaOffset() : 0;
    if (!game || !game->PostRequest(connection, SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, &record, sizeof(record), 0))
        return RELOAD_NO_TRIAL;
    return 0;
}

// Ends the trial with its verdict. A failed accused is posted for the login limit, whose answer
// closes his session; one who passed gets 300 seconds of immunity, which takes effect when the
// database's answer arrives.
void cPlayer::TrialReject(std::uint8_t failed)
{
    cGameProcess* game = NETWORK2;
    const std::uint32_t accuser = mTrial.accuser;
    if (game && failed)
    {
        sMemberLoginLimitRecord limit{};
        limit.flag = 1;
        limit.memberIdx = static_cast<std::int32_t>(mMemberIdx);
        game->PostRequest(game->SocketContextPool().FindSocketContext(mMemberIdx), SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT,
                          &limit, sizeof(limit), 0);
    }
    else if (game)
    {
        const sMemberTrialRejectRecord reject{static_cast<std::int32_t>(mMemberIdx), TRIAL_PASSED_IMMUNITY_S, 0};
        game->PostRequest(game->SocketContextPool().FindSocketContext(mMemberIdx),
                          SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, &reject, sizeof(reject), COMMONDB_TRIAL);
    }
    // The outcome's code is the reverse of the argument: 0 tells the accuser that the accused
    // failed, 1 that he passed.
    MsgTrialOutcome outcome{{NM_PLAYER, NM_PLAYER_TRIAL_OUTCOME}, failed ? 0u : 1u, {}};
    // The name the object manager registered the character under.
    const char16_t* name = mTalk.GetName();
    // Stops one unit before the end of the field, so a long name is cut and the zeroed last unit
    // remains as terminator. The bytes are copied through the message's address because the field
    // need not be aligned.
    for (std::size_t i = 0; i + 1 < std::size(outcome.name) && name[i] != 0; ++i)
        std::memcpy(reinterpret_cast<char*>(&outcome) + offsetof(MsgTrialOutcome, name) + i * 2, &name[i], 2);
    if (accuser != 0)
        Send(accuser, outcome);
    // Must come last, since it clears the accuser and the running trial along with the rest.
    TrialRelease();
}

void cPlayer::SetTrialWait(std::int32_t seconds)
{
    mTrial.waitEnd = EndIn(seconds);
}

void cPlayer::SetTrialImmunity(std::int32_t seconds)
{
    mTrial.immunityEnd = EndIn(seconds);
}

// Keeps the accused open to accusation for the next 10 seconds. The automatic check is scheduled
// two hours ahead by the first action only; later ones do not push it back while it is set.
void cPlayer::NoteHuntingAction()
{
    mTrial.hunted = true;
    mTrial.lastHunt = PlayerNow();
    if (mTrial.nextAutoCheck == UNSET)
        mTrial.nextAutoCheck = PlayerNow() + AUTO_CHECK_MS;
}

void cPlayer::NotePlayerHit()
{
    mTrial.hitPlayer = true;
    mTrial.lastPlayerHit = PlayerNow();
}

namespace
{
// NM_PLAYER 115 accuse: u32 target id -> NM_PLAYER 116 now on a refusal, else once the check is answered
HandlerOutcome TrialRequest(cGameProcess& game, const ClientRequest& request, const MsgTrialReq& message)
{
    cPlayer* target = PlayerOf(message.targetIdx);
    std::uint32_t code = TRIAL_REFUSED;
    // Nobody accuses himself.
    if (target && target != request.player && !request.client.commonDb.trial)
    {
        // A game master is never put on trial, so his level is tested before TrialCheck could
        // reserve him. An accused without a connection skips this test.
        PerSocketContext* targetConnection = game.SocketContextPool().FindSocketContext(target->GetConnectionKey());
        if (targetConnection && game.Session(targetConnection).slevel == 1)
            code = TRIAL_GAME_MASTER;
        else
            code = request.player->TrialCheck(request.connection, request.client.slevel == 1, *target);
    }
    // On TRIAL_OK nothing is sent yet: the accuser's answer follows from the database result of
    // the check.
    if (code != TRIAL_OK)
        request.player->SendTrialReqResult(request.connection, code, target);
    return true;
}

// NM_PLAYER 118 answer: four UTF-16 characters and NUL -> NM_PLAYER 119 u32 code, u8 tries left
HandlerOutcome TrialAnswerRequest(cGameProcess& game, const ClientRequest& request, const MsgTrialAnswer& answer)
{
    cPlayer& player = *request.player;
    char16_t units[TRIAL_ANSWER_UNITS + 1];
    std::memcpy(units, answer.answer, sizeof(units));
    // This may use up a try or mark the trial as failed, so the tries left are read for the reply
    // only afterwards.
    const std::uint32_t code = player.TrialAnswer(units);
    if (code == ANSWER_RIGHT)
    {
        // The accuser waits an hour before he may accuse again; a game master never waits.
        PerSocketContext* accuser = game.SocketContextPool().FindSocketContext(player.GetTrialAccuser());
        if (accuser && game.Session(accuser).slevel != 1)
        {
            const clientInfo& client = game.Session(accuser);
            const sMemberTrialUpdateRecord update{static_cast<std::int32_t>(client.memberIdx),
                                                  static_cast<std::int32_t>(player.GetCharacterIdx()),
                                                  TRIAL_PASSED_WAIT_S, 0};
            // Posted through the accuser's connection, not the requester's, so that the result
            // finds the accuser's session and sets the wait on him. If he has logged out, nothing
            // is posted.
            game.PostRequest(accuser, SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, &update, sizeof(update), COMMONDB_TRIAL);
        }
    }
    // The reply is built before TrialReject, whose release resets the tries, and the accuser is
    // looked up before it for the same reason.
    const MsgTrialAnswerResult reply{{NM_PLAYER, NM_PLAYER_TRIAL_ANSWER_RESULT}, code, player.GetTrialAttempts()};
    if (code == ANSWER_RIGHT)
        player.TrialReject(0);
    MsgRoot msg;
    if (char* payload = game.GetMsgRoot(msg, request.connection, NM_PLAYER, NM_PLAYER_TRIAL_ANSWER_RESULT))
    {
        std::memcpy(payload, &reply, sizeof(reply));
        game.SendPacket(msg, sizeof(reply));
    }
    return true;
}

// NM_PLAYER 121 new picture: no body -> NM_PLAYER 122 with the picture once it came, or now with the refusal
HandlerOutcome TrialReloadRequest(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    const std::uint32_t code = request.player->TrialReload(request.connection);
    // A posted request gets no reply here; the picture or its refusal is sent when the database
    // answers. Only an immediate refusal is sent below, with no reloads and no picture bytes.
    if (code == 0)
        return true;
    const MsgTrialReload reply{{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT}, code, 0, 0};
    MsgRoot msg;
    if (char* payload = game.GetMsgRoot(msg, request.connection, NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT))
    {
        std::memcpy(payload, &reply, sizeof(reply));
        game.SendPacket(msg, sizeof(reply));
    }
    return true;
}

// Each row ties a request number to its handler, and the message type is taken from the handler's
// own signature.
constexpr HandlerRow TRIAL_ROWS[] = {
    MakeRow<TrialRequest>(NM_PLAYER, NM_PLAYER_TRIAL_REQ, 0,
                          "NM_PLAYER 115 accuse: u32 target id -> NM_PLAYER 116 u32 code, u32 ms left"),
    MakeRow<TrialAnswerRequest>(NM_PLAYER, NM_PLAYER_TRIAL_ANSWER, 0,
                                "NM_PLAYER 118 answer: 5 x u16 -> NM_PLAYER 119 u32 code, u8 tries left"),
    MakeRow<TrialReloadRequest>(NM_PLAYER, NM_PLAYER_TRIAL_RELOAD, 0,
                                "NM_PLAYER 121 new picture: no body -> NM_PLAYER 122 u32 code, u8 reloads, u16 n,"
                                " picture"),
};
} // namespace

// Passes on the table's own result; the caller has to check it and finds the reason for a failure
// in error.
bool AddTrialHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(TRIAL_ROWS, error);
}
