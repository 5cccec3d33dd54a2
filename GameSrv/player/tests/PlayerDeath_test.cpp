// Hits and death, and the revivals with their losses, answers and notices (no experience table: levels below 10
// and experience 0 lose nothing whatever the table).
#include "GameSrv/player/tests/PlayerTestKit.h"

namespace
{
// SentTo with key 41 picks out what the player under test received, with key 42 what the viewer in
// sight received. Each test starts alive in the world, with HP at 100 of 200 and MP at 50 of 100.
class PlayerDeath : public PlayerWithViewerTest
{
protected:
    void SetUp() override
    {
        PlayerWithViewerTest::SetUp();
        player.InitGameIn();
        player.Vitals().SetMaxHP(200);
        player.Vitals().SetMaxMP(100);
        player.Vitals().SetHP(100);
        player.Vitals().SetMP(50);
        sends.sent.clear();
    }
    // Deals exactly the hit points left, so it needs a living, vulnerable player in the world. The
    // messages of the death are dropped, so a test sees only what follows. A failed assertion here
    // leaves this helper, not the calling test.
    void Kill()
    {
        bool died = false;
        player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, player.GetHP(), died, false);
        ASSERT_TRUE(died);
        sends.sent.clear();
    }
    void SetLevelAndExp(std::uint8_t level, std::uint32_t exp)
    {
        player.Character().SetLevel(level);
        PlayerProgress progress = player.Character().GetProgress();
        progress.exp = exp;
        player.Character().SetProgress(progress);
    }
    // Gives the player's revival answer only if exactly one was sent since the last clear and its
    // size matches, otherwise the value-initialised record. The size is compared first, so the
    // copy cannot read past a short payload.
    MsgResurrection Answer() const
    {
        const Messages found = SentTo(41, NM_PLAYER, NM_PLAYER_RESURRECTION_RESULT);
        MsgResurrection answer{};
        if (found.size() == 1 && found[0].size() == sizeof(answer))
            std::memcpy(&answer, found[0].data(), sizeof(answer));
        return answer;
    }
};
} // namespace

TEST_F(PlayerDeath, AHitOfTheRemainingHitPointsKillsAndOneLessLeavesOne)
{
    struct Case
    {
        std::uint32_t damage;
        std::uint32_t applied;
        bool died;
        std::uint32_t hp;
        std::uint32_t mp;
    } cases[] = {
        {99, 99, false, 1, 50},
        {100, 100, true, 0, 0},
        {500, 100, true, 0, 0}, // a hit past the hit points takes what is left
    };
    for (const Case& c : cases)
    {
        // An earlier case may have left the player dead, and Die takes nothing from the dead.
        player.States().ChangeState(eOBJECT_STATE_IDLE, 1);
        player.Vitals().SetHP(100);
        player.Vitals().SetMP(50);
        sends.sent.clear();
        // Starts as the opposite of the expected value, so the check below passes only if Die
        // writes the flag, also when the player survives.
        bool died = !c.died;
        EXPECT_EQ(player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, c.damage, died, true), c.applied);
        EXPECT_EQ(died, c.died);
        EXPECT_EQ(player.GetStateDie(), c.died);
        EXPECT_EQ(player.GetHP(), c.hp);
        EXPECT_EQ(player.GetMP(), c.mp);
        // Everybody in sight sees the hit points, the dead mark with them.
        for (std::uint32_t key : {41u, 42u})
        {
            const Messages seen = SentTo(key, NM_PLAYER, NM_PLAYER_HP);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].back(), c.died ? 1 : 0);
        }
    }
}

TEST_F(PlayerDeath, NoDamageOutOfTheWorldToTheInvincibleOrToTheDead)
{
    bool died = false;
    player.Death().SetInvincible(true);
    // A hit of 100 would kill and one of 10 would only wound; both come to 0 and send nothing.
    EXPECT_EQ(player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 100, died, true), 0u);
    EXPECT_EQ(player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 10, died, true), 0u);
    EXPECT_EQ(player.GetHP(), 100u);
    EXPECT_FALSE(died);
    EXPECT_TRUE(sends.sent.empty());
    player.Death().SetInvincible(false);
    Kill();
    EXPECT_EQ(player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 10, died, true), 0u);
    // The flag was false until now, so Die also sets it for a player who was already dead.
    EXPECT_TRUE(died);
    player.ClearGameIn();
    // Idle again with 100 hit points, the player is neither dead nor invincible, which leaves
    // being out of the world as the reason for the 0.
    player.States().ChangeState(eOBJECT_STATE_IDLE, 1);
    player.Vitals().SetHP(100);
    EXPECT_EQ(player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 10, died, true), 0u);
    EXPECT_EQ(player.GetHP(), 100u);
}

TEST_F(PlayerDeath, ARevivalAtAPointWithoutExperienceLosesNothingAndIsSeen)
{
    // Levels below 10 lose nothing anyway; at level 10 it is the zero experience that decides.
    SetLevelAndExp(10, 0);
    Kill();
    player.Death().Resurrection(1);
    EXPECT_FALSE(player.GetStateDie());
    const MsgResurrection answer = Answer();
    EXPECT_EQ(+answer.result, 0u);
    EXPECT_EQ(+answer.hp, 10u);
    EXPECT_EQ(+answer.mp, 10u);
    EXPECT_EQ(+answer.expLost, 0u);
    EXPECT_EQ(player.Experience().GetStoredExp(), 0u);
    // The deadline for the stored experience is set even though 0 was stored.
    EXPECT_NE(player.Death().GetStoredExpDeadline().year, 0);
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE).size(), 1u);
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE).size(), 0u);
}

TEST_F(PlayerDeath, RefusedRevivalsAnswerOneAndChangeNothing)
{
    struct Case
    {
        bool dead;
        std::uint8_t kind;
    } cases[] = {
        {true, 3},   // no such type
        {true, 255},
        {false, 0},  // not dead
        {true, 2},   // no skill revival pending
    };
    for (const Case& c : cases)
    {
        player.States().ChangeState(eOBJECT_STATE_IDLE, 1);
        player.Vitals().SetHP(100);
        if (c.dead)
            Kill();
        sends.sent.clear();
        player.Death().Resurrection(c.kind);
        EXPECT_EQ(+Answer().result, 1u) << int{c.kind};
        EXPECT_EQ(player.GetStateDie(), c.dead);
        EXPECT_TRUE(SentTo(42, NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE).empty());
    }
}

TEST_F(PlayerDeath, ASkillRevivalGivesItsVitals)
{
    Kill();
    // The 120 and 60 become HP and MP, and the value reads 0 afterwards, so it is used up. Without
    // this preparation type 2 is refused, as in the test above.
    player.States().SetResurrectionInfluence(1, 120);
    player.States().SetResurrectionInfluenceValue(60);
    player.Death().Resurrection(2);
    EXPECT_FALSE(player.GetStateDie());
    EXPECT_EQ(+Answer().result, 0u);
    EXPECT_EQ(player.GetHP(), 120u);
    EXPECT_EQ(player.GetMP(), 60u);
    EXPECT_EQ(player.States().GetResurrectionInfluenceValue(), 0u);
}

TEST_F(PlayerDeath, TheGameMastersRevivalFillsTheVitals)
{
    Kill();
    // Fills up to the maxima of SetUp, where the revival at a point gave 10 and 10.
    player.Death().CheatRebirth();
    EXPECT_FALSE(player.GetStateDie());
    EXPECT_EQ(player.GetHP(), 200u);
    EXPECT_EQ(player.GetMP(), 100u);
}
