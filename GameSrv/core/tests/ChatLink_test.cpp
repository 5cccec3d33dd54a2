// Talk between channels at the link level: this game process is channel 1 of server 1 with its real link sender;
// a link peer on loopback stands for the other channels (it receives what channel 1 sends), and the messages of
// the other channels arrive through the receiver's message switch. Friend lists, friend news, whispers across
// channels and notices to all servers.
#include "GameSrv/core/link/GameRecver.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/WideText.h"
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/db/FriendRecords.h"
#include "tools/testkit/LinkPeer.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// Runs one channel with a real link sender whose three targets are loopback peers, and plays the
// database and the other channels by hand. Outgoing talk is read from the mChannels peer; incoming
// talk goes through Arrive, which puts a head with type and origin before a body and calls the
// receiver's switch. Database answers are either built whole, as in LoadFriends, or written into
// the buffer of a captured post and handed back. The origin matters throughout: the same message
// may be taken or ignored depending on the server and channel it names.
class ChatLink : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        // The peers open first, because the sender is built with the ports they were given.
        ASSERT_TRUE(mLogin.Open());
        ASSERT_TRUE(mChannels.Open());
        ASSERT_TRUE(mCollector.Open());
        mSender = std::make_unique<cGameSender>(mLogin.Port(), mChannels.Port(), mCollector.Port());
        mSender->SetPacing(0);
        ASSERT_TRUE(mSender->Initialize("127.0.0.1", "127.0.0.1", 1, 32'768));
        cCSLock lock(mGame->Lock());
        mGame->Link().SetLink(mSender.get(), "link-host");
        // Adds one bit and keeps the start stages the base fixture has set.
        mGame->StartUp().mStartStage |= START_CHANNEL_CHECKED;
    }
    void TearDown() override
    {
        // The link holds a bare pointer to the sender, so it is taken away before the sender is
        // destroyed.
        mGame->Link().SetLink(nullptr, "");
        mSender.reset();
        ChatTalkTest::TearDown();
    }

    // A message of another channel through the receiver's switch.
    static bool Arrive(std::uint8_t type, std::uint32_t origin, const std::string& body)
    {
        // The origin is the sending channel's ChannelId. The handlers compare it with this
        // process's own, channel 1 of server 1, to tell an echo or a foreign server from a
        // neighbour.
        const sServerMessageHead head{type, origin};
        const std::string payload = cLinkPeer::Bytes(head) + body;
        cCSLock lock(NETWORK2->Lock()); // as the game thread runs it
        return cGameRecver::MessageSwitch(payload.data(), static_cast<std::uint32_t>(payload.size()));
    }
    static FriendEntry Entry(std::int32_t recordIdx, std::uint32_t characterIdx, const char16_t* name,
                             std::uint8_t inactive = 0)
    {
        FriendEntry entry{};
        entry.recordIdx = recordIdx;
        entry.characterIdx = characterIdx;
        Name(entry.name, name);
        entry.inactive = inactive;
        return entry;
    }
    // The friend list's database answer for the character.
    void LoadFriends(std::uint32_t characterIdx, const std::vector<FriendEntry>& rows)
    {
        // Layout of the answer: character idx at byte 0, row count at 4, rows from 8 on. The copy
        // has no bounds check, so the rows have to fit into the 32768 bytes.
        std::vector<char> buffer(32768, 0);
        const auto count = static_cast<std::uint32_t>(rows.size());
        std::memcpy(buffer.data(), &characterIdx, 4);
        std::memcpy(buffer.data() + 4, &count, 4);
        std::memcpy(buffer.data() + 8, rows.data(), rows.size() * sizeof(FriendEntry));
        PerIoContext context{};
        context.buffer = buffer.data();
        context.iParam = 0x2090;
        {
            cCSLock lock(mGame->Lock());
            // Goes in as a server result, without a connection; the character is found through the
            // idx at the front of the buffer.
            mGame->ServerResult(context);
        }
    }

    cLinkPeer mLogin;
    cLinkPeer mChannels; // every other channel of the server
    cLinkPeer mCollector;
    std::unique_ptr<cGameSender> mSender;
};
} // namespace

TEST_F(ChatLink, FriendListTakesFiftyRowsOnlyWhileItsLoadIsPending)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // 51 rows, one above the limit, with the character numbers 100 to 150; the last is the one
    // that must be dropped.
    std::vector<FriendEntry> rows;
    for (std::uint32_t i = 0; i < 51; ++i)
        rows.push_back(Entry(static_cast<std::int32_t>(i + 1), 100 + i, u"Pal"));
    LoadFriends(11, rows);
    EXPECT_EQ(aria.player->Talk().Friends().Count(), 0u); // no load asked for
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->ReloadFriendList(*aria.player));
    }
    EXPECT_EQ(Posted(0x2090).size(), 1u);
    LoadFriends(11, rows);
    EXPECT_EQ(aria.player->Talk().Friends().Count(), 50u);
    // 150 belongs to row 51. The rows kept are 100 to 149, so entry 49 of the list sent holds 149.
    EXPECT_EQ(aria.player->Talk().Friends().Find(150), nullptr);
    const auto list = aria.client->ReadMessage(NM_CHAT, NM_CHAT_FRIEND_LIST);
    ASSERT_TRUE(list);
    // Six bytes come before the entries, and only the 50 entries in use are sent.
    EXPECT_EQ(list->payload.size(), 6u + 50 * sizeof(MsgFriendListEntry));
    EXPECT_EQ(As<MsgFriendList>(*list).count, 50u);
    EXPECT_EQ(As<MsgFriendList>(*list).entries[49].characterIdx, 149u);
}

TEST_F(ChatLink, FriendNewsOfAnotherChannelReachesTheFriendHereOnlyFromThatServersOtherChannels)
{
    Speaker& aria = Join(501, 11, u"Aria");
    {
        cCSLock lock(mGame->Lock());
        // The reload marks the load as pending; without it the rows below would be ignored, as the
        // test above shows.
        ASSERT_TRUE(mGame->ReloadFriendList(*aria.player));
    }
    LoadFriends(11, {Entry(1, 99, u"Cato"), Entry(2, 98, u"Dax", 1)});
    ASSERT_TRUE(aria.client->ReadMessage(NM_CHAT, NM_CHAT_FRIEND_LIST));

    // News about `who`, with character 11 in the list of friends to be told; that list is how the
    // receiving channel finds its player.
    auto news = [](std::uint32_t who) {
        MsgFriendStateRelay body{};
        body.head = {NM_CHAT, NM_CHAT_FRIEND_STATE_RELAY};
        body.characterIdx = who;
        body.level = 30;
        body.job = 5;
        body.map = 2;
        body.online = 1;
        body.friends[0] = 11;
        return ChatTalkTest::Bytes(body);
    };
    // From this channel itself and from another server number: nothing.
    Arrive(SERVER_MSG_FRIEND_STATUS, ChannelId(1, 1), news(99));
    Arrive(SERVER_MSG_FRIEND_STATUS, ChannelId(2, 2), news(99));
    // An inactive entry is not told.
    Arrive(SERVER_MSG_FRIEND_STATUS, ChannelId(1, 2), news(98));
    // Checked once for all three messages, so none of them may have produced a frame.
    EXPECT_TRUE(NothingBefore(aria));

    ASSERT_TRUE(Arrive(SERVER_MSG_FRIEND_STATUS, ChannelId(1, 2), news(99)));
    const auto told = aria.client->ReadMessage(NM_CHAT, NM_CHAT_FRIEND_STATE);
    ASSERT_TRUE(told);
    ASSERT_EQ(told->payload.size(), sizeof(MsgFriendState));
    const auto state = As<MsgFriendState>(*told);
    EXPECT_EQ(state.characterIdx, 99u);
    EXPECT_EQ(state.online, 1);
    // The relay body has no channel in it: the 2 is taken from the message's origin and also
    // stored in the friend's entry.
    EXPECT_EQ(state.channelNo, 2u);
    EXPECT_EQ(state.level, 30);
    EXPECT_EQ(aria.player->Talk().Friends().Find(99)->channelNo, 2u);

    MsgFriendValueRelay outlook{};
    outlook.head = {NM_CHAT, NM_CHAT_FRIEND_VALUE_RELAY};
    outlook.characterIdx = 99;
    outlook.value = 3;
    // Aria stands in the eighth place behind seven zeros, so the search may not stop at the first
    // empty one.
    outlook.friends[7] = 11;
    ASSERT_TRUE(Arrive(SERVER_MSG_FRIEND_STATUS, ChannelId(1, 3), Bytes(outlook)));
    const auto value = aria.client->ReadMessage(NM_CHAT, NM_CHAT_FRIEND_VALUE);
    ASSERT_TRUE(value);
    EXPECT_EQ(As<MsgFriendValue>(*value).value, 3);
}

TEST_F(ChatLink, EnteringTheGameTellsTheLocalFriendsAndTheOtherChannelsListingInactiveEntriesAsZero)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // Far away from Aria, so what Eve hears comes from the friendship and not from being near.
    Speaker& eve = Join(503, 97, u"Eve", 30000.0f, 30000.0f);
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->ReloadFriendList(*aria.player));
    }
    LoadFriends(11, {Entry(1, 99, u"Cato"), Entry(2, 98, u"Dax", 1), Entry(3, 97, u"Eve")});
    {
        cCSLock lock(mGame->Lock());
        aria.player->Experience().SetJob(6);
        aria.player->Chat().SendFriendLogin(1);
        aria.player->Chat().SendFriendStateToServers(1);
    }
    const auto local = eve.client->ReadMessage(NM_CHAT, NM_CHAT_FRIEND_STATE);
    ASSERT_TRUE(local);
    EXPECT_EQ(As<MsgFriendState>(*local).characterIdx, 11u);
    EXPECT_EQ(As<MsgFriendState>(*local).channelNo, 1u);

    const auto sent = mChannels.ReceiveMessage(SERVER_MSG_FRIEND_STATUS);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->size(), sizeof(sServerMessageHead) + sizeof(MsgFriendStateRelay));
    // As works on a client frame, so the link head is cut off and the rest is wrapped in one.
    const auto body = ChatTalkTest::As<MsgFriendStateRelay>(
        ReceivedFrame{{}, std::vector<char>(sent->begin() + sizeof(sServerMessageHead), sent->end())});
    EXPECT_EQ(body.characterIdx, 11u);
    EXPECT_EQ(body.job, 6u);
    EXPECT_EQ(body.online, 1);
    // Places follow the friend list: 99, then 0 for the inactive 98, then 97. The gap is not
    // closed, so a 0 doesn't mark the end. Eve is listed too, although she is on this channel and
    // was told directly.
    EXPECT_EQ(body.friends[0], 99u);
    EXPECT_EQ(body.friends[1], 0u);
    EXPECT_EQ(body.friends[2], 97u);
    EXPECT_EQ(body.friends[3], 0u);
}

TEST_F(ChatLink, WhisperToAnotherChannelGoesOutAndItsAnswerComesBack)
{
    Speaker& aria = Join(501, 11, u"Aria");
    aria.player->Experience().SetJob(2);
    Say(aria, chat::Whisper(u"Cato", u"aaaaa"));
    // Cato is not on this channel, so a lookup is posted before anything goes out on the link.
    ASSERT_EQ(Posted(0x20EC).size(), 1u);
    // The database finds Cato logged in elsewhere.
    PerIoContext& lookUp = *Posted(0x20EC)[0];
    const std::int32_t found = 1;
    // The answer is written over the first four bytes of the posted buffer, as the database would;
    // the rest of the request stays for the handler to use.
    std::memcpy(lookUp.buffer, &found, 4);
    {
        cCSLock lock(mGame->Lock());
        mGame->ConnectionResult(aria.connection, lookUp);
    }

    const auto sent = mChannels.ReceiveMessage(SERVER_MSG_WHISPER);
    ASSERT_TRUE(sent);
    // The message ends with the text: five characters of two bytes each make the 10, and the
    // unused part of the slot is not sent.
    ASSERT_EQ(sent->size(), sizeof(sServerMessageHead) + offsetof(MsgWhisperRelay, text) + 10);
    const auto relay = cLinkPeer::Read<MsgWhisperRelay>(sent->substr(sizeof(sServerMessageHead)));
    EXPECT_EQ(relay.head.protocol, NM_CHAT_WHISPER_RELAY);
    EXPECT_EQ(relay.senderIdx, 11u);
    EXPECT_EQ(relay.senderJob, 2);
    EXPECT_EQ(WideText(relay.senderName), u"Aria");
    EXPECT_EQ(WideText(relay.target), u"Cato");
    EXPECT_EQ(WideText(relay.text).substr(0, 5), u"aaaaa");

    // Cato's channel answers.
    MsgWhisperRelayResult answer{};
    answer.head = {NM_CHAT, NM_CHAT_WHISPER_RELAY_RESULT};
    // The sender's idx from the relay comes back in the answer, and this is how the channel finds
    // whom to tell. The result is left at zero, which is read as delivered below.
    answer.senderIdx = 11;
    Name(answer.targetName, u"Cato");
    std::memcpy(answer.text, relay.text, 10);
    ASSERT_TRUE(
        Arrive(SERVER_MSG_WHISPER, ChannelId(1, 2),
               std::string(reinterpret_cast<const char*>(&answer), offsetof(MsgWhisperRelayResult, text) + 10)));
    const auto told = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(told);
    // 85 bytes precede the text in the result message, against 81 in the whisper a target
    // receives.
    EXPECT_EQ(told->payload.size(), 85u + 10);
    const auto line = chat::Read(*told);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->result, WHISPER_DELIVERED);
    EXPECT_EQ(line->name, u"Cato");
    EXPECT_EQ(line->text, u"aaaaa");
}

TEST_F(ChatLink, WhisperFromAnotherChannelIsDeliveredOrRefusedAndAnswered)
{
    Speaker& brin = Join(502, 12, u"Brin");
    brin.player->Experience().SetJob(8);
    MsgWhisperRelay whisper{};
    whisper.head = {NM_CHAT, NM_CHAT_WHISPER_RELAY};
    whisper.senderIdx = 77;
    Name(whisper.senderName, u"Cato");
    Name(whisper.target, u"Brin");
    std::memcpy(whisper.text, u"yo", 4);
    // Two characters, four bytes, no terminator: the length of the message alone says where the
    // text ends.
    const std::string body(reinterpret_cast<const char*>(&whisper), offsetof(MsgWhisperRelay, text) + 4);
    ASSERT_TRUE(Arrive(SERVER_MSG_WHISPER, ChannelId(1, 2), body));
    const auto told = brin.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->payload.size(), 81u + 4);
    EXPECT_EQ(WideText(As<MsgChatItem>(*told).name), u"Cato");
    const auto delivered = mChannels.ReceiveMessage(SERVER_MSG_WHISPER);
    ASSERT_TRUE(delivered);
    const auto answer = cLinkPeer::Read<MsgWhisperRelayResult>(delivered->substr(sizeof(sServerMessageHead)));
    EXPECT_EQ(answer.result, WHISPER_DELIVERED);
    EXPECT_EQ(answer.senderIdx, 77u);
    // The target's job, set to 8 above, travels back with the answer.
    EXPECT_EQ(answer.targetJob, 8);

    brin.player->Looks().SetClientOptions(OPTION_REFUSE_WHISPER);
    ASSERT_TRUE(Arrive(SERVER_MSG_WHISPER, ChannelId(1, 2), body));
    const auto refused = mChannels.ReceiveMessage(SERVER_MSG_WHISPER);
    ASSERT_TRUE(refused);
    // A refusal stops where the text would begin: unlike a delivery, it doesn't send the words
    // back.
    EXPECT_EQ(refused->size(), sizeof(sServerMessageHead) + offsetof(MsgWhisperRelayResult, text));
    EXPECT_EQ(cLinkPeer::Read<MsgWhisperRelayResult>(refused->substr(sizeof(sServerMessageHead))).result,
              WHISPER_REFUSED);
    EXPECT_TRUE(NothingBefore(brin));
}

TEST_F(ChatLink, NoticeToAllServersGoesOutAndTheOtherChannelsNoticesAreShownCut)
{
    Speaker& master = Join(501, 11, u"Master");
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(master.connection).slevel = 1;
    }
    Say(master, chat::NoticeText(NM_NOTICE_ALL_TEXT_REQ, u"aaa"));
    const auto local = master.client->ReadMessage(NM_NOTICE, NM_NOTICE_ALL_TEXT);
    ASSERT_TRUE(local);
    // Two bytes of head and three characters of two bytes, without a terminator.
    EXPECT_EQ(local->payload.size(), 2u + 6);
    const auto sent = mChannels.ReceiveMessage(SERVER_MSG_NOTICE_TEXT);
    ASSERT_TRUE(sent);
    // sNoticeTextMsg contains the link head, so the message is read whole here; the whisper
    // structures start behind it.
    EXPECT_EQ(WideText(cLinkPeer::Read<sNoticeTextMsg>(*sent).text), u"aaa");

    sNoticeTextMsg notice{};
    const std::u16string text(sizeof(notice.text) / 2, u'z'); // the whole slot, no terminator
    std::memcpy(notice.text, text.data(), sizeof(notice.text));
    // Only the text slot is passed, because Arrive adds the head itself.
    ASSERT_TRUE(Arrive(SERVER_MSG_NOTICE_TEXT, ChannelId(1, 2),
                       std::string(reinterpret_cast<const char*>(notice.text), sizeof(notice.text))));
    const auto shown = master.client->ReadMessage(NM_NOTICE, NM_NOTICE_ALL_TEXT);
    ASSERT_TRUE(shown);
    // The full slot is cut to 254 bytes, that is 127 characters, so a text without a terminator
    // still gives a bounded message.
    EXPECT_EQ(shown->payload.size(), 2u + 254);

    const MsgNoticeValue value{{NM_NOTICE, NM_NOTICE_ALL_VALUE_REQ}, 17};
    Say(master, Bytes(value));
    ASSERT_TRUE(master.client->ReadMessage(NM_NOTICE, NM_NOTICE_ALL_VALUE));
    const auto sentValue = mChannels.ReceiveMessage(SERVER_MSG_NOTICE_VALUE);
    ASSERT_TRUE(sentValue);
    EXPECT_EQ(cLinkPeer::Read<sNoticeValueMsg>(*sentValue).value, 17);
}

TEST_F(ChatLink, BlockKickAndMailArrivalOfAnotherChannelActOnThePlayerHere)
{
    Speaker& aria = Join(501, 11, u"Aria");
    const auto blocked = [&] {
        cCSLock lock(mGame->Lock());
        return aria.player->Talk().IsChatBlocked(std::time(nullptr));
    };
    sCharacterBlockMsg block{};
    block.characterIdx = 11;
    block.seconds = 3600;
    // The link structures begin with the head Arrive writes itself, so it is skipped; otherwise
    // the body would start with a second one.
    auto body = [](const auto& message) {
        return std::string(reinterpret_cast<const char*>(&message) + sizeof(sServerMessageHead),
                           sizeof(message) - sizeof(sServerMessageHead));
    };
    ASSERT_TRUE(Arrive(SERVER_MSG_CHARACTER_BLOCK, ChannelId(1, 2), body(block)));
    ASSERT_TRUE(aria.client->ReadMessage(NM_CHEAT, 37));
    EXPECT_TRUE(blocked());
    block.seconds = 0;
    ASSERT_TRUE(Arrive(SERVER_MSG_CHARACTER_BLOCK, ChannelId(1, 2), body(block)));
    ASSERT_TRUE(aria.client->ReadMessage(NM_CHEAT, 41));
    EXPECT_FALSE(blocked());
    // From this channel itself: nothing.
    block.seconds = 60;
    // 60 seconds would block her if the message were taken; this channel's own echo is ignored, so
    // she stays free to talk.
    Arrive(SERVER_MSG_CHARACTER_BLOCK, ChannelId(1, 1), body(block));
    EXPECT_FALSE(blocked());

    sCharacterMsg mail{};
    mail.characterIdx = 11;
    ASSERT_TRUE(Arrive(SERVER_MSG_POST_ARRIVAL, ChannelId(1, 2), body(mail)));
    ASSERT_TRUE(aria.client->ReadMessage(NM_CHAT, NM_CHAT_POST_ARRIVAL));

    // Fetched before the kick, so that the check afterwards has the socket the connection had
    // while it was open.
    const SOCKET ariaSocket = SocketOf(aria.connection);
    // The mail's body serves again: here too the character idx is all that is filled in.
    ASSERT_TRUE(Arrive(SERVER_MSG_GM_KICK, ChannelId(1, 2), body(mail)));
    ASSERT_TRUE(aria.client->ReadMessage(NM_CHEAT, 14));
    EXPECT_TRUE(IsClosed(aria.connection, ariaSocket));
}

TEST_F(ChatLink, FriendInsertPostsOnceAndItsAnswerReloadsBothListsHere)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Join(502, 12, u"Brin", 30000.0f, 30000.0f);
    // Her own name in other letter case: nothing is posted, so the check for oneself ignores case.
    Say(aria, chat::FriendInsert(u"aRIA"));
    EXPECT_TRUE(Posted(0x2091).empty());
    Say(aria, chat::FriendInsert(u"Brin"));
    Say(aria, chat::FriendInsert(u"Brin")); // the first is in flight
    ASSERT_EQ(Posted(0x2091).size(), 1u);
    PerIoContext& insert = *Posted(0x2091)[0];
    // The posted record is copied out, completed with what the database would add, the friend's
    // idx and result 0, and written back into the same buffer.
    sFriendInsertRecord record;
    std::memcpy(&record, insert.buffer, sizeof(record));
    EXPECT_EQ(record.characterIdx, 11);
    EXPECT_EQ(WideText(record.name), u"Brin");
    record.friendIdx = 12;
    record.result = 0;
    std::memcpy(insert.buffer, &record, sizeof(record));
    {
        cCSLock lock(mGame->Lock());
        mGame->ConnectionResult(aria.connection, insert);
    }
    const auto answer = aria.client->ReadMessage(NM_CHAT, 28);
    ASSERT_TRUE(answer);
    EXPECT_EQ(As<MsgResult>(*answer).result, 0u);
    std::vector<std::int32_t> reloaded;
    for (PerIoContext* select : Posted(0x2090))
        reloaded.push_back(*reinterpret_cast<const std::int32_t*>(select->buffer));
    // No answer was given to these loads, so the posts themselves are the proof: Aria's list
    // first, then Brin's, who is on this channel too.
    EXPECT_EQ(reloaded, (std::vector<std::int32_t>{11, 12}));
}

TEST_F(ChatLink, WorldTalkOfEveryChannelAndItemAnnouncementsReachThePlayersHere)
{
    Speaker& aria = Join(501, 11, u"Aria");
    MsgChatWorld world{};
    world.head = {NM_CHAT, NM_CHAT_WORLD};
    world.channelNo = 1;
    world.characterIdx = 77;
    Name(world.name, u"Cato");
    std::memcpy(world.text, u"hi", 4);
    const std::string body(reinterpret_cast<const char*>(&world), offsetof(MsgChatWorld, text) + 4);
    Arrive(SERVER_MSG_WORLD_CHAT, ChannelId(2, 1), body); // another server number: nothing
    EXPECT_TRUE(NothingBefore(aria));
    ASSERT_TRUE(Arrive(SERVER_MSG_WORLD_CHAT, ChannelId(1, 1), body)); // the own copy of the broadcast counts
    const auto heard = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WORLD);
    ASSERT_TRUE(heard);
    // The relayed body is passed to the client byte for byte, cut after the four bytes of text.
    EXPECT_EQ(std::string(heard->payload.begin(), heard->payload.end()), body);

    sItemNoticeMsg notice{};
    Name(notice.name, u"Cato");
    notice.item[0] = 42;
    const std::string item(reinterpret_cast<const char*>(&notice) + sizeof(sServerMessageHead),
                           sizeof(notice) - sizeof(sServerMessageHead));
    ASSERT_TRUE(Arrive(SERVER_MSG_ITEM_GET_NOTICE, ChannelId(1, 1), item));
    const auto got = aria.client->ReadMessage(NM_CHAT, NM_CHAT_ITEM_NOTICE);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->payload.size(), sizeof(MsgItemNotice));
    EXPECT_EQ(WideText(As<MsgItemNotice>(*got).name), u"Cato");
    EXPECT_EQ(As<MsgItemNotice>(*got).item.idx, 42);
    // Unlike the item notice above, this one is dropped when it comes from the own channel.
    Arrive(SERVER_MSG_ENHANCE_NOTICE, ChannelId(1, 1), item); // shown by its sender already
    ASSERT_TRUE(Arrive(SERVER_MSG_ENHANCE_NOTICE, ChannelId(1, 2), item));
    const auto enhanced = aria.client->ReadMessage(NM_CHAT, NM_CHAT_ENHANCE_NOTICE);
    ASSERT_TRUE(enhanced);
    // One frame was read for the two enhance notices; a second one would be the own channel's copy
    // shown twice.
    EXPECT_TRUE(NothingBefore(aria));
}
