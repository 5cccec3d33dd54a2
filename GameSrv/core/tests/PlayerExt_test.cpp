// NM_PLAYEREXT through real connections: the in-world channel list and channel change, the item password's
// gates and posts, the game shop and targeting.
#include <cstring>
#include <optional>

#include "GameSrv/core/requests/ItemPassword.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/db/ItemPasswordRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
// Forms the high 16 bits of a gotoCID, with the channel number in the low ones: channel 30 gives 1
// << 16 | 30, which is 65566.
constexpr std::uint32_t SERVER = 1;

// Sends NM_PLAYEREXT requests from one joined player and checks the reply, the player's state and
// the database posts. A test sets up server state directly under the game's lock, but lets go of
// it before it sends a request or waits for the reply.
class PlayerExtTest : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        cCSLock lock(mGame->Lock());
        // The table is indexed by channel number less one, so entry 2 is channel 3. The second
        // value is the status, where 5 means full.
        ChannelTableEntry* table = mGame->Link().GetChannelTable();
        table[0] = {1, 2};  // this channel
        table[2] = {1, 3};  // channel 3
        table[3] = {1, 5};  // channel 4: full
        table[29] = {1, 2}; // channel 30: open, but not listed
    }

    // Joins the player on the first call and returns the first speaker afterwards. Call it before
    // any other Join, or front() would hand back somebody else.
    Speaker& Hero() { return mSpeakers.empty() ? Join(501, 0x70000101, u"Hero") : mSpeakers.front(); }

    // The u32 result of the next NM_PLAYEREXT reply `protocol`.
    std::optional<std::uint32_t> Result(Speaker& speaker, std::uint8_t protocol)
    {
        // Both a reply that never came and one that cannot be read as a MsgResult give nullopt,
        // which equals no expected number, so the comparison in the test fails.
        const auto frame = speaker.client->ReadMessage(NM_PLAYEREXT, protocol);
        if (!frame)
            return std::nullopt;
        const auto reply = RecordAt<MsgResult>(*frame);
        if (!reply)
            return std::nullopt;
        const std::uint32_t result = reply->result; // copied: the record is packed
        return result;
    }
    template <class Message>
    void Send(Speaker& speaker, const Message& message)
    {
        Say(speaker, Bytes(message));
    }
    static MsgExtPlain Plain(std::uint8_t protocol) { return MsgExtPlain{{NM_PLAYEREXT, protocol}}; }
    // Widens plain digits to 16-bit units and leaves the rest of the field zero. At most
    // ITEM_PASSWORD_DIGITS characters are taken and none is checked, so a test can send a
    // malformed password such as "12a4". The units are built in a local array and copied over as
    // bytes, because the field may sit unaligned in a packed message.
    static void Digits(char16_t (&field)[ITEM_PASSWORD_UNITS], const char* text)
    {
        char16_t units[ITEM_PASSWORD_UNITS] = {};
        for (std::size_t i = 0; i < ITEM_PASSWORD_DIGITS && text[i]; ++i)
            units[i] = static_cast<char16_t>(text[i]);
        std::memcpy(static_cast<void*>(field), units, sizeof(units));
    }
    // Counts what reached the fixture's posted requests, while JournalPosts looks at the journal.
    // A test that wants to prove nothing was posted has to ask both.
    std::size_t PostsOf(std::uint32_t code) { return Posted(code).size(); }
    // Posts of one code through the request path, in order.
    std::vector<PostedRequest> JournalPosts(std::uint32_t code)
    {
        std::vector<PostedRequest> posts;
        for (PostedRequest& post : mJournal->Posts())
            if (post.code == code)
                posts.push_back(post);
        return posts;
    }
};
} // namespace

TEST_F(PlayerExtTest, ChannelListNamesOnlyTheOpenChannelsUpTo22)
{
    Speaker& hero = Hero();
    {
        cCSLock lock(mGame->Lock());
        // Closes channel 4, which leaves 1, 3 and 30 as the ones this fixture opened.
        mGame->Link().GetChannelTable()[3] = {0, 0};
    }
    Send(hero, Plain(NM_PLAYEREXT_CHANNEL_LIST));
    const auto frame = hero.client->ReadMessage(NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_LIST_RESULT);
    ASSERT_TRUE(frame);
    MsgExtChannelListHead head;
    ASSERT_GE(frame->payload.size(), sizeof(head));
    std::memcpy(&head, frame->payload.data(), sizeof(head));
    EXPECT_EQ(head.result, 0u);
    EXPECT_EQ(head.channel, 1u);
    // An ASSERT, because the loop below reads exactly two entries into an array of two.
    ASSERT_EQ(head.count, 2u);
    ASSERT_EQ(frame->payload.size(), sizeof(head) + 2 * sizeof(MsgExtChannelEntry));
    std::uint32_t channels[2];
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        // Entries lie back to back after the head, so the second starts at sizeof(head) +
        // sizeof(entry). Each is copied out instead of being read in place, as the payload is only
        // bytes.
        MsgExtChannelEntry entry;
        std::memcpy(&entry, frame->payload.data() + sizeof(head) + i * sizeof(entry), sizeof(entry));
        channels[i] = entry.channel;
    }
    EXPECT_EQ(channels[0], 1u);
    EXPECT_EQ(channels[1], 3u); // 30 is open, but beyond the list
}

TEST_F(PlayerExtTest, ChannelListIsRefusedWhileWalkingOrRegisteredForPvP)
{
    Speaker& hero = Hero();
    {
        cCSLock lock(mGame->Lock());
        // Any number other than 0xFFFFFFFF stands for a registration here; 3 is enough to get the
        // refusal 2.
        hero.player->Attack().SetPvPRegistration(3);
    }
    Send(hero, Plain(NM_PLAYEREXT_CHANNEL_LIST));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_LIST_RESULT), 2u);
    {
        cCSLock lock(mGame->Lock());
        // Clears the registration, so that walking is the only reason left for a refusal and the
        // answer 1 can only come from it.
        hero.player->Attack().SetPvPRegistration(0xFFFFFFFF);
        ASSERT_TRUE(hero.player->States().ChangeState(eOBJECT_STATE_MOVE));
    }
    Send(hero, Plain(NM_PLAYEREXT_CHANNEL_LIST));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_LIST_RESULT), 1u);
}

TEST_F(PlayerExtTest, ChannelChangeRefusalsLeaveTheCharacterAsItWas)
{
    struct Case
    {
        std::uint32_t channel;
        std::uint32_t result;
    };
    // The channel the player is on gives 5, numbers 42 and 0 give 1, and the full channel 4 gives
    // 2. Channel 30 is accepted although the list does not show it. It stands last because an
    // accepted change locks the player.
    const Case cases[] = {{1, 5}, {42, 1}, {0, 1}, {4, 2}, {30, 0}};
    Speaker& hero = Hero();
    for (const Case& c : cases)
    {
        {
            cCSLock lock(mGame->Lock());
            // Lifts any lock before the next request, so each case starts from an idle player and
            // cannot be refused for what an earlier one left behind.
            hero.player->States().EndRequestRejection(eREJECTION_LOCK);
            ASSERT_EQ(hero.player->States().GetState(), eOBJECT_STATE_IDLE);
        }
        Send(hero, MsgExtChannel{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CHANGE}, c.channel});
        EXPECT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_CHANGE_RESULT), c.result) << "channel " << c.channel;
        cCSLock lock(mGame->Lock());
        if (c.result != 0)
        {
            // A refusal must leave neither a changed state nor a request rejection, or the player
            // would be stuck after a failed change.
            EXPECT_EQ(hero.player->States().GetState(), eOBJECT_STATE_IDLE) << "channel " << c.channel;
            EXPECT_FALSE(hero.player->States().IsRequestRejection()) << "channel " << c.channel;
        }
        else
        {
            // An accepted change locks the player and notes the destination; the move itself waits
            // for the confirmation.
            EXPECT_TRUE(hero.player->States().IsLockedState());
            EXPECT_EQ(GetClientInfo(hero.connection).gotoCID, SERVER << 16 | 30u);
        }
    }
}

TEST_F(PlayerExtTest, ConfirmedChannelChangeAsksForTheServerMove)
{
    Speaker& hero = Hero();
    // Confirming comes first on purpose: with no change pending it is refused with 1, and the same
    // message succeeds once the change has been accepted.
    Send(hero, Plain(NM_PLAYEREXT_CHANNEL_CONFIRM));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_CONFIRM_RESULT), 1u); // no change asked for
    Send(hero, MsgExtChannel{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CHANGE}, 3});
    ASSERT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_CHANGE_RESULT), 0u);
    Send(hero, Plain(NM_PLAYEREXT_CHANNEL_CONFIRM));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_CONFIRM_RESULT), 0u);
    cCSLock lock(mGame->Lock());
    const clientInfo& client = GetClientInfo(hero.connection);
    // The accepted confirmation sets returnChannel, which stays 0 when the confirmation is
    // refused. The destination is still the one from the change request, 65536 + 3.
    EXPECT_EQ(client.request.returnChannel, 1u);
    EXPECT_EQ(client.gotoCID, SERVER << 16 | 3u);
}

TEST_F(PlayerExtTest, ConfirmationToAChannelThatFilledMeanwhileEndsTheWait)
{
    Speaker& hero = Hero();
    Send(hero, MsgExtChannel{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CHANGE}, 3});
    ASSERT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_CHANGE_RESULT), 0u);
    {
        cCSLock lock(mGame->Lock());
        // Entry 2 is channel 3. It fills up after the change was accepted, so the confirmation has
        // to look at the status again instead of relying on the earlier answer.
        mGame->Link().GetChannelTable()[2].status = 5;
    }
    Send(hero, Plain(NM_PLAYEREXT_CHANNEL_CONFIRM));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_CHANNEL_CONFIRM_RESULT), 2u);
    cCSLock lock(mGame->Lock());
    // The lock from the accepted change has to go when the confirmation fails, since no server
    // move follows that would end it.
    EXPECT_FALSE(hero.player->States().IsRequestRejection());
    EXPECT_EQ(hero.player->States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(GetClientInfo(hero.connection).request.returnChannel, 0u);
}

TEST_F(PlayerExtTest, ItemPasswordGatesAnswerWithoutPosting)
{
    Speaker& hero = Hero();
    {
        cCSLock lock(mGame->Lock());
        // State 1 means that a password is stored. With the salt and option it lets the requests
        // below get as far as the gate each one is meant to hit.
        hero.player->ItemPassword().SetItemPwdState(1);
        hero.player->ItemPassword().SetItemPwdSalt("00112233445566778899aabb");
        hero.player->ItemPassword().SetItemPwdOption(1);
    }
    MsgExtPasswordChange change{{NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_UPDATE}, {}, {}};
    Digits(change.current, "1234");
    // The new password equals the current one, which is refused with 4 before anything is hashed
    // for the database.
    Digits(change.next, "1234");
    Send(hero, change);
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_ITEMPWD_UPDATE_RESULT), 4u);

    // Carries 1, the same value as the option set above, so there is nothing to change and the
    // answer is 4.
    MsgExtPasswordUse use{{NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_USE}, 1, {}};
    Digits(use.password, "1234");
    Send(hero, use);
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_ITEMPWD_USE_RESULT), 4u);

    MsgExtPassword insert{{NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_INSERT}, {}};
    Digits(insert.password, "5678");
    Send(hero, insert);
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_ITEMPWD_INSERT_RESULT), 2u); // one is stored

    MsgExtPassword check{{NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_CHECK}, {}};
    Digits(check.password, "12a4");
    Send(hero, check);
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_ITEMPWD_CHECK_RESULT), 1u); // not four digits

    // Walks the whole run of item password codes from insert to use, so it depends on them staying
    // consecutive. Both places a post could show up are checked, since a refused request must
    // reach neither.
    for (std::uint32_t code = SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT; code <= SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE;
         ++code)
        EXPECT_TRUE(PostsOf(code) == 0 && JournalPosts(code).empty()) << code;
}

TEST_F(PlayerExtTest, ItemPasswordPostsOnlyTheSaltedHashAndTheServersOptionWord)
{
    Speaker& hero = Hero();
    {
        cCSLock lock(mGame->Lock());
        // State 2 lets an insert through, where state 1 is refused because a password is already
        // stored.
        hero.player->ItemPassword().SetItemPwdState(2);
        // The insert message has no option field, so the 0x10 found in the record below can only
        // have come from the player's state on the server.
        hero.player->ItemPassword().SetItemPwdOption(0x10);
    }
    MsgExtPassword insert{{NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_INSERT}, {}};
    Digits(insert.password, "4071");
    Send(hero, insert);
    const std::vector<PostedRequest> posts = JournalPosts(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].code, std::uint32_t{SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT});
    EXPECT_EQ(posts[0].flags, std::uint32_t{COMMONDB_ITEM_PWD});
    // The size is checked before the copy, so that a shorter record is not read past its end.
    ASSERT_EQ(posts[0].record.size(), sizeof(sItemPwdRecord));
    sItemPwdRecord record;
    std::memcpy(&record, posts[0].record.data(), sizeof(record));
    EXPECT_EQ(record.characterIdx, 0x70000101);
    // The salt is 24 hex digits and the hash 64, both ending in a zero, as strlen relies on it.
    EXPECT_EQ(std::strlen(record.newSalt), 24u);
    EXPECT_EQ(std::strlen(record.newHash), 64u);
    EXPECT_EQ(record.option, 0x10u);
    // The salt and the hash are hex digits, where "4071" may turn up by chance: the password is looked for in the
    // rest of the record, and they hold nothing but hex digits.
    for (const char* field : {record.newSalt, record.newHash})
        EXPECT_EQ(std::string(field).find_first_not_of("0123456789abcdef"), std::string::npos) << field;
    std::memset(record.newSalt, 0, sizeof(record.newSalt));
    std::memset(record.newHash, 0, sizeof(record.newHash));
    // Built with an explicit length, because the record holds zero bytes that would otherwise cut
    // the search short.
    const std::string rest(reinterpret_cast<const char*>(&record), sizeof(record));
    EXPECT_EQ(rest.find("4071"), std::string::npos);
    // The password as little-endian 16-bit units, the form in which the client sent it. The
    // literal is split after each zero because "\0" followed by a digit would be read as one
    // longer octal escape, and the length 8 keeps the zeros from ending the string.
    const std::string wide("4\0" "0\0" "7\0" "1\0", 8);
    EXPECT_EQ(rest.find(wide), std::string::npos);

    // A second request while the first is in flight is refused.
    Send(hero, insert);
    // No answer to the first insert was fed in, so it still counts as in flight: the second gets 1
    // and the journal still holds one post.
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_ITEMPWD_INSERT_RESULT), 1u);
    EXPECT_EQ(JournalPosts(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT).size(), 1u);
}

TEST_F(PlayerExtTest, ItemPasswordAnswersSetTheStateTheSaltAndReply)
{
    Speaker& hero = Hero();
    sItemPwdRecord record{};
    record.characterIdx = 0x70000101;
    std::strcpy(record.newSalt, "aabbccddeeff001122334455");
    record.option = 0;
    {
        cCSLock lock(mGame->Lock());
        hero.player->ItemPassword().SetItemPwdState(2);
        // Marks a request as in flight, as a real post would have done; the answer handed in below
        // must bring it back to 0.
        GetClientInfo(hero.connection).commonDb.itemPwd = 1;
    }
    // Stands in for the database's answer. The context only points at this buffer, so it has to
    // outlive both ConnectionResult calls, and it is used again for the second answer.
    std::vector<char> buffer(SQL_REQUEST_BUFFER, 0);
    std::memcpy(buffer.data(), &record, sizeof(record));
    PerIoContext context{};
    context.buffer = buffer.data();
    // Tells ConnectionResult which request is being answered, and so which reply the client gets.
    context.iParam = SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT;
    {
        cCSLock lock(mGame->Lock());
        context.socket = hero.connection->socket;
    }
    {
        cCSLock lock(mGame->Lock());
        mGame->ConnectionResult(hero.connection, context);
    }
    const auto frame = hero.client->ReadMessage(NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_INSERT_RESULT);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->payload.size(), sizeof(MsgExtPasswordResult));
    EXPECT_EQ(RecordAt<MsgExtPasswordResult>(*frame)->state, 1); // stored
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(hero.player->ItemPassword().GetItemPwdState(), 1u);
        EXPECT_STREQ(hero.player->ItemPassword().GetItemPwdSalt(), "aabbccddeeff001122334455");
        EXPECT_EQ(GetClientInfo(hero.connection).commonDb.itemPwd, 0u);
    }
    // A wrong password (3) is answered with its code and the state stays.
    record.result = 3;
    // The buffer holds its own copy of the record, so a changed result has to be copied in again
    // before the next answer.
    std::memcpy(buffer.data(), &record, sizeof(record));
    context.iParam = SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK;
    {
        cCSLock lock(mGame->Lock());
        mGame->ConnectionResult(hero.connection, context);
    }
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_ITEMPWD_CHECK_RESULT), 3u);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(hero.player->ItemPassword().GetItemPwdState(), 1u);
}

TEST_F(PlayerExtTest, GameShopOpensAndClosesAndAFailedPostChangesNothing)
{
    Speaker& hero = Hero();
    Send(hero, Plain(NM_PLAYEREXT_SHOP_CLOSE));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_SHOP_CLOSE_RESULT), 2u); // not in the shop

    // Makes the pool refuse the post. The request is answered with 2, and the player must not be
    // left stopped in a shop that no database request was made for.
    mGamePool.mAccept = false;
    Send(hero, Plain(NM_PLAYEREXT_SHOP_OPEN));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_SHOP_OPEN_RESULT), 2u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(hero.player->States().GetState(), eOBJECT_STATE_IDLE);
        EXPECT_EQ(hero.player->States().GetStopState(), eSTOP_NONE);
        EXPECT_EQ(GetClientInfo(hero.connection).gameInDb.gameShop, 0u);
    }
    mGamePool.mAccept = true;
    Send(hero, Plain(NM_PLAYEREXT_SHOP_OPEN));
    // The count is 1 after two attempts, so the refused one left no post behind.
    ASSERT_EQ(PostsOf(SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN), 1u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(hero.player->States().GetState(), eOBJECT_STATE_STOP);
        EXPECT_EQ(hero.player->States().GetStopState(), eSTOP_ITEM_SHOP);
        EXPECT_EQ(GetClientInfo(hero.connection).gameInDb.gameShop, 1u);
    }
    // The shop login has not been answered at this point, yet closing succeeds and the player is
    // idle again.
    Send(hero, Plain(NM_PLAYEREXT_SHOP_CLOSE));
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_SHOP_CLOSE_RESULT), 0u);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(hero.player->States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(PlayerExtTest, TargetQueryTellsWhomAnotherPlayerAims)
{
    Speaker& hero = Hero();
    Speaker& other = Join(502, 0x70000102, u"Other", 6100.0f, 6000.0f);
    // Other aims at monster 4242 without Hero being told here; Hero learns of it by asking with
    // Other's character index.
    Send(other, MsgExtTarget{{NM_PLAYEREXT, NM_PLAYEREXT_TARGET}, eOBJECTTYPE_MONSTER, 4242});
    Send(hero, MsgExtTargetQuery{{NM_PLAYEREXT, NM_PLAYEREXT_TARGET_QUERY}, 0x70000102});
    const auto frame = hero.client->ReadMessage(NM_PLAYEREXT, NM_PLAYEREXT_TARGET_ANSWER);
    ASSERT_TRUE(frame);
    MsgExtTargetAnswer answer;
    ASSERT_EQ(frame->payload.size(), sizeof(answer));
    std::memcpy(&answer, frame->payload.data(), sizeof(answer));
    EXPECT_EQ(answer.result, 0u);
    EXPECT_EQ(answer.type, eOBJECTTYPE_MONSTER);
    EXPECT_EQ(answer.id, 4242u);

    // Nobody has joined with this index, so the query is answered with 1 instead of being left
    // without a reply.
    Send(hero, MsgExtTargetQuery{{NM_PLAYEREXT, NM_PLAYEREXT_TARGET_QUERY}, 0x70000999});
    EXPECT_EQ(Result(hero, NM_PLAYEREXT_TARGET_ANSWER), 1u);
}
