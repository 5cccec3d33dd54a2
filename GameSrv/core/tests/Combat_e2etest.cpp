// A new warrior enters the world and is sent its detail record with the status of its level and job from the
// content's status tables; it puts on the swift boots of the sample content and a character in sight is told its
// new move speed.
#include <cstring>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"
#include "tools/worldclient/WalkKit.h"

namespace
{
// The sample content's boots: armour worn in slot 4 that adds 50 to the move speed.
constexpr std::int32_t SWIFT_BOOTS = 11201;
constexpr std::int16_t BAG_SLOT = 40;
constexpr std::uint16_t BOOTS_SLOT = 4;

class CombatRun : public WorldProgramsRun
{
protected:
    CombatRun()
    {
        mChannel = 41;
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    // The boots into the new character's bag, as the game database stores an item.
    static void GiveBoots(std::int32_t character)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        const std::string insert =
            "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) SELECT " +
            std::to_string(character) + ", 0, MIN(idx), " + std::to_string(SWIFT_BOOTS) + ", " +
            std::to_string(BAG_SLOT) + ", 1 FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(SWIFT_BOOTS);
        cSQLStatement& s = gameDb.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)insert.c_str(), SQL_NTS)));
        s.Reset();
    }
};
} // namespace

TEST_F(CombatRun, TheDetailRecordCarriesTheStatusAndABootsSpeedIsToldToThoseInSight)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld owner = EnteredWorld("a", TaggedName(u"Cb"), mChannel, [](std::int32_t c) { GiveBoots(c); });
    ASSERT_TRUE(owner.bot) << world.Console();
    // Job 1000 at level 1: STR 12, DEX 8, INT 4, CON 12, WIS 4. Maximum HP 10 per level + 100 + CON x 5, maximum
    // MP 30 + WIS x 5 + INT x 1, move speed 300, attack speed 1.
    const auto& detail = owner.bot->Detail();
    ASSERT_TRUE(detail) << world.Console();
    EXPECT_EQ(detail->exr.maxHp, 170u);
    EXPECT_EQ(detail->exr.maxMp, 54u);
    EXPECT_EQ(detail->exr.moveSpeed, 300u);
    EXPECT_FLOAT_EQ(detail->exr.attackSpeed, 1.0f);

    InWorld watcher = EnteredWorld("b", TaggedName(u"Cw"), mChannel);
    ASSERT_TRUE(watcher.bot) << world.Console();
    cWorldClient& own = owner.bot->Client();
    cWorldClient& other = watcher.bot->Client();
    cWalkKit sight(other, 0.0f, 0.0f);
    ASSERT_TRUE(sight.WaitUntil([&] { return sight.Others().contains(owner.characterIdx); }, 10'000));

    ASSERT_TRUE(own.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, static_cast<std::uint16_t>(BAG_SLOT), BOOTS_SLOT}));
    const auto told = chat::AwaitFrame(other, NM_PLAYER, NM_PLAYER_MOVE_SPEED);
    ASSERT_TRUE(told) << world.Console();
    const auto notice = RecordAt<MsgPlayerWordPair>(*told, 0);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->word, static_cast<std::uint32_t>(owner.characterIdx));
    EXPECT_EQ(notice->value, 350u);
    const auto ownNotice = chat::AwaitFrame(own, NM_PLAYER, NM_PLAYER_MOVE_SPEED);
    ASSERT_TRUE(ownNotice) << world.Console();
    EXPECT_EQ(RecordAt<MsgPlayerWordPair>(*ownNotice, 0)->value, 350u);
    own.Frames().Disconnect();
    other.Frames().Disconnect();
}
