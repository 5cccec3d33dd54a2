// The character screen's requests: exact lengths, gates, the name rule, the creation checks and the records they
// post.
#include <cmath>

#include "GameSrv/core/requests/CharacterName.h"
#include "GameSrv/core/tests/PreGameFixture.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
using PreGameRequests = PreGameTest;

// Builds a creation request whose look values are fixed: variant 1, hair 3 and 400, face 5, start
// choice 2. CreationChecksClassJobAndNameBeforePosting expects these same numbers in the posted
// record, so change both together. The name starts as zeros and SetName fills it afterwards.
MsgCharacterInsertReq Creation(const char* name, std::uint8_t classGroup, std::uint16_t job)
{
    MsgCharacterInsertReq request{{NM_USER, NM_USER_CHARACTER_INSERT_REQ}, {}, classGroup, 1, job, 3, 400, 5, 2};
    SetName(request.name, name);
    return request;
}
} // namespace

TEST_F(PreGameRequests, EveryProtocolHasItsExactLength)
{
    const struct
    {
        std::uint8_t protocol;
        // Counted from the category byte, without the frame's own 8 bytes that Deliver adds when
        // it waits. A length of 2 is therefore a bare head: category and protocol.
        std::uint16_t length;
    } table[] = {{8, 15},  {10, 10}, {12, 2}, {14, 2},  {16, 36}, {18, 45}, {20, 6},
                 {24, 2},  {25, 2},  {27, 132}, {29, 6}, {31, 6},  {35, 40}};
    for (const auto& entry : table)
    {
        const HandlerRow* row = mGame->Handlers().Find(NM_USER, entry.protocol);
        // Has to be an ASSERT, because the next line reads through the pointer. The cast to int
        // makes a failure print the protocol as a number and not as a character.
        ASSERT_NE(row, nullptr) << int(entry.protocol);
        EXPECT_EQ(row->minLength, entry.length) << int(entry.protocol);
    }
    // Replies and unused protocols have no row: they are ignored.
    for (std::uint8_t protocol : {0, 9, 11, 13, 15, 17, 19, 21, 22, 23, 26, 28, 30, 32, 33, 34, 36})
        EXPECT_EQ(mGame->Handlers().Find(NM_USER, protocol), nullptr) << int(protocol);
}

TEST_F(PreGameRequests, AWrongLengthClosesSilently)
{
    Peer peer = Open(Member);
    MsgCharacterNameReq request{{NM_USER, NM_USER_CHARACTER_NAME_REQ}, {}};
    SetName(request.name, "Alden");
    // A valid name request with two zero bytes behind it. As "Alden" passes the name rule, only
    // the length can be the reason for the close. The handler row calls its field minLength, yet a
    // longer payload is refused too.
    char longer[sizeof(request) + 2] = {};
    std::memcpy(longer, &request, sizeof(request));
    Deliver(peer, longer, sizeof(longer));
    EXPECT_TRUE(ClosedSilently(peer));
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("NM_USER"), std::string::npos) << line;
    EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_CHARACTER_NAME).empty());
}

TEST_F(PreGameRequests, MemberCheckPostsTheHandOverOnceAndOnlyBeforeAdmission)
{
    // Opened without Member, so the session is not yet admitted and the login and member numbers
    // in the record can only come from the message.
    Peer peer = Open();
    const MsgMemberCheckReq check{{NM_USER, NM_USER_MEMBER_CHECK_REQ}, 9001, 77};
    Deliver(peer, check);
    // No result is ever handed back in this test, so the first check stays pending and the second
    // must add no post.
    Deliver(peer, check); // the first is in flight
    auto posts = PostsOf(SQL_GAME_PROCESS_MEMBER_CHECK);
    ASSERT_EQ(posts.size(), 1u);
    const auto record = As<sMemberCheckRecord>(posts[0]);
    EXPECT_EQ(record.loginIdx, 9001);
    EXPECT_EQ(record.memberIdx, 77);
    EXPECT_EQ(record.serverNo, 1);
    EXPECT_EQ(record.channelNo, 1);
    EXPECT_EQ(record.result, 0);
    EXPECT_EQ(posts[0].flags, COMMONDB_MEMBER_CHECK);

    // An admitted connection ignores another check.
    Peer admitted = Open(Member);
    Deliver(admitted, check);
    // The one post counted here is still the first connection's; the admitted one added none and
    // was not closed for asking.
    EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_MEMBER_CHECK).size(), 1u);
    EXPECT_TRUE(StillOpen(admitted));
}

TEST_F(PreGameRequests, NameCheckRefusesBadNamesAtOnce)
{
    Peer peer = Open(Member);
    // One unit, a space, a hyphen and an empty name. Each gets result 2 on the same connection,
    // which stays open and can still send the good name below.
    for (const char* bad : {"A", "Al den", "Al-den", ""})
    {
        MsgCharacterNameReq request{{NM_USER, NM_USER_CHARACTER_NAME_REQ}, {}};
        SetName(request.name, bad);
        Deliver(peer, request);
        EXPECT_EQ(ReplyResult(peer, NM_USER_CHARACTER_NAME), 2) << bad;
    }
    EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_CHARACTER_NAME).empty());

    MsgCharacterNameReq good{{NM_USER, NM_USER_CHARACTER_NAME_REQ}, {}};
    SetName(good.name, "Alden7");
    Deliver(peer, good);
    const auto posts = PostsOf(SQL_GAME_PROCESS_CHARACTER_NAME);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].record.size(), sizeof(sCharacterNameRecord));
}

TEST_F(PreGameRequests, NameRuleTakesTheListedScriptsOnly)
{
    // The two-unit names pair the first and last unit of a script's range, so one case tests both
    // ends and the shortest valid length. U+9FCF is the last accepted of its range and U+9FD0 the
    // first refused; the x behind it keeps length from being the reason.
    const struct
    {
        std::u16string name;
        bool valid;
    } cases[] = {{u"ab", true},         {u"a", false},        {u"Zz09", true},     {u"\uAC00\uD7A3", true},
                 {u"\u3040\u30FF", true}, {u"\u4E00\u9FCF", true}, {u"\u9FD0x", false}, {u"a b", false},
                 {u"a_b", false},       {u"\u00E9t\u00E9", false}};
    for (const auto& c : cases)
    {
        char16_t field[CHARACTER_NAME_UNITS] = {};
        // copy() writes no terminator; the zeroed field supplies it, as every name here is shorter
        // than the field.
        c.name.copy(field, CHARACTER_NAME_UNITS);
        EXPECT_EQ(IsValidCharacterName(field, CHARACTER_NAME_UNITS), c.valid);
    }
}

TEST_F(PreGameRequests, CreationChecksClassJobAndNameBeforePosting)
{
    Peer peer = Open(Member);
    const struct
    {
        MsgCharacterInsertReq request;
        bool posted;
    } cases[] = {
        {Creation("Alden", 1, 1000), false}, // a job of another class
        {Creation("Alden", 3, 1000), false}, // no such class
        {Creation("A", 0, 1000), false},     // name rule
        {Creation("Alden", 2, 4000), true},
    };
    for (const auto& c : cases)
    {
        // Posts pile up over the cases, so each case compares with the count taken just before it:
        // a refusal leaves it unchanged and the valid request raises it by one.
        const std::size_t before = PostsOf(SQL_GAME_PROCESS_CHARACTER_INSERT).size();
        Deliver(peer, c.request);
        if (!c.posted)
        {
            // Wrong job, unknown class and bad name all give the same result, 6; the client cannot
            // tell them apart from the reply.
            EXPECT_EQ(ReplyResult(peer, NM_USER_CHARACTER_INSERT), 6);
            EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_CHARACTER_INSERT).size(), before);
        }
        else
            EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_CHARACTER_INSERT).size(), before + 1);
    }
    // The valid case is the last in the table, so the newest post is its record.
    const auto posted = PostsOf(SQL_GAME_PROCESS_CHARACTER_INSERT).back();
    ASSERT_EQ(posted.record.size(), 96u);
    const auto record = As<sCharacterInsertRecord>(posted);
    EXPECT_EQ(record.classGroup, 2);
    EXPECT_EQ(record.classVariant, 1);
    EXPECT_EQ(record.job, 4000);
    EXPECT_EQ(record.hair1, 3);
    EXPECT_EQ(record.hair2, 400);
    EXPECT_EQ(record.face, 5);
    EXPECT_EQ(record.startChoice, 2);
    // The request carries no member number; this one is from the session that Member set up. hp,
    // mp and sizes are likewise filled in by the server.
    EXPECT_EQ(record.memberIdx, 77);
    EXPECT_EQ(record.hp, 10000);
    EXPECT_EQ(record.mp, 10000);
    const std::uint16_t sizes[] = {57, 10, 182, 1};
    EXPECT_EQ(std::memcmp(record.sizes, sizes, sizeof(sizes)), 0);
    // The start of new characters in the sample stage table: (6000, 6000) within 200.
    EXPECT_LE(std::fabs(record.posX - 6000.0f), 200.0f);
    // Each axis is checked by itself, so the start may lie anywhere in the square from 5800 to
    // 6200.
    EXPECT_LE(std::fabs(record.posY - 6000.0f), 200.0f);
}

TEST_F(PreGameRequests, ASeventeenUnitNameIsCutToSixteen)
{
    Peer peer = Open(Member);
    MsgCharacterInsertReq request = Creation("", 0, 2000);
    char16_t name[CHARACTER_NAME_UNITS];
    // Fills all 17 units and leaves no terminator, as a client is free to do.
    for (char16_t& unit : name)
        unit = u'b';
    std::memcpy(request.name, name, sizeof(name));
    Deliver(peer, request);
    const auto posts = PostsOf(SQL_GAME_PROCESS_CHARACTER_INSERT);
    ASSERT_EQ(posts.size(), 1u);
    const auto record = As<sCharacterInsertRecord>(posts[0]);
    char16_t stored[CHARACTER_NAME_UNITS];
    std::memcpy(stored, record.name, sizeof(stored));
    // Building the string from the bare array relies on a NUL in the field's last unit: 16 letters
    // are kept and the 17th gives way to the terminator.
    EXPECT_EQ(std::u16string(stored), std::u16string(16, u'b'));
}

TEST_F(PreGameRequests, ChannelListTwiceWithinTheDelayGivesOneList)
{
    Peer peer = Open(Member);
    const MsgUserPlain list{NM_USER, NM_USER_CHANNEL_LIST_REQ};
    // Ticks are handed to the passes by the test, so the delay runs out without any real waiting.
    const std::uint64_t start = TickMs();
    Deliver(peer, list, start);
    Deliver(peer, list, start + 100);
    mGame->SocketManager(start + 501);
    mGame->SocketManager(start + 1200);
    // The next reply after the one list is the name check's refusal.
    MsgCharacterNameReq bad{{NM_USER, NM_USER_CHARACTER_NAME_REQ}, {}};
    // The empty name is refused at once and serves as a marker. Had the second request produced
    // its own list, that frame would be read in the marker's place and ReplyResult would give -99.
    Deliver(peer, bad, start + 1300);
    const auto first = peer.client->Read();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->payload[1], char(NM_USER_CHANNEL_LIST));
    EXPECT_EQ(ReplyResult(peer, NM_USER_CHARACTER_NAME), 2);
}

TEST_F(PreGameRequests, GameStartAsksForTheMoveWithTheTutorialRule)
{
    const struct
    {
        std::uint8_t tutorial;
        std::int32_t target;
        // With the tutorial flag the move goes to channel 501 and the chosen channel 3 is kept as
        // the origin. Without it the move goes to 3 and the origin is 1. The chosen channel is the
        // low 16 bits of 0x70003.
        std::int32_t from;
    } cases[] = {{1, 501, 3}, {0, 3, 1}};
    for (const auto& c : cases)
    {
        // A new connection for each case, since a start leaves gameToGame set on the session.
        Peer peer = Open(Member);
        const MsgGameStartReq start{{NM_USER, NM_USER_GAME_START_REQ}, 0, 0x70003, 42, c.tutorial};
        Deliver(peer, start);
        const auto record = As<sGameToGameRecord>(PostsOf(SQL_GAME_PROCESS_GAME_TO_GAME).back());
        EXPECT_EQ(record.loginIdx, 9001);
        EXPECT_EQ(record.serverNo, 1);
        EXPECT_EQ(record.channelNo, c.target);
        EXPECT_EQ(record.fromChannel, c.from);
        EXPECT_EQ(record.characterIdx, 42);
        EXPECT_EQ(record.flag, c.tutorial);
        // The session is shared with the server's threads, so it is read under the process lock,
        // as Open does when it sets the state.
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(GetClientInfo(peer.connection).complete.gameToGame);
    }
}

TEST_F(PreGameRequests, TheSocialAccountLinkNeverPassesThePassword)
{
    Peer peer = Open([](clientInfo& client) {
        Member(client);
        client.complete.character = client.complete.gameIn = 1;
    });
    MsgTwitterReq request{{NM_USER, NM_USER_TWITTER_REQ}, {}, {}};
    std::memset(request.account, 'a', sizeof(request.account)); // no NUL: the first 64 bytes count
    std::strcpy(request.password, "hunter2");
    Deliver(peer, request);
    // Success is reported without a database result having been handed in, so the reply does not
    // wait for the post's outcome.
    EXPECT_EQ(ReplyResult(peer, NM_USER_TWITTER), 0);
    const auto posts = PostsOf(SQL_GAME_PROCESS_MEMBER_TWITTER);
    ASSERT_EQ(posts.size(), 1u);
    // Searches the raw bytes of the whole record, so the password would be found in any field, not
    // just in its own.
    EXPECT_EQ(posts[0].record.find("hunter2"), std::string::npos);
    const auto record = As<sMemberTwitterRecord>(posts[0]);
    EXPECT_EQ(record.memberIdx, 77);
    EXPECT_EQ(std::string(record.userId), std::string(64, 'a'));
    EXPECT_EQ(record.password[0], 0);
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("hunter2"), std::string::npos);
}
