/*
 * Checks the exact bytes a monster puts on the wire when it appears, moves, is pushed, speaks or
 * dies. Expected messages are built field by field with Bytes and compared with what gBroadcasts
 * recorded for those around the monster, or cSendRecorder for a single receiver. Two monsters
 * share index 77, position and direction: the placed one from m() and the registered one from
 * Bearer(), so Record describes both. Broadcasts pile up during a test, so the list is cleared
 * before messages are counted.
 */
#include <cstring>

#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// Little-endian bytes of a message, field by field.
class Bytes
{
public:
    // Returning the object lets a message be written as one chain in wire order; the parameter
    // type fixes each field's width.
    Bytes& u8(std::uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return Raw(&v, 2); }
    Bytes& u32(std::uint32_t v) { return Raw(&v, 4); }
    Bytes& f32(float v) { return Raw(&v, 4); }
    std::vector<std::uint8_t> data;

private:
    // Copies the value's memory as it stands, so the byte order is the host's: on a little-endian
    // machine u16(120) appends 120, 0.
    Bytes& Raw(const void* v, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(v);
        data.insert(data.end(), p, p + n);
        return *this;
    }
};

class MonsterMessages : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        Place(monsters[0], 77, 12000.0f, 12000.0f);
        // Record expects this same 0.5 in its direction field.
        m().SetDirection(0.5f);
    }
    cRecordingMonster& m() { return monsters[0]; }

    // The monster of the world's registry (the skill manager finds bearers there), standing where the placed
    // one stands.
    cMonster& Bearer()
    {
        // Reusing the registered monster lets repeated Bear calls add to one influence list.
        if (cMonster* registered = objects.GetMonster(77))
            return *registered;
        cMonster* registered = objects.AddMonster(77, TEST_MONSTER, 0, 1, 0);
        EXPECT_NE(registered, nullptr);
        registered->SetPosition(12000.0f, 12000.0f);
        registered->SetDirection(0.5f);
        return *registered;
    }
    // It bears an influence of the sample table, cast by itself; its unique index.
    std::uint32_t Bear(std::uint32_t influenceIdx)
    {
        cMonster& bearer = Bearer();
        EXPECT_TRUE(skillManager.Influences().AddInfluence(bearer.GetObjectKey(), bearer.GetObjectKey(),
                                                           influenceIdx, 0, 0));
        const std::vector<std::uint32_t>& borne = bearer.GetInfluenceList()->Indexes();
        // Relies on a new influence standing at the back of the list; 0 means that none is borne.
        return borne.empty() ? 0 : borne.back();
    }
    cSkillManager skillManager;

    // The monster record of the appearance and sight-in messages.
    Bytes Record(Bytes bytes)
    {
        // Appends 41 bytes. With the two leading bytes and the u16 influence count that callers
        // add, a record without influences is 45 bytes. The values 80, 80 and 0, 0 match what
        // SendHP and SendMP report.
        return bytes.u32(77).u32(TEST_MONSTER).f32(12000.0f).f32(12000.0f).f32(0.5f).u32(80).u32(80).u32(0).u32(0)
            .u16(0).u16(100).u8(0);
    }
    // Needs at least one recorded broadcast, since back() on an empty list is undefined.
    const std::vector<std::uint8_t>& Last() const { return gBroadcasts.back().payload; }
};
} // namespace

TEST_F(MonsterMessages, EveryFixedBodyByteForByte)
{
    struct Case
    {
        const char* name;
        std::function<void()> send;
        std::vector<std::uint8_t> expected;
    };
    // The cases run in order on one monster, so death comes last. Mode -1 travels as a single byte
    // and arrives as 255.
    const Case cases[] = {
        {"hp (4, 3)", [this] { m().SendHP(); }, Bytes().u8(4).u8(3).u32(77).u32(80).u32(80).u8(0).data},
        {"mp (4, 4)", [this] { m().SendMP(); }, Bytes().u8(4).u8(4).u32(77).u32(0).u32(0).data},
        {"appearance (4, 5)", [this] { m().SendAppear(); }, Record(Bytes().u8(4).u8(5)).u16(0).data},
        {"speed (4, 6)",
         [this] {
             // Setting the speed must not broadcast by itself, because the loop demands exactly
             // one message per case.
             m().SetMoveSpeed(120, 1);
             m().SendMoveSpeed();
         },
         Bytes().u8(4).u8(6).u32(77).u16(120).data},
        {"stop (4, 7)", [this] { m().Movement().StopMove(1); },
         Bytes().u8(4).u8(7).u32(77).f32(12000.0f).f32(12000.0f).data},
        {"size (4, 8)", [this] { m().SendObjectSize(); }, Bytes().u8(4).u8(8).u32(77).u16(100).data},
        {"mode -1 (4, 9)", [this] { m().SendMode(-1); }, Bytes().u8(4).u8(9).u32(77).u8(255).data},
        {"stand (4, 12)", [this] { m().SendStandNotice(); }, Bytes().u8(4).u8(12).u32(77).data},
        {"death (4, 14)", [this] { m().SetDie(); }, Bytes().u8(4).u8(14).u32(77).data},
    };
    for (const Case& c : cases)
    {
        gBroadcasts.clear();
        c.send();
        ASSERT_EQ(gBroadcasts.size(), 1u) << c.name;
        EXPECT_EQ(Last(), c.expected) << c.name;
    }
}

// A team changes the second byte from 5 to 16 and puts a u32 before the influence count: 2 + 41 +
// 4 + 2 = 49.
TEST_F(MonsterMessages, AppearanceWithAPvPTeamIs49Bytes)
{
    m().SetPvPTeam(1);
    m().SendAppear();
    EXPECT_EQ(Last(), Record(Bytes().u8(4).u8(16)).u32(1).u16(0).data);
}

TEST_F(MonsterMessages, PathsCarryTheirPointsFromTheOneWalkedTo)
{
    m().SetMoveSpeed(120, 1);
    const std::uint32_t n = m().Movement().SetPath(13000.0f, 12500.0f);
    ASSERT_GT(n, 0u);
    // The head is 1 + 1 + 4 + 2 + 2 + 1 = 11 bytes, then two floats per point.
    ASSERT_EQ(Last().size(), 11u + 8u * n);
    Bytes move;
    move.u8(4).u8(1).u32(77).u16(static_cast<std::uint16_t>(n)).u16(120).u8(1);
    for (std::uint32_t i = 0; i < n; ++i)
        move.f32(m().Movement().GetPathPoints()[i].x).f32(m().Movement().GetPathPoints()[i].y);
    EXPECT_EQ(Last(), move.data);
    EXPECT_FLOAT_EQ(m().Movement().GetPathPoints()[n - 1].x, 13000.0f);

    // The same path as a chase of player 9 at 50 units.
    const std::uint32_t chase = m().Movement().SetChasePath(13000.0f, 12000.0f, 50.0f, {eOBJECTTYPE_PLAYER, 9});
    ASSERT_GT(chase, 0u);
    // The chase head is 19 bytes: it drops the move kind and adds the distance (4), the target's
    // type (1) and its id (4).
    ASSERT_EQ(Last().size(), 19u + 8u * chase);
    Bytes action;
    action.u8(4).u8(2).u32(77).u16(static_cast<std::uint16_t>(chase)).u16(120).f32(50.0f).u8(2).u32(9);
    // Compares the 19 head bytes and leaves the points out; the size check above guarantees that
    // Last() is long enough to read.
    EXPECT_TRUE(std::equal(action.data.begin(), action.data.end(), Last().begin()));

    // A path to the monster's own position sends nothing.
    gBroadcasts.clear();
    EXPECT_EQ(m().Movement().SetPath(m().GetX(), m().GetY()), 0u);
    EXPECT_TRUE(gBroadcasts.empty());
}

TEST_F(MonsterMessages, SightInCarriesTheInfluencesAndThePath)
{
    cSendRecorder sent;
    Bytes expected = Record(Bytes().u8(4).u8(10)).u16(3);
    for (const std::uint32_t influence : {11u, 12u, 15u})
        expected.u32(Bear(influence)).u32(influence);
    ASSERT_TRUE(Bearer().SendSightIn(4, 10, 55));
    ASSERT_EQ(sent.sent.size(), 1u); // standing still: the record only
    EXPECT_EQ(sent.sent[0].key, 55u);
    EXPECT_EQ(sent.sent[0].payload, expected.data);
    // 2 + 41 + 2 + 3 * 8 = 69.
    EXPECT_EQ(sent.sent[0].payload.size(), 69u);

    sent.sent.clear();
    // The placed monster bears nothing, as Bear works on the registered one, so its count is 0.
    ASSERT_TRUE(m().SendSightIn(4, 10, 55));
    EXPECT_EQ(sent.sent[0].payload, Record(Bytes().u8(4).u8(10)).u16(0).data);
    // Team 0 counts as a team: the record grows to 49 bytes and its second byte becomes the team
    // variant instead of the 10 passed in.
    m().SetPvPTeam(0);
    m().SetMoveSpeed(120, 2);
    ASSERT_GT(m().Movement().SetPath(13000.0f, 12500.0f), 0u);
    sent.sent.clear();
    ASSERT_TRUE(m().SendSightIn(4, 10, 55));
    ASSERT_EQ(sent.sent.size(), 2u);
    EXPECT_EQ(sent.sent[0].payload.size(), 49u);
    EXPECT_EQ(sent.sent[0].payload[1], NM_MONSTER_SIGHTIN_TEAM);
    EXPECT_EQ(sent.sent[1].payload[1], NM_MONSTER_MOVE); // then the remaining path
    EXPECT_EQ(SentRecord<MsgMonsterMove>(sent.sent[1].payload).moveKind, 2); // run

    sent.sent.clear();
    ASSERT_TRUE(m().SendSightOut(4, 11, 55));
    EXPECT_EQ(sent.sent[0].payload, Bytes().u8(4).u8(11).u32(77).data);
    // Once dead, the monster refuses both sight messages and sends nothing.
    m().SetDie();
    sent.sent.clear();
    EXPECT_FALSE(m().SendSightIn(4, 10, 55));
    EXPECT_FALSE(m().SendSightOut(4, 11, 55));
    EXPECT_TRUE(sent.sent.empty());
}

TEST_F(MonsterMessages, APushedMonstersSightInCarriesThePushBeforeItsPath)
{
    // The attacker stands 100 units to the left, so a push of 100 leads from x 12000 to 12100.
    cTestObject attacker(eOBJECTTYPE_PLAYER, 5, 1, 11900.0f, 12000.0f);
    // As a skill's hit reaches it: through the object's hook.
    static_cast<cBaseObject&>(m()).OnHitReaction(414, attacker, 100);
    ASSERT_TRUE(m().GetStatePushPull());
    // Pushed 100 units away from the attacker along +x.
    EXPECT_EQ(Last(), Bytes().u8(8).u8(88).u8(3).u32(77).f32(12100.0f).f32(12000.0f).data);
    cSendRecorder sent;
    ASSERT_TRUE(m().SendSightIn(4, 10, 55));
    ASSERT_EQ(sent.sent.size(), 2u);
    // Last() is still the push broadcast, so the newcomer receives the same bytes as those who saw
    // the push happen.
    EXPECT_EQ(sent.sent[1].payload, Last());
}

TEST_F(MonsterMessages, ASightInTooLongForOneBufferIsSplit)
{
    cSendRecorder sent;
    // Kept in the order borne, to tell which influence opens the second message. 2100 entries of 8
    // bytes make 16,800 bytes.
    std::vector<std::uint32_t> uniques;
    for (std::uint32_t i = 0; i < 2100; ++i)
        uniques.push_back(Bear(11));
    ASSERT_TRUE(Bearer().SendSightIn(4, 10, 55));
    ASSERT_EQ(sent.sent.size(), 2u);
    // Whole entries that fit after the head; the division rounds down, so no entry is cut in two.
    const std::size_t first = (WORLD_MESSAGE_MAX - sizeof(MsgMonsterSightIn)) / sizeof(MonsterInfluence);
    EXPECT_EQ(sent.sent[0].payload.size(), sizeof(MsgMonsterSightIn) + sizeof(MonsterInfluence) * first);
    EXPECT_LE(sent.sent[0].payload.size(), WORLD_MESSAGE_MAX);
    // The second message repeats the full record head, with a count of its own entries alone.
    EXPECT_EQ(sent.sent[1].payload.size(), sizeof(MsgMonsterSightIn) + sizeof(MonsterInfluence) * (2100 - first));
    EXPECT_EQ(SentRecord<MsgMonsterSightIn>(sent.sent[1].payload).count, 2100 - first);
    // The second message starts right after the first one's last entry, with none lost or repeated
    // at the seam.
    EXPECT_EQ(SentRecord<MonsterInfluence>(sent.sent[1].payload, sizeof(MsgMonsterSightIn)).uniqueIdx,
              uniques[first]);
}

TEST_F(MonsterMessages, SpeechNamesTheTargetOnlyForTargetSituations)
{
    // A speech of situation 0 while the monster has a target carries target id 0.
    const sMonsterSpeech* entry = MONSTERTABLE->GetMonsterSpeech(TEST_MONSTER, 0);
    ASSERT_NE(entry, nullptr);
    cPlayer* player = AddPlayer(11, 12100.0f, 12000.0f);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(m().SetTarget(eOBJECTTYPE_PLAYER, 11));
    // Drops whatever taking the target may have broadcast, so the count below is the speech alone.
    gBroadcasts.clear();
    now += 10000;
    randoms = {0, 0};
    m().SendSpeech(0);
    ASSERT_EQ(gBroadcasts.size(), 1u);
    EXPECT_EQ(Last().size(), sizeof(MsgMonsterSpeech));
    // The target is player 11, so an 11 here would mean that the target leaked into a situation
    // that does not name it.
    EXPECT_EQ(SentRecord<MsgMonsterSpeech>(Last()).targetId, 0u);
    EXPECT_EQ(m().GetRepeatingSpeech(), 0u);
    // The player leaves the grid before the fixture is torn down.
    grid.RemovePlayer(player);
}
