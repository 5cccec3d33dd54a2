// A bot fights the goblin sentry of map 1 with skills through the real programs: the sentry runs at him and hits
// him (his hit points fall, and a watcher sees the blows), and his power strike on it is answered. (A monster's
// death and return end to end are the meadow rabbit's runs.)
#include <cmath>
#include <cstring>
#include <string>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "tools/worldclient/MonsterWatch.h"

namespace
{
// The sample content (MonsterRegen1_0.txt group 8, MonsterList.txt): the sentry keeps its post without spread and
// runs at whoever comes within 700 units; the fighter stands 566 units from the post, the watcher 2,263.
constexpr std::uint32_t SENTRY = 1013;
constexpr std::uint32_t POWER_STRIKE = 101;
constexpr float POST_X = 10400.0f, POST_Y = 18400.0f;
constexpr float FIGHT_X = 10000.0f, FIGHT_Y = 18000.0f;
constexpr float WATCH_X = 8800.0f, WATCH_Y = 16800.0f;

bool Is(const ReceivedFrame& frame, std::uint8_t category, std::uint8_t protocol)
{
    return frame.payload.size() >= sizeof(MsgHead) && static_cast<std::uint8_t>(frame.payload[0]) == category &&
           static_cast<std::uint8_t>(frame.payload[1]) == protocol;
}

class SentryFightRun : public WorldProgramsRun
{
protected:
    SentryFightRun()
    {
        mChannel = 41;
        mAccountLevels = {{"a", 3}, {"b", 3}};
        // The strike always lands (hit bonus 10,000).
        std::string steps = Shipped("SkillList_Sub.txt");
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
    }
};
} // namespace

TEST_F(SentryFightRun, TheSentryRunsAtAFighterAndHitsHimAndHisStrikeIsAnswered)
{
    using monster::Event;
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    // The watcher sees the sentry at its post.
    InWorld watcher = EnteredWorld("b", TaggedName(u"Sw"), mChannel,
                                   [](std::int32_t c) { PlaceCharacter(c, 1, WATCH_X, WATCH_Y); });
    ASSERT_TRUE(watcher.bot) << world.Console();
    cWorldClient& eyes = watcher.bot->Client();
    monster::cMonsterWatch seen;
    std::uint32_t sentry = 0;
    const auto isSentry = [&](std::uint32_t id) {
        const monster::Seen* monster = seen.Find(id);
        return monster != nullptr && monster->kind == SENTRY;
    };
    ASSERT_TRUE(seen.WatchUntil(
        eyes,
        [&](const Event& e) {
            sentry = isSentry(e.monsterId) ? e.monsterId : 0;
            return sentry != 0;
        },
        30'000))
        << eyes.LastError();
    EXPECT_LT(std::hypot(seen.Find(sentry)->x - POST_X, seen.Find(sentry)->y - POST_Y), 1.0f);

    // The fighter comes within its sight: the sentry runs at him and hits him.
    InWorld fighter = EnteredWorld("a", TaggedName(u"Sf"), mChannel, [](std::int32_t c) {
        LearnSkill(c, POWER_STRIKE);
        PlaceCharacter(c, 1, FIGHT_X, FIGHT_Y);
    });
    ASSERT_TRUE(fighter.bot) << world.Console();
    cWorldClient& own = fighter.bot->Client();
    const ObjectKey fighterKey{eOBJECTTYPE_PLAYER, static_cast<std::uint32_t>(fighter.characterIdx)};
    ASSERT_TRUE(monster::cMonsterWatch::ReadUntil(
        own,
        [&](const ReceivedFrame& frame) {
            const auto notice = Is(frame, NM_SKILL, NM_SKILL_HP_NOTICE) ? RecordAt<MsgSkillHPNotice>(frame)
                                                                       : std::nullopt;
            // The key is packed: its fields are compared by value.
            return notice && notice->key.type == eOBJECTTYPE_PLAYER && notice->key.id == fighterKey.id &&
                   notice->hp < notice->maxHp;
        },
        60'000))
        << own.LastError() << "; " << world.Console();

    // The watcher saw the sentry's blows land on him.
    ASSERT_TRUE(monster::cMonsterWatch::ReadUntil(
        eyes,
        [&](const ReceivedFrame& frame) {
            seen.Take(frame);
            const auto head = Is(frame, NM_SKILL, NM_SKILL_DAMAGE_AROUND) ? RecordAt<SkillUseResultHead>(frame)
                                                                         : std::nullopt;
            if (!head || head->attackerType != eOBJECTTYPE_MONSTER || head->count == 0)
                return false;
            const auto target = RecordAt<ObjectKey>(frame, sizeof(SkillUseResultHead));
            return target && *target == fighterKey;
        },
        30'000))
        << eyes.LastError() << "; " << world.Console();

    // His power strike on it is answered.
    ASSERT_TRUE(own.Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ},
                                               POWER_STRIKE,
                                               0,
                                               21,
                                               ObjectKey{eOBJECTTYPE_MONSTER, sentry},
                                               FIGHT_X,
                                               FIGHT_Y}));
    const auto answer = AwaitRecord<MsgSkillRequestReply>(fighter, NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(answer) << world.Console();
    ASSERT_EQ(+answer->result, 0u) << world.Console();

    own.Frames().Disconnect();
    eyes.Frames().Disconnect();
}
