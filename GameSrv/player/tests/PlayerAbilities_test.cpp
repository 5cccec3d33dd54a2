// The abilities of the worn items and the status they give the character, with item and status tables of the
// tests' own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/InventorySlots.h"
#include "GameSrv/world/combat/CombatRandom.h"
#include "PlayerTestKit.h"
#include "StatusTables.h"

namespace
{
enum Define : std::int32_t
{
    SWORD = 1,  // weapon sub-type 0, physical attack +10
    SHIELD = 2, // weapon sub-type 6
    BOOTS = 3,  // armour with move speed +50
    RING = 4,   // skill power 1, physical skill coefficient +0.5 and +50 %
    DEFINES = 4,
};

class PlayerAbilitiesTest : public PlayerWithViewerTest
{
protected:
    void SetUp() override
    {
        PlayerWithViewerTest::SetUp();
        tables.Load();
        ASSERT_TRUE(items.AllocItemDefine(DEFINES));
        const struct
        {
            std::int8_t type, subType;
        } kinds[] = {{0, 0}, {0, 6}, {1, 4}, {2, 5}};
        for (std::uint32_t i = 1; i <= DEFINES; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i;
            row.mItemId = 7000 + i;
            row.mAbilityIdx = i;
            row.mType = kinds[i - 1].type;
            row.mSubType = kinds[i - 1].subType;
            row.mStackLimit = 1;
            ASSERT_TRUE(items.InsertItemDefine(row));
        }
        ASSERT_TRUE(items.AllocItemAbility(DEFINES));
        ItemAbilityRow sword{};
        sword.mIdx = SWORD;
        sword.mValues12[4] = 10; // physical attack minimum
        sword.mValues30[0] = 10; // and maximum
        ItemAbilityRow shield{};
        shield.mIdx = SHIELD;
        ItemAbilityRow boots{};
        boots.mIdx = BOOTS;
        boots.mAbilities[0] = {113, 50.0f};
        ItemAbilityRow ring{};
        ring.mIdx = RING;
        ring.mValues12[2] = 1;
        ring.mAbilities[0] = {118, 0.5f};
        ring.mAbilities[1] = {218, 50.0f};
        // Active-influence entries (column 28): the ring 3, the sword 5; the boots' negative value names none.
        ring.mValue70 = 3;
        sword.mValue70 = 5;
        boots.mValue70 = -1;
        for (const ItemAbilityRow& row : {sword, shield, boots, ring})
            ASSERT_TRUE(items.InsertItemAbility(row));
        player.Experience().SetJob(1000);
        player.Character().SetLevel(1);
        PlayerProgress progress{};
        progress.wearEnd = inventory::WEAR_END_FIRST;
        progress.backEnd = inventory::BAG_END_FIRST;
        player.Character().SetProgress(progress);
        player.InitGameIn();
        player.Combat().CalcPlayerStatusAll();
        sends.sent.clear();
    }

    void Wear(std::uint16_t slot, Define define, std::int8_t seal = 0)
    {
        TB_INVENTORY& record = *player.Inventory().Slot(slot);
        record = TB_INVENTORY{};
        record.idx = 100 + slot;
        record.itemIdx = define;
        record.itemId = 7000 + define;
        record.slot = static_cast<std::int16_t>(slot);
        record.count = 1;
        record.value41 = seal;
    }
    // The equipment change and the frame that follows it.
    void Recompute()
    {
        player.Combat().CalcAbility();
        player.Update(16, 0);
    }
    std::vector<std::uint32_t> MoveSpeedsSeenBy(std::uint32_t key) const
    {
        std::vector<std::uint32_t> speeds;
        for (const auto& payload : SentTo(key, NM_PLAYER, NM_PLAYER_MOVE_SPEED))
        {
            MsgPlayerWordPair notice;
            std::memcpy(&notice, payload.data(), sizeof(notice));
            const std::uint32_t speed = notice.value; // copied out of the packed record
            speeds.push_back(speed);
        }
        return speeds;
    }

    cTestStatusTables tables;
    cItemManager items;
};

TEST_F(PlayerAbilitiesTest, AWeaponRaisesTheAttackOnTheNextFrame)
{
    EXPECT_FLOAT_EQ(player.Combat().Status().Attribute(ATTR_MELEE_MIN), 17.0f);
    Wear(15, SWORD);
    player.Combat().CalcAbility();
    EXPECT_TRUE(player.Combat().IsStatusRecalcMarked());
    EXPECT_FLOAT_EQ(player.Combat().Abilities().Block().b[4], 10.0f);
    player.Update(16, 0);
    EXPECT_FALSE(player.Combat().IsStatusRecalcMarked());
    EXPECT_FLOAT_EQ(player.Combat().Status().Attribute(ATTR_MELEE_MIN), 27.0f);
    EXPECT_FLOAT_EQ(player.Combat().Status().Attribute(ATTR_MELEE_MAX), 27.0f);
}

TEST_F(PlayerAbilitiesTest, WeaponKindOfTheActivePair)
{
    struct Case
    {
        const char* what;
        bool shield;
        std::uint8_t activeFlag;
        std::uint32_t kind;
    } cases[] = {
        {"a sword alone", false, 0, 1},
        {"a sword and a shield", true, 0, 9},
        {"the other pair is active", true, 1, 0},
    };
    for (const Case& c : cases)
    {
        *player.Inventory().Slot(16) = TB_INVENTORY{};
        Wear(15, SWORD);
        if (c.shield)
            Wear(16, SHIELD);
        player.Inventory().SetActiveWeapon(c.activeFlag);
        player.Combat().CalcAbility();
        EXPECT_EQ(player.Combat().Abilities().GetWeaponKind(), c.kind) << c.what;
    }
}

// The worn items' active-influence entries, in the walk's order: the equipment slots, the accessories, then the
// active weapon pair; sealed items and closed slots grant none.
TEST_F(PlayerAbilitiesTest, WornItemsGrantTheirActiveInfluenceEntries)
{
    struct Worn
    {
        std::uint16_t slot;
        Define define;
        std::int8_t seal;
    };
    const struct
    {
        const char* what;
        std::vector<Worn> worn;
        std::vector<std::uint32_t> actives;
    } cases[] = {
        {"nothing worn", {}, {}},
        {"a sword, then a ring", {{15, SWORD, 0}, {22, RING, 0}}, {3, 5}},
        {"a sealed sword", {{15, SWORD, 1}, {22, RING, 0}}, {3}},
        {"boots with a negative entry", {{4, BOOTS, 0}}, {}},
        {"a ring in a closed extra slot", {{10, RING, 0}}, {}},
    };
    for (const auto& c : cases)
    {
        for (std::uint16_t slot : {4, 10, 15, 22})
            *player.Inventory().Slot(slot) = TB_INVENTORY{};
        for (const Worn& w : c.worn)
            Wear(w.slot, w.define, w.seal);
        player.Combat().CalcAbility();
        EXPECT_EQ(player.Combat().Abilities().Actives(), c.actives) << c.what;
    }
}

TEST_F(PlayerAbilitiesTest, SealedOrClosedSlotsAddNothing)
{
    Wear(15, SWORD, 2);
    Wear(10, BOOTS); // an extra slot the character has not opened
    Recompute();
    EXPECT_FLOAT_EQ(player.Combat().Abilities().Block().b[4], 0.0f);
    EXPECT_FLOAT_EQ(player.Combat().Abilities().Block().a[22], 0.0f);
    EXPECT_FLOAT_EQ(player.Combat().Status().Attribute(ATTR_MELEE_MIN), 17.0f);
}

TEST_F(PlayerAbilitiesTest, ASpeedItemIsToldToThoseInSightOnceAndNeverCompounds)
{
    EXPECT_EQ(player.GetMoveSpeed(), 300);
    Wear(4, BOOTS);
    Recompute();
    EXPECT_EQ(player.GetMoveSpeed(), 350);
    EXPECT_EQ(MoveSpeedsSeenBy(42), std::vector<std::uint32_t>{350});
    EXPECT_EQ(MoveSpeedsSeenBy(41), std::vector<std::uint32_t>{350});
    // Recalculations with nothing changed: the same speed, nothing told.
    player.Combat().RecalcPlayerStatus();
    Recompute();
    EXPECT_EQ(player.GetMoveSpeed(), 350);
    EXPECT_EQ(MoveSpeedsSeenBy(42).size(), 1u);
}

TEST_F(PlayerAbilitiesTest, AGameMastersSpeedLevelMultipliesTheSpeedAndNeverCompounds)
{
    const struct
    {
        std::uint32_t level;
        std::uint16_t speed; // with the boots' 350
    } cases[] = {{1, 525}, {5, 1225}, {6, 1225} /* ignored: the level stays 5 */, {0, 350}};
    Wear(4, BOOTS);
    Recompute();
    for (const auto& c : cases)
    {
        player.Sight().SetGMSpeed(c.level);
        EXPECT_EQ(player.GetMoveSpeed(), c.speed) << "level " << c.level;
        EXPECT_EQ(MoveSpeedsSeenBy(42).back(), c.speed) << "level " << c.level;
        // Another computation, as a new item or influence brings, starts from the status again.
        player.Combat().RecalcPlayerStatus();
        EXPECT_EQ(player.GetMoveSpeed(), c.speed) << "level " << c.level;
    }
}

TEST_F(PlayerAbilitiesTest, TheMaximaFollowTheStatus)
{
    // Level 1 of job 1000: maximum HP 160, maximum MP 38, base maxima 100 and 38.
    EXPECT_EQ(player.GetMaxHP(), 160u);
    EXPECT_EQ(player.GetMaxMP(), 38u);
    EXPECT_EQ(player.GetBaseMaxHP(), 100u);
    EXPECT_EQ(player.GetBaseMaxMP(), 38u);
}

TEST_F(PlayerAbilitiesTest, TheSkillCoefficientTakesTheSkillPowerAdds)
{
    Wear(22, RING);
    player.Combat().CalcAbility();
    // (50 + 100) / 100 x (2 + skill power 1) + 0.5; without the items' skill power (2 x 1.5 + 0.5); magic has no
    // adds here; another attribute type none.
    EXPECT_FLOAT_EQ(player.Combat().GetSkillCoefficient(2.0f, 1, true), 5.0f);
    EXPECT_FLOAT_EQ(player.Combat().GetSkillCoefficient(2.0f, 1, false), 3.5f);
    EXPECT_FLOAT_EQ(player.Combat().GetSkillCoefficient(2.0f, 2, true), 3.0f);
    EXPECT_FLOAT_EQ(player.Combat().GetSkillCoefficient(2.0f, 3, false), 2.0f);
}

TEST_F(PlayerAbilitiesTest, RollsWithoutAValidTargetOrAttributeFailAndSayWhy)
{
    EXPECT_FALSE(player.AttackSuccess(2, 8, 3, 0, 0, 0));
    EXPECT_FALSE(player.AttackSuccess(2, 99, 1, 0, 0, 0));
    EXPECT_FALSE(player.AttackSuccess(4, 1, 2, 0, 0, 0));
    EXPECT_FALSE(player.CriticalSuccess(3, 5, 1, 0, 0, 0));
    EXPECT_EQ(player.Combat().PlayerDamageCalc(ObjectKey{2, 8}, 1, 3, 0, 0, false, 0.0f, 1.0f), 0u);
    EXPECT_EQ(player.HealCalc(3, 5, 0, 0, 7), 0u);
    EXPECT_EQ(player.DotDamageCalc(3, 10, 5, 9, 4, 0, 0, 3000, 1000), 0u);
    EXPECT_TRUE(Logged("cPlayer::AttackSuccess attributeType[3] ERROR"));
    EXPECT_TRUE(Logged("cPlayer::AttackSuccess pTargetPlayer[99] == NULL"));
    EXPECT_TRUE(Logged("cPlayer::AttackSuccess magic target.type[4] ERROR"));
    EXPECT_TRUE(Logged("cPlayer::CriticalSuccess pTarget[3,5] == NULL"));
    EXPECT_TRUE(Logged("cDamageCalc::PlayerDamageCalc rangeType[7,2,8,3] == ERROR"));
    EXPECT_TRUE(Logged("cPlayer::HealCalc target.type ERROR [3,5,0,0,7]"));
    EXPECT_TRUE(Logged("cDamageCalc::DotDamageCalc dotType[7,3,10,4] ERROR"));
}

TEST_F(PlayerAbilitiesTest, OverTimeTicksWithoutTheirConstantsStayAtLeastOne)
{
    // A caster of the same level whose minimum and maximum are one value; no defence, no constants of the tick's
    // family: the tick is the attack over the ticks (the level factor constant is 0: at least 1).
    CombatRandom().Seed(1);
    EXPECT_EQ(player.DotDamageCalc(3, 1, 500, 500, 1, 0, 0, 3000, 1000), 1u);
    EXPECT_EQ(player.DotHealCalc(2, 7, 10, 0, 0, 3000, 1000), 10u);
}

TEST(ItemAbilities, AbilityTypesAndSetBonuses)
{
    cItemAbilities abilities;
    abilities.AddAbility(122, 10.0f);
    abilities.AddAbility(214, 5.0f);
    abilities.AddAbility(6, 2.0f);
    abilities.AddAbility(407, 3.0f);
    abilities.AddAbility(500, 3.0f);
    const ItemAbilityBlock& block = abilities.Block();
    EXPECT_FLOAT_EQ(block.a[10], 10.0f);
    EXPECT_FLOAT_EQ(block.a[11], 10.0f);
    EXPECT_FLOAT_EQ(block.a[63], 0.0f);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(block.a[i], 2.0f);
    EXPECT_FLOAT_EQ(block.a[103], 3.0f);

    // A set's bonuses for one, two and three pieces (a physical attack flat of 1, 2 and 4; the third also a
    // magic attack flat; the first and the third an active-influence entry, the second none).
    ItemSetMap set;
    set[1] = std::make_unique<ItemSetBonus>(ItemSetBonus{101, 0, 1.0f, 0.0f, 5});
    set[2] = std::make_unique<ItemSetBonus>(ItemSetBonus{101, 0, 2.0f, 0.0f, 0});
    set[3] = std::make_unique<ItemSetBonus>(ItemSetBonus{101, 102, 4.0f, 8.0f, 7});
    const struct
    {
        std::uint32_t pieces;
        float attack;
        float magic;
        std::vector<std::uint32_t> actives;
    } cases[] = {{3, 7.0f, 8.0f, {5, 7}}, {2, 3.0f, 0.0f, {5}}, {1, 1.0f, 0.0f, {5}}, {0, 0.0f, 0.0f, {}}};
    for (const auto& c : cases)
    {
        cItemAbilities worn;
        worn.AddSetBonuses(set, c.pieces);
        EXPECT_FLOAT_EQ(worn.Block().a[10], c.attack) << c.pieces;
        EXPECT_FLOAT_EQ(worn.Block().a[11], c.magic) << c.pieces;
        EXPECT_EQ(worn.Actives(), c.actives) << c.pieces;
        worn.Clear();
        EXPECT_TRUE(worn.Actives().empty());
    }
}
} // namespace
