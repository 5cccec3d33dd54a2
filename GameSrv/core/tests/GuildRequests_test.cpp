// Guild membership through real connections: the refusal tables of creation, invitation, answers, leaving,
// disbanding and beginner guilds; the database's answers applied to the guild, the members told and the change
// mirrored.
#include <ctime>
#include <filesystem>
#include <fstream>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/db/GuildFeatureRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSkills.h"
#include "GameSrv/social/GuildSync.h"

namespace
{
// Sends guild requests through connected test clients and follows each one to its end: a refusal
// is answered at once, while an accepted request is posted to the database and waits. The test
// takes that post with TakePost, edits the copy into the database's answer and returns it with
// Answer; then the guild changes, the members are told and a copy for the other channels lands in
// mSyncs. GuildSkills adds script files and skill tables to this base, GuildUnions a second
// ordinary guild. Guilds and players are touched directly only under the world's lock, which is
// released before a client sends or reads again.
constexpr std::uint32_t ORDINARY = 7;
constexpr std::uint32_t BEGINNERS = 8;

// Holds one ordinary guild with room for 20 members and one beginner guild with room for 50.
// Neither has members until Player() enters them, and their level and points stay 0 until a test
// sets them.
class GuildRequests : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since it provides the mGame whose lock is taken next.
        ChatTalkTest::SetUp();
        cCSLock lock(mGame->Lock());
        mGuilds = std::make_unique<cGuildManager>();
        // The body is copied because the sink gets only a pointer and a length; the tests read the
        // bytes long after the call has returned.
        mGuilds->SetSyncSink([this](const void* body, std::size_t length) {
            mSyncs.emplace_back(static_cast<const char*>(body), static_cast<const char*>(body) + length);
            return true;
        });
        AddGuild(ORDINARY, 0, 20, u"Oaks");
        AddGuild(BEGINNERS, GUILD_KIND_BEGINNER, 50, u"Sprouts");
    }
    void TearDown() override
    {
        {
            // The manager is dropped under the lock so that no request is being handled meanwhile,
            // and the inner scope releases the lock before the base tears the world down.
            cCSLock lock(mGame->Lock());
            mGuilds.reset();
        }
        ChatTalkTest::TearDown();
    }

    // Takes no lock itself: SetUp calls it with the lock already held.
    void AddGuild(std::uint32_t index, std::uint8_t kind, std::int16_t capacity, const char16_t* name)
    {
        sGuildInfo row{};
        row.guildIdx = index;
        row.kind = kind;
        row.capacity = capacity;
        Name(row.name, name);
        ASSERT_TRUE(mGuilds->AddLoadedGuild(row, 0));
    }
    // A player in the world, a member of `guildIdx` with `grade` when given.
    Speaker& Player(std::uint32_t characterIdx, const char16_t* name, std::uint8_t level,
                    std::uint32_t guildIdx = 0, std::uint8_t grade = 0)
    {
        // The index also sets the place: character 11 stands at 6110 and character 12 at 6120,
        // close enough to see each other, which the mark test relies on.
        Speaker& speaker = Join(500 + characterIdx, characterIdx, name, 6000.0f + 10.0f * characterIdx);
        cCSLock lock(mGame->Lock());
        speaker.player->Character().SetLevel(level);
        // Index 0 stands for no guild, so the two last arguments can be left out for a player
        // without one.
        if (guildIdx)
        {
            cGuild& guild = *mGuilds->FindGuild(guildIdx);
            // Membership is kept in two places, the guild's member list and the player's
            // character. Both are written here, since a request may look at either.
            EXPECT_TRUE(guild.AddMember(characterIdx, level, 1, 1, name, grade, 1));
            // The guild stores its master apart from the members' grades; the grade alone would
            // leave it without one.
            if (grade == GUILD_GRADE_MASTER)
                guild.SetMaster(characterIdx, name);
            cGuildManager::SetPlayerGuild(*speaker.player, &guild, grade);
        }
        return speaker;
    }
    std::uint32_t Code(Speaker& speaker, std::uint8_t category, std::uint8_t protocol)
    {
        const auto reply = speaker.client->ReadMessage(category, protocol);
        // No reply, or one too short for a code, gives 0xFFFFFFFF, which matches no expected code.
        // A longer reply is read by its leading MsgResult, so answers that carry more than a code
        // can be checked as well.
        return reply && reply->payload.size() >= sizeof(MsgResult) ? As<MsgResult>(*reply).result : 0xFFFFFFFF;
    }
    // Returns the first invitation result. When the server sends two for one request, the second
    // stays unread until the caller fetches it with Code().
    std::uint32_t Invite(Speaker& inviter, const char16_t* name)
    {
        MsgGuildInviteReq request{{NM_GUILD, NM_GUILD_INVITE_REQ}, {}};
        Name(request.name, name);
        Say(inviter, Bytes(request));
        return Code(inviter, NM_GUILD, NM_GUILD_INVITE_RESULT);
    }
    // The only posted request of the code, answered with `record` (its result set by the caller).
    template <class Record>
    Record TakePost(std::uint32_t code)
    {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. With no post the caller gets a zeroed record and the test goes on as failed.
        const auto posts = Posted(code);
        EXPECT_EQ(posts.size(), 1u);
        Record record{};
        if (!posts.empty())
            std::memcpy(&record, posts.back()->buffer, sizeof(record));
        return record;
    }
    template <class Record>
    void Answer(Speaker& speaker, std::uint32_t code, const Record& record)
    {
        // Takes the latest post of this code, which must exist. Since the post is looked up
        // afresh, a test can answer the same request twice, first with a refusal and then with
        // consent.
        PerIoContext& context = *Posted(code).back();
        // The answer is written over the request in its own buffer, the place where a procedure's
        // results are read from.
        std::memcpy(context.buffer, &record, sizeof(record));
        // The answer is processed under the world's lock; it is released on return, so the caller
        // can then wait for the client's messages.
        cCSLock lock(mGame->Lock());
        mGame->ConnectionResult(speaker.connection, context);
    }
    // A mirrored body begins with its category in byte 0 and its protocol in byte 1. at() throws
    // for a body that was not sent instead of reading past the end.
    std::uint8_t SyncProtocol(std::size_t i) const { return static_cast<std::uint8_t>(mSyncs.at(i).at(1)); }

    std::unique_ptr<cGuildManager> mGuilds;
    // Bodies in the order they were mirrored. Their count matters as much as their content: a
    // refused request must add none.
    std::vector<std::vector<char>> mSyncs;
};
} // namespace

TEST_F(GuildRequests, CreationChecksTheNameTheGuildLevelAndMoney)
{
    Speaker& aria = Player(11, u"Aria", 10);
    Speaker& brin = Player(12, u"Brin", 10, ORDINARY, GUILD_GRADE_MEMBER);
    // Twelve characters is the longest name accepted, so the pair of twelve and thirteen tests
    // both sides of the limit.
    const std::u16string twelve(12, u'n');
    const std::u16string thirteen(13, u'n');
    struct Case
    {
        Speaker* who;
        std::u16string name;
        std::uint8_t level;
        std::uint32_t code;
    } cases[] = {
        {&brin, u"New", 10, GUILD_CREATE_IN_GUILD},   {&aria, u"", 10, GUILD_CREATE_BAD_NAME},
        {&aria, thirteen, 10, GUILD_CREATE_BAD_NAME}, {&aria, u"Oaks", 10, GUILD_CREATE_NAME_TAKEN},
        {&aria, twelve, 9, GUILD_CREATE_POOR},        {&aria, twelve, 10, GUILD_CREATE_POOR}, // no money yet
    };
    // Held throughout, because RequestCreate is called directly instead of through a client's
    // message.
    cCSLock lock(mGame->Lock());
    for (const Case& test : cases)
    {
        // Set for each case, as the level stays on the character from one case to the next.
        test.who->player->Character().SetLevel(test.level);
        EXPECT_EQ(mGuilds->RequestCreate(*test.who->player, test.name.c_str()), test.code) << int(test.level);
    }
    // A refusal must come before the post; a creation posted by mistake would have charged the fee
    // as well.
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_GUILD_CREATE).empty());
}

TEST_F(GuildRequests, ACreatedGuildMakesItsFounderMasterAndARefusalGivesTheFeeBack)
{
    Speaker& aria = Join(511, 11, u"Aria");
    {
        cCSLock lock(mGame->Lock());
        aria.player->Character().SetLevel(10);
        // No items, only a purse of 25000, enough for the fee of 10000.
        aria.player->Items().Apply({}, 25000);
        const std::u16string twelve(12, u'n');
        ASSERT_EQ(mGuilds->RequestCreate(*aria.player, twelve.c_str()), GUILD_CREATE_DONE);
        // The fee is taken when the request is posted, not when it is answered: 25000 - 10000 =
        // 15000. The purse stays pending until the answer settles it.
        EXPECT_EQ(aria.player->GetMoney(), 15000u);
        EXPECT_TRUE(aria.player->Items().IsPursePending());
        // The request was made without a client's message, so the test itself marks a creation as
        // outstanding on the connection.
        GetClientInfo(aria.connection).requestDb3.create = 1;
    }
    auto record = TakePost<sGuildCreateRecord>(SQL_GAME_PROCESS_GUILD_CREATE);
    // The change is signed: the record carries what is to be added to the stored money, not the
    // fee.
    EXPECT_EQ(record.moneyChange, -10000);
    EXPECT_EQ(std::u16string(record.guildName), std::u16string(12, u'n'));
    EXPECT_EQ(std::u16string(record.masterName), u"Aria");

    // The name was taken meanwhile: the fee comes back.
    record.result = GUILD_CREATE_NAME_TAKEN;
    Answer(aria, SQL_GAME_PROCESS_GUILD_CREATE, record);
    EXPECT_EQ(Code(aria, NM_NPC, NM_NPC_GUILD_CREATE_RESULT), GUILD_CREATE_NAME_TAKEN);
    {
        cCSLock lock(mGame->Lock());
        // 15000 + 10000: the refusal gives back exactly what was taken and ends the pending state,
        // without which the second attempt could not be told from the first.
        EXPECT_EQ(aria.player->GetMoney(), 25000u);
        EXPECT_FALSE(aria.player->Items().IsPursePending());
        const std::u16string twelve(12, u'n');
        ASSERT_EQ(mGuilds->RequestCreate(*aria.player, twelve.c_str()), GUILD_CREATE_DONE);
        GetClientInfo(aria.connection).requestDb3.create = 1;
    }
    // The copy taken from the first post is reused, since name and fee are the same; the test
    // fills in what the procedure would return, the new index 40 and the founder as master.
    record.result = 0;
    record.guild.guildIdx = 40;
    Name(record.guild.name, std::u16string(12, u'n').c_str());
    record.guild.masterIdx = 11;
    Answer(aria, SQL_GAME_PROCESS_GUILD_CREATE, record);
    EXPECT_EQ(Code(aria, NM_NPC, NM_NPC_GUILD_CREATE_RESULT), GUILD_CREATE_DONE);
    const auto summary = aria.client->ReadMessage(NM_GUILD, NM_GUILD_SUMMARY);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->payload.size(), sizeof(MsgGuildSummary));
    {
        const auto shown = As<MsgGuildSummary>(*summary);
        EXPECT_EQ(shown.guild.guildIdx, 40u);
    }
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(aria.player->Character().GetGuildIdx(), 40u);
    // The second fee is kept this time, and the purse is settled.
    EXPECT_EQ(aria.player->GetMoney(), 15000u);
    EXPECT_FALSE(aria.player->Items().IsPursePending());
    ASSERT_NE(mGuilds->FindGuild(40), nullptr);
    // The founder's entry is made from the answer, with no separate request for adding a member.
    EXPECT_EQ(mGuilds->FindGuild(40)->Member(11)->grade, GUILD_GRADE_MASTER);
    // Two answers came but one mirror was sent: the refused creation is not told to the other
    // channels.
    ASSERT_EQ(mSyncs.size(), 1u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_CREATE);
    EXPECT_EQ(mSyncs[0].size(), sizeof(GuildSyncCreate));
}

TEST_F(GuildRequests, InvitationRefusals)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    // Three members of the ordinary guild with three different grades, so that the right to invite
    // can be seen apart from the other checks.
    Speaker& officer = Player(12, u"Olin", 40, ORDINARY, GUILD_GRADE_OFFICER2);
    Speaker& member = Player(13, u"Mesk", 40, ORDINARY, GUILD_GRADE_MEMBER);
    Speaker& novice = Player(14, u"Nova", 20, BEGINNERS, GUILD_GRADE_MEMBER);
    Player(15, u"Gone", 40, BEGINNERS, GUILD_GRADE_MEMBER);
    Player(16, u"Free", 40);
    Speaker& left = Player(17, u"Left", 20);
    {
        cCSLock lock(mGame->Lock());
        // A block that ends in 2099 is still running whenever the test is run.
        TIMESTAMP_STRUCT tomorrow{2099, 1, 1, 0, 0, 0, 0};
        left.player->Character().SetGuildLeaveTime(tomorrow);
    }
    EXPECT_EQ(Invite(member, u"Free"), GUILD_INVITE_REFUSED);   // grade 6 in an ordinary guild
    EXPECT_EQ(Invite(master, u"Nobody"), GUILD_INVITE_NOT_HERE);
    EXPECT_EQ(Invite(master, u"Mara"), GUILD_INVITE_REFUSED);   // oneself
    // Nova belongs to the other guild, so belonging to any guild at all refuses the invitation.
    EXPECT_EQ(Invite(master, u"Nova"), GUILD_INVITE_IN_GUILD);
    // Nova has the same grade as Mesk, who was refused above, but in a beginner guild that grade
    // may invite. The check that stops her is the level of the invited player, 40.
    EXPECT_EQ(Invite(novice, u"Free"), GUILD_INVITE_TOO_HIGH);  // a beginner guild takes level 29 at most
    // The rejoin block's end first, then the refusal.
    EXPECT_EQ(Invite(officer, u"Left"), GUILD_INVITE_BLOCK_END);
    // One request brings two results. Were the second left unread, the next Invite() would return
    // it in place of its own.
    EXPECT_EQ(Code(officer, NM_GUILD, NM_GUILD_INVITE_RESULT), GUILD_INVITE_REJOIN_BLOCK);
    // An officer of grade 3 may invite; his second invitation waits for the first answer.
    EXPECT_EQ(Invite(officer, u"Free"), GUILD_INVITE_SENT);
    // The first invitation stays open; a repeat neither replaces nor withdraws it.
    EXPECT_EQ(Invite(officer, u"Free"), GUILD_INVITE_PENDING);
    // A full guild answers 5 whoever is invited.
    {
        cCSLock lock(mGame->Lock());
        // The guild has three members by now, Mara, Olin and Mesk, and these values leave no room
        // for a fourth.
        mGuilds->FindGuild(ORDINARY)->Info().capacity = 0;
        mGuilds->FindGuild(ORDINARY)->SetKeep(2, 3);
    }
    // The same name gave GUILD_INVITE_NOT_HERE above, so the guild's room is checked before the
    // name is looked up.
    EXPECT_EQ(Invite(master, u"Nobody"), GUILD_INVITE_FULL);
}

TEST_F(GuildRequests, AnAcceptedInvitationAddsTheMemberAndABusyAnswerRefuses)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& free = Player(16, u"Free", 40);
    ASSERT_EQ(Invite(master, u"Free"), GUILD_INVITE_SENT);
    ASSERT_TRUE(free.client->ReadMessage(NM_GUILD, NM_GUILD_INVITED));
    // Busy closes the invitation like a refusal, with its own code to each side. That is why the
    // master can invite again right below.
    Say(free, Bytes(MsgGuildByteReq{{NM_GUILD, NM_GUILD_ANSWER_REQ}, GUILD_ANSWER_BUSY}));
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_INVITE_RESULT), GUILD_INVITE_BUSY_ANSWER);
    EXPECT_EQ(Code(free, NM_GUILD, NM_GUILD_ANSWER_RESULT), GUILD_ANSWERED_BUSY);

    ASSERT_EQ(Invite(master, u"Free"), GUILD_INVITE_SENT);
    Say(free, Bytes(MsgGuildByteReq{{NM_GUILD, NM_GUILD_ANSWER_REQ}, GUILD_ANSWER_ACCEPT}));
    // Accepting does not yet add anybody: the guild changes when the database has answered.
    auto record = TakePost<sGuildUserPositionRecord>(SQL_GAME_PROCESS_GUILDUSER_ADD);
    EXPECT_EQ(record.guildIdx, static_cast<std::int32_t>(ORDINARY));
    EXPECT_EQ(record.characterIdx, 16);
    record.result = 0;
    // Answered on the invited player's connection, as it was his acceptance that posted the
    // request.
    Answer(free, SQL_GAME_PROCESS_GUILDUSER_ADD, record);
    const auto joined = free.client->ReadMessage(NM_GUILD, NM_GUILD_ANSWER_RESULT);
    ASSERT_TRUE(joined);
    {
        const auto shown = As<MsgGuildJoined>(*joined);
        EXPECT_EQ(shown.guildIdx, ORDINARY);
    }
    // The newcomer gets the guild's data after the result, while the other members get just the
    // one new entry.
    ASSERT_TRUE(free.client->ReadMessage(NM_GUILD, NM_GUILD_INFO));
    const auto added = master.client->ReadMessage(NM_GUILD, NM_GUILD_USER_ADD);
    ASSERT_TRUE(added);
    {
        const auto shown = As<MsgGuildUserAdd>(*added);
        EXPECT_EQ(shown.member.characterIdx, 16u);
    }
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(free.player->Character().GetGuildIdx(), ORDINARY);
    // The invitation must release both sides: the invited player can take other requests again,
    // and nothing is pending under the inviter's index 11.
    EXPECT_EQ(free.player->States().GetRequestRejection(), eREJECTION_NONE);
    EXPECT_FALSE(mGuilds->IsInvitePending(11));
    // The busy answer left no trace here; one mirror for the one member who joined.
    ASSERT_EQ(mSyncs.size(), 1u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_USER_ADD);
}

TEST_F(GuildRequests, LeavingExpellingDisbandingAndGrades)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& officer = Player(12, u"Olin", 40, ORDINARY, GUILD_GRADE_OFFICER);
    Speaker& member = Player(13, u"Mesk", 40, ORDINARY, GUILD_GRADE_MEMBER);
    // The refusals run first and change nothing, so the grades set above still hold for the steps
    // after the loop.
    struct Case
    {
        Speaker* who;
        std::string request;
        std::uint8_t reply;
        std::uint32_t code;
    } cases[] = {
        {&master, Bytes(MsgHead{NM_GUILD, NM_GUILD_OUT_REQ}), NM_GUILD_OUT_RESULT, GUILD_MEMBER_NOT_MASTER},
        {&master, Bytes(MsgHead{NM_GUILD, NM_GUILD_DELETE_REQ}), NM_GUILD_DELETE_RESULT, GUILD_DELETE_MEMBERS},
        {&officer, Bytes(MsgHead{NM_GUILD, NM_GUILD_DELETE_REQ}), NM_GUILD_DELETE_RESULT, GUILD_MEMBER_NOT_MASTER},
        {&officer, Bytes(MsgGuildMemberReq{{NM_GUILD, NM_GUILD_CUT_REQ}, 13}), NM_GUILD_CUT_RESULT,
         GUILD_MEMBER_NOT_MASTER},
        {&master, Bytes(MsgGuildMemberReq{{NM_GUILD, NM_GUILD_CUT_REQ}, 11}), NM_GUILD_CUT_RESULT,
         GUILD_MEMBER_REFUSED},
        // An officer may raise a member to 3, not to 2.
        {&officer, Bytes(MsgGuildPositionReq{{NM_GUILD, NM_GUILD_POSITION_REQ}, 13, GUILD_GRADE_OFFICER}),
         NM_GUILD_POSITION_RESULT, GUILD_MEMBER_NOT_MASTER},
        {&member, Bytes(MsgHead{NM_GUILD, NM_GUILD_BEGINNER_JOIN_REQ}), NM_GUILD_BEGINNER_RESULT,
         GUILD_BEGINNER_REFUSED},
    };
    // GUILD_MEMBER_NOT_MASTER also answers the master who wants to leave: he has to hand his grade
    // over or disband, and disbanding is refused while the guild has other members.
    for (Case& test : cases)
    {
        Say(*test.who, test.request);
        // Byte 1 is the protocol, printed to tell which case failed.
        EXPECT_EQ(Code(*test.who, NM_GUILD, test.reply), test.code) << int(test.request[1]);
    }

    // The master hands his grade over: the old master becomes 6, the members hear it.
    Say(master, Bytes(MsgGuildPositionReq{{NM_GUILD, NM_GUILD_POSITION_REQ}, 12, GUILD_GRADE_MASTER}));
    auto position = TakePost<sGuildUserPositionRecord>(SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION);
    EXPECT_EQ(position.position, GUILD_GRADE_MASTER);
    Answer(master, SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, position);
    // Read by Mesk, who is neither the old nor the new master, to show that the change goes to the
    // whole guild.
    const auto changed = member.client->ReadMessage(NM_GUILD, NM_GUILD_POSITION);
    ASSERT_TRUE(changed);
    {
        const auto shown = As<MsgGuildPosition>(*changed);
        EXPECT_EQ(shown.characterIdx, 12u);
    }
    {
        cCSLock lock(mGame->Lock());
        const cGuild& guild = *mGuilds->FindGuild(ORDINARY);
        // One request changes two members and the guild's own record of its master; if one of the
        // three were left behind, the guild could have two masters or none.
        EXPECT_EQ(guild.Info().masterIdx, 12u);
        EXPECT_EQ(mGuilds->FindGuild(ORDINARY)->Member(11)->grade, GUILD_GRADE_MEMBER);
    }

    // A member leaves (one request of a member waits for the one before it, so another one asks): the members
    // are told, and the other channels too.
    Say(member, Bytes(MsgHead{NM_GUILD, NM_GUILD_OUT_REQ}));
    auto out = TakePost<sGuildUserOutRecord>(SQL_GAME_PROCESS_GUILDUSER_OUT);
    // The time comes from the database's answer, not from the server's clock; it is the end of the
    // rejoin block checked on the character below.
    out.left = {2099, 1, 1, 0, 0, 0, 0};
    Answer(member, SQL_GAME_PROCESS_GUILDUSER_OUT, out);
    // Success carries no code, just the head. Code() would return 0xFFFFFFFF for it, so the
    // message is read directly.
    const auto gone = member.client->ReadMessage(NM_GUILD, NM_GUILD_OUT_RESULT);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->payload.size(), sizeof(MsgHead));
    const auto told = master.client->ReadMessage(NM_GUILD, NM_GUILD_USER_OUT);
    ASSERT_TRUE(told);
    {
        const auto shown = As<MsgGuildMember>(*told);
        EXPECT_EQ(shown.characterIdx, 13u);
    }
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(member.player->Character().GetGuildIdx(), 0u);
    EXPECT_EQ(member.player->Character().GetGuildLeaveTime().year, 2099);
    EXPECT_EQ(mGuilds->FindGuild(ORDINARY)->Member(13), nullptr);
    // One mirror for the handover and one for the leaving; the seven refusals sent none.
    ASSERT_EQ(mSyncs.size(), 2u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_POSITION);
    EXPECT_EQ(SyncProtocol(1), GUILD_SYNC_USER_OUT);
}

TEST_F(GuildRequests, BeginnerGuildsTakeLowLevelsAndTheLastLeaverDisbands)
{
    // Levels 30 and 29 stand on either side of the limit for beginner guilds.
    Speaker& high = Player(21, u"High", 30);
    Speaker& last = Player(22, u"Last", 20, BEGINNERS, GUILD_GRADE_MEMBER);
    Speaker& low = Player(23, u"Lowe", 29);
    Say(high, Bytes(MsgHead{NM_GUILD, NM_GUILD_BEGINNER_JOIN_REQ}));
    EXPECT_EQ(Code(high, NM_GUILD, NM_GUILD_BEGINNER_RESULT), GUILD_BEGINNER_TOO_HIGH);

    // The only member leaves: the guild goes with him.
    Say(last, Bytes(MsgHead{NM_GUILD, NM_GUILD_BEGINNER_OUT_REQ}));
    // With nobody else in the guild, leaving is posted as the guild's deletion instead of as a
    // member's departure, and the reply is that of a deletion.
    auto drop = TakePost<sGuildDeleteRecord>(SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE);
    EXPECT_EQ(drop.characterIdx, 22);
    Answer(last, SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, drop);
    EXPECT_EQ(Code(last, NM_GUILD, NM_GUILD_DELETE_RESULT), GUILD_MEMBER_DONE);

    // With no beginner guild left, the next beginner founds one.
    Say(low, Bytes(MsgHead{NM_GUILD, NM_GUILD_BEGINNER_JOIN_REQ}));
    // Joining turns into founding because the guild was removed by the answer above; the order of
    // the two halves of this test matters.
    auto create = TakePost<sGuildCreateBeginnerRecord>(SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE);
    // A beginner guild has the fixed master index 3, not that of its founder 23, who enters as an
    // ordinary member.
    EXPECT_EQ(create.guild.masterIdx, 3u);
    EXPECT_EQ(create.guild.kind, GUILD_KIND_BEGINNER);
    EXPECT_EQ(create.characterIdx, 23);
    EXPECT_EQ(create.level, 29);
    // The index and capacity are what the procedure returns; the guild is not held before this
    // answer.
    create.guild.guildIdx = 50;
    create.guild.capacity = 50;
    Answer(low, SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE, create);
    const auto joined = low.client->ReadMessage(NM_GUILD, NM_GUILD_BEGINNER_RESULT);
    ASSERT_TRUE(joined);
    {
        const auto shown = As<MsgGuildBeginnerJoined>(*joined);
        EXPECT_EQ(shown.guildIdx, 50u);
    }
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mGuilds->FindGuild(BEGINNERS), nullptr);
    EXPECT_EQ(last.player->Character().GetGuildIdx(), 0u);
    EXPECT_EQ(low.player->Character().GetGuildIdx(), 50u);
    ASSERT_NE(mGuilds->FindGuild(50), nullptr);
    EXPECT_EQ(mGuilds->FindGuild(50)->Member(23)->grade, GUILD_GRADE_MEMBER);
    ASSERT_EQ(mSyncs.size(), 2u);
    // The deletion is mirrored before the founding, in the order the answers came.
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_DELETE);
    EXPECT_EQ(SyncProtocol(1), GUILD_SYNC_BEGINNER_CREATE);
}

TEST_F(GuildRequests, TheMastersNoticeReachesTheMembersAndTheOtherChannels)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& member = Player(13, u"Mesk", 40, ORDINARY, GUILD_GRADE_MEMBER);
    const std::string notice = Bytes(MsgHead{NM_GUILD, NM_GUILD_NOTICE_REQ}) + Text(10, u'n');
    Say(member, notice);
    // The grade is checked before the text: the same notice passes when the master sends it below.
    EXPECT_EQ(Code(member, NM_GUILD, NM_GUILD_NOTICE_RESULT), GUILD_MEMBER_NOT_MASTER);
    Say(master, Bytes(MsgHead{NM_GUILD, NM_GUILD_NOTICE_REQ}));
    // A head with nothing behind it is an empty notice and is refused, so this request cannot be
    // used to clear the old text.
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_NOTICE_RESULT), GUILD_MEMBER_REFUSED); // empty
    EXPECT_TRUE(mSyncs.empty());

    // Ten characters: 22 bytes to the members; the mirror carries them without terminator.
    Say(master, notice);
    const auto told = member.client->ReadMessage(NM_GUILD, NM_GUILD_NOTICE);
    ASSERT_TRUE(told);
    // 2 bytes of head and 10 characters of 2 bytes each: 2 + 20 = 22.
    EXPECT_EQ(told->payload.size(), 22u);
    ASSERT_EQ(mSyncs.size(), 1u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_NOTICE);
    EXPECT_EQ(mSyncs[0].size(), sizeof(GuildSyncGuild) + 20);
    // A longer text keeps 80 characters.
    Say(master, Bytes(MsgHead{NM_GUILD, NM_GUILD_NOTICE_REQ}) + Text(100, u'x'));
    cCSLock lock(mGame->Lock());
    const cGuild& guild = *mGuilds->FindGuild(ORDINARY);
    // 100 characters are cut to 80 rather than refused.
    EXPECT_EQ(std::u16string(guild.Info().notice), std::u16string(80, u'x'));
}

namespace
{
// Guild level 1: the day check of a level-40 member gives 600 / 100 x 10 = 60.
const GuildManageRecord DAY_LEVEL{1, 100000, 0, 100.0f, 10.0f, 0.0f};
const GuildManageRecord MEMBER_LEVEL{40, 100000, 600, 100.0f, 10.0f, 0.0f};
// Has rows just for the guild's level 1 and the member's level 40; another level gives null, as a
// table does for a level it lacks.
const GuildManageRecord* DayTable(std::int8_t level)
{
    return level == 1 ? &DAY_LEVEL : level == 40 ? &MEMBER_LEVEL : nullptr;
}
} // namespace

TEST_F(GuildRequests, ADayCheckIsRefusedOutsideAnOrdinaryGuildAndOnceMadeToday)
{
    Speaker& loner = Player(11, u"Lone", 40);
    Speaker& sprout = Player(12, u"Sprt", 20, BEGINNERS, GUILD_GRADE_MEMBER);
    Speaker& done = Player(13, u"Done", 40, ORDINARY, GUILD_GRADE_MEMBER);
    Speaker& fresh = Player(14, u"Frsh", 40, ORDINARY, GUILD_GRADE_MEMBER);
    {
        cCSLock lock(mGame->Lock());
        // The stored value is when the next check is allowed. The coming midnight lies ahead, so
        // this member has made today's; the date in 2001 below has long passed.
        mGuilds->FindGuild(ORDINARY)->Member(13)->dayCheck = NextDayCheck(std::time(nullptr));
        mGuilds->FindGuild(ORDINARY)->Member(14)->dayCheck = {2001, 1, 1, 0, 0, 0, 0};
    }
    const struct
    {
        Speaker* who;
        std::uint32_t code;
    } cases[] = {{&loner, GUILD_FEATURE_REFUSED}, {&sprout, GUILD_FEATURE_REFUSED},
                 {&done, GUILD_DAYCHECK_DONE_TODAY}};
    for (const auto& test : cases)
    {
        Say(*test.who, Bytes(MsgHead{NM_GUILD, NM_GUILD_DAYCHECK_REQ}));
        EXPECT_EQ(Code(*test.who, NM_GUILD, NM_GUILD_DAYCHECK_RESULT), test.code);
    }
    // Being asked too early is found from the stored date without asking the database.
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_GUILDUSER_DAYCHECK).empty());
    Say(fresh, Bytes(MsgHead{NM_GUILD, NM_GUILD_DAYCHECK_REQ}));
    const auto record = TakePost<sGuildDayCheckRecord>(SQL_GAME_PROCESS_GUILDUSER_DAYCHECK);
    EXPECT_EQ(record.guildIdx, static_cast<std::int32_t>(ORDINARY));
    EXPECT_EQ(record.characterIdx, 14);
    EXPECT_EQ(record.next.hour, 0);
    // The record carries the next allowed time, already worked out: a midnight later than now.
    EXPECT_GT(CalendarSeconds(record.next), std::time(nullptr));
}

TEST_F(GuildRequests, TheDatabasesRefusalOfADayCheckGrantsNothingAndItsConsentTheExperience)
{
    Speaker& member = Player(14, u"Frsh", 40, ORDINARY, GUILD_GRADE_MEMBER);
    {
        cCSLock lock(mGame->Lock());
        // The experience is worked out from this table, and the guild's level is set to 1 because
        // DayTable has a row for it.
        mGuilds->SetLevelTable(DayTable);
        mGuilds->FindGuild(ORDINARY)->Info().level = 1;
    }
    Say(member, Bytes(MsgHead{NM_GUILD, NM_GUILD_DAYCHECK_REQ}));
    auto record = TakePost<sGuildDayCheckRecord>(SQL_GAME_PROCESS_GUILDUSER_DAYCHECK);
    // The client does not see the database's 2, but the general refusal.
    record.result = 2;
    Answer(member, SQL_GAME_PROCESS_GUILDUSER_DAYCHECK, record);
    EXPECT_EQ(Code(member, NM_GUILD, NM_GUILD_DAYCHECK_RESULT), GUILD_FEATURE_REFUSED);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mGuilds->FindGuild(ORDINARY)->Info().exp, 0u);
        EXPECT_TRUE(mSyncs.empty());
    }

    record.result = 0;
    // The same post is answered once more, now with consent, so the two outcomes start from the
    // same state.
    Answer(member, SQL_GAME_PROCESS_GUILDUSER_DAYCHECK, record);
    const auto passed = member.client->ReadMessage(NM_GUILD, NM_GUILD_DAYCHECK_RESULT);
    ASSERT_TRUE(passed);
    ASSERT_EQ(passed->payload.size(), sizeof(MsgGuildDayChecked));
    EXPECT_EQ(As<MsgGuildDayChecked>(*passed).result, GUILD_FEATURE_DONE);
    // The client gets the next time in seconds, converted from the date and time in the record.
    EXPECT_EQ(As<MsgGuildDayChecked>(*passed).next, CalendarSeconds(record.next));
    cCSLock lock(mGame->Lock());
    const cGuild& guild = *mGuilds->FindGuild(ORDINARY);
    // The guild began with 0, so this is the whole grant: 600 / 100 x 10 = 60.
    EXPECT_EQ(guild.Info().exp, 60u);
    EXPECT_TRUE(mGuilds->IsCompleteDayCheck(ORDINARY, 14, std::time(nullptr)));
    // The day check is the single mirror; no separate one is sent for the experience.
    ASSERT_EQ(mSyncs.size(), 1u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_DAYCHECK);
}

namespace
{
// A guild script of its own: skill 70 (kind 0, slot 3) with steps 0 to 3 of which 3 are learnable
// (step: needed guild level, cost, value): 0: 1, 10, 2; 1: 2, 20, 3; 2: 5, 30, 4; 3: 1, 1, 5.
// Skills of the skill tables (passive; step: needed guild level, cost, value, flat add of status 101): 72 (kind 1,
// slot 6): 0: 1, 5, 9, 7; 1: 3, 8, 0, 12. 73 (kind 2, slot 0): 0: 1, 1, 0, 4. 74 (kind 2) is no guild skill;
// 75 (kind 1) has no step 0 in the guild script.
class GuildSkills : public GuildRequests
{
protected:
    // Writes the script files into a directory of its own and loads them from there. The base goes
    // first, because the skill tables filled here belong to the world it builds.
    void SetUp() override
    {
        GuildRequests::SetUp();
        // The scripts are found by paths relative to the working directory, which belongs to the
        // whole process; it is changed for the load and then put back.
        const std::filesystem::path previous = std::filesystem::current_path();
        // mkdtemp writes the final name over the six X, so this has to be an array that can be
        // changed, not a pointer to a literal.
        char pattern[] = "/tmp/nyra_guildskills_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        const std::filesystem::path resource = mRoot / "Script" / "Resource";
        std::filesystem::create_directories(resource);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the load reads them.
        std::ofstream(resource / "guildmanage.txt") << "1\t100\t0\t10\t2\t0\n";
        // The columns used here are kind, skill, number of learnable steps, step, needed guild
        // level and cost, then after one more the slot and the value. For skills 72 and 73 the
        // cost, level and value come from the skill tables instead.
        std::ofstream(resource / "guildskill_info.txt") << "0\t70\t3\t0\t1\t10\t0\t3\t2\t0\n"
                                                           "0\t70\t3\t1\t2\t20\t0\t3\t3\t0\n"
                                                           "0\t70\t3\t2\t5\t30\t0\t3\t4\t0\n"
                                                           "0\t70\t3\t3\t1\t1\t0\t3\t5\t0\n"
                                                           "1\t71\t1\t0\t1\t1\t0\t4\t0\t0\n"
                                                           "1\t72\t2\t0\t1\t1\t0\t6\t0\t0\n"
                                                           "2\t73\t1\t0\t1\t1\t0\t0\t0\t0\n"
                                                           "2\t74\t1\t0\t1\t1\t0\t0\t0\t0\n"
                                                           "1\t75\t1\t1\t1\t1\t0\t0\t0\t0\n";
        // Skill 71 has no row here, and 74 has one without the guild mark; both are in the guild
        // script and both must be refused.
        std::ofstream(resource / "SkillList_PC.txt") << PlayerSkillRow(72, true) << PlayerSkillRow(73, true)
                                                     << PlayerSkillRow(74, false) << PlayerSkillRow(75, true);
        std::ofstream(resource / "SkillList_Sub.txt") << StepRow(72, 0, 5, 1, 9, 7) << StepRow(72, 1, 8, 3, 0, 12)
                                                      << StepRow(73, 0, 1, 1, 0, 4) << StepRow(74, 0, 1, 1, 0, 4)
                                                      << StepRow(75, 0, 1, 1, 0, 4);
        std::ofstream(resource / "Path_GuildSkillTree.txt") << "GuildskillTree\n{\n skillpos 70 0 0\n}\n";
        std::filesystem::current_path(mRoot);
        mScript = std::make_unique<cGuildScript>();
        // The world's skill tables take the guild skills beside their own.
        cSkillScript* skills = SKILLSCRIPT;
        ASSERT_NE(skills, nullptr);
        // The result is kept in a variable so that the directory is restored before a failed
        // assertion leaves SetUp. The chain stops at the first file that cannot be loaded.
        const bool loaded = mScript->Load() && skills->LoadSkillListPC("Script/Resource/SkillList_PC.txt") &&
                            skills->LoadSkillListSub("Script/Resource/SkillList_Sub.txt");
        std::filesystem::current_path(previous);
        ASSERT_TRUE(loaded) << skills->GetLoadError();
    }
    void TearDown() override
    {
        // The guilds and the world go before the script, so nothing that may still look into it
        // outlives it.
        GuildRequests::TearDown();
        mScript.reset();
        std::filesystem::remove_all(mRoot);
    }
    // A passive skill row; `guild` marks it as a guild skill.
    static std::string PlayerSkillRow(std::uint32_t skill, bool guild)
    {
        // 18 columns, of which the 17th is the guild mark.
        return std::to_string(skill) + " 1 1 0 0 0 0 0 0 1 0 0 0 0 0 0 " + (guild ? "1" : "0") + " 0\n";
    }
    // A step row: cost (column 4), level (6), value (7), the flat add of status 101 (26 and 27).
    static std::string StepRow(std::uint32_t skill, int step, int cost, int level, int value, int add)
    {
        std::string row = std::to_string(skill) + ' ' + std::to_string(step) + " 0 " + std::to_string(cost) + " 0 " +
                          std::to_string(level) + ' ' + std::to_string(value);
        // Fills columns 8 to 25 with zeros so that the status number lands in column 26 and its
        // add in column 27; a miscount would move both.
        for (int column = 8; column <= 25; ++column)
            row += " 0";
        return row + " 101 " + std::to_string(add) + " 0 0 0 0\n";
    }
    // For requests refused at once. An accepted one gets no reply until the database has answered,
    // so those tests send the message themselves and go through TakePost.
    std::uint32_t Learn(Speaker& speaker, std::uint32_t skill, std::uint16_t step)
    {
        Say(speaker, Bytes(MsgGuildSkillReq{{NM_GUILD, NM_GUILD_SKILL_ADD_REQ}, skill, step}));
        return Code(speaker, NM_GUILD, NM_GUILD_SKILL_ADD_RESULT);
    }

    std::filesystem::path mRoot;
    std::unique_ptr<cGuildScript> mScript;
};
} // namespace

TEST_F(GuildSkills, TheMasterLearnsAStepHisGuildCanAffordButNotTheLast)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& member = Player(13, u"Mesk", 40, ORDINARY, GUILD_GRADE_MEMBER);
    Speaker& sprout = Player(12, u"Sprt", 20, BEGINNERS, GUILD_GRADE_MASTER);
    {
        cCSLock lock(mGame->Lock());
        // Level 2 and 25 points allow step 1 of skill 70, which needs level 2 and 20 points; step
        // 0 is already held.
        sGuildInfo& info = mGuilds->FindGuild(ORDINARY)->Info();
        info.level = 2;
        info.remainPoint = 25;
        mGuilds->FindGuild(ORDINARY)->AddKeepSkill(70, 0);
    }
    // Each case fails at one check: beginner guild, grade, unknown skill, skill missing from the
    // skill tables, unknown step 9, step 3 past the three learnable ones (0 to 2), step 2 that
    // needs level 5, and step 0 already held.
    const struct
    {
        Speaker* who;
        std::uint32_t skill;
        std::uint16_t step;
        std::uint32_t code;
    } cases[] = {
        {&sprout, 70, 1, GUILD_FEATURE_REFUSED},    {&member, 70, 1, GUILD_FEATURE_NOT_MASTER},
        {&master, 99, 0, GUILD_FEATURE_REFUSED},    {&master, 71, 0, GUILD_FEATURE_REFUSED},
        {&master, 70, 9, GUILD_FEATURE_REFUSED},    {&master, 70, 3, GUILD_SKILL_LAST_STEP},
        {&master, 70, 2, GUILD_SKILL_LEVEL_LOW},    {&master, 70, 0, GUILD_SKILL_KEPT},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Learn(*test.who, test.skill, test.step), test.code) << test.skill << ' ' << test.step;
    {
        cCSLock lock(mGame->Lock());
        // Step 1 costs 20, so 19 points are one short and the 20 set below are just enough.
        mGuilds->FindGuild(ORDINARY)->Info().remainPoint = 19;
    }
    EXPECT_EQ(Learn(master, 70, 1), GUILD_SKILL_POINTS_LOW);
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_GUILDSKILL_ADD).empty());

    {
        cCSLock lock(mGame->Lock());
        mGuilds->FindGuild(ORDINARY)->Info().remainPoint = 20;
    }
    Say(master, Bytes(MsgGuildSkillReq{{NM_GUILD, NM_GUILD_SKILL_ADD_REQ}, 70, 1}));
    auto record = TakePost<sGuildSkillAddRecord>(SQL_GAME_PROCESS_GUILDSKILL_ADD);
    // Slot, value and cost are looked up in the script on the server; the client sent just the
    // skill and the step.
    EXPECT_EQ(record.slot, 3);
    EXPECT_EQ(record.value, 3u);
    EXPECT_EQ(record.pointChange, -20);
    // The remaining and total points are taken from the answer as they stand, not worked out
    // again: the total becomes 40.
    record.remainPoint = 0;
    record.totalPoint = 40;
    Answer(master, SQL_GAME_PROCESS_GUILDSKILL_ADD, record);
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_SKILL_ADD_RESULT), GUILD_FEATURE_DONE);
    const auto told = member.client->ReadMessage(NM_GUILD, NM_GUILD_SKILL_ADD);
    ASSERT_TRUE(told);
    EXPECT_EQ(As<MsgGuildSkillAdded>(*told).value, 3u);
    cCSLock lock(mGame->Lock());
    const cGuild& guild = *mGuilds->FindGuild(ORDINARY);
    EXPECT_EQ(guild.SkillStep(70), 1);
    // The value of step 1 is kept in the slot that the script names for the skill, where the
    // guild's other code reads it.
    EXPECT_EQ(guild.Keep(3), 3u);
    EXPECT_EQ(guild.Info().totalPoint, 40u);
    ASSERT_EQ(mSyncs.size(), 1u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_SKILL_ADD);
}

TEST_F(GuildSkills, TheDatabasesRefusalIsAnsweredAndAnotherChannelsSkillKept)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    {
        cCSLock lock(mGame->Lock());
        mGuilds->FindGuild(ORDINARY)->Info().level = 2;
        mGuilds->FindGuild(ORDINARY)->Info().remainPoint = 50;
    }
    Say(master, Bytes(MsgGuildSkillReq{{NM_GUILD, NM_GUILD_SKILL_ADD_REQ}, 70, 0}));
    auto record = TakePost<sGuildSkillAddRecord>(SQL_GAME_PROCESS_GUILDSKILL_ADD);
    // The server found 50 points enough, but the database has the last word, and its code goes to
    // the client as it is.
    record.result = GUILD_SKILL_POINTS_LOW;
    Answer(master, SQL_GAME_PROCESS_GUILDSKILL_ADD, record);
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_SKILL_ADD_RESULT), GUILD_SKILL_POINTS_LOW);
    cCSLock lock(mGame->Lock());
    cGuild& guild = *mGuilds->FindGuild(ORDINARY);
    // -1 means not learned, since 0 is a real first step.
    EXPECT_EQ(guild.SkillStep(70), -1);
    EXPECT_TRUE(mSyncs.empty());
    // Step 2 with a cost of 30, 7 points left and 90 in total. Step 2 needs level 5 and this guild
    // has 2: what another channel reports is kept without repeating the checks.
    const GuildSyncSkillAdd sync{{NM_GUILD, GUILD_SYNC_SKILL_ADD}, ORDINARY, 70, 2, -30, 7, 90};
    mGuilds->ApplySync(1u << 16 | 3, mGame->GetOriginId(), reinterpret_cast<const char*>(&sync), sizeof(sync), 0);
    EXPECT_EQ(guild.SkillStep(70), 2);
    // The body carries no value; the 4 is looked up in this channel's own script for step 2.
    EXPECT_EQ(guild.Keep(3), 4u);
    EXPECT_EQ(guild.Info().remainPoint, 7u);
}


TEST_F(GuildSkills, ASkillOfTheSkillTablesIsLearnedByItsStepsKeepsNoValueAndAddsToTheMembers)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& member = Player(13, u"Mesk", 40, ORDINARY, GUILD_GRADE_MEMBER);
    {
        cCSLock lock(mGame->Lock());
        cGuild& guild = *mGuilds->FindGuild(ORDINARY);
        guild.Info().level = 2;
        // Step 0 of skill 72 costs 5, so 4 is one point short.
        guild.Info().remainPoint = 4;
        // A value left in slot 6 beforehand, so that the check after the learning can show it is
        // cleared.
        guild.SetKeep(6, 5);
    }
    // Skill 72 has steps 0 and 1, so 2 is past the last; step 1 needs level 3 while the guild has
    // 2; step 0 fails on the points. Skill 74 lacks the guild mark and 75 has no step 0 in the
    // guild script.
    const struct
    {
        std::uint32_t skill;
        std::uint16_t step;
        std::uint32_t code;
    } cases[] = {
        {72, 2, GUILD_SKILL_LAST_STEP}, {72, 1, GUILD_SKILL_LEVEL_LOW}, {72, 0, GUILD_SKILL_POINTS_LOW},
        {74, 0, GUILD_FEATURE_REFUSED}, {75, 0, GUILD_FEATURE_REFUSED},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Learn(master, test.skill, test.step), test.code) << test.skill << ' ' << test.step;
    EXPECT_TRUE(Logged("NM_GUILDSKILL_ADD_REQ(74,0)"));
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_GUILDSKILL_ADD).empty());

    {
        cCSLock lock(mGame->Lock());
        mGuilds->FindGuild(ORDINARY)->Info().remainPoint = 25;
    }
    Say(master, Bytes(MsgGuildSkillReq{{NM_GUILD, NM_GUILD_SKILL_ADD_REQ}, 72, 0}));
    auto record = TakePost<sGuildSkillAddRecord>(SQL_GAME_PROCESS_GUILDSKILL_ADD);
    EXPECT_EQ(record.slot, 6);
    // 9 and the cost of 5 come from the skill table; the guild script's row for 72 has value 0 and
    // cost 1.
    EXPECT_EQ(record.value, 9u);
    EXPECT_EQ(record.pointChange, -5);
    record.remainPoint = 20;
    record.totalPoint = 40;
    Answer(master, SQL_GAME_PROCESS_GUILDSKILL_ADD, record);
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_SKILL_ADD_RESULT), GUILD_FEATURE_DONE);
    cCSLock lock(mGame->Lock());
    const cGuild& guild = *mGuilds->FindGuild(ORDINARY);
    EXPECT_EQ(guild.SkillStep(72), 0);
    EXPECT_EQ(guild.Keep(6), 0u); // replaced, not kept
    // Step 0 adds 7 to both members at once, though only the master asked.
    EXPECT_EQ(member.player->GetStatusPlus(0), 7.0f);
    EXPECT_EQ(master.player->GetStatusPlus(0), 7.0f);
    // Another channel's second step replaces the first's add.
    const GuildSyncSkillAdd sync{{NM_GUILD, GUILD_SYNC_SKILL_ADD}, ORDINARY, 72, 1, -8, 12, 40};
    mGuilds->ApplySync(1u << 16 | 3, mGame->GetOriginId(), reinterpret_cast<const char*>(&sync), sizeof(sync), 0);
    // Step 1 needs level 3, which this guild lacks, yet it is taken over from the other channel.
    EXPECT_EQ(guild.SkillStep(72), 1);
    // 12, not 7 + 12 = 19: a skill counts with its present step alone.
    EXPECT_EQ(member.player->GetStatusPlus(0), 12.0f);
    // Leaving the guild takes its adds away with the next update.
    cGuildManager::SetPlayerGuild(*member.player, nullptr, 0);
    // The add is not taken off on the spot; the player is marked and the next recalculation leaves
    // it out.
    EXPECT_TRUE(member.player->Combat().IsStatusRecalcMarked());
}

TEST_F(GuildSkills, ThePassiveSkillsReachTheMembersByKindGuildAndLevel)
{
    cCSLock lock(mGame->Lock());
    // Separate guild objects filled from the manager's rows, so the skills entered here do not
    // touch the guilds that the manager holds.
    cGuild ordinary;
    ordinary.LoadRow(mGuilds->FindGuild(ORDINARY)->Info());
    EXPECT_TRUE(ordinary.AddKeepSkill(70, 1));  // the guild script's own: no status
    EXPECT_TRUE(ordinary.AddKeepSkill(72, 1));
    EXPECT_TRUE(ordinary.AddKeepSkill(73, 0));
    EXPECT_FALSE(ordinary.AddKeepSkill(74, 0)); // no guild skill: kept as learned, adds nothing
    cGuild beginners;
    beginners.LoadRow(mGuilds->FindGuild(BEGINNERS)->Info());
    EXPECT_TRUE(beginners.AddKeepSkill(73, 0));
    EXPECT_FALSE(beginners.AddKeepSkill(72, 5)); // past the skill's steps
    // The ordinary guild gives 12 from step 1 of skill 72 and 4 from step 0 of 73. In the beginner
    // guild 73 reaches members up to level 29, so level 30 gets nothing.
    const struct
    {
        const cGuild* guild;
        std::uint8_t level;
        std::vector<float> adds;
    } cases[] = {
        {&ordinary, 50, {12.0f, 4.0f}}, // a beginner skill reaches every member of an ordinary guild
        {&beginners, 29, {4.0f}},
        {&beginners, 30, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<float> adds;
        for (const StatusPlusAdd& add : GuildSkillStatusAdds(*c.guild, {c.level, 0, 0}))
        {
            EXPECT_EQ(add.kind, 101u);
            adds.push_back(add.value);
        }
        // The order counts too: the adds come in the order in which the skills were entered.
        EXPECT_EQ(adds, c.adds) << int(c.level);
    }
    // Guild 8, skill 72, step 5, with 2 steps in the table. The step was kept although
    // AddKeepSkill returned false, so the calculation has to check it again before using it.
    EXPECT_TRUE(Logged("cStatusCalc_Server::CalcGuildStatusSkillPassiveAdd step count [8,72,5,2]"));
}

TEST_F(GuildSkills, ABeginnerGuildLoadedOrCreatedKeepsTheBeginnerSkills)
{
    cCSLock lock(mGame->Lock());
    sGuildSelectRecord loaded{};
    // A reload, so the row can be given in without a StartLoad before it.
    loaded.restore = 1;
    loaded.guild.guildIdx = 21;
    loaded.guild.kind = GUILD_KIND_BEGINNER;
    mGuilds->GuildRowLoaded(loaded, true, 0);
    sGuildInfo created{};
    created.guildIdx = 22;
    created.kind = GUILD_KIND_BEGINNER;
    sGuildUserInfo first{};
    first.characterIdx = 31;
    first.grade = GUILD_GRADE_MEMBER;
    ASSERT_TRUE(mGuilds->AddBeginnerGuild(created, first));
    // 21 came from a database row and 22 from a founding; both ways must end with the same skills.
    for (const std::uint32_t guildIdx : {21u, 22u})
    {
        const cGuild* guild = mGuilds->FindGuild(guildIdx);
        ASSERT_NE(guild, nullptr) << guildIdx;
        // Skills 73 and 74 are the kind 2 rows of the guild script, and each is entered at step 0
        // without anybody learning it.
        EXPECT_EQ(guild->SkillStep(73), 0) << guildIdx;
        EXPECT_EQ(guild->SkillStep(74), 0) << guildIdx; // listed, though no guild skill of the skill tables
    }
    EXPECT_TRUE(Logged("FAIL - SQL_GAME_PROCESS_GUILD_SELECT - GUILD_IDX(=21), RESTORE(=1)"));
}

TEST_F(GuildRequests, AnInvitedPlayerNotYetInTheWorldIsRefused)
{
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& away = Player(15, u"Away", 20);
    {
        cCSLock lock(mGame->Lock());
        // The player stays connected and can be found by name, but is no longer counted as being
        // in the world.
        away.player->ClearGameIn();
    }
    EXPECT_EQ(Invite(master, u"Away"), GUILD_INVITE_REFUSED);
    cCSLock lock(mGame->Lock());
    // A refusal after the player was found must leave nothing open, or the master could not invite
    // anybody else.
    EXPECT_FALSE(mGuilds->IsInvitePending(11));
}

TEST_F(GuildRequests, OnlyTheMasterChangesTheStorageSettingsAndNotWhileItsMoneyIsLocked)
{
    Speaker& loner = Player(10, u"Lone", 40);
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& officer = Player(12, u"Offi", 40, ORDINARY, GUILD_GRADE_OFFICER);
    // Limit 1,000, money grade 2 and item grade 3; in the table of refusals these same values
    // serve as the request that changes nothing.
    const GuildStorageSettings current{1'000, 2, 3};
    {
        cCSLock lock(mGame->Lock());
        sGuildInfo& info = mGuilds->FindGuild(ORDINARY)->Info();
        info.invenLimit = current.limit;
        info.moneyGrade = current.moneyGrade;
        info.itemGrade = current.itemGrade;
    }
    // Reads a single result and suits only the refusals; a change that is accepted is answered
    // after the database.
    const auto change = [&](Speaker& who, GuildStorageSettings settings) {
        Say(who, Bytes(MsgGuildStorageSettingsReq{{NM_GUILD, NM_GUILD_STORAGE_SETTINGS_REQ}, 0, settings}));
        return Code(who, NM_GUILD, NM_GUILD_STORAGE_SETTINGS_RESULT);
    };
    const GuildStorageSettings wanted{5'000, 1, 6};
    EXPECT_EQ(change(loner, wanted), GUILD_FEATURE_REFUSED);
    EXPECT_EQ(change(officer, wanted), GUILD_FEATURE_NOT_MASTER);
    EXPECT_EQ(change(master, current), GUILD_SETTINGS_UNCHANGED);
    {
        // Withdrawals reaching the limit lock the storage money for 600 s.
        cCSLock lock(mGame->Lock());
        // One withdrawal of 1,000 against a limit of 1,000: reaching the limit is enough, it need
        // not be passed.
        mGuilds->FindGuild(ORDINARY)->CountWithdrawal(current.limit, guildhere::Tick());
    }
    EXPECT_EQ(change(master, wanted), GUILD_SETTINGS_LOCKED);
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_GUILDINVEN_GRADE).empty());
    {
        // A lock that ended a moment ago.
        cCSLock lock(mGame->Lock());
        // Counted as of MONEY_LOCK_MS + 1 ms ago, so the lock that starts then ended one
        // millisecond ago and the test does not have to wait for it.
        mGuilds->FindGuild(ORDINARY)->CountWithdrawal(0, guildhere::Tick() - cGuild::MONEY_LOCK_MS - 1);
    }

    // Posted; the database's refusal changes nothing, its consent is kept, told and mirrored.
    Say(master, Bytes(MsgGuildStorageSettingsReq{{NM_GUILD, NM_GUILD_STORAGE_SETTINGS_REQ}, 0, wanted}));
    auto record = TakePost<sGuildStorageSettingsRecord>(SQL_GAME_PROCESS_GUILDINVEN_GRADE);
    EXPECT_EQ(record.guildIdx, static_cast<std::int32_t>(ORDINARY));
    EXPECT_EQ(record.limit, wanted.limit);
    EXPECT_EQ(record.moneyGrade, wanted.moneyGrade);
    EXPECT_EQ(record.itemGrade, wanted.itemGrade);
    record.result = 1;
    Answer(master, SQL_GAME_PROCESS_GUILDINVEN_GRADE, record);
    // Unlike the day check, the database's code reaches the client unchanged.
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_STORAGE_SETTINGS_RESULT), 1u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mGuilds->FindGuild(ORDINARY)->Info().invenLimit, current.limit);
        EXPECT_TRUE(mSyncs.empty());
    }
    record.result = 0;
    Answer(master, SQL_GAME_PROCESS_GUILDINVEN_GRADE, record);
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_STORAGE_SETTINGS_RESULT), GUILD_FEATURE_DONE);
    // The officer reads it: members are told about the new settings, while the master has his
    // result.
    const auto told = officer.client->ReadMessage(NM_GUILD, NM_GUILD_STORAGE_SETTINGS);
    ASSERT_TRUE(told);
    ASSERT_EQ(told->payload.size(), sizeof(MsgGuildStorageSettings));
    EXPECT_EQ(As<MsgGuildStorageSettings>(*told).settings.limit, wanted.limit);
    EXPECT_EQ(As<MsgGuildStorageSettings>(*told).settings.itemGrade, wanted.itemGrade);
    cCSLock lock(mGame->Lock());
    const sGuildInfo& info = mGuilds->FindGuild(ORDINARY)->Info();
    EXPECT_EQ(info.invenLimit, wanted.limit);
    EXPECT_EQ(info.moneyGrade, wanted.moneyGrade);
    EXPECT_EQ(info.itemGrade, wanted.itemGrade);
    ASSERT_EQ(mSyncs.size(), 1u);
    EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_STORAGE_SETTINGS);
    EXPECT_EQ(mSyncs[0].size(), sizeof(GuildSyncStorageSettings));
}

TEST_F(GuildRequests, TheMasterRegistersAMarkThatThoseAroundSeeAndAnyoneMayAskFor)
{
    Speaker& loner = Player(10, u"Lone", 40);
    Speaker& master = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& officer = Player(12, u"Offi", 40, ORDINARY, GUILD_GRADE_OFFICER);
    Speaker& sprout = Player(13, u"Sprt", 20, BEGINNERS, GUILD_GRADE_MASTER);
    MsgGuildMarkUpdateReq request{{NM_GUILD, NM_GUILD_MARK_UPDATE_REQ}, {}};
    // A pattern with differing bytes that wraps at 256: index 1 gives 7, index 37 gives 259 and is
    // stored as 3. Swapped or missing bytes then show in the comparisons.
    for (std::size_t i = 0; i < sizeof(request.mark); ++i)
        request.mark[i] = static_cast<std::uint8_t>(i * 7);
    // Being a master does not help in a beginner guild, which can have no mark; in the ordinary
    // guild it is the grade that is missing.
    const struct
    {
        Speaker* who;
        std::uint32_t code;
    } refusals[] = {{&loner, GUILD_FEATURE_REFUSED},
                    {&sprout, GUILD_FEATURE_REFUSED},
                    {&officer, GUILD_FEATURE_NOT_MASTER}};
    for (const auto& test : refusals)
    {
        Say(*test.who, Bytes(request));
        EXPECT_EQ(Code(*test.who, NM_GUILD, NM_GUILD_MARK_UPDATE_RESULT), test.code);
    }
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_GUILDMARK_UPDATE).empty());

    // Posted with the request's time; a second one waits for the first's answer.
    const std::time_t asked = std::time(nullptr);
    Say(master, Bytes(request));
    Say(master, Bytes(request));
    // The first request is still open, so this result belongs to the second one.
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_MARK_UPDATE_RESULT), GUILD_FEATURE_REFUSED);
    auto record = TakePost<sGuildMarkUpdateRecord>(SQL_GAME_PROCESS_GUILDMARK_UPDATE);
    EXPECT_EQ(record.guildIdx, static_cast<std::int32_t>(ORDINARY));
    EXPECT_GE(CalendarSeconds(record.date), asked);
    EXPECT_EQ(0, std::memcmp(record.mark, request.mark, sizeof(record.mark)));

    // The database's refusal stores nothing; its consent keeps the mark and shows its date on the master to those
    // around him, and mirrors it.
    record.result = 1;
    Answer(master, SQL_GAME_PROCESS_GUILDMARK_UPDATE, record);
    EXPECT_EQ(Code(master, NM_GUILD, NM_GUILD_MARK_UPDATE_RESULT), GUILD_FEATURE_REFUSED);
    {
        cCSLock lock(mGame->Lock());
        // Byte 1 is checked because byte 0 of the pattern is 0 and would look the same stored or
        // not; a stored byte 1 would be 7.
        EXPECT_EQ(mGuilds->FindGuild(ORDINARY)->Info().mark[1], 0);
        EXPECT_TRUE(mSyncs.empty());
    }
    Say(master, Bytes(request));
    // The refusal has closed the earlier request, otherwise this one would have been turned away
    // like the second above.
    record = TakePost<sGuildMarkUpdateRecord>(SQL_GAME_PROCESS_GUILDMARK_UPDATE);
    // A date unlike the request's own, to show that the one in the answer is kept and shown.
    record.date = {2026, 3, 4, 5, 6, 7, 0};
    record.result = 0;
    Answer(master, SQL_GAME_PROCESS_GUILDMARK_UPDATE, record);
    // Lone belongs to no guild and sees it because she stands 10 units from the master; the date
    // goes out by nearness, not by membership.
    const auto shown = loner.client->ReadMessage(NM_PLAYER, NM_PLAYER_GUILD_MARK_DATE);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->payload.size(), sizeof(MsgPlayerGuildMarkDate));
    const auto date = As<MsgPlayerGuildMarkDate>(*shown);
    EXPECT_EQ(date.objectId, 11u);
    EXPECT_EQ(date.markValid, 1);
    // The year is counted from 1900: 2026 - 1900 = 126. Field 3 is the day.
    EXPECT_EQ(date.markDate.fields[5], 126); // years since 1900
    EXPECT_EQ(date.markDate.fields[3], 4);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(0, std::memcmp(mGuilds->FindGuild(ORDINARY)->Info().mark, request.mark, sizeof(request.mark)));
        // The refused attempt was not mirrored, so the single body belongs to the second.
        ASSERT_EQ(mSyncs.size(), 1u);
        EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_MARK);
        EXPECT_EQ(mSyncs[0].size(), sizeof(GuildSyncMark));
    }

    // Anyone may ask for an ordinary guild's mark; a beginner guild has none.
    Say(loner, Bytes(MsgGuildMarkReq{{NM_GUILD, NM_GUILD_MARK_REQ}, BEGINNERS}));
    EXPECT_EQ(Code(loner, NM_GUILD, NM_GUILD_MARK_RESULT), GUILD_FEATURE_REFUSED);
    Say(loner, Bytes(MsgGuildMarkReq{{NM_GUILD, NM_GUILD_MARK_REQ}, ORDINARY}));
    const auto mark = loner.client->ReadMessage(NM_GUILD, NM_GUILD_MARK_RESULT);
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->payload.size(), sizeof(MsgGuildMark));
    EXPECT_EQ(As<MsgGuildMark>(*mark).guildIdx, ORDINARY);
    EXPECT_EQ(0, std::memcmp(As<MsgGuildMark>(*mark).mark, request.mark, sizeof(request.mark)));
}

namespace
{
// Two ordinary guilds that may ally (union capacity 1 each): ORDINARY (master Mara) and ELMS (master Elda).
constexpr std::uint32_t ELMS = 9;

// Both ordinary guilds start without room for a union; a test grants it with Capacities(). A union
// request goes from one master to the other, whose answer is what reaches the database.
class GuildUnions : public GuildRequests
{
protected:
    void SetUp() override
    {
        GuildRequests::SetUp();
        AddGuild(ELMS, 0, 20, u"Elms");
    }
    void Capacities(std::uint32_t own, std::uint32_t other)
    {
        cCSLock lock(mGame->Lock());
        // Slot 3 of the kept values is the number of unions a guild may have. It is the slot that
        // skill 70 fills in the skill tests.
        mGuilds->FindGuild(ORDINARY)->SetKeep(3, own);
        mGuilds->FindGuild(ELMS)->SetKeep(3, other);
    }
    // A union invitation naming `name` (its units as sent, without terminator).
    std::uint32_t InviteUnion(Speaker& inviter, const std::u16string& name)
    {
        // The name follows the head as bare 16-bit units, so its length is known just from the
        // frame; four letters make 8 bytes.
        Say(inviter, Bytes(MsgHead{NM_GUILD, NM_GUILD_UNION_INVITE_REQ}) +
                         std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2));
        return Code(inviter, NM_GUILD, NM_GUILD_UNION_INVITE_RESULT);
    }
    // Returns the answering master's own result. For an acceptance that comes after the database's
    // answer, so the test sends that one itself.
    std::uint32_t AnswerUnion(Speaker& master, std::uint8_t answer)
    {
        Say(master, Bytes(MsgGuildByteReq{{NM_GUILD, NM_GUILD_UNION_ANSWER_REQ}, answer}));
        return Code(master, NM_GUILD, NM_GUILD_UNION_ANSWER_RESULT);
    }
    bool Allied(std::uint32_t guild, std::uint32_t other)
    {
        cCSLock lock(mGame->Lock());
        // Looks from one guild's side only; the tests ask both ways, since each guild keeps its
        // own list.
        return mGuilds->FindGuild(guild)->IsAllied(other);
    }
};
} // namespace

TEST_F(GuildUnions, InvitationRefusalsUpToTheUnionCapacities)
{
    Speaker& loner = Player(10, u"Lone", 40);
    Speaker& mara = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& officer = Player(12, u"Offi", 40, ORDINARY, GUILD_GRADE_OFFICER);
    // The order of the checks shows here: guild and grade of the asker, then whether the named
    // guild exists and is not his own, and then the room for unions.
    const struct
    {
        Speaker* who;
        std::u16string name;
        std::uint32_t code;
    } cases[] = {
        {&loner, u"Elms", GUILD_FEATURE_REFUSED},   {&officer, u"Elms", GUILD_FEATURE_NOT_MASTER},
        {&mara, u"Nope", GUILD_UNION_NO_GUILD},     {&mara, u"Oaks", GUILD_FEATURE_REFUSED},
        {&mara, u"Elms", GUILD_UNION_FULL},         // no union capacity yet
    };
    for (const auto& test : cases)
        EXPECT_EQ(InviteUnion(*test.who, test.name), test.code) << std::string(test.name.begin(), test.name.end());
    // The asker now has room and the other guild none, which has a code of its own.
    Capacities(1, 0);
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_UNION_OTHER_FULL);
    Capacities(1, 1);
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_FEATURE_REFUSED); // its master is not here
    {
        cCSLock lock(mGame->Lock());
        // A union with 77 uses up the one place that Elms has. The guild need not be held here to
        // count.
        mGuilds->FindGuild(ELMS)->AddUnion(77);
    }
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_UNION_OTHER_FULL);
    cCSLock lock(mGame->Lock());
    // Mara was refused each time, and not one of those attempts may leave an invitation open.
    EXPECT_FALSE(mGuilds->IsInvitePending(11));
}

TEST_F(GuildUnions, TheNameIsReadToTheFramesEndAndCutAtThirtyCharacters)
{
    Speaker& mara = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Capacities(1, 1);
    // 44 characters are cut to 30, which still differ from the stored name, so the cut does not
    // turn it into a match with Elms.
    EXPECT_EQ(InviteUnion(mara, u"Elms" + std::u16string(40, u'x')), GUILD_UNION_NO_GUILD);
    {
        // A stored name of 30 characters is found from a longer one.
        cCSLock lock(mGame->Lock());
        sGuildInfo row{};
        row.guildIdx = 12;
        Name(row.name, std::u16string(30, u'L').c_str());
        row.level = 1;
        ASSERT_TRUE(mGuilds->AddLoadedGuild(row, 0));
    }
    // 31 letters are cut to 30 and match. The new guild has no room for unions, and that refusal
    // shows it was found; a miss would have given GUILD_UNION_NO_GUILD.
    EXPECT_EQ(InviteUnion(mara, std::u16string(31, u'L')), GUILD_UNION_OTHER_FULL);
    // Without terminator in the frame the name ends with the frame (its master is not here).
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_FEATURE_REFUSED);
}

TEST_F(GuildUnions, AnAcceptedUnionIsConfirmedToldToBothGuildsAndBrokenAgain)
{
    Speaker& mara = Player(11, u"Mara", 40, ORDINARY, GUILD_GRADE_MASTER);
    Speaker& mesk = Player(13, u"Mesk", 40, ORDINARY, GUILD_GRADE_MEMBER);
    Speaker& elda = Player(21, u"Elda", 40, ELMS, GUILD_GRADE_MASTER);
    Capacities(1, 1);

    // Refused once: both masters are told.
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_FEATURE_DONE);
    const auto invited = elda.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_INVITED);
    ASSERT_TRUE(invited);
    ASSERT_EQ(invited->payload.size(), sizeof(MsgGuildUnionInvited));
    EXPECT_EQ(std::u16string(As<MsgGuildUnionInvited>(*invited).guildName), u"Oaks");
    // The repeat does not disturb the open invitation, which Elda can still answer in the next
    // step.
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_UNION_PENDING);
    EXPECT_EQ(AnswerUnion(elda, GUILD_ANSWER_REFUSE), GUILD_UNION_ANSWERED_REFUSED);
    // The refusal goes to both sides under different codes, and it clears the way for the next
    // invitation.
    EXPECT_EQ(Code(mara, NM_GUILD, NM_GUILD_UNION_INVITE_RESULT), GUILD_UNION_DECLINED);

    // Accepted: posted for the answering guild; a waiting time answers both with its end.
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_FEATURE_DONE);
    Say(elda, Bytes(MsgGuildByteReq{{NM_GUILD, NM_GUILD_UNION_ANSWER_REQ}, GUILD_ANSWER_ACCEPT}));
    auto record = TakePost<sGuildUnionAddRecord>(SQL_GAME_PROCESS_GUILDUNION_ADD);
    // The answering guild is the first of the pair and the inviting guild the other, as the
    // acceptance makes the request.
    EXPECT_EQ(record.guildIdx, static_cast<std::int32_t>(ELMS));
    EXPECT_EQ(record.otherIdx, static_cast<std::int32_t>(ORDINARY));
    record.result = GUILD_UNION_WAITING;
    record.until = {2030, 1, 2, 3, 4, 5, 0};
    Answer(elda, SQL_GAME_PROCESS_GUILDUNION_ADD, record);
    const auto waiting = elda.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_ANSWER_RESULT);
    // For a waiting time the reply is longer than a plain result, since it also carries when the
    // waiting ends.
    ASSERT_TRUE(waiting && waiting->payload.size() == sizeof(MsgGuildInviteBlocked));
    EXPECT_EQ(As<MsgGuildInviteBlocked>(*waiting).code, GUILD_UNION_WAITING);
    EXPECT_EQ(As<MsgGuildInviteBlocked>(*waiting).until, CalendarSeconds(record.until));
    const auto told = mara.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_INVITE_RESULT);
    ASSERT_TRUE(told && told->payload.size() == sizeof(MsgGuildInviteBlocked));
    // The inviter gets a different code from the answering master, with the same kind of message.
    EXPECT_EQ(As<MsgGuildInviteBlocked>(*told).code, GUILD_UNION_WAIT);
    EXPECT_FALSE(Allied(ORDINARY, ELMS));

    // The same post is answered again, now with consent, as if no waiting time had applied.
    record.result = 0;
    Answer(elda, SQL_GAME_PROCESS_GUILDUNION_ADD, record);
    EXPECT_EQ(Code(elda, NM_GUILD, NM_GUILD_UNION_ANSWER_RESULT), GUILD_FEATURE_DONE);
    // Mesk is no master and took no part in the agreement; the ally's data goes to ordinary
    // members too.
    const auto gained = mesk.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_ADDED);
    ASSERT_TRUE(gained && gained->payload.size() == sizeof(MsgGuildUnionAdded));
    EXPECT_EQ(As<MsgGuildUnionAdded>(*gained).ally.guildIdx, ELMS);
    ASSERT_TRUE(elda.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_ADDED));
    EXPECT_TRUE(Allied(ORDINARY, ELMS) && Allied(ELMS, ORDINARY));
    {
        cCSLock lock(mGame->Lock());
        ASSERT_EQ(mSyncs.size(), 1u);
        EXPECT_EQ(SyncProtocol(0), GUILD_SYNC_UNION_ADD);
    }
    // A full guild invites no more.
    EXPECT_EQ(InviteUnion(mara, u"Elms"), GUILD_UNION_ALLIED);

    // The ally's details, at most every 30 s unless forced.
    Say(mesk, Bytes(MsgGuildUnionInfoReq{{NM_GUILD, NM_GUILD_UNION_INFO_REQ}, ELMS, 0}));
    const auto details = mesk.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_INFO);
    ASSERT_TRUE(details);
    // The fixed part and one entry per member follow each other; Elms has just Elda, so there is
    // one.
    ASSERT_EQ(details->payload.size(), sizeof(MsgGuildUnionInfo) + sizeof(GuildMemberEntry));
    EXPECT_EQ(As<MsgGuildUnionInfo>(*details).memberCount, 1);
    Say(mesk, Bytes(MsgGuildUnionInfoReq{{NM_GUILD, NM_GUILD_UNION_INFO_REQ}, ELMS, 0}));
    // The refusal comes under the same protocol as the details and can be told apart by its length
    // and code.
    EXPECT_EQ(Code(mesk, NM_GUILD, NM_GUILD_UNION_INFO), GUILD_UNION_INFO_TOO_SOON);
    // The last field set to 1 forces the answer, although the 30 seconds have not passed.
    Say(mesk, Bytes(MsgGuildUnionInfoReq{{NM_GUILD, NM_GUILD_UNION_INFO_REQ}, ELMS, 1}));
    const auto forced = mesk.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_INFO);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->payload.size(), sizeof(MsgGuildUnionInfo) + sizeof(GuildMemberEntry));

    // Broken by either master.
    Say(mara, Bytes(MsgGuildMarkReq{{NM_GUILD, NM_GUILD_UNION_BREAK_REQ}, 77}));
    EXPECT_EQ(Code(mara, NM_GUILD, NM_GUILD_UNION_BREAK_RESULT), GUILD_UNION_NOT_ALLIED);
    // This request shares its layout with the one for a mark, a head and a guild index, so that
    // struct is used for the break as well.
    Say(mesk, Bytes(MsgGuildMarkReq{{NM_GUILD, NM_GUILD_UNION_BREAK_REQ}, ELMS}));
    EXPECT_EQ(Code(mesk, NM_GUILD, NM_GUILD_UNION_BREAK_RESULT), GUILD_FEATURE_NOT_MASTER);
    Say(mara, Bytes(MsgGuildMarkReq{{NM_GUILD, NM_GUILD_UNION_BREAK_REQ}, ELMS}));
    // Taken from the side of Mara's guild, so the other one in the record is Elms. A break needs
    // no consent from the other master.
    auto broken = TakePost<sGuildUnionBreakRecord>(SQL_GAME_PROCESS_GUILDUNION_BREAK);
    EXPECT_EQ(broken.otherIdx, static_cast<std::int32_t>(ELMS));
    broken.result = 0;
    Answer(mara, SQL_GAME_PROCESS_GUILDUNION_BREAK, broken);
    EXPECT_EQ(Code(mara, NM_GUILD, NM_GUILD_UNION_BREAK_RESULT), GUILD_FEATURE_DONE);
    const auto lost = elda.client->ReadMessage(NM_GUILD, NM_GUILD_UNION_BROKEN);
    ASSERT_TRUE(lost && lost->payload.size() == sizeof(MsgGuildValue));
    // Elda is told the index of the guild she lost, the opposite of what the request named.
    EXPECT_EQ(As<MsgGuildValue>(*lost).value, ORDINARY);
    EXPECT_FALSE(Allied(ORDINARY, ELMS) || Allied(ELMS, ORDINARY));
    cCSLock lock(mGame->Lock());
    // Entry 0 is the union's start from above; the two refused breaks added nothing.
    ASSERT_EQ(mSyncs.size(), 2u);
    EXPECT_EQ(SyncProtocol(1), GUILD_SYNC_UNION_BREAK);
}
