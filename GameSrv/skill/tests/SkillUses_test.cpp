// The registry of skill uses: whether an attacker is still bound, deletion at the frame's end and at once, the
// cancels with their replies and reasons, the hit point and death notices once per object and frame, and a pass
// that stays sound when a hit cancels another attacker's use.
#include "GameSrv/skill/SkillUses.h"

#include <gtest/gtest.h>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/skill/tests/SkillUseFixture.h"

using namespace skilluse_test;

namespace
{
// Members are built in declaration order, so the world exists before the registry that takes it;
// the constructor body then lists the three objects in it by address.
class SkillUsesTest : public ::testing::Test
{
protected:
    SkillUsesTest() { world.objects = {&caster, &target, &monster}; }
    // Registers a fresh use under its attacker, as the game would on a skill start. The returned
    // reference goes stale once the registry destroys the use, so a test that needs the unique
    // index later reads it before cancelling.
    cUse& Start(const cUse::Setup& setup)
    {
        // No test deletes this pointer: the registry takes it over, and the counter handed in lets
        // the tests see that each use is destroyed once and not twice.
        auto* use = new cUse(uses, setup, released);
        // Whatever is not a monster goes in as a player, which is how the old player type in the
        // first test finds its use again under player id 1.
        if (setup.attacker.type == eOBJECTTYPE_MONSTER)
            uses.AddMonsterSkillObject(setup.attacker.id, use);
        else
            uses.AddPlayerSkillObject(setup.attacker.id, use);
        return *use;
    }

    cObject caster{eOBJECTTYPE_PLAYER, 1};
    cObject target{eOBJECTTYPE_PLAYER, 2};
    cObject monster{eOBJECTTYPE_MONSTER, 7};
    cWorld world;
    cSkillUses uses{world};
    int released = 0;
};

// Each case starts one use, runs it up to a chosen time and asks whether its attacker is still
// bound. For a player that holds through the cast and while more than the last hit is outstanding.
TEST_F(SkillUsesTest, AUseBindsItsAttackerUntilItsBlowAndItsLastHit)
{
    const DramaState oneHit{{{0, 1.0f}}, 0, 0, 0.0f};
    // The first number of a hit is its time. A pass at 0 deals the first hit and leaves two, so
    // the player stays bound; a pass at 500 leaves just the one at 900, and he is free.
    const DramaState threeHits{{{0, 1.0f}, {500, 1.0f}, {900, 1.0f}}, 0, 0, 0.0f};
    struct Case
    {
        ObjectKey attacker;
        std::uint8_t bullet;
        std::uint32_t cast;
        const DramaState* drama;
        std::uint32_t now;
        bool bound;
    };
    const ObjectKey player{eOBJECTTYPE_PLAYER, 1};
    const ObjectKey playerOld{eOBJECTTYPE_PLAYER_OLD, 1};
    const ObjectKey beast{eOBJECTTYPE_MONSTER, 7};
    const Case cases[] = {
        {player, 0, 100, &oneHit, 0, true},      // casting
        {player, 0, 0, &threeHits, 0, true},     // two hits still to come
        {player, 0, 0, &threeHits, 500, false},  // only the last one
        {playerOld, 0, 0, &threeHits, 0, true},  // type 1 reads as a player
        {player, 1, 0, &threeHits, 0, false},    // a projectile past its flight binds no more
        {beast, 0, 100, &oneHit, 0, true},       // a monster's cast
        {beast, 0, 0, &threeHits, 0, false},     // a monster past its wait
    };
    for (const Case& c : cases)
    {
        // The huge bullet speed makes the flight take practically no time, so the projectile case
        // is past it after the first pass.
        cUse& use = Start({.attacker = c.attacker, .cast = c.cast, .bullet = c.bullet, .bulletSpeed = 1e9f,
                           .drama = c.drama});
        uses.ProcessUses(16, 0);
        // Cases set at time 0 have already had their pass; a second one would run the same moment
        // twice.
        if (c.now != 0)
            uses.ProcessUses(16, c.now);
        EXPECT_EQ(c.bound, uses.IsUsingSkill(c.attacker)) << int(c.attacker.type) << " state " << use.GetState();
        // The question is put per attacker and not per use, so a use left over from one case would
        // falsify the next one for the same player or monster.
        uses.DeleteSkillObject(c.attacker.type, c.attacker.id, use.GetUniqueIdx());
        uses.ProcessDeletes();
    }
    cLogCapture log;
    // Type 0 is neither player nor monster: the answer is false and the bad type is logged.
    EXPECT_FALSE(uses.IsUsingSkill({0, 1}));
    EXPECT_TRUE(log.Has("IsUsingSkill type error[0]"));
}

TEST_F(SkillUsesTest, DeletingTheLastUseFreesTheAttackerAndAPushedDeleteOfAGoneUseOnlyLogs)
{
    cUse& use = Start({.cast = 100});
    const std::uint32_t uniqueIdx = use.GetUniqueIdx();
    EXPECT_TRUE(uses.IsUsingSkill(caster.GetObjectKey()));
    // The pushed delete just waits in the queue, so the immediate delete on the next line still
    // finds the use and returns true.
    uses.PushDeleteSkillObject(eOBJECTTYPE_PLAYER, 1, uniqueIdx);
    EXPECT_TRUE(uses.DeleteSkillObject(eOBJECTTYPE_PLAYER, 1, uniqueIdx));
    EXPECT_FALSE(uses.IsUsingSkill(caster.GetObjectKey()));
    EXPECT_EQ(1, released);

    cLogCapture log;
    uses.ProcessDeletes();
    // The queued delete now meets an attacker without uses. Both the delete itself and the loop
    // that ran it log, and the release count stays at 1.
    EXPECT_TRUE(log.Has("cSkillManager::DeleteSkillObject(2,1," + std::to_string(uniqueIdx) + ") pArray == NULL"));
    EXPECT_TRUE(log.Has("cSkillManager::Process DeleteSkillObject[2,1," + std::to_string(uniqueIdx) + "]"));
    EXPECT_EQ(1, released);
    EXPECT_FALSE(uses.DeleteSkillObject(0, 1, uniqueIdx));
}

// In these calls a second argument of 0 is the client's cancel and 1 the server's; the third
// filters by skill kind, with 0 letting any kind through.
TEST_F(SkillUsesTest, AClientCancelAnswersTheCasterAndTellsTheOthers)
{
    // No use at all: the answer names none.
    uses.CastSkillCancel(caster.GetObjectKey(), 0, 0);
    ASSERT_EQ(1u, world.Of(NM_SKILL_CAST_CANCEL_ACK).size());
    EXPECT_EQ(0u, world.Of(NM_SKILL_CAST_CANCEL_ACK)[0]->As<MsgSkillUseUnique>().uniqueIdx);
    ASSERT_EQ(1u, world.Of(NM_SKILL_CAST_CANCELLED).size());
    EXPECT_FALSE(world.Of(NM_SKILL_CAST_CANCELLED)[0]->includeSelf);
    world.sent.clear();

    // A use past its cast: nothing is said.
    const DramaState twoHits{{{0, 1.0f}, {500, 1.0f}}, 0, 0, 0.0f};
    cUse& hitting = Start({.drama = &twoHits});
    // This use has no cast, so the pass at 0 deals its first hit at once. The hit at 500 keeps it
    // alive, yet there is no cast left to cancel.
    uses.ProcessUses(16, 0);
    uses.CastSkillCancel(caster.GetObjectKey(), 0, 0);
    EXPECT_TRUE(world.sent.empty());
    uses.DeleteSkillObject(eOBJECTTYPE_PLAYER, 1, hitting.GetUniqueIdx());
    // Emptied again after the delete, so that nothing sent on the way can count towards the next
    // checks.
    world.sent.clear();

    // A cast of another kind than the filter stays; of the kind it ends and the caster idles.
    cUse& casting = Start({.cast = 1000, .skillKind = 3});
    const std::uint32_t uniqueIdx = casting.GetUniqueIdx();
    uses.CastSkillCancel(caster.GetObjectKey(), 0, 4);
    EXPECT_TRUE(world.sent.empty());
    uses.CastSkillCancel(caster.GetObjectKey(), 0, 3);
    EXPECT_FALSE(uses.IsUsingSkill(caster.GetObjectKey()));
    // The caster has id 1, so exactly one idle call for him is expected, and the answer below must
    // be addressed to him as well.
    EXPECT_EQ(std::vector<std::uint32_t>{1}, world.idled);
    ASSERT_EQ(1u, world.Of(NM_SKILL_CAST_CANCEL_ACK).size());
    EXPECT_EQ(uniqueIdx, world.Of(NM_SKILL_CAST_CANCEL_ACK)[0]->As<MsgSkillUseUnique>().uniqueIdx);
    EXPECT_EQ(1u, world.Of(NM_SKILL_CAST_CANCEL_ACK)[0]->to);
}

TEST_F(SkillUsesTest, AServerCancelEndsWithReasonSevenAndADuelsEndWithEight)
{
    struct Case
    {
        bool channel;
        std::uint8_t duel;
        std::uint8_t reason;
    };
    const DramaState drama{{{0, 1.0f}}, 100000, 0, 0.0f};
    // The duel flag is an argument of the channel cancel alone, so the cast case leaves it at 0
    // and expects the plain reason.
    for (const Case& c : {Case{false, 0, 7}, Case{true, 0, 7}, Case{true, 1, 8}})
    {
        // The end message of the case before would otherwise break the count of one.
        world.sent.clear();
        cUse& use = c.channel ? Start({.hitTime = 100000, .channel = 1, .channelEnd = 200000, .drama = &drama})
                              : Start({.cast = 1000});
        // Read before the cancel, which may destroy the use.
        const std::uint32_t uniqueIdx = use.GetUniqueIdx();
        if (c.channel)
            uses.ChannelingSkillCancel(caster.GetObjectKey(), 1, 0, c.duel);
        else
            uses.CastSkillCancel(caster.GetObjectKey(), 1, 0);
        const auto ends = world.Of(NM_SKILL_USE_END);
        ASSERT_EQ(1u, ends.size());
        const auto end = ends[0]->As<MsgSkillUseEnd>();
        EXPECT_EQ(c.reason, end.reason);
        EXPECT_EQ(uniqueIdx, end.uniqueIdx);
        EXPECT_EQ(caster.GetObjectKey(), end.attacker);
        // A server's cancel reaches the caster through the same broadcast as the others; a
        // client's cancel leaves him out of it because he gets his own answer.
        EXPECT_TRUE(ends[0]->includeSelf);
        EXPECT_FALSE(uses.IsUsingSkill(caster.GetObjectKey()));
    }
}

TEST_F(SkillUsesTest, AClientChannelCancelAnswersWithItsOwnProtocols)
{
    const DramaState drama{{{0, 1.0f}}, 100000, 0, 0.0f};
    cUse& use = Start({.hitTime = 100000, .channel = 1, .channelEnd = 200000, .drama = &drama});
    const std::uint32_t uniqueIdx = use.GetUniqueIdx();
    uses.ChannelingSkillCancel(caster.GetObjectKey(), 0, 0, 0);
    ASSERT_EQ(1u, world.Of(NM_SKILL_CHANNEL_CANCEL_ACK).size());
    EXPECT_EQ(uniqueIdx, world.Of(NM_SKILL_CHANNEL_CANCEL_ACK)[0]->As<MsgSkillUseUnique>().uniqueIdx);
    EXPECT_EQ(1u, world.Of(NM_SKILL_CHANNEL_CANCELLED).size());
}

TEST_F(SkillUsesTest, TwoHitsInOneFrameGiveOneNoticeWithTheFinalValuesAndAKillGivesTheDeathNotice)
{
    // Pushed while the target still has its old hit points. The notice must nevertheless carry
    // 700, which shows that the values are read when the queue is processed and not when they are
    // pushed.
    uses.PushHPUpdate(target, caster.GetObjectKey(), 1);
    target.hp = 700;
    uses.PushHPUpdate(target, caster.GetObjectKey(), 2);
    uses.ProcessHPUpdates();
    const auto notices = world.Of(NM_SKILL_HP_NOTICE);
    ASSERT_EQ(1u, notices.size());
    const auto hp = notices[0]->As<MsgSkillHPNotice>();
    EXPECT_EQ(700u, hp.hp);
    EXPECT_EQ(1000u, hp.maxHp);
    EXPECT_EQ(target.GetObjectKey(), hp.key);
    EXPECT_TRUE(notices[0]->includeSelf);

    world.sent.clear();
    uses.PushHPUpdate(monster, target.GetObjectKey(), 1);
    // The monster dies between the two pushes, so the single entry turns into a death notice and
    // the plain hit point notice is dropped. Hitter and kind come from the later push: the caster
    // and 2, not the target and 1.
    monster.dead = true;
    uses.PushHPUpdate(monster, caster.GetObjectKey(), 2);
    uses.ProcessHPUpdates();
    EXPECT_TRUE(world.Of(NM_SKILL_HP_NOTICE).empty());
    const auto deaths = world.Of(NM_SKILL_DIE_NOTICE);
    ASSERT_EQ(1u, deaths.size());
    const auto die = deaths[0]->As<MsgSkillDieNotice>();
    EXPECT_EQ(caster.GetObjectKey(), die.lastHitter);
    EXPECT_EQ(monster.GetObjectKey(), die.dead);
    EXPECT_EQ(2u, die.lastHitKind);

    world.sent.clear();
    uses.ProcessHPUpdates();
    EXPECT_TRUE(world.sent.empty()) << "the queue empties each frame";
}

TEST_F(SkillUsesTest, AHitThatCancelsAnotherAttackersCastDuringThePassLeavesThePassSound)
{
    const DramaState drama{{{0, 1.0f}}, 0, 0, 0.0f};
    // Whichever of the two the pass reaches first, the other is either cancelled before its turn or already done.
    cUse& hitter = Start({.attacker = {eOBJECTTYPE_PLAYER, 2}, .drama = &drama});
    Start({.attacker = {eOBJECTTYPE_PLAYER, 1}, .cast = 1000});
    // Set after both uses are registered; it runs inside the pass, when the hit at time 0 deals
    // its result, and so changes the registry while it is being walked.
    hitter.onResult = [this] { uses.CastSkillCancel(caster.GetObjectKey(), 1, 0); };
    uses.ProcessUses(16, 0);
    uses.ProcessDeletes();
    // Whichever order the pass took, both uses must be gone by now, each released exactly once.
    EXPECT_EQ(0u, uses.CountUses());
    EXPECT_EQ(2, released);
}
TEST_F(SkillUsesTest, AUseWhoseOwnHitCancelsItsChannelIsDestroyedOnlyAfterItsFrame)
{
    // The second hit at 100 is still to come, so at time 0 the use would not end by itself: its
    // end below is the work of the cancel.
    const DramaState drama{{{0, 1.0f}, {100, 1.0f}}, 0, 0, 0.0f};
    cUse& use = Start({.channel = 1, .channelEnd = 100000, .drama = &drama});
    // The reflected hit breaks the attacker's own channel while its result is being dealt.
    use.onResult = [this] { uses.CastSkillCancel(caster.GetObjectKey(), 1, 0); };
    uses.ProcessUses(16, 0);
    // The use is destroyed by the time the pass returns, so the reference must not be touched from
    // here on. The later run of queued deletes must not release it again.
    EXPECT_EQ(1, released);
    EXPECT_FALSE(uses.IsUsingSkill(caster.GetObjectKey()));
    uses.ProcessDeletes();
    EXPECT_EQ(1, released);
    EXPECT_EQ(0u, uses.CountUses());
}
} // namespace
