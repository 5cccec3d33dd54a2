/*
 * Plays one account through a whole session, from login over the character screen into the world
 * and out again, and counts the outcome in a tally. mStep is the state: Await sets it together
 * with a deadline, the frame that answers the step moves it on, and Due either fails the step or
 * takes the next timed action. In the world the bot repeats walk, sit, stand and pause until its
 * time is up, then locks and logs out. Failures go through Fail, which ends in End just as a
 * completed logout does. Several checks compare steps by order, so the order of eStep matters.
 */
#include "tools/worldclient/LoadBot.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "tools/worldclient/MapChangeKit.h"

namespace
{
using namespace std::chrono_literals;

// Each bot walks there and back along a short line, one leg a turn.
constexpr Vector2D LEGS[] = {{150.0f, 0.0f}, {0.0f, 0.0f}};
constexpr auto LOGIN_LIMIT = std::chrono::milliseconds(LOGIN_TIMEOUT_MS);
constexpr auto ANSWER_LIMIT = 10s;
// A world entry asked before the character is loaded is ignored: it is asked again after a while without the
// answer, a bounded number of times.
constexpr auto GAME_IN_RETRY = 5s;
// The first request counts too, so with 5 s for each the bot gives up after about 250 s.
constexpr std::uint32_t GAME_IN_ATTEMPTS = 50;
constexpr auto POSTURE_LIMIT = 5s;
constexpr auto PAUSE_AFTER_TURN = 200ms;
// Due anyway well within the server's deadline.
constexpr auto KEEP_ALIVE_EVERY = 30s;

bool IsWelcome(const PacketHeader& header)
{
    // The welcome is a bare header, so any payload disqualifies it.
    return header.tos == TOS_SERVER_WELCOME && header.tlen == sizeof(PacketHeader);
}

std::span<const char> Payload(const char* frame, const PacketHeader& header)
{
    // A view into the connection's buffer, usable only during the callback. The subtraction relies
    // on the loop having checked tlen to be at least the header's size.
    return {frame + sizeof(PacketHeader), header.tlen - sizeof(PacketHeader)};
}

// Owns its bytes, so it can outlive the callback, after which the connection reuses its buffer.
ReceivedFrame Copied(const char* frame, const PacketHeader& header)
{
    const std::span<const char> payload = Payload(frame, header);
    return {header, std::vector<char>(payload.begin(), payload.end())};
}

std::optional<std::int32_t> ResultOf(const ReceivedFrame& frame)
{
    const auto reply = RecordAt<MsgResult>(frame);
    if (!reply)
        return std::nullopt;
    return static_cast<std::int32_t>(reply->result);
}
} // namespace

cLoadBot::cLoadBot(cBotLoop& loop, const sPlayTarget& target, const sLoadAccount& account, cLoadTally& tally,
                   Clock::time_point start, std::chrono::seconds duration)
    : cLoopBot(loop), mTarget(target), mAccount(account), mTally(tally), mDuration(duration), mCipher(target.keys),
      mRows(std::random_device{}()), mLogin(loop, *this), mScreen(loop, *this), mWorld(loop, *this)
{
    // Nothing is opened yet: the first call of Due comes at the start time, so bots given
    // different start times log in one after another.
    WakeAt(start);
}

// Step and deadline change together, so the limit of the step just left cannot fire in the new
// one.
void cLoadBot::Await(eStep step, std::chrono::milliseconds limit)
{
    mStep = step;
    WakeAt(Clock::now() + limit);
}

bool cLoadBot::SendLogin(const void* payload, std::size_t length)
{
    // The cipher works in place, so the caller's record is copied first.
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(payload),
                                    static_cast<const std::uint8_t*>(payload) + length);
    // One of 16 rows, 0 to 15, chosen anew for each frame; it travels in the header's ver field.
    const auto row = static_cast<std::uint8_t>(mRows() & 0x0F);
    mCipher.Encrypt(row, bytes);
    const bool sent = mLogin.Send(row, LOGIN_TOS_CLIENT, bytes.data(), bytes.size());
    std::memset(bytes.data(), 0, bytes.size());
    return sent;
}

bool cLoadBot::SendWorld(cLoopConnection& to, const void* payload, std::size_t length)
{
    const auto row = static_cast<std::uint8_t>(mRows() & 0x0F);
    // Scrambling needs the finished frame with its header, so the frame is queued first, changed
    // in the output buffer and only then flushed. A flush in between would send it plain.
    char* frame = to.Queue(row, TOS_CLIENT_SCRAMBLED, payload, length);
    ScramblePayload(mTarget.scramble, row, static_cast<std::uint16_t>(sizeof(PacketHeader) + length), frame);
    return to.Flush();
}

// For a step that waits on a server, reaching the deadline means there was no answer, and the bot
// fails. GAME_IN asks again, POSTURE counts a refusal and carries on, and for WALK and PAUSE the
// deadline is simply the moment to go on.
void cLoadBot::Due()
{
    switch (mStep)
    {
    case eStep::START:
        // Counted from the start of the login, so with 60 s and an entry that takes 15 s, about 45
        // s of turns remain.
        mUntil = Clock::now() + mDuration;
        if (!mLogin.Open(mTarget.loginHost, mTarget.loginPort, mTarget.source))
            return Fail("no greeting from the login server: " + mLogin.Error());
        // Open returns while the connect is still under way, so this limit covers connecting as
        // well as the greeting.
        return Await(eStep::GREETING, LOGIN_LIMIT);
    case eStep::GREETING:
        return Fail("no greeting from the login server " + mTarget.loginHost + ":" + std::to_string(mTarget.loginPort));
    case eStep::LOGIN_RESULT: return Fail("no login result");
    case eStep::HAND_OVER: return Fail("no hand-over");
    case eStep::SCREEN_WELCOME: return Fail("character screen: no welcome");
    case eStep::SCREEN_CHECK: return Fail("character screen: no member check answer");
    case eStep::LIST: return Fail("no character list");
    case eStep::CREATE: return Fail("no answer to the character creation");
    case eStep::SERVER_MOVE: return Fail("no server move");
    case eStep::WORLD_WELCOME: return Fail("world server: no welcome");
    case eStep::WORLD_CHECK: return Fail("world server: no member check answer");
    case eStep::GAME_IN: {
        if (mGameInAsked >= GAME_IN_ATTEMPTS)
            return Fail("no world entry");
        const MsgUserPlain request{NM_USER, NM_USER_GAMEIN_REQ};
        // The keep-alives of the walking turns have not begun yet, so each retry brings its own.
        if (!mWorld.SendKeepAlive() || !SendWorld(mWorld, request))
            return Fail("no world entry: " + mWorld.Error());
        ++mGameInAsked;
        return Await(eStep::GAME_IN, GAME_IN_RETRY);
    }
    case eStep::WALK: return LegWalked();
    case eStep::POSTURE: return PostureAnswered(std::nullopt);
    case eStep::PAUSE: return NextTurn();
    case eStep::LOCK: return Fail("no answer to the lock");
    case eStep::LOGOUT: return Fail("no answer to the logout");
    }
}

void cLoadBot::Lost(cLoopConnection& from, const std::string& why)
{
    // The character screen's connection has done its part once the server move came.
    if (&from == &mScreen && mStep >= eStep::WORLD_WELCOME)
        return;
    const char* server = &from == &mLogin ? "the login server" : &from == &mScreen ? "the character screen"
                                                                                   : "the world server";
    Fail(std::string(server) + " closed the connection: " + why);
}

void cLoadBot::Received(cLoopConnection& from, char* frame, const PacketHeader& header)
{
    if (Finished())
        return;
    if (&from == &mLogin)
        return LoginFrame(frame, header);
    if (&from == &mWorld)
        return WorldFrame(frame, header);
    // The welcome is checked as it arrived; unscrambling starts with the frames after it.
    if (mStep == eStep::SCREEN_WELCOME)
        return MemberCheck(mScreen, header, "character screen", eStep::SCREEN_CHECK);
    // Frames that come once the server move is handled are dropped, although this connection stays
    // open until the world entry.
    if (mStep < eStep::SCREEN_CHECK || mStep > eStep::SERVER_MOVE)
        return;
    // Unscrambled in place, hence before the copy is made.
    UnscrambleReceived(mTarget.scramble, frame, header);
    ScreenFrame(Copied(frame, header));
}

// The same exchange opens the character screen and the world server. It sends the two numbers from
// the login result, so it can only follow a successful login.
void cLoadBot::MemberCheck(cLoopConnection& on, const PacketHeader& header, const char* where, eStep next)
{
    if (!IsWelcome(header))
        return Fail(std::string(where) + ": the first frame is not the welcome");
    const MsgMemberCheckReq check{{NM_USER, NM_USER_MEMBER_CHECK_REQ}, mLoginIdx, mMemberIdx};
    if (!SendWorld(on, check))
        return Fail(std::string(where) + ": " + on.Error());
    Await(next, ANSWER_LIMIT);
}

void cLoadBot::LoginFrame(char* frame, const PacketHeader& header)
{
    if (mStep == eStep::GREETING)
    {
        if (header.tos != LOGIN_TOS_GREETING || header.tlen != sizeof(PacketHeader))
            return Fail("no greeting from the login server " + mTarget.loginHost);
        sIdLoginReq request = IdLoginRequest(mAccount.name, mAccount.password);
        const bool sent = SendLogin(&request, sizeof(request));
        // The request holds the password, so it is wiped before the result is looked at and the
        // failure path is covered too.
        std::memset(static_cast<void*>(&request), 0, sizeof(request));
        if (!sent)
            return Fail("no login result: " + mLogin.Error());
        return Await(eStep::LOGIN_RESULT, LOGIN_LIMIT);
    }
    const sLoginReply reply =
        LoginReply(mCipher, header, frame + sizeof(PacketHeader), header.tlen - sizeof(PacketHeader));
    if (mStep == eStep::LOGIN_RESULT && reply.tos == LOGIN_TOS_REPLY && reply.Is(kCategoryUser, NM_USER_LOGIN_RESULT))
    {
        const auto result = reply.As<sLoginResult>();
        // A reply too short for the full record is a failure as well, reported with the code it
        // does carry, or 0 without one.
        const std::uint32_t code = result ? std::uint32_t{result->code} : reply.Code().value_or(0);
        if (!result || code != 0)
            return Fail("login refused", code);
        mLoginIdx = result->loginIdx;
        mMemberIdx = result->memberIdx;
        const sServerChoiceReq choice = ServerChoiceRequest(mTarget.server);
        if (!SendLogin(&choice, sizeof(choice)))
            return Fail("the server choice was not sent");
        return Await(eStep::HAND_OVER, LOGIN_LIMIT);
    }
    if (mStep != eStep::HAND_OVER)
        return;
    if (reply.tos == LOGIN_TOS_HANDOVER)
    {
        const auto handOver = reply.As<sHandOver>();
        if (!handOver)
            return Fail("a short hand-over");
        return OpenScreen(*handOver);
    }
    // A result of 0 is not the hand-over itself, so the bot goes on waiting. Code can be
    // dereferenced below because a missing one counts as 0 and never gets that far.
    if (reply.tos == LOGIN_TOS_REPLY && reply.Is(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT) &&
        reply.Code().value_or(0) != 0)
        return Fail("server choice refused", *reply.Code());
}

void cLoadBot::OpenScreen(const sHandOver& handOver)
{
    // The login connection is closed here on purpose, so its end is not reported through Lost.
    mLogin.Close();
    ++mTally.connected;
    // The hand-over is put into a server move record so that MoveAddress serves both ways of
    // naming a server.
    const MsgServerMove at{handOver.address, handOver.port};
    const std::string host = mapchange::MoveAddress(at);
    if (!mScreen.Open(host, at.port, mTarget.source))
        return Fail("character screen at " + host + ": " + mScreen.Error());
    Await(eStep::SCREEN_WELCOME, ANSWER_LIMIT);
}

void cLoadBot::ScreenFrame(const ReceivedFrame& frame)
{
    // The move has its own tos and would be dropped by the server message filter below, so it is
    // handled first.
    if (mStep == eStep::SERVER_MOVE)
    {
        if (frame.header.tos != TOS_SERVER_MOVE)
            return;
        const auto move = RecordAt<MsgServerMove>(frame);
        if (!move)
            return Fail("a short server move");
        if (!mWorld.Open(mapchange::MoveAddress(*move), move->port, mTarget.source))
            return Fail("world server: " + mWorld.Error());
        return Await(eStep::WORLD_WELCOME, ANSWER_LIMIT);
    }
    if (frame.header.tos != TOS_SERVER_MESSAGE)
        return;
    if (mStep == eStep::SCREEN_CHECK && IsMessage(frame.payload, NM_USER, NM_USER_MEMBER_CHECK))
    {
        const auto result = ResultOf(frame);
        // A missing result is shown as -1, apart from the codes the server sent.
        if (!result || *result != 0)
            return Fail("character screen: member check refused: " + std::to_string(result.value_or(-1)));
        const MsgUserPlain request{NM_USER, NM_USER_CHARACTER_LIST_REQ};
        if (!SendWorld(mScreen, request))
            return Fail("no character list: " + mScreen.Error());
        return Await(eStep::LIST, ANSWER_LIMIT);
    }
    if (mStep == eStep::LIST && IsMessage(frame.payload, NM_USER, NM_USER_CHARACTER_LIST))
    {
        const auto list = ParseCharacterList(frame);
        if (!list)
            return Fail("no character list");
        return ChooseCharacter(*list);
    }
    if (mStep == eStep::CREATE && IsMessage(frame.payload, NM_USER, NM_USER_CHARACTER_INSERT))
    {
        const auto result = ResultOf(frame);
        if (!result || *result != 0)
            return Fail("character creation refused", result ? std::uint32_t(*result) : 0);
        // Remembered so that a second empty list is a failure and not another creation; the list
        // is asked again because it supplies the character's number.
        mCreated = true;
        const MsgUserPlain request{NM_USER, NM_USER_CHARACTER_LIST_REQ};
        if (!SendWorld(mScreen, request))
            return Fail("no character list: " + mScreen.Error());
        return Await(eStep::LIST, ANSWER_LIMIT);
    }
}

void cLoadBot::ChooseCharacter(const std::vector<MsgCharacterListEntry>& list)
{
    if (list.empty() && mCreated)
        return Fail("the new character is not listed");
    if (list.empty())
    {
        // The account's name is a valid character name: letters and digits, at most 16.
        const std::u16string name(mAccount.name.begin(), mAccount.name.end());
        if (!SendWorld(mScreen, CharacterInsertRequest(name, NEW_CLASS_GROUP, NEW_JOB)))
            return Fail("character creation: " + mScreen.Error());
        return Await(eStep::CREATE, ANSWER_LIMIT);
    }
    // The first character listed is the one played, whether it was there before or has just been
    // created.
    mCharacterIdx = std::uint32_t(list.front().characterIdx);
    const MsgGameStartReq request{{NM_USER, NM_USER_GAME_START_REQ}, 0, mTarget.channel, mCharacterIdx, 0};
    if (!SendWorld(mScreen, request))
        return Fail("no server move: " + mScreen.Error());
    Await(eStep::SERVER_MOVE, ANSWER_LIMIT);
}

void cLoadBot::WorldFrame(char* frame, const PacketHeader& header)
{
    if (mStep == eStep::WORLD_WELCOME)
        return MemberCheck(mWorld, header, "world server", eStep::WORLD_CHECK);
    UnscrambleReceived(mTarget.scramble, frame, header);
    if (header.tos != TOS_SERVER_MESSAGE)
        return;
    // Frames in the world are read where they lie, without the copy made below. This relies on
    // WALK and the steps after it being the last ones in eStep.
    if (mStep >= eStep::WALK)
        return InWorldFrame(Payload(frame, header));
    const ReceivedFrame received = Copied(frame, header);
    if (mStep == eStep::WORLD_CHECK && IsMessage(received.payload, NM_USER, NM_USER_MEMBER_CHECK))
    {
        const auto result = ResultOf(received);
        if (!result || *result != 0)
            return Fail("world server: member check refused: " + std::to_string(result.value_or(-1)));
        const MsgUserPlain request{NM_USER, NM_USER_GAMEIN_REQ};
        if (!SendWorld(mWorld, request))
            return Fail("no world entry: " + mWorld.Error());
        // Counts this first request, so the limit in Due covers it.
        mGameInAsked = 1;
        return Await(eStep::GAME_IN, GAME_IN_RETRY);
    }
    if (mStep == eStep::GAME_IN && IsMessage(received.payload, NM_USER, NM_USER_GAMEIN))
    {
        const auto in = RecordAt<MsgGameIn>(received);
        if (!in)
            return Fail("a short world entry");
        return GameInAnswered(*in);
    }
    // Records sent on the way into the world are collected here, since GameInAnswered needs the
    // character's position and speed from them.
    mEntry.Keep(received);
}

void cLoadBot::GameInAnswered(const MsgGameIn& in)
{
    if (in.result != 0)
        return Fail("world entry refused", in.result);
    // The character's records have to come before the entry answer; they are not waited for
    // afterwards.
    if (!mEntry.character)
        return Fail("the character's record did not come");
    const auto speed = mEntry.MoveSpeed();
    if (!speed)
        return Fail("the character's detail record did not come");
    mScreen.Close();
    mHome = {mEntry.character->x, mEntry.character->y};
    mLeg.speed = *speed;
    mLeg.Place(mHome);
    ++mTally.entered;
    ++mTally.inWorld;
    // Goes with the inWorld count: whoever lowers the count clears this flag, so StartLogout and a
    // later Fail do not both subtract.
    mInWorld = true;
    if (mCreated)
        ++mTally.created;
    mKeepAlive = Clock::now();
    NextTurn();
}

void cLoadBot::NextTurn()
{
    const auto now = Clock::now();
    // The time is checked only between turns, so a turn under way is completed before the logout.
    if (now >= mUntil)
        return StartLogout();
    ++mTally.moves;
    // Targets are relative to the entry point, so the bot does not drift: from (1000, 500) it
    // walks to (1150, 500), then back to (1000, 500).
    const Vector2D& offset = LEGS[mTurn++ % std::size(LEGS)];
    const Vector2D to{mHome.x + offset.x, mHome.y + offset.y};
    // Taken before the request goes out, so LegWalked can tell whether a correction came during
    // this leg.
    mCorrectionsBefore = mCorrections;
    if (!SendWorld(mWorld, MoveRequest(mLeg, to, now)))
        return Fail("the world server closed the connection: " + mWorld.Error());
    const float length = std::hypot(to.x - mLeg.from.x, to.y - mLeg.from.y);
    // The walking time in milliseconds, with 1 added for the fraction cut off: 150 units at speed
    // 300 give 501 ms. A leg that starts at its target waits 1 ms.
    Await(eStep::WALK, std::chrono::milliseconds(static_cast<std::int64_t>(1000.0f * length / mLeg.speed) + 1));
}

void cLoadBot::LegWalked()
{
    const auto now = Clock::now();
    // A refused move: the server put the character back, and the next leg starts from there.
    const bool walked = mCorrections == mCorrectionsBefore;
    // After a correction mLeg already stands at the server's position, so only an accepted leg is
    // moved on to where it has got by now.
    if (walked)
        mLeg.Place(mLeg.At(now));
    else
        ++mTally.refusals;
    // Checked once a turn, so the gap between keep-alives can exceed 30 s by about the length of
    // one turn.
    if (!walked || now - mKeepAlive > KEEP_ALIVE_EVERY)
    {
        if (!mWorld.SendKeepAlive())
            return Fail("the world server closed the connection: " + mWorld.Error());
        mKeepAlive = now;
    }
    AskPosture(true);
}

void cLoadBot::AskPosture(bool sit)
{
    mLeg.Place(mLeg.At(Clock::now()));
    mSitting = sit;
    // Taken before sending, so the measured time covers the whole round trip as the bot sees it.
    mAsked = Clock::now();
    const std::uint8_t request[3] = {NM_PLAYER, NM_PLAYER_SIT, static_cast<std::uint8_t>(sit ? 1 : 0)};
    if (!SendWorld(mWorld, request))
        return Fail("the world server closed the connection: " + mWorld.Error());
    Await(eStep::POSTURE, POSTURE_LIMIT);
}

// Takes the answer time in microseconds, or nothing when the answer was wrong or did not come.
// Either way the turn goes on: after sitting the bot asks to stand, after standing it pauses, so
// each full turn makes two requests.
void cLoadBot::PostureAnswered(std::optional<std::uint32_t> us)
{
    if (us)
        mTally.Answered(*us);
    else
    {
        ++mTally.requests;
        ++mTally.refusals;
    }
    if (mSitting)
        return AskPosture(false);
    Await(eStep::PAUSE, PAUSE_AFTER_TURN);
}

void cLoadBot::InWorldFrame(std::span<const char> payload)
{
    // Looked at before the step, because a correction may come at any time and the next leg must
    // start from the server's position. Only one that arrives during WALK counts the leg as
    // refused.
    if (const auto at = RefusedMoveAt(payload))
    {
        mLeg.Place(*at);
        ++mCorrections;
        return;
    }
    if (mStep == eStep::POSTURE)
    {
        if (const auto seated = SitAnswer(payload))
        {
            // The posture reported must be the one asked for: 1 after a sit request, 0 after a
            // stand request. Any other value is counted as a refusal.
            const bool done = *seated == (mSitting ? 1 : 0);
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - mAsked).count();
            PostureAnswered(done ? std::optional<std::uint32_t>(std::uint32_t(us)) : std::nullopt);
        }
        return;
    }
    // The logout is asked only after the lock is answered; what the lock's answer says is not
    // examined.
    if (mStep == eStep::LOCK && IsMessage(payload, NM_PLAYER, NM_PLAYER_LOCK_RESULT))
    {
        const MsgPlayerPlain ask{{NM_PLAYER, NM_PLAYER_LOGOUT_ASK}};
        if (!SendWorld(mWorld, ask))
            return Fail("no answer to the logout: " + mWorld.Error());
        return Await(eStep::LOGOUT, ANSWER_LIMIT);
    }
    if (mStep == eStep::LOGOUT && IsMessage(payload, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT))
    {
        const auto result = RecordAt<MsgResult>(payload);
        if (!result)
            return Fail("no answer to the logout");
        if (result->result != 0)
            return Fail("logout refused", result->result);
        ++mTally.loggedOut;
        End();
    }
}

void cLoadBot::StartLogout()
{
    // The bot leaves the count when it starts to log out, not when the server confirms, so the two
    // logout steps do not count as being in the world.
    --mTally.inWorld;
    mInWorld = false;
    const MsgPlayerPlain lock{{NM_PLAYER, NM_PLAYER_LOCK}};
    if (!SendWorld(mWorld, lock))
        return Fail("no answer to the lock: " + mWorld.Error());
    Await(eStep::LOCK, ANSWER_LIMIT);
}

// The refusal is the server's code where there was one. A failed send ends up here through the
// caller's check, because Flush does not call Lost.
void cLoadBot::Fail(std::string why, std::uint32_t refusal)
{
    if (mInWorld)
    {
        --mTally.inWorld;
        mInWorld = false;
    }
    mTally.Failed(mAccount.name, why, refusal);
    End();
}

void cLoadBot::End()
{
    // Connections that were not opened or are closed already are unaffected. Closing also stops a
    // receive in progress, which hands over no further frame once the descriptor is gone.
    mLogin.Close();
    mScreen.Close();
    mWorld.Close();
    ++mTally.finished;
    Finish();
}
