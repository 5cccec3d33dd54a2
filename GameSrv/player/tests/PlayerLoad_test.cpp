// The chosen character's stored row into a recycled player.
#include "GameSrv/player/tests/PlayerTestKit.h"

#include "GameSrv/db/CharacterRecords.h"

namespace
{
sCharacterSelectRecord Row()
{
    sCharacterSelectRecord row{};
    row.requestedIdx = row.characterIdx = 7;
    const char16_t name[] = u"Aria";
    std::memcpy(static_cast<void*>(row.name), name, sizeof(name));
    row.level = 12;
    row.classGroup = 2;
    row.classVariant = 1;
    row.job = 1000;
    row.hair1 = 5;
    row.hair2 = 6;
    row.face = 3;
    row.mapIdx = 4;
    row.hp = 250;
    row.mp = 90;
    row.value213 = 4;        // SXP level
    row.value214[0] = 12345; // experience
    row.value214[1] = 321;   // SXP
    row.value214[2] = 8;     // skill points
    row.value214[3] = 30;    // skill points earned
    row.value251[0] = 70;    // force points
    row.value251[2] = 4'000'000'000u; // tarot points
    row.bagEnd = 48;
    row.wearEnd = 60;
    row.warehouseEnd = 100;
    row.makeSkillEnd = 4;
    row.optionWord = 1;  // option word: item password on
    row.guildIdx = 55; // guild
    return row;
}
} // namespace

TEST_F(PlayerTest, SelectRowFillsThePlayer)
{
    cPlayer player;
    player.Init(41, 7, 0, 0, "account");
    player.Character().LoadSelectRecord(Row());
    const PlayerCharacterRecord& character = player.Character().GetCharacterRecord();
    char16_t name[17];
    std::memcpy(name, static_cast<const void*>(character.name), sizeof(name));
    EXPECT_EQ(std::u16string(name), u"Aria");
    EXPECT_EQ(character.characterIdx, 7u);
    EXPECT_EQ(player.GetLevel(), 12);
    EXPECT_EQ(player.GetClassIdx(), 5);
    EXPECT_EQ(character.job, 1000u);
    EXPECT_EQ(character.hair2, 6u);
    EXPECT_EQ(character.face, 3u);
    EXPECT_EQ(player.GetMapIndex(), 4);
    EXPECT_EQ(player.GetHP(), 250u);
    EXPECT_EQ(player.GetMaxHP(), 250u);
    EXPECT_EQ(player.GetMP(), 90u);
    EXPECT_EQ(player.Character().GetProgress().exp, 12345u);
    EXPECT_EQ(player.Character().GetProgress().sxpLevel, 4);
    const std::uint32_t sxp = player.Character().GetProgress().sxp; // read out of the packed record
    EXPECT_EQ(sxp, 321u);
    EXPECT_EQ(player.Character().GetProgress().skillPoints, 8);
    const std::uint16_t earned = player.Character().GetProgress().totalSkillPoints;
    EXPECT_EQ(earned, 30);
    const std::uint32_t force = player.Character().GetProgress().forcePoints; // read out of the packed record
    EXPECT_EQ(force, 70u);
    EXPECT_EQ(player.GetTarotPoints(), 4'000'000'000u);
    EXPECT_EQ(player.Character().GetProgress().backEnd, 48);
    EXPECT_EQ(player.Character().GetProgress().makeSkillEnd, 4);
    EXPECT_EQ(player.Character().GetProgress().itemPwdState, 2u);
    EXPECT_EQ(player.ItemPassword().CheckItemPwdLock(8), 6u);
    EXPECT_EQ(player.Character().GetExrInfo().guildIdx, 55u);
    // The loaded vitals are kept for the entry: a lower maximum from the status is raised again.
    player.Vitals().SetMaxHP(100);
    player.Vitals().SetHP(100);
    player.Vitals().RestoreHPMP();
    EXPECT_EQ(player.GetHP(), 250u);
    // Another character in the same object starts without them.
    player.Init(41, 8, 0, 0, "account");
    EXPECT_EQ(player.GetTarotPoints(), 0u);
}

TEST_F(PlayerTest, RowWithoutHitPointsOrWithAPasswordLoadsSafely)
{
    sCharacterSelectRecord row = Row();
    row.hp = -3;
    row.mp = -1;
    const char16_t password[] = u"x";
    std::memcpy(static_cast<void*>(row.text341), password, sizeof(password));
    cPlayer player;
    player.Init(41, 7, 0, 0, "account");
    player.Character().LoadSelectRecord(row);
    EXPECT_EQ(player.GetHP(), 7u);
    EXPECT_EQ(player.GetMP(), 0u);
    EXPECT_EQ(player.Character().GetProgress().itemPwdState, 1u);
}
