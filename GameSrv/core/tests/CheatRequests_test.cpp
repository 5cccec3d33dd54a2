// A game master's commands through the dispatcher: on a named character (summon, freeze and release, find, inspect),
// on himself (hiding, moves), and those the database answers, posted as their records say.
#include <cstring>

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/world/ObjectState.h"

namespace
{
// Each test has a game master and another character standing apart from him in one game. Say sends
// a request as raw bytes over the master's connection. The outcome is then read from the messages
// a client received, from the player object under the game lock, or from the records posted for
// the database.
class CheatRequestsTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        mMaster = &GameMaster(901, 51);
        mTarget = &Join(902, 52, u"Target", 6500.0f, 6000.0f);
    }
    Speaker& GameMaster(std::uint32_t memberIdx, std::uint32_t characterIdx)
    {
        // The last digit of the character index tells the masters apart: 51 gives Master1 and 53
        // gives Master3. Indices ten apart would share a name.
        const std::u16string name = u"Master" + std::u16string(1, static_cast<char16_t>(u'0' + characterIdx % 10));
        Speaker& master = Join(memberIdx, characterIdx, name.c_str());
        cCSLock lock(mGame->Lock());
        // The level is set only after Join, so it has to be in place before this master sends his
        // first request. The lock ends with the function, before a test calls Say.
        GetClientInfo(master.connection).slevel = 1;
        return master;
    }
    static std::string Named(std::uint8_t protocol, const std::u16string& name, std::uint32_t value = 0)
    {
        // The empty braces zero the name. copy() adds no terminator, so these zeros are what ends
        // a shorter name; of a longer one it writes at most CHARACTER_NAME_UNITS units.
        MsgCheatNameValueReq request{{NM_CHEAT, protocol}, {}, value};
        name.copy(request.name, CHARACTER_NAME_UNITS);
        return Bytes(request);
    }
    // The code of the master's next name reply on `protocol`; -1 when none came.
    std::int64_t NameReply(std::uint8_t protocol)
    {
        const auto frame = mMaster->client->ReadMessage(NM_CHEAT, protocol);
        // The size is checked before the record is read, so a reply of another shape also gives -1
        // and cannot pass for code 0.
        if (!frame || frame->payload.size() != sizeof(MsgCheatNameReply))
            return -1;
        return RecordAt<MsgCheatNameReply>(*frame)->code;
    }
    // The protocol of the speaker's next NM_CHEAT message; -1 when none came.
    static int NextCheat(Speaker& speaker)
    {
        // Messages of other categories are read and dropped, so a later read on this client no
        // longer finds them. The casts to an unsigned byte keep values from 128 up from turning
        // negative where char is signed.
        for (;;)
        {
            const auto next = speaker.client->Read();
            if (!next || next->payload.size() < 2)
                return -1;
            if (static_cast<std::uint8_t>(next->payload[0]) == NM_CHEAT)
                return static_cast<std::uint8_t>(next->payload[1]);
        }
    }
    // The record of the last post of `code`.
    template <class Record>
    std::optional<Record> LastPosted(std::uint32_t code)
    {
        const std::vector<PerIoContext*> posts = Posted(code);
        if (posts.empty())
            return std::nullopt;
        // memcpy takes the record out of the raw post buffer whatever its alignment, which
        // requires Record to be trivially copyable. The returned copy does not depend on the post
        // any more.
        Record record;
        std::memcpy(&record, posts.back()->buffer, sizeof(record));
        return record;
    }

    // Both point to speakers that Join returned by reference and are not freed here. mMaster is
    // used after further joins, so an earlier speaker must keep its address when another one is
    // added.
    Speaker* mMaster = nullptr;
    Speaker* mTarget = nullptr;
};
} // namespace

// The same request is sent twice. While the target is in the stop state it is refused with 2 and
// he stays at x 6500; once he is idle it gives 0 and takes him the 500 units to x 6000.
TEST_F(CheatRequestsTest, ASummonBringsOnlyAStandingOrWalkingCharacter)
{
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mTarget->player->States().ChangeState(eOBJECT_STATE_STOP, 0));
    }
    Say(*mMaster, Named(NM_CHEAT_SUMMON, u"Target"));
    EXPECT_EQ(NameReply(NM_CHEAT_SUMMON_DONE), 2);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mTarget->player->GetX(), 6500.0f);
        ASSERT_TRUE(mTarget->player->States().ChangeState(eOBJECT_STATE_IDLE, 0));
    }
    Say(*mMaster, Named(NM_CHEAT_SUMMON, u"Target"));
    EXPECT_EQ(NameReply(NM_CHEAT_SUMMON_DONE), 0);
    // The summoned character's own client is told of the move as well; index 52 shows that the
    // notice is about him.
    const auto moved = mTarget->client->ReadMessage(NM_CHEAT, NM_CHEAT_POSITION);
    ASSERT_TRUE(moved);
    const auto notice = RecordAt<MsgCheatPosition>(*moved);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->characterIdx, 52u);
    EXPECT_EQ(notice->x, 6000.0f);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mTarget->player->GetX(), 6000.0f);
}

TEST_F(CheatRequestsTest, AFreezeHoldsTheCharacterUntilReleasedOnce)
{
    Say(*mMaster, Named(NM_CHEAT_FREEZE, u"Target", 60'000));
    EXPECT_EQ(NameReply(NM_CHEAT_FREEZE_DONE), 0);
    // Code 0 alone does not prove a freeze, since the last request of this test gets it for a name
    // nobody bears. The target's own message, his stop state and his invincibility prove it.
    EXPECT_EQ(ResultOf(*mTarget, NM_CHEAT, NM_CHEAT_FROZEN), 0);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mTarget->player->States().GetStopState(), eSTOP_GM_STOP);
        EXPECT_TRUE(mTarget->player->Death().IsInvincible());
    }
    Say(*mMaster, Named(NM_CHEAT_UNFREEZE, u"Target"));
    EXPECT_EQ(NameReply(NM_CHEAT_UNFREEZE_DONE), 0);
    EXPECT_EQ(ResultOf(*mTarget, NM_CHEAT, NM_CHEAT_UNFROZEN), 0);
    Say(*mMaster, Named(NM_CHEAT_UNFREEZE, u"Target"));
    EXPECT_EQ(NameReply(NM_CHEAT_UNFREEZE_DONE), 2) << "not frozen any more";
    // Nobody of the name: the game master is still answered.
    Say(*mMaster, Named(NM_CHEAT_FREEZE, u"Nobody", 1'000));
    EXPECT_EQ(NameReply(NM_CHEAT_FREEZE_DONE), 0);
}

TEST_F(CheatRequestsTest, FindAndInspectReadTheNamedCharacter)
{
    Say(*mMaster, Named(NM_CHEAT_FIND, u"Target"));
    const auto found = mMaster->client->ReadMessage(NM_CHEAT, NM_CHEAT_FOUND);
    ASSERT_TRUE(found);
    const auto where = RecordAt<MsgCheatFound>(*found);
    ASSERT_TRUE(where);
    EXPECT_EQ(where->x, 6500.0f);
    EXPECT_EQ(where->y, 6000.0f);

    Say(*mMaster, Named(NM_CHEAT_INSPECT, u"Target"));
    const auto inspected = mMaster->client->ReadMessage(NM_CHEAT, NM_CHEAT_INSPECT_DONE);
    ASSERT_TRUE(inspected);
    // The asserted size guards the record, which is used below without a check of its own. An
    // unknown name is answered on the same protocol, with result 1 instead of 0.
    ASSERT_EQ(inspected->payload.size(), sizeof(MsgCheatInspect));
    const auto state = RecordAt<MsgCheatInspect>(*inspected);
    EXPECT_EQ(state->result, 0u);
    EXPECT_EQ(state->state, eOBJECT_STATE_IDLE);
    // The mask leaves other bits of completeData out of the comparison, so they may be set without
    // failing the test.
    EXPECT_EQ(state->completeData & COMPLETE_IN_WORLD, COMPLETE_IN_WORLD) << "the session's own words";
    Say(*mMaster, Named(NM_CHEAT_INSPECT, u"Nobody"));
    EXPECT_EQ(RefusalOf(*mMaster, NM_CHEAT, NM_CHEAT_INSPECT_DONE), 1);
}

TEST_F(CheatRequestsTest, HidingIsAnsweredOnlyWhenItChangesAndADeadMasterDoesNotMove)
{
    Say(*mMaster, Bytes(MsgCheatFlag{{NM_CHEAT, NM_CHEAT_HIDE}, 1}));
    const auto hidden = mMaster->client->ReadMessage(NM_CHEAT, NM_CHEAT_GM_HIDE);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(RecordAt<MsgCheatFlag>(*hidden)->value, 1);
    // A move while hidden is told to him alone; hiding again changes nothing and is not answered.
    Say(*mMaster, Bytes(MsgCheatFlag{{NM_CHEAT, NM_CHEAT_HIDE}, 1}));
    Say(*mMaster, Bytes(MsgCheatMoveReq{{NM_CHEAT, NM_CHEAT_MOVE}, {}, 6100.0f, 6000.0f}));
    // NextCheat returns the first NM_CHEAT message of whatever protocol, so a second hiding answer
    // would turn up here instead of the position.
    EXPECT_EQ(NextCheat(*mMaster), NM_CHEAT_POSITION) << "no second hiding answer came first";
    EXPECT_TRUE(NothingBefore(*mTarget)) << "the hidden master's move is not told around";
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mMaster->player->States().ChangeState(eOBJECT_STATE_DIE, 0));
    }
    Say(*mMaster, Bytes(MsgCheatMoveReq{{NM_CHEAT, NM_CHEAT_MOVE}, {}, 6200.0f, 6000.0f}));
    EXPECT_EQ(RefusalOf(*mMaster, NM_CHEAT, NM_CHEAT_MOVE_FAIL), 1);
}

TEST_F(CheatRequestsTest, KicksAndBlocksArePostedWithTheCutNameAndTheirSeconds)
{
    // The name has 17 units; the posted record holds the first 16, without the X.
    Say(*mMaster, Named(NM_CHEAT_KICK, u"Longer0123456789X"));
    const auto kick = LastPosted<sCharacterGmKickRecord>(SQL_GAME_PROCESS_CHARACTER_GM_KICK_SELECT);
    ASSERT_TRUE(kick);
    EXPECT_EQ(std::u16string(kick->name), u"Longer0123456789");
    EXPECT_EQ(kick->state, -1);

    // A connection's posts run one at a time: each of these comes from a game master of its own.
    Speaker& blocker = GameMaster(903, 53);
    // The request's value of 10 is posted as 600 seconds, so it counts minutes. The record names
    // the master by his character index, 53, not by his member index, 903.
    Say(blocker, Named(NM_CHEAT_BLOCK_REQ, u"Target", 10));
    const auto block = LastPosted<sCharacterBlockInsertRecord>(SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->seconds, 600);
    EXPECT_EQ(block->gmIdx, 53);
    // A release is posted as the same insert as a block, with 0 seconds. That is why the count
    // below is 2: one post for the block and one for the release.
    Say(GameMaster(904, 54), Named(NM_CHEAT_RELEASE_REQ, u"Target"));
    const auto release = LastPosted<sCharacterBlockInsertRecord>(SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->seconds, 0);
    EXPECT_EQ(Posted(SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT).size(), 2u);
}
