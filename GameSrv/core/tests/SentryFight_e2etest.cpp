// The goblin sentry of map 1 fights bots through the real programs. A bot fights it with skills: the sentry runs at
// him and hits him (his hit points fall, and a watcher sees the blows), his power strike kills it, the watcher sees
// it die and come back at its post when its regeneration group's time has come. The sentry kills a bot, who sees
// himself dead, revives at the revival point, loses the experience table's share and is seen standing up. And a new
// bot kills it until he rises a level and an SXP level, which the watcher sees and his saved row keeps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillExperienceProtocol.h"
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
// A revival point of map 1 added for the kill run, nearer to the fight than the shipped ones, out of the sentry's
// sight and in the watcher's.
constexpr float REVIVAL_X = 9600.0f, REVIVAL_Y = 17600.0f;
// Within the strike's reach of the post (150 units).
constexpr float STRIKE_X = 10350.0f, STRIKE_Y = 18350.0f;

bool Is(const ReceivedFrame& frame, std::uint8_t category, std::uint8_t protocol)
{
    return frame.payload.size() >= sizeof(MsgHead) && static_cast<std::uint8_t>(frame.payload[0]) == category &&
           static_cast<std::uint8_t>(frame.payload[1]) == protocol;
}

// Reads the client's frames (keeping it alive) until a record of that kind for which `wanted` holds; none when it
// did not come within `limitMs`.
template <class Record, class Wanted>
std::optional<Record> ReadRecord(cWorldClient& client, std::uint8_t category, std::uint8_t protocol, Wanted wanted,
                                 std::uint32_t limitMs)
{
    std::optional<Record> found;
    monster::cMonsterWatch::ReadUntil(
        client,
        [&](const ReceivedFrame& frame) {
            const auto record = Is(frame, category, protocol) ? RecordAt<Record>(frame) : std::nullopt;
            if (record && wanted(*record))
                found = record;
            return found.has_value();
        },
        limitMs);
    return found;
}

class SentryFightRun : public WorldProgramsRun
{
protected:
    SentryFightRun()
    {
        mChannel = 41;
        mAccountLevels = {{"a", 3}, {"b", 3}};
        // The strike always lands (hit bonus 10,000) and the sentry has one hit point; its group brings it back
        // 5 s after its death instead of a minute.
        std::string steps = Shipped("SkillList_Sub.txt");
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
        mContentFiles["MonsterList.txt"] = WithColumn(Shipped("MonsterList.txt"), "1013\t", 9, "1");
        const std::string regen = WithColumn(Shipped("MonsterRegen1_0.txt"), "8 {\t", 5, "5000");
        mContentFiles["MonsterRegen1_0.txt"] = WithColumn(regen, "\t1013\t", 6, "5000");
    }

    // Account a's new character, who has learned the power strike, in the world at (x, y) of map 1.
    InWorld Fighter(const std::u16string& name, float x, float y)
    {
        return EnteredWorld("a", TaggedName(name), mChannel, [x, y](std::int32_t c) {
            LearnSkill(c, POWER_STRIKE);
            PlaceCharacter(c, 1, x, y);
        });
    }
};

// The fight run's sure strike and quick return, for a level-1 bot who kills the sentry twice: the sentry is level 1
// as he is (the experience factor of no level difference is 1), has one hit point, stands at its post without
// attacking, and pays 60 experience and 60 SXP a kill.
class SentryLevelRun : public SentryFightRun
{
protected:
    SentryLevelRun()
    {
        // Columns: experience, SXP, level, hit points, aggressive.
        const std::pair<std::size_t, const char*> edits[] = {{4, "60"}, {5, "60"}, {8, "1"}, {9, "1"}, {29, "0"}};
        std::string monsters = Shipped("MonsterList.txt");
        for (const auto& [column, value] : edits)
            monsters = WithColumn(monsters, "1013\t", column, value);
        mContentFiles["MonsterList.txt"] = monsters;
    }
};

// What a fighter reads while he kills: the monsters in sight and the notices of his strikes and his progress.
struct FightLog
{
    monster::cMonsterWatch seen;
    std::vector<std::uint32_t> dead;
    std::optional<MsgSkillRequestReply> answer;
    std::vector<MsgExpGain> exp;
    std::vector<MsgExpGain> sxp;
    std::optional<MsgLevelUp> levelUp;
    std::optional<MsgSxpLevelUp> sxpLevelUp;

    void Take(const ReceivedFrame& frame)
    {
        if (const auto event = seen.Take(frame); event && event->kind == monster::eSeen::Die)
            dead.push_back(event->monsterId);
        if (Is(frame, NM_SKILL, NM_SKILL_OBJECT_ACK))
            answer = RecordAt<MsgSkillRequestReply>(frame);
        else if (Is(frame, NM_PLAYER, NM_PLAYER_EXP))
            Keep(exp, RecordAt<MsgExpGain>(frame));
        else if (Is(frame, NM_PLAYER, NM_PLAYER_SXP))
            Keep(sxp, RecordAt<MsgExpGain>(frame));
        else if (Is(frame, NM_PLAYER, NM_PLAYER_LEVELUP))
            levelUp = RecordAt<MsgLevelUp>(frame);
        else if (Is(frame, NM_PLAYER, NM_PLAYER_SXP_LEVELUP))
            sxpLevelUp = RecordAt<MsgSxpLevelUp>(frame);
    }
    // A sentry in sight; 0 for none.
    std::uint32_t Sentry() const
    {
        for (const auto& [id, monster] : seen.Monsters())
            if (monster.kind == SENTRY)
                return id;
        return 0;
    }
    bool Died(std::uint32_t monsterId) const
    {
        return std::find(dead.begin(), dead.end(), monsterId) != dead.end();
    }
    // What was read so far, for a failure's message.
    std::string Summary() const
    {
        std::string text = "answer " + (answer ? std::to_string(answer->result) : std::string("none")) + ", dead";
        for (const std::uint32_t id : dead)
            text += " " + std::to_string(id);
        return text + ", " + std::to_string(exp.size()) + " experience and " + std::to_string(sxp.size()) +
               " SXP notices, level-up " + (levelUp ? "" : "not ") + "read";
    }

private:
    static void Keep(std::vector<MsgExpGain>& into, const std::optional<MsgExpGain>& gain)
    {
        if (gain)
            into.push_back(*gain);
    }
};

class SentryKillRun : public WorldProgramsRun
{
protected:
    SentryKillRun()
    {
        mChannel = 37;
        mAccountLevels = {{"a", 3}, {"b", 3}};
        // The sentry is level 20, so that its blows land on a level-10 character; map 1 gets a revival point near
        // the fight.
        mContentFiles["MonsterList.txt"] = WithColumn(Shipped("MonsterList.txt"), "1013\t", 8, "20");
        mContentFiles["MapChangePos.txt"] = Shipped("MapChangePos.txt") + "200103\tGreenmeadow_Sentry_Camp\t1\t" +
                                            std::to_string(static_cast<int>(REVIVAL_X)) + "\t" +
                                            std::to_string(static_cast<int>(REVIVAL_Y)) + "\t0\t0\t0\t0\t0\n";
    }

    // A level-10 character with `exp` experience and one hit point, standing where the sentry runs at him.
    static void Victim(std::int32_t character, std::uint32_t exp)
    {
        PlaceCharacter(character, 1, FIGHT_X, FIGHT_Y);
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "UPDATE TB_CHARACTER SET level = 10, exp = " + std::to_string(exp) +
                            ", hp = 1 WHERE character_idx = " + std::to_string(character));
    }
};
} // namespace

TEST_F(SentryFightRun, TheSentryFightsBackDiesAndComesBackAtItsPost)
{
    using monster::eSeen;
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
    InWorld fighter = Fighter(u"Sf", FIGHT_X, FIGHT_Y);
    ASSERT_TRUE(fighter.bot) << world.Console();
    cWorldClient& own = fighter.bot->Client();
    const auto fighterId = static_cast<std::uint32_t>(fighter.characterIdx);
    const ObjectKey fighterKey{eOBJECTTYPE_PLAYER, fighterId};
    // The key is packed: its fields are compared by value.
    ASSERT_TRUE(ReadRecord<MsgSkillHPNotice>(
        own, NM_SKILL, NM_SKILL_HP_NOTICE,
        [&](const MsgSkillHPNotice& notice) {
            return notice.key.type == eOBJECTTYPE_PLAYER && notice.key.id == fighterId && notice.hp < notice.maxHp;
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

    // His power strike kills it; the watcher sees it die.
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
    ASSERT_TRUE(
        seen.WatchUntil(eyes, [&](const Event& e) { return e.kind == eSeen::Die && e.monsterId == sentry; }, 30'000))
        << eyes.LastError() << "; " << world.Console();

    // It comes back at its post (the next sentry seen appearing, whatever id it has now).
    Event back{};
    ASSERT_TRUE(seen.WatchUntil(
        eyes,
        [&](const Event& e) {
            back = e;
            return (e.kind == eSeen::Appear || e.kind == eSeen::SightIn) && isSentry(e.monsterId);
        },
        60'000))
        << eyes.LastError() << "; " << world.Console();
    EXPECT_NE(back.monsterId, sentry) << "a new monster comes back";
    EXPECT_LT(std::hypot(back.x - POST_X, back.y - POST_Y), 1.0f);

    own.Frames().Disconnect();
    eyes.Frames().Disconnect();
}

TEST_F(SentryKillRun, TheSentryKillsABotWhoRevivesAtTheRevivalPointLosingTheTablesShare)
{
    // Level 10 needs 3,826 to the next (ExpTable.txt); a revival at a revival point loses 1 % to 3 % of it, each
    // part rounded down.
    constexpr std::uint32_t EXP = 2'000;
    constexpr std::uint32_t LEAST_LOSS = 38, MOST_LOSS = 38 + 76;
    constexpr std::uint32_t REVIVAL_VITALS = 10;
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    InWorld watcher = EnteredWorld("b", TaggedName(u"Kw"), mChannel,
                                   [](std::int32_t c) { PlaceCharacter(c, 1, WATCH_X, WATCH_Y); });
    ASSERT_TRUE(watcher.bot) << world.Console();
    InWorld victim = EnteredWorld("a", TaggedName(u"Kv"), mChannel, [&](std::int32_t c) { Victim(c, EXP); });
    ASSERT_TRUE(victim.bot) << world.Console();
    cWorldClient& own = victim.bot->Client();
    const auto victimId = static_cast<std::uint32_t>(victim.characterIdx);

    // The sentry runs at him and kills him: he is told he died, by the sentry's hand.
    const auto died = ReadRecord<MsgSkillDieNotice>(
        own, NM_SKILL, NM_SKILL_DIE_NOTICE,
        [&](const MsgSkillDieNotice& notice) {
            return notice.dead.type == eOBJECTTYPE_PLAYER && notice.dead.id == victimId;
        },
        60'000);
    ASSERT_TRUE(died) << own.LastError() << "; " << world.Console();
    EXPECT_EQ(+died->lastHitter.type, +eOBJECTTYPE_MONSTER);

    // He revives at the revival point: 10 hit points and mana, the table's share of his experience lost.
    ASSERT_TRUE(own.Send(MsgPlayerByte{{NM_PLAYER, NM_PLAYER_RESURRECTION}, 1}));
    const auto revived = AwaitRecord<MsgResurrection>(victim, NM_PLAYER, NM_PLAYER_RESURRECTION_RESULT);
    ASSERT_TRUE(revived) << world.Console();
    const std::uint32_t lost = revived->expLost;
    EXPECT_EQ(+revived->result, 0u);
    EXPECT_EQ(+revived->hp, REVIVAL_VITALS);
    EXPECT_EQ(+revived->mp, REVIVAL_VITALS);
    EXPECT_GE(lost, LEAST_LOSS);
    EXPECT_LE(lost, MOST_LOSS);
    EXPECT_EQ(+revived->exp, EXP - lost);
    EXPECT_EQ(+revived->x, REVIVAL_X);
    EXPECT_EQ(+revived->y, REVIVAL_Y);

    // The watcher sees him stand up there.
    const auto stood = ReadRecord<MsgResurrectionNotice>(
        watcher.bot->Client(), NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE,
        [&](const MsgResurrectionNotice& notice) { return notice.objectId == victimId; }, 30'000);
    ASSERT_TRUE(stood) << world.Console();
    EXPECT_EQ(+stood->hp, REVIVAL_VITALS);
    EXPECT_EQ(+stood->x, REVIVAL_X);
    EXPECT_EQ(+stood->y, REVIVAL_Y);

    // He logs out: the saved row holds what he has left and the loss an item may pay back.
    own.Frames().Disconnect();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string row = " FROM TB_CHARACTER WHERE character_idx = " + std::to_string(victimId);
    EXPECT_TRUE(logtest::WaitUntil([&] { return QueryNumber(gameDb, "SELECT exp" + row) == EXP - lost; }, 60))
        << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, "SELECT stored_exp" + row), lost);
    watcher.bot->Client().Frames().Disconnect();
}

TEST_F(SentryLevelRun, ABotKillsTheSentryUntilHeRisesALevelAndAnSxpLevelThatHisSavedRowKeeps)
{
    // Level 1 and SXP level 1 each need 100 (ExpTable.txt, SxpTable.txt); a kill pays the list's 60 with the map's
    // 1 % bonus, 60.6, whole part 60. Two kills leave 20 over a level and an SXP level, which grants 2 skill points.
    constexpr std::uint32_t PER_KILL = 60, OVER = 2 * PER_KILL - 100, SKILL_POINTS = 2;
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    InWorld watcher = EnteredWorld("b", TaggedName(u"Lw"), mChannel,
                                   [](std::int32_t c) { PlaceCharacter(c, 1, FIGHT_X, FIGHT_Y); });
    ASSERT_TRUE(watcher.bot) << world.Console();
    InWorld fighter = Fighter(u"Lf", STRIKE_X, STRIKE_Y);
    ASSERT_TRUE(fighter.bot) << world.Console();
    cWorldClient& own = fighter.bot->Client();
    const auto fighterId = static_cast<std::uint32_t>(fighter.characterIdx);

    FightLog log;
    for (std::uint32_t kill = 1; kill <= 2; ++kill)
    {
        // The sentry at its post (after the first kill, the one its group brought back).
        std::uint32_t sentry = 0;
        ASSERT_TRUE(monster::cMonsterWatch::ReadUntil(
            own,
            [&](const ReceivedFrame& frame) {
                log.Take(frame);
                sentry = log.Sentry();
                return sentry != 0;
            },
            60'000))
            << "kill " << kill << ": " << own.LastError() << "; " << world.Console();
        log.answer.reset();
        ASSERT_TRUE(own.Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ},
                                                   POWER_STRIKE,
                                                   0,
                                                   kill,
                                                   ObjectKey{eOBJECTTYPE_MONSTER, sentry},
                                                   STRIKE_X,
                                                   STRIKE_Y}));
        ASSERT_TRUE(monster::cMonsterWatch::ReadUntil(
            own,
            [&](const ReceivedFrame& frame) {
                log.Take(frame);
                return log.Died(sentry) && log.exp.size() == kill && log.sxp.size() == kill;
            },
            30'000))
            << "kill " << kill << " of " << sentry << ": " << log.Summary() << "; " << own.LastError() << "; "
            << world.Console() << WorldLog(0);
        ASSERT_TRUE(log.answer) << "kill " << kill;
        EXPECT_EQ(+log.answer->result, 0u) << "kill " << kill;
        if (kill == 1)
        {
            EXPECT_FALSE(log.levelUp);
            EXPECT_FALSE(log.sxpLevelUp);
        }
    }

    // Told of each gain; the second carries him over both requirements.
    ASSERT_EQ(log.exp.size(), 2u);
    ASSERT_EQ(log.sxp.size(), 2u);
    // Each kill's experience gained and now, SXP gained and now.
    using Gains = std::array<std::uint32_t, 4>;
    for (std::size_t kill = 0; kill < 2; ++kill)
        EXPECT_EQ((Gains{log.exp[kill].gained, log.exp[kill].exp, log.sxp[kill].gained, log.sxp[kill].exp}),
                  (kill == 0 ? Gains{PER_KILL, PER_KILL, PER_KILL, PER_KILL} : Gains{PER_KILL, OVER, PER_KILL, OVER}))
            << "kill " << kill + 1;
    ASSERT_TRUE(log.levelUp) << world.Console();
    const MsgLevelUp up = *log.levelUp;
    EXPECT_EQ(+up.level, 2u);
    EXPECT_EQ(+up.exp, OVER);
    // Job 1000's base stats (12, 8, 4, 12, 4; statusbase.txt) and a level's gain (2, 1, 0.5, 2, 0.5;
    // statusmultipl.txt) in whole parts, in the order of attributes 3, 2, 4, 1 and 5.
    std::array<std::uint16_t, 5> rises{};
    std::memcpy(rises.data(), up.rises, sizeof(up.rises));
    EXPECT_EQ(rises, (std::array<std::uint16_t, 5>{0, 1, 2, 2, 0}));
    EXPECT_EQ(+up.hp, +up.maxHp) << "a level-up refills the vitals";
    EXPECT_EQ(+up.mp, +up.maxMp);
    ASSERT_TRUE(log.sxpLevelUp) << world.Console();
    const MsgSxpLevelUp sxpUp = *log.sxpLevelUp;
    EXPECT_EQ(+sxpUp.sxpLevel, 2u);
    EXPECT_EQ(+sxpUp.sxp, OVER);
    EXPECT_EQ(+sxpUp.skillPoints, SKILL_POINTS);
    EXPECT_EQ(+sxpUp.totalSkillPoints, SKILL_POINTS);

    // The watcher sees him rise, with his new vitals, then rise an SXP level.
    cWorldClient& eyes = watcher.bot->Client();
    const auto seen = ReadRecord<MsgLevelUpNotice>(
        eyes, NM_PLAYER, NM_PLAYER_LEVELUP_NOTICE,
        [&](const MsgLevelUpNotice& notice) { return notice.objectId == fighterId; }, 30'000);
    ASSERT_TRUE(seen) << world.Console();
    EXPECT_EQ(+seen->level, 2u);
    EXPECT_EQ(+seen->maxHp, +up.maxHp);
    EXPECT_EQ(+seen->hp, +up.maxHp);
    EXPECT_TRUE(ReadRecord<MsgPlayerWord>(
        eyes, NM_PLAYER, NM_PLAYER_SXP_LEVELUP_NOTICE,
        [&](const MsgPlayerWord& notice) { return notice.value == fighterId; }, 30'000))
        << world.Console();

    // He logs out: the saved row holds his level, experience, SXP level, SXP and skill points.
    own.Frames().Disconnect();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string row = " FROM TB_CHARACTER WHERE character_idx = " + std::to_string(fighterId);
    EXPECT_TRUE(logtest::WaitUntil([&] { return QueryNumber(gameDb, "SELECT sxp_level" + row) == 2; }, 60))
        << world.Console();
    const std::pair<std::string, long long> saved[] = {{"level", 2},      {"exp", OVER},
                                                       {"sxp_level", 2},  {"sxp", OVER},
                                                       {"skill_point", SKILL_POINTS},
                                                       {"total_skill_point", SKILL_POINTS}};
    for (const auto& [column, value] : saved)
        EXPECT_EQ(QueryNumber(gameDb, "SELECT " + column + row), value) << column;
    eyes.Frames().Disconnect();
}
