// A game master's own commands through the real world server: an influence on the players near a point (nobody
// there is refused), his level raised and stored, and his revival in place with full vitals.
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's paid influence.
constexpr std::uint32_t MERCHANT_FAVOUR = 20;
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
