// One skill use's state machine: the cast, the wait for the blow with the speed rate, the attacker's death, the
// projectile, the hits one by one with the hit reaction of each target, the channel's cycles and end, and the end
// when the attacker leaves the map.
#include "GameSrv/skill/BaseSkillObject.h"

#include <gtest/gtest.h>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/skill/tests/SkillUseFixture.h"

using namespace skilluse_test;

namespace
{
// Drives a skill use through the manager with hand-picked clock values, so each state change can
// be pinned to the millisecond. Start registers a cUse, the test fills in its targets, hits and
// failure switches, and Frame then runs it, sends its queued HP notices and deletes it once it has
// ended. Results are read from the fake objects and the world's recorded messages, or from the use
// while it still exists. The released counter tells when a use was destroyed, which is how the
// tests see its end.
class BaseSkillObjectTest : public ::testing::Test
{
protected:
    BaseSkillObjectTest()
    {
        world.objects = {&caster, &target, &other};
        caster.SetPlace(0, 0);
    }
    // The manager takes over the allocated use and deletes it in ProcessDeletes. The returned
    // reference is therefore valid only until the frame in which the use ends; later checks must
    // go through released, CountUses or the objects.
    cUse& Start(const cUse::Setup& setup)
    {
        auto* use = new cUse(uses, setup, released);
        uses.AddPlayerSkillObject(setup.attacker.id, use);
        return *use;
    }
    // One frame of the manager: the uses, the notices and the deletions.
    void Frame(std::uint32_t now)
    {
        // The order matters: a use queues its HP changes while it runs, the notices then tell
        // them, and ended uses are deleted last, so nothing reads a use that is gone.
        uses.ProcessUses(16, now);
        uses.ProcessHPUpdates();
        uses.ProcessDeletes();
    }

    cObject caster{eOBJECTTYPE_PLAYER, 1};
    cObject target{eOBJECTTYPE_PLAYER, 2};
    cObject other{eOBJECTTYPE_PLAYER, 3};
    cWorld world;
    // Holds a reference to the world, which points at the three objects, so it is declared after
    // them and destroyed before them.
    cSkillUses uses{world};
    int released = 0;
};

TEST_F(BaseSkillObjectTest, ACastOverAndAHitTimeReachedGoThroughEveryStateInOnePass)
{
    // Two hits at offsets 0 and 500 from the blow. The cast ends at 1000 + 100 = 1100, the blow
    // falls at 1100 + 200 = 1300 and the second hit at 1300 + 500 = 1800.
    const DramaState drama{{{0, 1.0f}, {500, 1.0f}}, 200, 0, 0.0f};
    cUse& use = Start({.start = 1000, .cast = 100, .hitTime = 200, .drama = &drama});
    use.targets = {target.GetObjectKey()};
    // In each hit's detail the first number is the hit point damage and the third the result: 1 a
    // hit, 2 a critical hit, 5 a miss.
    use.writeHits = [](SkillTargetInfo& info) {
        info.detail[0] = {100, 0, 1, 0, 0, 0};
        info.detail[1] = {50, 0, 2, 0, 0, 0};
    };

    Frame(1300);
    EXPECT_EQ(1, use.costs);
    EXPECT_EQ(1, use.selects);
    EXPECT_EQ(1, use.results);
    EXPECT_EQ(SKILL_STATE_APPLY, use.GetState());
    EXPECT_EQ(900u, target.hp) << "the first hit lands in the same pass";
    EXPECT_EQ(1800u, use.ApplyTick());

    // One millisecond early nothing lands, so the comparison with the apply tick includes the tick
    // itself.
    Frame(1799);
    EXPECT_EQ(900u, target.hp);
    Frame(1800);
    EXPECT_EQ(850u, target.hp);
    EXPECT_EQ(1, released) << "the last hit ends the use and the frame deletes it";
    EXPECT_EQ(0u, uses.CountUses());
}

TEST_F(BaseSkillObjectTest, TheSpeedRateScalesTheWaitForTheBlow)
{
    struct Case
    {
        float speed;
        std::uint32_t waiting; // still waiting at this time
        std::uint32_t landing; // the blow at this time
    };
    // The rate divides the wait: 1000 at speed 2 gives 500, at speed 0.5 it gives 2000.
    for (const Case& c : {Case{1.0f, 999, 1000}, Case{2.0f, 499, 500}, Case{0.5f, 1999, 2000}})
    {
        const DramaState drama{{{0, 1.0f}}, 1000, 0, 0.0f};
        cUse& use = Start({.hitTime = 1000, .speed = c.speed, .drama = &drama});
        Frame(c.waiting);
        EXPECT_EQ(SKILL_STATE_WAIT_HIT, use.GetState()) << c.speed;
        EXPECT_EQ(0, use.results);
        Frame(c.landing);
        // The drama's one hit lies at offset 0, so it is also the last: an empty manager shows
        // that the blow has landed.
        EXPECT_EQ(0u, uses.CountUses()) << c.speed;
    }
}

TEST_F(BaseSkillObjectTest, AnAttackerWhoDiesWhileWaitingGetsItsResultAtOnceMarkedBySeventyPercent)
{
    struct Case
    {
        std::uint32_t now;
        std::uint8_t dieFlag;
    };
    // The blow is due at 1000, so the mark changes at 700: a death at 699 gives 1, a death at 700
    // gives 2.
    for (const Case& c : {Case{0, 1}, Case{699, 1}, Case{700, 2}})
    {
        const DramaState drama{{{0, 1.0f}}, 1000, 0, 0.0f};
        cUse& use = Start({.hitTime = 1000, .drama = &drama});
        std::uint8_t flag = 0;
        // The flag is copied out during the result, because the use may already be deleted when
        // Frame returns.
        use.onResult = [&use, &flag] { flag = use.GetDieFlag(); };
        caster.dead = true;
        Frame(c.now);
        // The caster is shared by the rounds and must be alive again before the next use starts.
        caster.dead = false;
        EXPECT_EQ(c.dieFlag, flag) << c.now;
    }
}

TEST_F(BaseSkillObjectTest, AFailedCastingCheckEndsTheUseWithoutPayingEvenWhenTheCastIsOver)
{
    cUse& use = Start({.start = 0, .cast = 100, .hitTime = 0});
    use.castOk = false;
    // ProcessUses is called without the deletion step so that the counters of the ended use can
    // still be read. At 150 the cast of 100 is over, yet the casting check comes before the
    // payment and stops it.
    uses.ProcessUses(16, 150);
    EXPECT_EQ(1, use.casts);
    EXPECT_EQ(0, use.costs);
    uses.ProcessDeletes();
    EXPECT_EQ(1, released);
}

TEST_F(BaseSkillObjectTest, ARefusedCostEndsTheUseAndACastInProgressWaits)
{
    cUse& use = Start({.start = 0, .cast = 100});
    Frame(99);
    EXPECT_EQ(SKILL_STATE_CASTING, use.GetState());
    EXPECT_EQ(0, use.costs);
    // Refusing this late is enough, since the cost is not asked for until the cast ends at 100.
    use.costOk = false;
    Frame(100);
    EXPECT_EQ(1, released);
}

TEST_F(BaseSkillObjectTest, AProjectileFliesAtItsSpeedAndArrivesWithoutBeingMovedOntoThePoint)
{
    struct Case
    {
        float distance;
        bool arrived;
        float x; // the projectile's x after the frame
    };
    // At speed 1000 a step of 100 milliseconds covers 100 units. A distance of 500 leaves the
    // projectile under way at x = 100; 50 and exactly 100 count as arrived, and x stays at 0.
    for (const Case& c : {Case{500.0f, false, 100.0f}, Case{50.0f, true, 0.0f}, Case{100.0f, true, 0.0f}})
    {
        // This use lives on the stack and is not given to the manager, which would delete it.
        cUse use(uses, {.bulletSpeed = 1000.0f}, released);
        use.SetPoints(0, 0, c.distance, 0);
        EXPECT_EQ(c.arrived, use.MoveCenter(100)) << c.distance;
        EXPECT_FLOAT_EQ(c.x, use.CentreX()) << c.distance;
    }
}

TEST_F(BaseSkillObjectTest, AProjectileThatLosesItsTargetSelectsNobody)
{
    const DramaState drama{{{0, 1.0f}}, 0, 1, 1000.0f};
    cUse& use = Start({.bullet = 1, .bulletSpeed = 1000.0f, .drama = &drama});
    use.targets = {target.GetObjectKey()};
    // The flight can no longer follow its target. The use skips the selection but still produces
    // one result, so the skill is concluded for those watching.
    use.centreOk = false;
    uses.ProcessUses(16, 0);
    EXPECT_EQ(0, use.selects);
    EXPECT_EQ(1, use.results);
}

TEST_F(BaseSkillObjectTest, EveryTargetKeepsItsOwnHitReaction)
{
    const DramaState drama{{{0, 1.0f}}, 0, 0, 0.0f};
    cUse& use = Start({.drama = &drama});
    use.targets = {target.GetObjectKey(), other.GetObjectKey()};
    use.writeHits = [this](SkillTargetInfo& info) {
        info.detail[0] = {10, 0, 1, 0, 0, 0};
        // Only the first target is given an effect. The second one's info is left as it was handed
        // over, so a code of 0 there proves that nothing carries over from the target before it.
        if (info.key == target.GetObjectKey())
        {
            info.effectCode = 405;
            info.effectValue = 300;
        }
    };
    Frame(0);
    ASSERT_EQ(1u, target.reactions.size());
    EXPECT_EQ(405u, target.reactions[0].first);
    EXPECT_EQ(300u, target.reactions[0].second);
    ASSERT_EQ(1u, other.reactions.size());
    EXPECT_EQ(0u, other.reactions[0].first) << "the second target resisted; the first still reacts";
}

TEST_F(BaseSkillObjectTest, AHitAppliesReflectionAndDrainsToTheAttackerAndAMissNoReaction)
{
    const DramaState drama{{{0, 1.0f}}, 0, 0, 0.0f};
    cUse& use = Start({.drama = &drama});
    use.targets = {target.GetObjectKey(), other.GetObjectKey()};
    use.writeHits = [this](SkillTargetInfo& info) {
        if (info.key == target.GetObjectKey())
            info.detail[0] = {100, 0, 1, 30, 10, -20}; // net reflection 20 on hit points, 20 mana lost
        else
            info.detail[0] = {0, 0, 5, 0, 0, 0};
    };
    Frame(0);
    EXPECT_EQ(900u, target.hp);
    // 30 reflected less 10 drained costs the caster 20 of 1000 hit points, and the -20 takes 20 of
    // 500 mana.
    EXPECT_EQ(980u, caster.hp);
    EXPECT_EQ(480u, caster.mp);
    EXPECT_TRUE(other.reactions.empty());
    const auto notices = world.Of(NM_SKILL_HP_NOTICE);
    // The missed target adds no notice.
    ASSERT_EQ(2u, notices.size()) << "the target and the attacker";
}

// A hit's HP leaves no message of the target's own (the queued notice tells it); a critical hit passes its mark as
// the death kind, so that a critical kill is told apart.
TEST_F(BaseSkillObjectTest, AHitPassesItsCriticalMarkAsTheDeathKindAndNeverAsTheSendFlag)
{
    struct Case
    {
        const char* name;
        std::uint8_t result;
        std::uint32_t hp;
        std::uint32_t deathKind;
        bool dies;
    };
    const Case cases[] = {
        {"a hit", 1, 100, 0, false},
        {"a critical hit", 2, 100, 1, false},
        {"a killing hit", 1, 1000, 0, true},
        {"a critical kill", 2, 1000, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The target is shared by the cases, so its hit points, death and recorded calls are
        // reset; 1000 damage then kills exactly.
        target.hp = 1000;
        target.dead = false;
        target.damageFlags.clear();
        const DramaState drama{{{0, 1.0f}}, 0, 0, 0.0f};
        cUse& use = Start({.drama = &drama});
        use.targets = {target.GetObjectKey()};
        use.writeHits = [&c](SkillTargetInfo& info) {
            info.detail[0] = {static_cast<std::int32_t>(c.hp), 0, c.result, 0, 0, 0};
        };
        Frame(0);
        ASSERT_EQ(1u, target.damageFlags.size());
        // The first of the pair is the send flag, which stays 0 even for a critical hit; the
        // second is the death kind.
        EXPECT_EQ(0, +target.damageFlags[0].first);
        EXPECT_EQ(c.deathKind, target.damageFlags[0].second);
        EXPECT_EQ(c.dies, target.dead);
    }
}

TEST_F(BaseSkillObjectTest, AChannelRepeatsItsHitsUntilItsEndThenTellsTheEndAndIdlesTheCaster)
{
    // The blow at 50 puts the three hits at 50, 150 and 250. The last one restarts the cycle from
    // 250, so the next first hit falls at 250 + 50 = 300.
    const DramaState drama{{{0, 1.0f}, {100, 1.0f}, {200, 1.0f}}, 50, 0, 0.0f};
    cUse& use = Start({.start = 0, .hitTime = 50, .channel = 1, .channelEnd = 1000, .drama = &drama});
    use.targets = {target.GetObjectKey()};
    use.writeHits = [](SkillTargetInfo& info) {
        for (std::uint32_t i = 0; i < 3; ++i)
            info.detail[i] = {10, 0, 1, 0, 0, 0};
    };
    Frame(50);  // hit 0
    Frame(150); // hit 1
    Frame(250); // hit 2, the cycle starts again
    EXPECT_EQ(970u, target.hp);
    EXPECT_EQ(SKILL_STATE_WAIT_HIT, use.GetState());
    EXPECT_EQ(250u, use.StartTick());
    Frame(300); // the next cycle's first hit
    EXPECT_EQ(960u, target.hp);
    // One result per cycle: the targets' hits are written anew when the second cycle begins.
    EXPECT_EQ(2, use.results);

    // Reaching the channel's end idles the caster, sends one end message that includes the caster,
    // and deletes the use.
    Frame(1000);
    ASSERT_EQ(1u, world.idled.size());
    const auto ends = world.Of(NM_SKILL_USE_END);
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(sizeof(MsgSkillUseUnique), ends[0]->bytes.size());
    EXPECT_TRUE(ends[0]->includeSelf);
    EXPECT_EQ(1, released);
}

TEST_F(BaseSkillObjectTest, AnAttackerOnAnotherMapEndsTheUseAndReleasesItsTargets)
{
    // The second hit at 1000 keeps the use alive after the first frame, so it still holds its
    // targets when the attacker leaves.
    const DramaState drama{{{0, 1.0f}, {1000, 1.0f}}, 0, 0, 0.0f};
    cUse& use = Start({.drama = &drama});
    use.targets = {target.GetObjectKey(), other.GetObjectKey()};
    use.writeHits = [](SkillTargetInfo& info) { info.detail[0] = {1, 0, 1, 0, 0, 0}; };
    Frame(0);
    const std::uint32_t uniqueIdx = use.GetUniqueIdx();
    // The first frame sent apply messages of its own; clearing them leaves just the releases to
    // count. The unique index is read before this, while the use exists.
    world.sent.clear();
    caster.map = 2;
    Frame(16);
    EXPECT_EQ(1, released);
    const auto releases = world.Of(NM_SKILL_USE_APPLY);
    ASSERT_EQ(3u, releases.size()) << "once to each player who sees a target";
    const auto head = releases[0]->As<SkillUseResultHead>();
    EXPECT_EQ(2u, head.count);
    // Both targets travel in one message: the head with its count, followed by that many entries.
    EXPECT_EQ(sizeof(SkillUseResultHead) + 2 * sizeof(SkillUseApplyEntry), releases[0]->bytes.size());
    EXPECT_EQ(uniqueIdx, head.uniqueIdx);
}
} // namespace
