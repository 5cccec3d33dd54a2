/*
 * Follows a monster's attack from StartMonsterAttack to the victim's hit points and to the
 * messages the players get. An accepted attack becomes a skill use in cSkillUses, RunUses steps it
 * until it has landed and gone, and cRecordingUseWorld keeps the messages for the tests to read.
 * Two times run side by side: the monster's pauses and cool times are measured on now, the skill
 * uses on clock, and each is moved forward separately. MonsterAttackOnGuards adds influences on
 * the victim and catches the guard notices, which travel through the world send sink and not
 * through the recording world.
 */
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/MonsterAttackProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/GameSkillUseWorld.h"
#include "GameSrv/skill/MonsterAttack.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/combat/CombatRandom.h"
#include "GameSrv/world/tests/MonsterFightWorld.h"

namespace
{
// The game's objects and sight, with the messages recorded instead of sent.
class cRecordingUseWorld : public cGameSkillUseWorld
{
public:
    struct Sent
    {
        std::uint32_t to; // 0: around the object
        std::vector<std::uint8_t> bytes;
    };
    void SendToPlayer(std::uint32_t playerId, const void* payload, std::uint32_t length) override
    {
        Record(playerId, payload, length);
    }
    void SendToEach(std::span<const std::uint32_t> playerIds, const void* payload, std::uint32_t length) override
    {
        for (const std::uint32_t id : playerIds)
            Record(id, payload, length);
    }
    // Recorded once under receiver 0, not once for each player in sight, so one notice counts as
    // one.
    void SendAround(cBaseObject&, const void* payload, std::uint32_t length, bool) override
    {
        Record(0, payload, length);
    }
    // Compares byte 1 of the message, where the protocol number stands. The pointers lead into
    // sent and hold only until the next message is recorded or sent is cleared.
    std::vector<const Sent*> Of(std::uint8_t protocol, std::uint32_t to) const
    {
        std::vector<const Sent*> found;
        for (const Sent& message : sent)
            if (message.to == to && message.bytes.size() > 1 && message.bytes[1] == protocol)
                found.push_back(&message);
        return found;
    }
    std::vector<Sent> sent;

private:
    void Record(std::uint32_t to, const void* payload, std::uint32_t length)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // The bytes are copied because the payload belongs to the caller and may be gone when the
        // test reads it.
        sent.push_back({to, std::vector<std::uint8_t>(bytes, bytes + length)});
    }
};

class MonsterAttack : public MonsterFightWorld
{
protected:
    void SetUp() override
    {
        MonsterFightWorld::SetUp();
        // A fixed seed makes hits and misses fall the same way in each run.
        CombatRandom().Seed(7);
    }
    void TearDown() override
    {
        // Fight may have stopped at a failed assertion, so the players and the monster can still
        // be null here.
        for (cPlayer* player : {victim, watcher})
            if (player != nullptr)
                grid.RemovePlayer(player);
        if (monster != nullptr)
        {
            grid.RemoveMonster(monster);
            objects.RemoveMonster(monster->GetObjectId());
        }
        MonsterFightWorld::TearDown();
    }
    // The monster with one attack, a victim in its reach and a watcher further off; the influence rows join the
    // tables.
    void Fight(const std::string& rows, const std::string& influenceRows = "")
    {
        LoadMonsterSkills(rows, influenceRows);
        // StartMonsterAttack is given the attacker's number, so the monster is created through the
        // object manager under number 1.
        monster = objects.AddMonster(1, TEST_MONSTER, 0, 1, 0);
        ASSERT_NE(monster, nullptr);
        monster->SetPosition(12000.0f, 12000.0f);
        monster->Movement().SetPathFinder(ai.GetPathFinder(1));
        ASSERT_TRUE(grid.AddMonster(monster));
        victim = AddPlayer(11, 12050.0f, 12000.0f);
        watcher = AddPlayer(12, 12000.0f, 12300.0f);
        ASSERT_NE(victim, nullptr);
        ASSERT_NE(watcher, nullptr);
        // Enough hit points to outlast the bites of a whole case, so no death cuts it short.
        victim->Vitals().SetMaxHP(100000);
        victim->Vitals().SetHP(100000);
    }
    bool Attack(std::uint32_t attackType, ObjectKey target = VICTIM)
    {
        return StartMonsterAttack(uses, dramas, 1, attackType, target, clock);
    }
    // Runs the skill uses until none is left (a hit lands 300 ms after its start).
    void RunUses()
    {
        // Twenty frames of 50 ms cover 1000 ms, well past the 300 ms to the hit; the limit ends
        // the loop should a use never finish.
        for (int frame = 0; frame < 20 && uses.CountUses() != 0; ++frame)
        {
            clock += 50;
            uses.ProcessUses(50, clock);
            uses.ProcessHPUpdates();
            uses.ProcessDeletes();
        }
    }

    static constexpr ObjectKey VICTIM{eOBJECTTYPE_PLAYER, 11};
    cMonster& m() { return *monster; }
    cMonster* monster = nullptr;
    cRecordingUseWorld world;
    // Built on world and therefore declared after it: members are constructed in this order and
    // destroyed in reverse.
    cSkillUses uses{world};
    std::uint32_t clock = 1000;
    cPlayer* victim = nullptr;
    cPlayer* watcher = nullptr;
};

// Lowest and highest damage are both 40, so the row brings no spread. Column 13 is the pause of
// 1500 ms before the next attack.
const std::string BITE = MonsterSkillRow(0, {{4, "40"}, {5, "40"}, {13, "1500"}});

enum : std::uint32_t
{
    // The 30 is a store for all five uses together: a blow that takes it whole ends the guard,
    // even on its first use.
    GUARD_30 = 921,    // soaks 30 of a hit of either attribute, 5 times
    GUARD_WHOLE = 922, // soaks 60,000, 5 times
    ABSORB_ALL = 923,  // mana soaks every hit of either attribute (its line is at 0)
};

// The victim bears his guards and mana absorbers against a heavy bite (no critical: the monster has no bonus).
class MonsterAttackOnGuards : public MonsterAttack
{
protected:
    static constexpr std::uint32_t CLOCK = 10'000;
    // The same figure Fight gives the victim as hit points, so the first bite's loss can be read
    // against it too.
    static constexpr std::uint32_t VITALS = 100'000;

    void SetUp() override
    {
        MonsterAttack::SetUp();
        // The sink holds this fixture's address, so TearDown has to put the old one back. While it
        // is set, messages other than the guard notice are dropped.
        mOldSink = SetWorldSendSink([this](std::uint64_t key, const std::uint8_t* bytes, std::size_t length) {
            // Length and both leading bytes are checked before the copy, so no other message is
            // read as a guard notice.
            if (length == sizeof(MsgGuardLeft) && bytes[0] == NM_SKILL && bytes[1] == NM_SKILL_GUARD_LEFT)
            {
                MsgGuardLeft notice{};
                std::memcpy(&notice, bytes, sizeof(notice));
                guardNotices.emplace_back(key, notice);
            }
        });
        // In the guard rows 577 carries the amount to soak and 578 the number of uses.
        Fight(MonsterSkillRow(0, {{4, "400"}, {5, "400"}, {13, "1500"}}),
              Influence(GUARD_30, 1, 577, 30, 578, 5) + Influence(GUARD_WHOLE, 1, 577, 60'000, 578, 5) +
                  Influence(ABSORB_ALL, 1, 572, 100));
        victim->Vitals().SetMaxMP(VITALS);
        victim->Vitals().SetMP(VITALS);
        skillManager.Influences().SetNow(CLOCK);
    }
    void TearDown() override
    {
        SetWorldSendSink(mOldSink);
        MonsterAttack::TearDown();
    }
    // Bites until one lands on the victim: the hit he is shown; none when no bite lands in 20.
    std::optional<SkillDamageHit> LandedHit()
    {
        for (int attack = 0; attack < 20; ++attack)
        {
            // The message is looked up by its count, so those of the bite before must be gone.
            world.sent.clear();
            now += 2000;
            if (!Attack(0))
                return std::nullopt;
            RunUses();
            const auto own = world.Of(NM_SKILL_DAMAGE_TARGET, 11);
            // The victim's message holds the head, one entry and then his hit.
            constexpr std::size_t at = sizeof(SkillDamageHead) + sizeof(SkillDamageEntry);
            if (own.size() != 1 || own[0]->bytes.size() < at + sizeof(SkillDamageHit))
                return std::nullopt;
            SkillDamageHit hit{};
            std::memcpy(&hit, own[0]->bytes.data() + at, sizeof(hit));
            // Result 5 is a bite that did not land; the next one is tried.
            if (hit.result != 5)
                return hit;
        }
        return std::nullopt;
    }

    cSkillManager skillManager;
    std::vector<std::pair<std::uint32_t, MsgGuardLeft>> guardNotices;
    WorldSendSink mOldSink;
};
} // namespace

TEST_F(MonsterAttack, AMonsterInReachHurtsItsTargetAndThoseInSightSeeIt)
{
    Fight(BITE);
    std::uint32_t shown = 0;
    int landed = 0;
    for (int attack = 0; attack < 10; ++attack)
    {
        world.sent.clear();
        const std::uint32_t before = victim->GetHP();
        now += 2000;
        ASSERT_TRUE(Attack(0)) << attack;
        // The start is announced at once, before the hit lands.
        ASSERT_EQ(world.Of(NM_SKILL_MONSTER_ATTACK, 0).size(), 1u);
        EXPECT_EQ(m().Combat().GetCurrentAttackType(), 0u);
        RunUses();

        // The victim reads his hit; the watcher sees whom the attack took.
        const auto own = world.Of(NM_SKILL_DAMAGE_TARGET, 11);
        ASSERT_EQ(own.size(), 1u);
        const std::vector<std::uint8_t>& bytes = own[0]->bytes;
        // The exact size means one entry with one hit, which is what the fixed offset below relies
        // on.
        ASSERT_EQ(bytes.size(), sizeof(SkillDamageHead) + sizeof(SkillDamageEntry) + sizeof(SkillDamageHit));
        SkillDamageHit hit{};
        std::memcpy(&hit, bytes.data() + sizeof(SkillDamageHead) + sizeof(SkillDamageEntry), sizeof(hit));
        // Holds for a miss as well: the loss always equals the damage shown.
        EXPECT_EQ(before - victim->GetHP(), hit.damage);
        ASSERT_EQ(world.Of(NM_SKILL_DAMAGE_AROUND, 12).size(), 1u);
        // The victim gets his own message and not the one for onlookers as well.
        EXPECT_TRUE(world.Of(NM_SKILL_DAMAGE_AROUND, 11).empty());
        // Only results 1 and 2 count as landed here, and both must hurt.
        if (hit.result == 1 || hit.result == 2)
        {
            ++landed;
            shown = hit.damage;
            EXPECT_GT(hit.damage, 0u);
        }
    }
    EXPECT_GT(landed, 0);
    EXPECT_GT(shown, 0u);
}

TEST_F(MonsterAttack, AnAttackSetsTheNextAttackTimeAndItsCoolTime)
{
    Fight(MonsterSkillRow(0, {{9, "4000"}, {13, "1500"}}) + MonsterSkillRow(2, {{9, "4000"}, {13, "1500"}}));
    ASSERT_TRUE(Attack(0));
    // A basic attack's pause follows the cast speed (rate 1.0), then 500 ms more.
    EXPECT_FALSE(m().Combat().IsAttackTime(now + 1999));
    // The pause of 1500 ms at rate 1.0 plus 500 ms makes 2000 ms, and the attack is due at that
    // very moment.
    EXPECT_TRUE(m().Combat().IsAttackTime(now + 2000));
    // The monster is bound by its first use, and a second attack would be refused until that has
    // ended.
    RunUses();
    m().StatusPer()[15] = 50.0f; // rate 1.5: other attacks keep their pause
    // The time has not moved since the first attack and this one still starts: StartMonsterAttack
    // does not ask IsAttackTime, so keeping the pause is up to its caller.
    ASSERT_TRUE(Attack(2));
    EXPECT_TRUE(m().Combat().IsAttackTime(now + 2000));
    EXPECT_FALSE(m().Combat().IsAttackTime(now + 1999));
    // Both cool down: neither is drawn.
    m().AddTakeDamage(VICTIM, 0, 100, eTAKEDAMAGE_THREAT);
    // Without a target SelectSkill would find no attack anyway; this makes sure that the cool
    // times are the cause.
    ASSERT_NE(m().GetTarget(), nullptr);
    randoms = {0};
    EXPECT_EQ(m().Combat().SelectSkill(), eMONSTERATTACK_MAX);
}

TEST_F(MonsterAttack, RefusedAttacksDoNotStart)
{
    Fight(BITE + MonsterSkillRow(1, {{11, "50"}}) + MonsterSkillRow(2, {{23, "3"}}));
    EXPECT_FALSE(Attack(eMONSTERATTACK_MAX));
    // There is no row for attack 4, and the log names the monster's class and the attack.
    EXPECT_FALSE(Attack(4));
    EXPECT_TRUE(Logged("MonsterAttack - GetMonsterSkillInfo[1001,4]"));
    EXPECT_FALSE(Attack(1)); // more mana than the monster has
    EXPECT_FALSE(Attack(2)); // an attack on monsters aimed at a player
    EXPECT_FALSE(Attack(0, {eOBJECTTYPE_PLAYER, 12})); // out of reach
    EXPECT_FALSE(StartMonsterAttack(uses, dramas, 99, 0, VICTIM, clock));
    EXPECT_TRUE(Logged("MonsterAttack - attacker.index[99]"));
    // A refused attack leaves no use behind.
    EXPECT_EQ(uses.CountUses(), 0u);

    ASSERT_TRUE(Attack(0));
    EXPECT_FALSE(Attack(0)); // still bound by its use
    RunUses();
    // Done after RunUses, so that the refusal comes from the death and not from a use still
    // running.
    m().SetDie();
    EXPECT_FALSE(Attack(0));
}

TEST_F(MonsterAttack, AGroundAttackLandsAroundThePointAheadOfTheMonster)
{
    // Attacks on the ground (bound type 4) hitting the players within 150 units of the point: one 100 units ahead,
    // one so far ahead that no path leads there.
    Fight(MonsterSkillRow(0, {{19, "4"}, {20, "150"}}) +
          MonsterSkillRow(2, {{14, "100000"}, {19, "4"}, {20, "150"}}));
    m().SetDirection(0.0f); // facing -y
    struct Case
    {
        std::uint32_t attackType;
        float pointY;
        bool noPath;
        bool victimHit; // the victim stands 112 units from the near point; the watcher 400
    };
    // Attack 0 lands 100 units ahead, at y 11900. The victim is 50 units to the side and 100
    // behind that point, about 112 away and inside 150.
    const Case cases[] = {{0, 11900.0f, false, true}, {2, 12000.0f - 100000.0f, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attackType);
        world.sent.clear();
        // The log is emptied so that a NotPath line can only come from this case.
        log.clear();
        now += 5000;
        ASSERT_TRUE(Attack(c.attackType));
        const auto notices = world.Of(NM_SKILL_MONSTER_POSITION_ATTACK, 0);
        ASSERT_EQ(notices.size(), 1u);
        ASSERT_EQ(notices[0]->bytes.size(), sizeof(MsgMonsterPositionAttack));
        MsgMonsterPositionAttack notice{};
        std::memcpy(&notice, notices[0]->bytes.data(), sizeof(notice));
        EXPECT_EQ(notice.attackType, c.attackType);
        EXPECT_FLOAT_EQ(notice.pointX, 12000.0f);
        EXPECT_FLOAT_EQ(notice.pointY, c.pointY);
        // A missing path is logged but does not stop the attack: the notice still goes out with
        // the far point.
        EXPECT_EQ(Logged("eBOUNDTYPE_FIELD[1001," + std::to_string(c.attackType) + "] NotPath"), c.noPath);
        RunUses();
        // The message is sent for a miss too, so its count does not hang on the roll.
        EXPECT_EQ(world.Of(NM_SKILL_DAMAGE_TARGET, 11).size(), c.victimHit ? 1u : 0u);
        EXPECT_TRUE(world.Of(NM_SKILL_DAMAGE_TARGET, 12).empty());
    }
}

TEST_F(MonsterAttackOnGuards, TheVictimsGuardsAndManaAbsorbersSoakTheBlowsTheirShare)
{
    // The bare blow is measured first, and the cases below are reckoned from it.
    const auto bare = LandedHit();
    ASSERT_TRUE(bare);
    const std::uint32_t raw = bare->damage;
    // Above 30, the small guard cannot soak the whole blow and raw - 30 cannot wrap below zero.
    ASSERT_GT(raw, 30u);
    EXPECT_EQ(+bare->result, 1);
    EXPECT_EQ(victim->GetHP(), VITALS - raw);

    struct Case
    {
        const char* name;
        std::uint32_t influence;
        std::uint32_t shown;
        std::uint8_t result; // 1 on hit points, 3 on mana
        std::uint32_t hpLost, mpLost;
        // Whether the influence is still in force after the blow.
        bool stands;
        std::uint8_t usesLeft; // told to the victim when the guard stands
        std::uint16_t valueLeft;
    };
    // If raw were 350, the small guard would let 320 through and end, the large one would show 0
    // and keep 59,650 for 4 more uses, and the absorber would show 350 and take it from mana. A
    // blow soaked whole still has result 1, not the 5 of a miss.
    const Case cases[] = {
        {"a guard of 30 soaks 30 and is spent", GUARD_30, raw - 30, 1, raw - 30, 0, false, 0, 0},
        {"a guard of 60,000 soaks the whole blow", GUARD_WHOLE, 0, 1, 0, 0, true, 4,
         static_cast<std::uint16_t>(60'000 - raw)},
        {"an absorber turns the blow on mana", ABSORB_ALL, raw, 3, 0, raw, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Refilled in each case, because the losses below are counted from VITALS.
        victim->Vitals().SetHP(VITALS);
        victim->Vitals().SetMP(VITALS);
        guardNotices.clear();
        ASSERT_TRUE(skillManager.Influences().AddInfluence(victim->GetObjectKey(), victim->GetObjectKey(),
                                                           c.influence, 0, 1));
        // With exactly one influence on the victim, the first index must be the one just added.
        ASSERT_EQ(victim->GetInfluenceList()->Indexes().size(), 1u);
        const std::uint32_t unique = victim->GetInfluenceList()->Indexes()[0];

        const auto hit = LandedHit();
        ASSERT_TRUE(hit);
        EXPECT_EQ(std::uint32_t{hit->damage}, c.shown);
        EXPECT_EQ(+hit->result, c.result);
        EXPECT_EQ(VITALS - victim->GetHP(), c.hpLost);
        EXPECT_EQ(VITALS - victim->GetMP(), c.mpLost);
        // A spent guard is still in the map at this point and can be asked whether it has
        // finished.
        const cInfluenceObject* influence = skillManager.Influences().Map().Find(unique);
        ASSERT_NE(influence, nullptr);
        EXPECT_EQ(!influence->IsFinished(), c.stands);
        // 0 stands for no notice at all: neither a spent guard nor an absorber sends one.
        if (c.usesLeft != 0)
        {
            ASSERT_EQ(guardNotices.size(), 1u);
            EXPECT_EQ(guardNotices[0].first, victim->GetConnectionKey());
            const MsgGuardLeft notice = guardNotices[0].second;
            EXPECT_EQ(+notice.uniqueIdx, unique);
            EXPECT_EQ(+notice.usesLeft, c.usesLeft);
            EXPECT_EQ(+notice.valueLeft, c.valueLeft);
        }
        else
            EXPECT_TRUE(guardNotices.empty());

        // The deletion and one Process pass together empty the list, so the next case starts with
        // an unguarded victim. The time is still CLOCK, so no influence runs out by age.
        victim->DeleteAllInfluence(1);
        skillManager.Influences().Process(CLOCK);
        ASSERT_TRUE(victim->GetInfluenceList()->Indexes().empty());
    }
}
