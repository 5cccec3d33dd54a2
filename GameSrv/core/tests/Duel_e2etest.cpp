// Duels through the real programs, off any field-PvP map: a challenge accepted counts down, the challenger's blow
// that would fell the challenged leaves him 1 hit point, and the winner, the loser and a third player nearby see
// the duel begin and end; a player who refuses duels is not asked; giving up loses, and so does logging out during
// the countdown, the winner's streak counting both.
#include <string>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/DuelProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr float SPOT_X = 5700.0f;
constexpr float SPOT_Y = 5800.0f;
constexpr std::uint32_t POWER_STRIKE = 101; // the sample content's instant blow on an enemy

class DuelRun : public WorldProgramsRun
{
protected:
    DuelRun()
    {
        mChannel = 26;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}, {"e", 3}, {"f", 3}};
        // The blow always lands (hit bonus 10,000) and would fell anyone (100,000 flat attack).
        std::string steps = Shipped("SkillList_Sub.txt");
        steps = WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
        steps = WithColumn(WithColumn(steps, "101\t0\t", 28, "408"), "101\t0\t", 29, "100000");
        mContentFiles["SkillList_Sub.txt"] = steps;
    }

    InWorld Enter(const std::string& suffix, const std::u16string& name, float x, bool striker = false)
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel, [&](std::int32_t character) {
            PlaceCharacter(character, 1, x, SPOT_Y);
            if (striker)
                LearnSkill(character, POWER_STRIKE);
        });
    }

    static void Challenge(InWorld& challenger, const InWorld& target)
    {
        ASSERT_TRUE(challenger.bot->Client().Send(
            MsgDuelReq{{NM_DUEL, NM_DUEL_REQ}, static_cast<std::uint32_t>(target.characterIdx)}));
    }
    // The challenge asked and accepted: both told the duel begins, against the other.
    void Accepted(InWorld& challenger, InWorld& challenged)
    {
        Challenge(challenger, challenged);
        const auto asked = AwaitRecord<MsgDuelAsked>(challenged, NM_DUEL, NM_DUEL_ASKED);
        ASSERT_TRUE(asked) << world.Console();
        EXPECT_EQ(+asked->code, 0u);
        EXPECT_EQ(+asked->challengerIdx, static_cast<std::uint32_t>(challenger.characterIdx));
        ASSERT_TRUE(challenged.bot->Client().Send(MsgDuelAnswerReq{{NM_DUEL, NM_DUEL_ANSWER_REQ}, 1}));
        for (auto [side, other] : {std::pair{&challenger, &challenged}, std::pair{&challenged, &challenger}})
        {
            const auto start = AwaitRecord<MsgDuelStart>(*side, NM_DUEL, NM_DUEL_START);
            ASSERT_TRUE(start) << world.Console();
            EXPECT_EQ(+start->code, 0u);
            EXPECT_EQ(+start->otherIdx, static_cast<std::uint32_t>(other->characterIdx));
        }
    }
    static std::optional<MsgDuelResult> Result(InWorld& in, std::uint8_t protocol)
    {
        return AwaitRecord<MsgDuelResult>(in, NM_DUEL, protocol);
    }
    static void ExpectResult(const std::optional<MsgDuelResult>& result, const InWorld& winner, const InWorld& loser,
                             std::uint16_t streak)
    {
        ASSERT_TRUE(result);
        EXPECT_EQ(+result->winnerIdx, static_cast<std::uint32_t>(winner.characterIdx));
        EXPECT_EQ(+result->loserIdx, static_cast<std::uint32_t>(loser.characterIdx));
        EXPECT_EQ(+result->winnerStreak, streak);
    }
};
} // namespace

TEST_F(DuelRun, ADuelFoughtToItsEndIsSeenByAThirdPlayer)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld striker = Enter("a", u"Ds", SPOT_X, true);
    ASSERT_TRUE(striker.bot) << world.Console();
    InWorld struck = Enter("b", u"Dh", SPOT_X + 300.0f);
    ASSERT_TRUE(struck.bot) << world.Console();
    InWorld watcher = Enter("c", u"Dw", SPOT_X + 150.0f);
    ASSERT_TRUE(watcher.bot) << world.Console();

    ASSERT_NO_FATAL_FAILURE(Accepted(striker, struck));
    const auto seen = AwaitRecord<MsgDuelPair>(watcher, NM_DUEL, NM_DUEL_NOTICE);
    ASSERT_TRUE(seen) << world.Console();
    EXPECT_EQ(+seen->challengerIdx, static_cast<std::uint32_t>(striker.characterIdx));
    EXPECT_EQ(+seen->challengedIdx, static_cast<std::uint32_t>(struck.characterIdx));
    ASSERT_TRUE(chat::AwaitFrame(striker.bot->Client(), NM_DUEL, NM_DUEL_FIGHT)) << world.Console();
    ASSERT_TRUE(chat::AwaitFrame(struck.bot->Client(), NM_DUEL, NM_DUEL_FIGHT)) << world.Console();

    // The blow that would fell him: answered, and he keeps 1 hit point.
    const ObjectKey struckKey{eOBJECTTYPE_PLAYER, static_cast<std::uint32_t>(struck.characterIdx)};
    ASSERT_TRUE(striker.bot->Client().Send(
        MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, POWER_STRIKE, 0, 11, struckKey, SPOT_X, SPOT_Y}));
    const auto answer = AwaitRecord<MsgSkillRequestReply>(striker, NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(answer) << world.Console();
    ASSERT_EQ(+answer->result, 0u) << world.Console();
    std::optional<MsgSkillHPNotice> hp;
    do
        hp = AwaitRecord<MsgSkillHPNotice>(watcher, NM_SKILL, NM_SKILL_HP_NOTICE);
    while (hp && hp->key.id != static_cast<std::uint32_t>(struck.characterIdx));
    ASSERT_TRUE(hp) << world.Console();
    EXPECT_EQ(+hp->hp, 1u);

    ExpectResult(Result(striker, NM_DUEL_WON), striker, struck, 1);
    ExpectResult(Result(struck, NM_DUEL_LOST), striker, struck, 1);
    ExpectResult(Result(watcher, NM_DUEL_RESULT), striker, struck, 1);

    for (InWorld* in : {&striker, &struck, &watcher})
        in->bot->Client().Frames().Disconnect();
}

TEST_F(DuelRun, GivingUpAndLoggingOutDuringTheCountdownLoseAndARefuserIsNotAsked)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld champion = Enter("d", u"Dc", SPOT_X);
    ASSERT_TRUE(champion.bot) << world.Console();
    InWorld quitter = Enter("e", u"Dq", SPOT_X + 300.0f);
    ASSERT_TRUE(quitter.bot) << world.Console();
    InWorld leaver = Enter("f", u"Dl", SPOT_X - 300.0f);
    ASSERT_TRUE(leaver.bot) << world.Console();

    // The refusal option: the challenger is told, the refuser is not asked.
    ASSERT_TRUE(leaver.bot->Client().Send(MsgPlayerWord{{NM_PLAYER, NM_PLAYER_OPTION_REQ}, OPTION_REFUSE_DUEL}));
    ASSERT_TRUE(chat::AwaitFrame(leaver.bot->Client(), NM_PLAYER, NM_PLAYER_OPTION_RESULT)) << world.Console();
    Challenge(champion, leaver);
    const auto refused = AwaitRecord<MsgResult>(champion, NM_DUEL, NM_DUEL_ASKED);
    ASSERT_TRUE(refused) << world.Console();
    EXPECT_EQ(+refused->result, static_cast<std::uint32_t>(eDuelRequestResult::TargetRefuses));
    ASSERT_TRUE(leaver.bot->Client().Send(MsgPlayerWord{{NM_PLAYER, NM_PLAYER_OPTION_REQ}, 0}));
    ASSERT_TRUE(chat::AwaitFrame(leaver.bot->Client(), NM_PLAYER, NM_PLAYER_OPTION_RESULT)) << world.Console();

    // Giving up once the fight has begun.
    ASSERT_NO_FATAL_FAILURE(Accepted(champion, quitter));
    ASSERT_TRUE(chat::AwaitFrame(quitter.bot->Client(), NM_DUEL, NM_DUEL_FIGHT)) << world.Console();
    ASSERT_TRUE(quitter.bot->Client().Send(MsgHead{NM_DUEL, NM_DUEL_GIVEUP_REQ}));
    ExpectResult(Result(quitter, NM_DUEL_LOST), champion, quitter, 1);
    ExpectResult(Result(champion, NM_DUEL_WON), champion, quitter, 1);

    // Logging out while the countdown runs: the first asked was refused, so the leaver is asked afresh.
    ASSERT_NO_FATAL_FAILURE(Accepted(champion, leaver));
    leaver.bot->Client().Frames().Disconnect();
    ExpectResult(Result(champion, NM_DUEL_WON), champion, leaver, 2);
    ExpectResult(Result(quitter, NM_DUEL_RESULT), champion, leaver, 2);

    for (InWorld* in : {&champion, &quitter})
        in->bot->Client().Frames().Disconnect();
}
