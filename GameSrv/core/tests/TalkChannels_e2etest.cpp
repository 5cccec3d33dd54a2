// Two channels of one server behind one login server, with bots that enter through the login server's hand-over
// and the character screen: a whisper crosses from one channel to the other and its answer comes back, a whisper to
// a name nobody carries or to one who has left is answered "absent", a game master's notice to every channel
// reaches the players of both, and friends are listed with the other's channel and hear when he leaves.
#include <cstring>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
class TalkChannelsRun : public WorldProgramsRun
{
protected:
    TalkChannelsRun()
    {
        mChannel = 11;
        mOtherChannels = {12};
        // Two players and a game master; players' accounts log in once the login mode admits every level.
        mAccountLevels = {{"a", 3}, {"b", 3}, {"g", 1}};
    }

    // Everyone of the run in the world: A and the game master on the first channel, B on the second.
    void EnterAll()
    {
        ASSERT_NO_FATAL_FAILURE(StartWorlds());
        ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
        a = EnteredWorld("a", nameA, Channel(0));
        ASSERT_TRUE(a.bot);
        b = EnteredWorld("b", nameB, Channel(1));
        ASSERT_TRUE(b.bot);
        gm = EnteredWorld("g", nameGM, Channel(0));
        ASSERT_TRUE(gm.bot);
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    // `from` whispers `text` to `to`: `to` hears it from `from`, and `from` is told it was delivered.
    static void WhisperAcross(InWorld& from, const std::u16string& fromName, InWorld& to, const std::u16string& toName,
                              const std::u16string& text)
    {
        const std::string request = chat::Whisper(toName, text);
        ASSERT_TRUE(Client(from).Send(request.data(), request.size()));
        const auto heard = chat::Await(Client(to), NM_CHAT, NM_CHAT_WHISPER);
        ASSERT_TRUE(heard) << Client(to).LastError();
        EXPECT_EQ(heard->name, fromName);
        EXPECT_EQ(heard->text, text);
        const auto delivered = chat::Await(Client(from), NM_CHAT, NM_CHAT_WHISPER_RESULT);
        ASSERT_TRUE(delivered) << Client(from).LastError();
        EXPECT_EQ(delivered->result, WHISPER_DELIVERED);
        EXPECT_EQ(delivered->name, toName);
        EXPECT_EQ(delivered->text, text);
    }

    // Waits (bounded) until the game database shows the character present in the world on `channel`, or for
    // channel 0 no longer present.
    bool PresentOn(std::int32_t characterIdx, std::uint32_t channel)
    {
        const std::string query = "SELECT 1 FROM TB_CHARACTER WHERE character_idx = " + std::to_string(characterIdx) +
                                  (channel != 0 ? " AND online_until > NOW() AND online_channel = " +
                                                      std::to_string(channel)
                                                : std::string(" AND online_until <= NOW()"));
        return WaitUntil([&] { return QueryRows(gameDb, query) == 1; }, std::chrono::seconds(60));
    }

    // The friend-state news a bot receives next: the friend's index, whether online, and its channel.
    static std::optional<MsgFriendState> FriendNews(InWorld& in)
    {
        const auto frame = chat::AwaitFrame(Client(in), NM_CHAT, NM_CHAT_FRIEND_STATE);
        if (!frame || frame->payload.size() != sizeof(MsgFriendState))
            return std::nullopt;
        MsgFriendState news;
        std::memcpy(&news, frame->payload.data(), sizeof(news));
        return news;
    }
    // Adds `name` to the bot's friend list: the friend's entry in the list reloaded after the insert's answer 0;
    // none when the insert was refused or the list does not show him.
    static std::optional<MsgFriendListEntry> AddFriend(InWorld& in, const std::u16string& name)
    {
        const std::string request = chat::FriendInsert(name);
        if (!Client(in).Send(request.data(), request.size()))
            return std::nullopt;
        const auto result = chat::AwaitFrame(Client(in), NM_CHAT, NM_CHAT_FRIEND_INSERT_RESULT);
        MsgResult code{};
        if (!result || result->payload.size() != sizeof(code))
            return std::nullopt;
        std::memcpy(&code, result->payload.data(), sizeof(code));
        const auto list = code.result == 0 ? chat::AwaitFrame(Client(in), NM_CHAT, NM_CHAT_FRIEND_LIST) : std::nullopt;
        for (std::size_t at = offsetof(MsgFriendList, entries);
             list && at + sizeof(MsgFriendListEntry) <= list->payload.size(); at += sizeof(MsgFriendListEntry))
        {
            MsgFriendListEntry entry;
            std::memcpy(&entry, list->payload.data() + at, sizeof(entry));
            char16_t listed[CHAT_NAME_UNITS];
            std::memcpy(listed, entry.name, sizeof(listed));
            if (std::u16string(listed) == name)
                return entry;
        }
        return std::nullopt;
    }

    const std::u16string nameA = TaggedName(u"Ta");
    const std::u16string nameB = TaggedName(u"Tb");
    const std::u16string nameGM = TaggedName(u"Tg");
    InWorld a, b, gm;
    cTestConnection gameDb{"NYRA_GAMEDB"};
};
} // namespace

// One start-up of the four programs serves all three paths: it is the costly part of the run.
TEST_F(TalkChannelsRun, WhispersNoticesAndFriendNewsCrossTheChannels)
{
    ASSERT_NO_FATAL_FAILURE(EnterAll());
    ASSERT_TRUE(PresentOn(a.characterIdx, Channel(0)));
    ASSERT_TRUE(PresentOn(b.characterIdx, Channel(1)));

    // A on the first channel whispers to B on the second, and B answers back.
    ASSERT_NO_FATAL_FAILURE(WhisperAcross(a, nameA, b, nameB, u"across"));
    ASSERT_NO_FATAL_FAILURE(WhisperAcross(b, nameB, a, nameA, u"and back"));

    // A name no character carries is answered "absent" after the look-up.
    const std::string nobody = chat::Whisper(TaggedName(u"Tz"), u"anyone?");
    ASSERT_TRUE(Client(a).Send(nobody.data(), nobody.size()));
    const auto absent = chat::Await(Client(a), NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(absent) << Client(a).LastError();
    EXPECT_EQ(absent->result, WHISPER_ABSENT);

    // The game master's notice to every channel reaches everyone on both.
    const std::string notice = chat::NoticeText(NM_NOTICE_ALL_TEXT_REQ, u"maintenance at noon");
    ASSERT_TRUE(Client(gm).Send(notice.data(), notice.size()));
    for (InWorld* in : {&a, &b, &gm})
    {
        const auto line = chat::Await(Client(*in), NM_NOTICE, NM_NOTICE_ALL_TEXT);
        ASSERT_TRUE(line) << Client(*in).LastError();
        EXPECT_EQ(line->text, u"maintenance at noon");
    }

    // A and B list each other, each shown on the other's channel; B leaves: his channel tells his friends'
    // channels, and A's tells A.
    const auto friendB = AddFriend(a, nameB);
    ASSERT_TRUE(friendB) << Client(a).LastError();
    EXPECT_EQ(friendB->characterIdx, static_cast<std::uint32_t>(b.characterIdx));
    EXPECT_EQ(friendB->channelNo, Channel(1));
    const auto friendA = AddFriend(b, nameA);
    ASSERT_TRUE(friendA) << Client(b).LastError();
    EXPECT_EQ(friendA->channelNo, Channel(0));
    Client(b).Frames().Disconnect();
    const auto news = FriendNews(a);
    ASSERT_TRUE(news) << Client(a).LastError();
    EXPECT_EQ(news->characterIdx, static_cast<std::uint32_t>(b.characterIdx));
    EXPECT_EQ(news->online, 0);
    EXPECT_EQ(news->channelNo, 0u);

    // Once his presence has ended, a whisper to him is answered "absent" after the look-up.
    ASSERT_TRUE(PresentOn(b.characterIdx, 0));
    const std::string late = chat::Whisper(nameB, u"still there?");
    ASSERT_TRUE(Client(a).Send(late.data(), late.size()));
    const auto gone = chat::Await(Client(a), NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(gone) << Client(a).LastError();
    EXPECT_EQ(gone->result, WHISPER_ABSENT);
}
