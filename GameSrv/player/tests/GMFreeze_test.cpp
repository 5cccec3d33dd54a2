// A game master's freeze: the character stops, invincible, until the time runs out or he is released; a character
// who cannot stop, or one not frozen, is left as he is.
#include "GameSrv/player/GMFreeze.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/protocol/CheatProtocol.h"

namespace
{
class GMFreeze : public PlayerWithViewerTest
{
protected:
    // The result code of the one message of this protocol sent to key. UINT32_MAX stands for no
    // message, several, or one of the wrong size, so a comparison with 0 or 1 fails instead of
    // passing by accident.
    std::uint32_t CodeTo(std::uint32_t key, std::uint8_t protocol) const
    {
        const auto sent = SentTo(key, NM_CHEAT, protocol);
        if (sent.size() != 1 || sent[0].size() != sizeof(MsgResult))
            return UINT32_MAX;
        MsgResult result;
        std::memcpy(&result, sent[0].data(), sizeof(result));
        return result.result;
    }
};
} // namespace

TEST_F(GMFreeze, AFrozenCharacterIsStoppedAndInvincibleUntilHisTimeRunsOut)
{
    ASSERT_TRUE(cGMFreeze(player).Freeze(1'000));
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_STOP);
    // The stop state tells this stop apart from others; a release has to clear it together with
    // the object state.
    EXPECT_EQ(player.States().GetStopState(), eSTOP_GM_STOP);
    EXPECT_TRUE(player.Death().IsInvincible());
    EXPECT_EQ(CodeTo(41, NM_CHEAT_FROZEN), 0u);
    EXPECT_EQ(SentTo(42, NM_CHEAT, NM_CHEAT_FROZEN_SEEN).size(), 1u) << "the viewer sees it";
    now += 999;
    // The end depends on the time passed in, not on the frame length of 16: at 999 he is still
    // frozen, at 1,000 he is free.
    player.Update(16, now);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_STOP);
    now += 1;
    player.Update(16, now);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_FALSE(player.Death().IsInvincible());
    EXPECT_FALSE(cGMFreeze(player).Release()) << "no longer frozen";
}

TEST_F(GMFreeze, AReleaseEndsTheFreezeAndIsToldAround)
{
    ASSERT_TRUE(cGMFreeze(player).Freeze(60'000));
    // Drops the messages of the freeze, so that what is counted below comes from the release.
    sends.sent.clear();
    ASSERT_TRUE(cGMFreeze(player).Release());
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_NONE);
    EXPECT_FALSE(player.Death().IsInvincible());
    EXPECT_EQ(CodeTo(41, NM_CHEAT_UNFROZEN), 0u);
    EXPECT_EQ(SentTo(42, NM_CHEAT, NM_CHEAT_UNFROZEN_SEEN).size(), 1u);
}

TEST_F(GMFreeze, ACharacterWhoCannotStopIsRefused)
{
    // The dead cannot change to the stop state. He alone is told, with code 1, and must not be
    // left invincible.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
    EXPECT_FALSE(cGMFreeze(player).Freeze(1'000));
    EXPECT_EQ(CodeTo(41, NM_CHEAT_FROZEN), 1u);
    EXPECT_FALSE(player.Death().IsInvincible());
    EXPECT_TRUE(SentTo(42, NM_CHEAT, NM_CHEAT_FROZEN_SEEN).empty());
}
