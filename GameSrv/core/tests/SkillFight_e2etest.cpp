// Two players fight with skills on a field-PvP map through the real world server: the striker's blow is answered,
// shown to the struck and to a watcher, lands as its result and takes hit points; the struck heals himself back,
// and both others see the heal.
#include <string>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "tools/worldclient/TalkKit.h"
#include "tools/worldclient/WalkKit.h"

namespace
{
// The sample content's instant blow on an enemy and its heal on a player (both at step 0).
constexpr std::uint32_t POWER_STRIKE = 101;
constexpr std::uint32_t HEAL = 203;

class SkillFightRun : public WorldProgramsRun
{
protected:
    SkillFightRun()
    {
        mChannel = 42;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
        // The first map is a field-PvP map; the blow always lands (hit bonus 10,000) and the heal makes up for any
        // blow (10,000 flat).
        mContentFiles["MapData.txt"] = WithColumn(ShippedContent("MapData.txt"), "1\t", 12, "1");
        std::string steps = ShippedContent("SkillList_Sub.txt");
        steps = WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
        steps = WithColumn(steps, "203\t0\t", 27, "10000");
        mContentFiles["SkillList_Sub.txt"] = steps;
    }

    static bool SeesUse(InWorld& in, std::uint32_t skillIdx, std::int32_t caster)
    {
        const auto used = AwaitRecord<MsgSkillObjectUsed>(in, NM_SKILL, NM_SKILL_OBJECT_USED);
        return used && used->skillIdx == skillIdx && used->caster.id == static_cast<std::uint32_t>(caster) &&
               used->uniqueIdx != 0;
    }
    // The struck one's hit points as the next notice about him tells them; none when no notice came.
    static std::optional<MsgSkillHPNotice> HitPoints(InWorld& in, std::int32_t of)
    {
        for (;;)
        {
            const auto notice = AwaitRecord<MsgSkillHPNotice>(in, NM_SKILL, NM_SKILL_HP_NOTICE);
            if (!notice || notice->key.id == static_cast<std::uint32_t>(of))
                return notice;
        }
    }
};
} // namespace

TEST_F(SkillFightRun, ABlowTakesHitPointsAndAHealGivesThemBackWhileEveryoneInSightSees)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld striker =
        EnteredWorld("a", TaggedName(u"Fs"), mChannel, [](std::int32_t c) { LearnSkill(c, POWER_STRIKE); });
    ASSERT_TRUE(striker.bot) << world.Console();
    InWorld struck = EnteredWorld("b", TaggedName(u"Fh"), mChannel, [](std::int32_t c) { LearnSkill(c, HEAL); });
    ASSERT_TRUE(struck.bot) << world.Console();
    InWorld watcher = EnteredWorld("c", TaggedName(u"Fw"), mChannel);
    ASSERT_TRUE(watcher.bot) << world.Console();

    cWalkKit sight(watcher.bot->Client(), 0.0f, 0.0f);
    const auto seen = [&](std::int32_t who) { return sight.Others().contains(static_cast<std::uint32_t>(who)); };
    ASSERT_TRUE(sight.WaitUntil([&] { return seen(striker.characterIdx) && seen(struck.characterIdx); }, 10'000));
    const cWalkKit::Other strikerAt = sight.Others().at(static_cast<std::uint32_t>(striker.characterIdx));
    const cWalkKit::Other struckAt = sight.Others().at(static_cast<std::uint32_t>(struck.characterIdx));
    const ObjectKey struckKey{eOBJECTTYPE_PLAYER, static_cast<std::uint32_t>(struck.characterIdx)};

    // The blow: answered to the striker, shown to the others, its result to each side, then the hit points.
    ASSERT_TRUE(striker.bot->Client().Send(MsgSkillObjectRequest{
        {NM_SKILL, NM_SKILL_OBJECT_REQ}, POWER_STRIKE, 0, 11, struckKey, strikerAt.x, strikerAt.y}));
    const auto answer = AwaitRecord<MsgSkillRequestReply>(striker, NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(answer) << world.Console();
    ASSERT_EQ(+answer->result, 0u) << world.Console();
    EXPECT_EQ(+answer->clientTag, 11u);
    EXPECT_NE(+answer->uniqueIdx, 0u);
    EXPECT_TRUE(SeesUse(struck, POWER_STRIKE, striker.characterIdx)) << world.Console();
    EXPECT_TRUE(SeesUse(watcher, POWER_STRIKE, striker.characterIdx)) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(striker.bot->Client(), NM_SKILL, NM_SKILL_DAMAGE)) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(struck.bot->Client(), NM_SKILL, NM_SKILL_DAMAGE_TARGET)) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(watcher.bot->Client(), NM_SKILL, NM_SKILL_DAMAGE_AROUND)) << world.Console();
    const auto hurt = HitPoints(struck, struck.characterIdx);
    ASSERT_TRUE(hurt) << world.Console();
    EXPECT_LT(+hurt->hp, +hurt->maxHp);
    const auto hurtSeen = HitPoints(watcher, struck.characterIdx);
    ASSERT_TRUE(hurtSeen) << world.Console();
    EXPECT_EQ(+hurtSeen->hp, +hurt->hp);

    // The heal on himself: the others see it used and healed, and the hit points are whole again.
    ASSERT_TRUE(struck.bot->Client().Send(MsgSkillObjectRequest{
        {NM_SKILL, NM_SKILL_OBJECT_REQ}, HEAL, 0, 12, struckKey, struckAt.x, struckAt.y}));
    const auto healAnswer = AwaitRecord<MsgSkillRequestReply>(struck, NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(healAnswer) << world.Console();
    ASSERT_EQ(+healAnswer->result, 0u) << world.Console();
    EXPECT_TRUE(SeesUse(striker, HEAL, struck.characterIdx)) << world.Console();
    EXPECT_TRUE(SeesUse(watcher, HEAL, struck.characterIdx)) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(struck.bot->Client(), NM_SKILL, NM_SKILL_HEAL)) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(watcher.bot->Client(), NM_SKILL, NM_SKILL_HEAL_AROUND)) << world.Console();
    const auto healed = HitPoints(watcher, struck.characterIdx);
    ASSERT_TRUE(healed) << world.Console();
    EXPECT_EQ(+healed->hp, +healed->maxHp);

    for (InWorld* in : {&striker, &struck, &watcher})
        in->bot->Client().Frames().Disconnect();
}
