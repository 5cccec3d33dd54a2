// Three world servers of one server, each sending its link datagrams from its own address as on a machine that
// runs the whole server: two field channels and the flag-mode PvP channel. Every channel's status reaches the
// login server and its answer every channel; a fresh login goes to a field channel, never to the PvP one; a
// whisper crosses from one field channel to the other and its answer comes back; a bot moves to the other channel
// through the server move; and the login server's kick ends a session on the channel that holds it.
#include <chrono>
#include <thread>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "tools/worldclient/MapChangeKit.h"

namespace
{
class LinkWorldsRun : public WorldProgramsRun
{
protected:
    LinkWorldsRun()
    {
        mChannel = 3;
        mOtherChannels = {5, 102};
        mLinkFromOwnAddress = true;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    const std::u16string nameA = TaggedName(u"La");
    const std::u16string nameB = TaggedName(u"Lb");
};
} // namespace

TEST_F(LinkWorldsRun, StatusRelaysMovesAndKicksReachEachWorldServerAtItsAddress)
{
    // Status: the login server runs all three channels (each world server heard its answer to start running).
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    // The PvP channel started with the others, perhaps last: a fresh login still goes to a field channel.
    const auto handOver = HandedOver("c");
    ASSERT_TRUE(handOver);
    EXPECT_TRUE(handOver->host == WorldAddress(0) || handOver->host == WorldAddress(1)) << handOver->host;
    InWorld a = EnteredWorld("a", nameA, Channel(0));
    ASSERT_TRUE(a.bot);
    InWorld b = EnteredWorld("b", nameB, Channel(1));
    ASSERT_TRUE(b.bot);

    // Relays: A's whisper crosses to B's channel, and the delivery comes back.
    const std::string whisper = chat::Whisper(nameB, u"over the link");
    ASSERT_TRUE(Client(a).Send(whisper.data(), whisper.size()));
    const auto heard = chat::Await(Client(b), NM_CHAT, NM_CHAT_WHISPER);
    ASSERT_TRUE(heard) << Client(b).LastError();
    EXPECT_EQ(heard->name, nameA);
    EXPECT_EQ(heard->text, u"over the link");
    const auto delivered = chat::Await(Client(a), NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(delivered) << Client(a).LastError();
    EXPECT_EQ(delivered->result, WHISPER_DELIVERED);

    // Server move: A changes to B's channel once that channel's load has reached A's.
    std::optional<MsgServerMove> move;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::uint32_t refusal = 0;
    while (!(move = mapchange::ChangeChannel(*a.bot, Channel(1), &refusal)) &&
           refusal == std::uint32_t(eChannelRefusal::Closed) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(move) << "refused " << refusal << ": " << a.bot->LastError();
    EXPECT_EQ(mapchange::MoveAddress(*move), WorldAddress(1));
    auto moved = std::make_unique<cPreGameBot>(mScramble, a.bot->LoginIdx(), a.bot->MemberIdx());
    const auto in = mapchange::FollowMove(*moved, *move);
    ASSERT_TRUE(in) << moved->LastError();
    EXPECT_EQ(in->result, 0u);
    EXPECT_EQ(in->channelNo, Channel(1));

    // Kick: B logs in again and ends his other session; the login server's kick reaches B's world server, which
    // tells him and closes his connection.
    auto again = std::make_unique<cLoginClient>(*mKeys, 10'000);
    ASSERT_TRUE(again->Connect(mLoginAddress));
    ASSERT_TRUE(again->IdLogin(mAccount + "b", mPasswords["b"]));
    const auto busy = again->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->Code(), 7u); // logged in elsewhere
    ASSERT_TRUE(again->EndSession());
    const auto ended = again->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->Code(), 10u);
    EXPECT_TRUE(chat::AwaitFrame(Client(b), NM_USER, NM_USER_KICK_SESSION)) << Client(b).LastError();
    EXPECT_TRUE(Client(b).WaitClosed());
}
