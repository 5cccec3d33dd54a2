// Two players fight with skills on a field-PvP map through the real world server: the striker's blow is answered,
// shown to the struck and to a watcher, lands as its result and takes hit points; the struck heals himself back,
// and both others see the heal; the striker blinks, both others see where he lands, and the server has him there.
#include <cstring>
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
constexpr std::uint32_t BLINK = 131; // reach 200: at most 500 away

class SkillFightRun : public WorldProgramsRun
{
protected:
    SkillFightRun()
    {
        mChannel = 42;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
        // The first map is a field-PvP map; the blow always lands (hit bonus 10,000) and the heal makes up for any
        // blow (10,000 flat).
        mContentFiles["MapData.txt"] = WithColumn(Shipped("MapData.txt"), "1\t", 12, "1");
        std::string steps = Shipped("SkillList_Sub.txt");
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
    static bool SeesBlink(InWorld& in, std::int32_t caster, float x, float y)
    {
        const auto used = AwaitRecord<MsgSkillBlinkUsed>(in, NM_SKILL, NM_SKILL_BLINK_USED);
        return used && used->skillIdx == BLINK && used->caster.id == static_cast<std::uint32_t>(caster) &&
               used->x == x && used->y == y;
    }
    // Where the server has the caster, as the notice before a refused attack from a place far off tells it: asked
    // until it is (x, y), at most `tries` times (the blink lands a few frames after its answer).
    static bool ServerHasHimAt(InWorld& in, const ObjectKey& target, float x, float y, int tries)
    {
        cWorldClient& client = in.bot->Client();
        for (int i = 0; i < tries; ++i)
        {
            if (!client.Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, 1, 0, 13, target, x + 1000.0f, y}))
                return false;
            std::optional<MsgSkillWhere> where;
            for (;;)
            {
                const auto frame = client.Read();
                if (!frame)
                    return false;
                if (frame->payload.size() < sizeof(MsgHead) || static_cast<std::uint8_t>(frame->payload[0]) != NM_SKILL)
                    continue;
                const auto protocol = static_cast<std::uint8_t>(frame->payload[1]);
                if (protocol == NM_SKILL_WHERE && frame->payload.size() >= sizeof(MsgSkillWhere))
                {
                    where.emplace();
                    std::memcpy(&*where, frame->payload.data(), sizeof(MsgSkillWhere));
                }
                else if (protocol == NM_SKILL_OBJECT_ACK)
                    break;
            }
            if (where && where->x == x && where->y == y)
                return true;
        }
        return false;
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
    InWorld striker = EnteredWorld("a", TaggedName(u"Fs"), mChannel, [](std::int32_t c) {
        LearnSkill(c, POWER_STRIKE);
        LearnSkill(c, BLINK);
    });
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

    // The blink: 150 ahead, within its reach; the others see where he lands, and the server has him there.
    ASSERT_TRUE(striker.bot->Client().Send(MsgSkillBlinkRequest{
        {NM_SKILL, NM_SKILL_BLINK_REQ}, BLINK, 0, 14, strikerAt.x + 150.0f, strikerAt.y, {}, 0, {}, 0, 0.0f, 0.0f}));
    const auto blinked = AwaitRecord<MsgSkillBlinkReply>(striker, NM_SKILL, NM_SKILL_BLINK_ACK);
    ASSERT_TRUE(blinked) << world.Console();
    ASSERT_EQ(+blinked->reply.result, 0u) << world.Console();
    EXPECT_EQ(+blinked->reply.clientTag, 14u);
    const float landX = blinked->x;
    const float landY = blinked->y;
    EXPECT_GT(landX, strikerAt.x) << "the path allowed no step at all";
    EXPECT_LE(landX, strikerAt.x + 150.0f);
    EXPECT_TRUE(SeesBlink(struck, striker.characterIdx, landX, landY)) << world.Console();
    EXPECT_TRUE(SeesBlink(watcher, striker.characterIdx, landX, landY)) << world.Console();
    EXPECT_TRUE(ServerHasHimAt(striker, struckKey, landX, landY, 200)) << world.Console();

    for (InWorld* in : {&striker, &struck, &watcher})
        in->bot->Client().Frames().Disconnect();
}
