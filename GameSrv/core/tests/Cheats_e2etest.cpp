// A game master's own commands through the real world server: an influence on the players near a point (nobody
// there is refused), his level raised and stored, his revival in place with full vitals, and skills granted at
// any step, stored, and held again at the next login.
#include <optional>
#include <string>
#include <utility>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's paid influence.
constexpr std::uint32_t MERCHANT_FAVOUR = 20;
// The sample content's skill that a warrior (job 1000) learns from level 0; its step 1 costs 9 points.
constexpr std::uint32_t IRON_SKIN = 104;
constexpr float GM_X = 6000.0f;
constexpr float GM_Y = 6000.0f;

class CheatsRun : public WorldProgramsRun
{
protected:
    CheatsRun()
    {
        mChannel = 39;
        mAccountLevels = {{"g", 1}};
    }
    static void Stand(std::int32_t character) { PlaceCharacter(character, 1, GM_X, GM_Y); }

    // The code of the next answer on `protocol` (a result record); -1 when none came.
    static long long Code(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        return reply ? static_cast<long long>(reply->result) : -1;
    }
    // The skill and step of the next confirmation on `protocol`; none when it did not come.
    static std::optional<std::pair<std::uint32_t, int>> Confirmed(cWorldClient& client, std::uint8_t category,
                                                                  std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        const auto reply = frame ? RecordAt<MsgSkillAdded>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        // Copied out of the packed record first: no reference may bind to its unaligned fields.
        const std::uint32_t skill = reply->skillIdx;
        const int level = reply->level;
        return std::pair<std::uint32_t, int>{skill, level};
    }
};
} // namespace

TEST_F(CheatsRun, AreaInfluenceLevelsAndRevival)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    InWorld gm = EnteredWorld("g", TaggedName(u"Ch"), mChannel, Stand);
    ASSERT_TRUE(gm.bot) << world.Console();
    cWorldClient& client = gm.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());

    // Nobody within 1,600 of a far point: refused. At his own point the game master receives it.
    ASSERT_TRUE(client.Send(MsgCheatAreaInfluenceReq{{NM_CHEAT, NM_CHEAT_AREA_INFLUENCE}, GM_X + 3'000.0f, GM_Y,
                                                     MERCHANT_FAVOUR}));
    const auto nobody = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_AREA_INFLUENCE_NONE);
    const auto code = nobody ? RecordAt<MsgResult>(*nobody, 0) : std::nullopt;
    ASSERT_TRUE(code) << world.Console();
    const std::uint32_t refusal = code->result; // packed fields are copied out before they are compared
    EXPECT_EQ(refusal, 1u);
    ASSERT_TRUE(client.Send(MsgCheatAreaInfluenceReq{{NM_CHEAT, NM_CHEAT_AREA_INFLUENCE}, GM_X + 1'000.0f, GM_Y,
                                                     MERCHANT_FAVOUR}));
    const auto added = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_INFLUENCE_ADDED);
    const auto influence = added ? RecordAt<MsgCheatInfluenceAdded>(*added, 0) : std::nullopt;
    ASSERT_TRUE(influence) << world.Console();
    const std::uint32_t influenceIdx = influence->influenceIdx;
    EXPECT_EQ(influenceIdx, MERCHANT_FAVOUR);

    // No levels change nothing; two levels are shown and stored.
    const std::string level =
        "SELECT level FROM TB_CHARACTER WHERE character_idx = " + std::to_string(gm.characterIdx);
    const long long before = QueryNumber(gameDb, level);
    ASSERT_TRUE(client.Send(MsgCheatLevelUpReq{{NM_CHEAT, NM_CHEAT_LEVEL_UP}, 0}));
    ASSERT_TRUE(client.Send(MsgCheatLevelUpReq{{NM_CHEAT, NM_CHEAT_LEVEL_UP}, 2}));
    const auto up = chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_LEVELUP);
    const auto shown = up ? RecordAt<MsgLevelUp>(*up, 0) : std::nullopt;
    ASSERT_TRUE(shown) << world.Console();
    const long long shownLevel = shown->level;
    const std::uint32_t maxHp = shown->maxHp;
    const std::uint32_t maxMp = shown->maxMp;
    EXPECT_EQ(shownLevel, before + 2) << "the request of 0 levels changed nothing";
    EXPECT_TRUE(WaitUntil([&] { return QueryNumber(gameDb, level) == before + 2; })) << world.Console();

    // The revival in place answers the full vitals.
    ASSERT_TRUE(client.Send(MsgHead{NM_CHEAT, NM_CHEAT_REBIRTH}));
    const auto revived = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_REBIRTH_DONE);
    const auto vitals = revived ? RecordAt<MsgCheatRebirthDone>(*revived, 0) : std::nullopt;
    ASSERT_TRUE(vitals) << world.Console();
    const std::uint32_t hp = vitals->hp;
    const std::uint32_t mp = vitals->mp;
    EXPECT_EQ(hp, maxHp);
    EXPECT_EQ(mp, maxMp);
}

TEST_F(CheatsRun, GrantedSkillsAreStoredAndHeldAtTheNextLogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    // Placed on a map: a character entering from map 0 is saved at once, and the grant is refused as busy until
    // that save is answered.
    const auto points = [](std::int32_t character) {
        Stand(character);
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "UPDATE TB_CHARACTER SET skill_point = 20 WHERE character_idx = " + std::to_string(character));
    };
    InWorld gm = EnteredWorld("g", TaggedName(u"Sg"), mChannel, points);
    ASSERT_TRUE(gm.bot) << world.Console();
    cWorldClient& client = gm.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string stored = "SELECT level FROM TB_CHARACTER_SKILL WHERE skill_idx = " + std::to_string(IRON_SKIN) +
                               " AND character_idx = " + std::to_string(gm.characterIdx);

    // No such skill: refused with 3. Step 2 of a skill not held, then step 0 of the held one: each confirmed and
    // stored (the database keeps the step + 1).
    ASSERT_TRUE(client.Send(MsgCheatSkillReq{{NM_CHEAT, NM_CHEAT_SKILL}, 999'999, 0, 0}));
    EXPECT_EQ(Code(client, NM_CHEAT, NM_CHEAT_SKILL_FAIL), 3) << world.Console();
    ASSERT_TRUE(client.Send(MsgCheatSkillReq{{NM_CHEAT, NM_CHEAT_SKILL}, IRON_SKIN, 2, 0}));
    EXPECT_EQ(Confirmed(client, NM_CHEAT, NM_CHEAT_SKILL_DONE), std::make_pair(IRON_SKIN, 2)) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, stored), 3);
    ASSERT_TRUE(client.Send(MsgCheatSkillReq{{NM_CHEAT, NM_CHEAT_SKILL}, IRON_SKIN, 0, 1}));
    EXPECT_EQ(Confirmed(client, NM_CHEAT, NM_CHEAT_SKILL_DONE), std::make_pair(IRON_SKIN, 0)) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, stored), 1);

    // At the next login the skill is held at step 0: step 0 is refused as held, step 1 is learned.
    client.Frames().Disconnect();
    InWorld again = ReEntered("g", gm.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    cWorldClient& back = again.bot->Client();
    ASSERT_TRUE(back.Send(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, IRON_SKIN, 0}));
    EXPECT_EQ(Code(back, NM_SKILL, NM_SKILL_ADD_FAIL), 103) << world.Console();
    ASSERT_TRUE(back.Send(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, IRON_SKIN, 1}));
    EXPECT_EQ(Confirmed(back, NM_SKILL, NM_SKILL_ADD_ACK), std::make_pair(IRON_SKIN, 1)) << world.Console();
    EXPECT_TRUE(WaitUntil([&] { return QueryNumber(gameDb, stored) == 2; })) << world.Console();
    back.Frames().Disconnect();
}
