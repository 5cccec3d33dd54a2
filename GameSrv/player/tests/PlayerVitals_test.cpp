// HP and MP operations with their notices, regeneration standing and seated, the object size, the surround
// places and the rounded speeds.
#include "GameSrv/player/tests/PlayerTestKit.h"

#include "GameSrv/protocol/ClientProtocol.h"

namespace
{
// Exercises the player's HP, MP, regeneration, size, surround places and speeds, checking both the
// stored values and the messages sent. The fixture starts at 100 of 200 for HP and MP, then places
// the player on the grid and clears the recorded sends, so tests count only messages they cause.
// Maximums are set before current values because a current value above the maximum raises it.
// Regeneration tests arm the timer with InitGameIn and then move the clock by hand.
class PlayerVitals : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        player.Vitals().SetMaxHP(200);
        player.Vitals().SetMaxMP(200);
        player.Vitals().SetHP(100);
        player.Vitals().SetMP(100);
        ASSERT_TRUE(grid.AddPlayer(&player));
        sends.sent.clear();
    }
};

enum class Op
{
    HPUse,
    MPUse,
    HPAdd,
    MPAdd,
    MPDamage
};

// One operation on a living or dead character that starts with 100 HP and 100 MP; hp and mp are
// the values expected afterwards, and a null logLine means that no line is looked for.
struct VitalCase
{
    const char* name;
    Op op;
    std::uint32_t amount;
    bool dead;
    std::uint32_t hp;
    std::uint32_t mp;
    std::uint8_t notice; // 0 none
    const char* logLine;
};

// Using HP can't kill: it stops at 1, and it is logged only when the amount is above what is left,
// so 150 of 100 logs and exactly 100 does not. MP may reach 0. Additions stop at the maximum of
// 200, and a dead character gets neither the value nor a notice.
const VitalCase VITAL_CASES[] = {
    {"use part of HP", Op::HPUse, 40, false, 60, 100, NM_PLAYER_HP, nullptr},
    {"use more HP than there is", Op::HPUse, 150, false, 1, 100, NM_PLAYER_HP, "cPlayer::HPUse [7,150,100]"},
    {"use all HP", Op::HPUse, 100, false, 1, 100, NM_PLAYER_HP, nullptr},
    {"use more MP than there is", Op::MPUse, 150, false, 100, 0, NM_PLAYER_MP, nullptr},
    {"use part of MP", Op::MPUse, 30, false, 100, 70, NM_PLAYER_MP, nullptr},
    {"heal within the maximum", Op::HPAdd, 50, false, 150, 100, NM_PLAYER_HP, nullptr},
    {"heal past the maximum", Op::HPAdd, 500, false, 200, 100, NM_PLAYER_HP, nullptr},
    {"heal a dead character", Op::HPAdd, 50, true, 100, 100, 0, nullptr},
    {"mana within the maximum", Op::MPAdd, 20, false, 100, 120, NM_PLAYER_MP, nullptr},
    {"mana past the maximum", Op::MPAdd, 150, false, 100, 200, NM_PLAYER_MP, nullptr},
    {"mana to a dead character", Op::MPAdd, 20, true, 100, 100, 0, nullptr},
    {"mana damage", Op::MPDamage, 30, false, 100, 70, NM_PLAYER_MP, nullptr},
    {"mana damage past zero", Op::MPDamage, 300, false, 100, 0, NM_PLAYER_MP, nullptr},
};
} // namespace

TEST_F(PlayerVitals, OperationsChangeTheVitalsAndTellTheOnesInSight)
{
    for (const VitalCase& c : VITAL_CASES)
    {
        player.Vitals().SetHP(100);
        player.Vitals().SetMP(100);
        if (c.dead)
        {
            ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
        }
        // Cleared after the change to the dead state, so that its messages are not taken for
        // notices of the operation.
        sends.sent.clear();
        log.clear();
        switch (c.op)
        {
        case Op::HPUse: player.HPUse(c.amount, 1); break;
        case Op::MPUse: player.MPUse(c.amount, 1); break;
        case Op::HPAdd: player.HPAdd(c.amount, 1, eOBJECTTYPE_PLAYER, 7, 0, 0); break;
        case Op::MPAdd: player.MPAdd(c.amount, 1); break;
        case Op::MPDamage: player.MPDamage(eOBJECTTYPE_MONSTER, 3, c.amount, 1); break;
        }
        EXPECT_EQ(player.GetHP(), c.hp) << c.name;
        EXPECT_EQ(player.GetMP(), c.mp) << c.name;
        if (c.notice == 0)
            EXPECT_TRUE(sends.sent.empty()) << c.name;
        else
        {
            const auto notices = SentTo(41, NM_PLAYER, c.notice);
            ASSERT_EQ(notices.size(), 1u) << c.name;
            if (c.notice == NM_PLAYER_HP)
            {
                const auto notice = SentRecord<MsgPlayerHP>(notices[0]);
                EXPECT_EQ(notice.objectId, 7u);
                EXPECT_EQ(notice.hp, c.hp) << c.name;
                EXPECT_EQ(notice.maxHp, 200u);
            }
            else
            {
                const auto notice = SentRecord<MsgPlayerMP>(notices[0]);
                EXPECT_EQ(notice.objectId, 7u);
                EXPECT_EQ(notice.mp, c.mp) << c.name;
                EXPECT_EQ(notice.maxMp, 200u);
            }
            // The HP notice is one byte longer because it ends with the dead flag.
            EXPECT_EQ(notices[0].size(), c.notice == NM_PLAYER_HP ? 15u : 14u);
        }
        // The null check comes first because Logged takes a std::string, which must not be built
        // from a null pointer.
        EXPECT_EQ(c.logLine != nullptr && Logged(c.logLine), c.logLine != nullptr) << c.name;
        if (c.dead)
        {
            // The player is shared by the cases, so he has to be alive again before the next one,
            // or later additions would be refused.
            ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE, 1));
        }
    }
}

// The send argument affects only the messages: both values still go from 100 to 90 and then to 95.
TEST_F(PlayerVitals, WithoutSendNothingIsTold)
{
    player.HPUse(10, 0);
    player.MPUse(10, 0);
    player.HPAdd(5, 0, eOBJECTTYPE_PLAYER, 7, 0, 0);
    player.MPAdd(5, 0);
    EXPECT_TRUE(sends.sent.empty());
    EXPECT_EQ(player.GetHP(), 95u);
    EXPECT_EQ(player.GetMP(), 95u);
}

TEST_F(PlayerVitals, DeadFlagTravelsWithTheHitPoints)
{
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
    player.Vitals().SendHP();
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_HP).at(0).back(), 1);
}

// HP of 350 lifts the maximum from 200 to 350, while MP of 20 leaves its maximum alone; the
// maximum is raised, not lowered to match.
TEST_F(PlayerVitals, LoadedValuesRaiseTheMaximum)
{
    player.Vitals().SetHP(350);
    player.Vitals().SetMP(20);
    EXPECT_EQ(player.GetMaxHP(), 350u);
    EXPECT_EQ(player.GetMaxMP(), 200u);
}

TEST_F(PlayerVitals, KeptValuesAreRestoredOnceInTheWorld)
{
    player.Vitals().SetHP(180);
    player.Vitals().SetMP(170);
    // Keeping has to come before the lower values are set, since it stores the values current at
    // this moment.
    player.Vitals().KeepHP();
    player.Vitals().KeepMP();
    // The status calculation of the entry gives lower values.
    player.Vitals().SetMaxHP(120);
    player.Vitals().SetMaxMP(120);
    player.Vitals().SetHP(100);
    player.Vitals().SetMP(100);
    player.Vitals().RestoreHPMP();
    EXPECT_EQ(player.GetHP(), 180u);
    EXPECT_EQ(player.GetMP(), 170u);
    // Restoring 180 over a maximum of 120 raises the maximum too, so the kept HP is not cut.
    EXPECT_EQ(player.GetMaxHP(), 180u);
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_HP).size(), 1u);
    // Restored once only.
    player.HPUse(50, 0);
    player.Vitals().RestoreHPMP();
    EXPECT_EQ(player.GetHP(), 130u);
}

struct RegenCase
{
    const char* name;
    bool seated;
    std::uint32_t after; // ms after the world entry
    std::uint32_t hp;
    std::uint32_t nextAfter; // the next regeneration, ms after the entry
};

TEST_F(PlayerVitals, RegenerationComesEveryTenSecondsStandingAndFiveSeated)
{
    // Without the status table the seated factor is 1.0: the interval tells the two apart.
    const RegenCase cases[] = {
        {"standing, not yet due", false, 9'999, 100, 10'000},
        {"standing, due", false, 10'000, 112, 20'000},
        {"seated, due", true, 10'000, 112, 15'000},
    };
    for (const RegenCase& c : cases)
    {
        const std::uint32_t entry = now;
        player.InitGameIn();
        player.Vitals().SetHP(100);
        player.Vitals().SetRegeneration(11.9995f, 2.5f);
        if (c.seated)
        {
            ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_SITDOWN, 0));
            // Sitting down re-arms at +5,000; take the entry's timer back for the case.
            player.InitGameIn();
        }
        now = entry + c.after;
        player.Vitals().RegenHPMP();
        EXPECT_EQ(player.GetHP(), c.hp) << c.name;
        EXPECT_EQ(player.Vitals().GetNextRegenTime(), entry + c.nextAfter) << c.name;
        ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE, 0));
        // Puts the clock back, so each case measures its times from the same entry.
        now = entry;
    }
}

TEST_F(PlayerVitals, RegenerationSkipsTheDeadAndAZeroMaximum)
{
    player.InitGameIn();
    player.Vitals().SetRegeneration(10.0f, 10.0f);
    now += 10'000;
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
    player.Vitals().RegenHPMP();
    EXPECT_EQ(player.GetHP(), 100u);
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE, 1));
    // With a maximum HP of zero the whole turn is dropped after the log line: MP stays at 100
    // although its own maximum is 200 and its regeneration is 10.
    player.Vitals().SetMaxHP(0);
    player.InitGameIn();
    now += 10'000;
    player.Vitals().RegenHPMP();
    EXPECT_TRUE(Logged("0 divide 9"));
    EXPECT_EQ(player.GetMP(), 100u);
}

// The radius is 20 scaled by the percent: 100 + 50 = 150 gives 30. At -150 the percent would be
// -50; it is held at 0, and the radius at 1 rather than 0.
TEST_F(PlayerVitals, SizePercentGivesTheRadius)
{
    EXPECT_EQ(player.GetObjectRadius(), 20.0f);
    player.Vitals().GetFixedObjectSize(50);
    EXPECT_EQ(player.Character().GetExrInfo().sizePer, 150);
    EXPECT_EQ(player.GetObjectRadius(), 30.0f);
    EXPECT_TRUE(log.empty());
    player.Vitals().GetFixedObjectSize(-150);
    EXPECT_EQ(player.GetObjectRadius(), 1.0f);
    EXPECT_EQ(player.Character().GetExrInfo().sizePer, 0);
    EXPECT_TRUE(Logged("cPlayer::GetFixedObjectSize() sizePer < -100"));
    EXPECT_TRUE(Logged("cPlayer::GetFixedObjectSize() <= 0"));
    player.Vitals().SendObjectSize();
    // Category and protocol come first, then object id 7 in four bytes with the lowest first, then
    // two zero bytes for the size percent of 0.
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_OBJECT_SIZE), (std::vector<std::vector<std::uint8_t>>{{3, 78, 7, 0, 0, 0, 0, 0}}));
}

// Free places are given out in the order 4, 0, 2, 8, 6, 1, 5, 7, 3, and SURROUND_NONE comes back
// when the nine are taken. Passing a place already held returns it again, unless the front, 4, is
// free.
TEST_F(PlayerVitals, SurroundPlacesFillInTheirOrder)
{
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 4);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(4), 4);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 0);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 2);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 8);
    // A monster holding a place keeps it while the front is taken.
    EXPECT_EQ(player.Vitals().GetSurroundSlot(2), 2);
    for (std::uint8_t expected : {6, 1, 5, 7, 3})
        EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), expected);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), SURROUND_NONE);
    // The front freed: a monster on another place moves there and frees its own.
    player.Vitals().ReleaseSurroundSlot(4);
    // Releasing SURROUND_NONE changes nothing, so a monster without a place may call it too.
    player.Vitals().ReleaseSurroundSlot(SURROUND_NONE);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(8), 4);
    // Place 8 is free again only because the move to the front gave it up.
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 8);
}

// Speeds are cut to whole numbers after a very small allowance, not rounded to the nearest:
// 499.9995 becomes 500 but 499.99 becomes 499.
TEST_F(PlayerVitals, SpeedsAndClassIndexAreRounded)
{
    player.Vitals().SetMoveSpeed(499.9995f);
    EXPECT_EQ(player.GetMoveSpeed(), 500);
    player.Vitals().SetMoveSpeed(499.99f);
    EXPECT_EQ(player.GetMoveSpeed(), 499);
    player.Vitals().SendMoveSpeed();
    EXPECT_EQ(SentRecord<MsgPlayerWordPair>(SentTo(41, NM_PLAYER, NM_PLAYER_MOVE_SPEED).at(0)).value, 499u);
    player.Character().SetClass(2, 1);
    EXPECT_EQ(player.GetClassIdx(), 5);
    player.Vitals().SetAttackSpeed(1.5f);
    player.Vitals().SendAttackSpeed();
    const auto attackSpeed = SentRecord<MsgPlayerWordPair>(SentTo(41, NM_PLAYER, NM_PLAYER_ATTACK_SPEED).at(0));
    float sentSpeed = 0; // the f32 speed travels in the u32 value
    // Copies the bits; an ordinary conversion would turn the integer's numeric value into a float
    // instead.
    std::memcpy(&sentSpeed, &attackSpeed.value, sizeof(sentSpeed));
    EXPECT_EQ(sentSpeed, 1.5f);
    player.Vitals().SendMaxHP();
    player.Vitals().SendMaxMP();
    EXPECT_EQ(SentRecord<MsgPlayerWordPair>(SentTo(41, NM_PLAYER, NM_PLAYER_MAXHP).at(0)).value, 200u);
    EXPECT_EQ(SentRecord<MsgPlayerWordPair>(SentTo(41, NM_PLAYER, NM_PLAYER_MAXMP).at(0)).value, 200u);
}

TEST_F(PlayerVitals, StunnedWalkerSkipsRegeneration)
{
    player.InitGameIn();
    player.Vitals().SetRegeneration(10.0f, 0.0f);
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_MOVE, 0));
    std::uint32_t conditions[CONDITION_COUNT] = {};
    conditions[3] = 1;
    player.SetConditionState(conditions);
    now += 10'000;
    // Both arguments are zero, so the regeneration timer must be reading the player clock moved
    // above.
    player.Update(0, 0);
    EXPECT_EQ(player.GetHP(), 100u);
    conditions[3] = 0;
    player.SetConditionState(conditions);
    // The clock has not moved since the skipped turn, yet HP rises by 10: the stun leaves the
    // timer due instead of using the turn up.
    player.Update(0, 0);
    EXPECT_EQ(player.GetHP(), 110u);
}
