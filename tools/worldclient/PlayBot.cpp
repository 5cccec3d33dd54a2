/*
 * Takes one account from login to logout, with each step blocking until its answer comes or its
 * wait ends. LogIn has to run first: it stores the login and member numbers and the world address
 * that EnterWorld needs. EnterWorld then goes through FollowMove, which sets up the world
 * connection and the walker the later steps work on. ChangeChannel passes through FollowMove again
 * and so replaces both. The steps that return bool leave their reason and refusal code through
 * Fail.
 */
#include "tools/worldclient/PlayBot.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "tools/worldclient/MapChangeKit.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// Bounds the wait for the spoken line and also the wait for the channel list.
constexpr std::uint32_t TALK_LIMIT_MS = 10'000;
// Another channel reads closed until its load has reached this one through the link (every 20 s at the latest).
constexpr auto CHANNEL_OFFER_LIMIT = std::chrono::seconds(90);

} // namespace

// The target is kept by reference, so it must outlive the bot; the account and password are the
// bot's own strings.
cPlayBot::cPlayBot(const sPlayTarget& target, std::string account, std::string password)
    : mTarget(target), mAccount(std::move(account)), mPassword(std::move(password))
{
}

// Returns false so that a step can end with `return Fail(...)`. The code is overwritten each time,
// so a failure without one resets an earlier refusal to 0.
bool cPlayBot::Fail(std::string why, std::uint32_t refusal)
{
    mError = std::move(why);
    mRefusal = refusal;
    return false;
}

bool cPlayBot::LogIn()
{
    cLoginClient login(mTarget.keys, LOGIN_TIMEOUT_MS);
    if (!login.Connect(mTarget.loginHost, mTarget.loginPort, mTarget.source))
        return Fail("no greeting from the login server " + mTarget.loginHost + ":" + std::to_string(mTarget.loginPort));
    const bool sent = login.IdLogin(mAccount, mPassword);
    // The password is needed for this one send only, so it is overwritten in place whether or not
    // the send worked. A bot therefore logs in once.
    mPassword.assign(mPassword.size(), '\0');
    const auto reply = sent ? login.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT) : std::nullopt;
    if (!reply)
        return Fail("no login result");
    const auto result = reply->As<sLoginResult>();
    // A reply too short for the full result record can still carry a code, which is then taken
    // from the frame itself. Without a full record the login fails even when that code reads 0.
    const std::uint32_t code = result ? std::uint32_t{result->code} : reply->Code().value_or(0);
    if (!result || code != 0)
        return Fail("login refused", code);
    mLoginIdx = result->loginIdx;
    mMemberIdx = result->memberIdx;
    if (!login.ChooseServer(mTarget.server))
        return Fail("the server choice was not sent");
    // The choice is answered with a refusal, or with the hand-over (after a result of 0).
    while (const auto frame = login.Read())
    {
        if (frame->tos == LOGIN_TOS_HANDOVER)
        {
            const auto handOver = frame->As<sHandOver>();
            if (!handOver)
                return Fail("a short hand-over");
            const MsgServerMove at{handOver->address, handOver->port};
            // The hand-over is put into a server move record so that its address is converted the
            // same way as in FollowMove.
            mWorldHost = mapchange::MoveAddress(at);
            mWorldPort = handOver->port;
            return true;
        }
        // A result of 0 matches nothing here and the loop reads on to the hand-over; any other
        // code ends the login with that code.
        if (frame->tos == LOGIN_TOS_REPLY && frame->Is(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT) &&
            frame->Code().value_or(0) != 0)
            return Fail("server choice refused", *frame->Code());
    }
    return Fail("no hand-over");
}

bool cPlayBot::EnterWorld()
{
    // The character screen has a connection of its own that lasts for this call; the world entry
    // is made on a new one in FollowMove.
    cPreGameBot screen(mTarget.scramble, mLoginIdx, mMemberIdx);
    if (!screen.Enter(mWorldHost, mWorldPort, mTarget.source))
        return Fail("character screen at " + mWorldHost + ": " + screen.LastError());
    auto list = screen.List();
    if (!list)
        return Fail("no character list: " + screen.LastError());
    if (list->empty())
    {
        // The account's name is a valid character name: letters and digits, at most 16.
        const auto created = screen.Create(std::u16string(mAccount.begin(), mAccount.end()), NEW_CLASS_GROUP, NEW_JOB);
        if (!created || *created != 0)
            return Fail("character creation refused", created ? std::uint32_t(*created) : 0);
        mCreated = true;
        // The list is read again because the new character's index is taken from it, not from the
        // creation's answer.
        list = screen.List();
        if (!list || list->empty())
            return Fail("the new character is not listed: " + screen.LastError());
    }
    mCharacterIdx = list->front().characterIdx;
    const auto move = screen.Choose(mTarget.channel, std::uint32_t(mCharacterIdx));
    if (!move)
        return Fail("no server move: " + screen.LastError());
    return FollowMove(*move, mTarget.channel);
}

bool cPlayBot::ChangeChannel(std::uint32_t channel)
{
    const auto until = std::chrono::steady_clock::now() + CHANNEL_OFFER_LIMIT;
    std::uint32_t refusal = 0;
    auto move = mapchange::ChangeChannel(*mBot, channel, &refusal);
    // Only the Closed refusal is worth waiting out, with one try a second for up to 90 s. Any
    // other refusal, or no answer, ends the loop at once.
    while (!move && refusal == std::uint32_t(eChannelRefusal::Closed) && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Cleared before each try, so that a try without an answer is not taken for the Closed of
        // the one before.
        refusal = 0;
        move = mapchange::ChangeChannel(*mBot, channel, &refusal);
    }
    if (!move)
        return Fail("no server move to channel " + std::to_string(channel) + ": " + mBot->LastError(), refusal);
    return FollowMove(*move, channel);
}

std::optional<std::vector<MsgExtChannelEntry>> cPlayBot::Channels()
{
    const std::string request = mapchange::ChannelList();
    if (!mBot->Client().Send(request.data(), request.size()))
        return std::nullopt;
    const auto answer = Await(NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_LIST_RESULT, TALK_LIMIT_MS);
    if (!answer || answer->payload.size() < sizeof(MsgExtChannelListHead))
        return std::nullopt;
    MsgExtChannelListHead head;
    std::memcpy(&head, answer->payload.data(), sizeof(head));
    // The size check above keeps this subtraction from wrapping. Dividing gives the number of
    // whole entries that came: with room for 3, a count of 4 is rejected before anything is
    // allocated or copied.
    if (head.result != 0 || head.count > (answer->payload.size() - sizeof(head)) / sizeof(MsgExtChannelEntry))
        return std::nullopt;
    std::vector<MsgExtChannelEntry> entries(head.count);
    std::memcpy(entries.data(), answer->payload.data() + sizeof(head), head.count * sizeof(MsgExtChannelEntry));
    return entries;
}

bool cPlayBot::FollowMove(const MsgServerMove& move, std::uint32_t channel)
{
    // Assigning the new bot destroys the previous one, so after a channel change the old world
    // connection is not to be used any more.
    mBot = std::make_unique<cPreGameBot>(mTarget.scramble, mLoginIdx, mMemberIdx);
    if (!mBot->Enter(mapchange::MoveAddress(move), move.port, mTarget.source))
        return Fail("world server: " + mBot->LastError());
    const auto in = mBot->GameIn();
    if (!in)
        return Fail("no world entry: " + mBot->LastError());
    if (in->result != 0)
        return Fail("world entry refused", in->result);
    // Being let in is not enough: the server's answer must name the channel asked for, and only
    // then does Channel() change.
    if (in->channelNo != channel)
        return Fail("entered channel " + std::to_string(in->channelNo) + ", not " + std::to_string(channel));
    mChannel = channel;
    const auto& character = mBot->Character();
    if (!character)
        return Fail("the character's record did not come");
    const auto speed = mBot->MoveSpeed();
    if (!speed)
        return Fail("the character's detail record did not come");
    mEntry = {character->x, character->y};
    mWalker = std::make_unique<cWalkKit>(mBot->Client(), mEntry.x, mEntry.y, *speed);
    // The callback holds `this`, so the bot must stay at its address while the walker lives.
    mWalker->Observe([this](const ReceivedFrame& frame) { Observe(frame); });
    return true;
}

bool cPlayBot::Walk(const std::vector<Vector2D>& offsets)
{
    // Offsets count from the entry point, not from the leg before: entered at (5000, 5000), the
    // offsets (200, 0) and (200, 200) lead to (5200, 5000) and then (5200, 5200).
    for (const Vector2D& offset : offsets)
    {
        // Counted before the walk, so a refused leg is in Moves() too.
        ++mMoves;
        if (!mWalker->Walk({{mEntry.x + offset.x, mEntry.y + offset.y}}))
            return Fail("the move was refused at (" + std::to_string(mEntry.x + offset.x) + ", " +
                        std::to_string(mEntry.y + offset.y) + ")");
    }
    return true;
}

bool cPlayBot::Talk(const std::u16string& line)
{
    const std::string request = chat::AreaTalk(line);
    if (!mBot->Client().Send(request.data(), request.size()))
        return Fail("the talk was not sent: " + mBot->LastError());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TALK_LIMIT_MS);
    while (std::chrono::steady_clock::now() < end)
    {
        // Area talk from others arrives under the same protocol, so a line with a different text
        // is passed over and the wait goes on.
        const auto frame = Await(NM_CHAT, NM_CHAT_AREA, TALK_LIMIT_MS);
        const auto heard = frame ? chat::Read(*frame) : std::nullopt;
        if (heard && heard->text == line)
            return true;
    }
    return Fail("the talk did not come back");
}

std::optional<std::uint32_t> cPlayBot::Posture(bool sit)
{
    const auto start = std::chrono::steady_clock::now();
    // Sit must answer 1 for sitting and 0 for standing; anything else yields nothing, and Error()
    // stays as it was.
    if (mWalker->Sit(sit) != (sit ? 1 : 0))
        return std::nullopt;
    return std::uint32_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

bool cPlayBot::KeepAlive()
{
    // Fail runs only when the keep-alive did not go through, and its false becomes the result.
    return mBot->Client().KeepAlive() || Fail("the world server closed the connection: " + mBot->LastError());
}

bool cPlayBot::LogOut()
{
    cWorldClient& client = mBot->Client();
    const MsgPlayerPlain lock{{NM_PLAYER, NM_PLAYER_LOCK}};
    // The lock has to be answered before the logout is asked for.
    if (!client.Send(lock) || !client.ReadMessage(NM_PLAYER, NM_PLAYER_LOCK_RESULT))
        return Fail("no answer to the lock: " + client.LastError());
    const MsgPlayerPlain ask{{NM_PLAYER, NM_PLAYER_LOGOUT_ASK}};
    const auto answer = client.Send(ask) ? client.ReadMessage(NM_PLAYER, NM_PLAYER_LOGOUT_RESULT) : std::nullopt;
    const auto result = answer ? RecordAt<MsgResult>(*answer) : std::nullopt;
    if (!result)
        return Fail("no answer to the logout: " + client.LastError());
    if (result->result != 0)
        return Fail("logout refused", result->result);
    // The connection is closed only after the server has agreed with a result of 0; after a
    // refusal it stays open.
    client.Frames().Disconnect();
    return true;
}
