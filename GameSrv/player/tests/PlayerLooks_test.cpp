// What a character shows of itself: the option bits others see, the emote, the label and the equipment view.
#include "GameSrv/player/tests/PlayerTestKit.h"

namespace
{
using PlayerLooks = PlayerWithViewerTest;
} // namespace

// The cases build on each other, since the player is not reset between them and each option word
// is compared with the one before. Going from 1 to 257 sets bit 8 and is told; going from 1281 to
// 1289 sets bit 3, which counts as a change but sends nothing.
TEST_F(PlayerLooks, OnlyAChangeOfTheShownOptionBitsIsToldToEveryoneInSight)
{
    struct Case
    {
        const char* name;
        std::uint32_t options;
        bool changed;
        bool told;
    } cases[] = {
        {"nothing new", 0, false, false},
        {"bit 0", 1, true, false},
        {"bit 8", 1 | 1u << 8, true, true},
        {"bit 10", 1 | 1u << 8 | 1u << 10, true, true},
        {"bit 3", 1 | 1u << 8 | 1u << 10 | 1u << 3, true, false},
    };
    for (const Case& c : cases)
    {
        sends.sent.clear();
        EXPECT_EQ(player.Looks().SetClientOptions(c.options), c.changed) << c.name;
        // Shifts bind tighter than the mask, so 257 gives bit8 = 1 and bit10 = 0.
        const std::uint8_t bit8 = c.options >> 8 & 1, bit10 = c.options >> 10 & 1;
        const Messages told = c.told ? Messages{{NM_PLAYEREXT, 20, 7, 0, 0, 0, bit8, bit10}} : Messages{};
        for (std::uint32_t key : {41u, 42u})
            EXPECT_EQ(SentTo(key, NM_PLAYEREXT, NM_PLAYEREXT_OPTION_NOTICE), told) << c.name << " to " << key;
    }
}

// ChangeLook() answers 0 when the emote is taken and 1 when it is refused.
TEST_F(PlayerLooks, TheEmoteNeedsAnIdleUntransformedCharacterAndEndsWithTheNextFrame)
{
    EXPECT_EQ(player.Looks().ChangeLook(4), 0u);
    EXPECT_EQ(player.Character().GetExrInfo().emote, 4u);
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_EMOTE_NOTICE), (Messages{{NM_PLAYER, 76, 7, 0, 0, 0, 4, 0, 0, 0}}));
    player.Update(16, now);
    EXPECT_EQ(player.Character().GetExrInfo().emote, 0u);
    player.Character().SetChgMonsterIdx(3001);
    EXPECT_EQ(player.Looks().ChangeLook(4), 1u);
    // Back to untransformed first, so that the refusal below can come from sitting alone.
    player.Character().SetChgMonsterIdx(0);
    ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_SITDOWN, 0));
    EXPECT_EQ(player.Looks().ChangeLook(4), 1u);
}

// Both calls pass the value 9; with empty text the stored value and the one in the notice must
// still be 0.
TEST_F(PlayerLooks, AnEmptyLabelClearsTheValueToo)
{
    const char16_t text[LABEL_UNITS] = u"abc";
    player.Looks().SetLabel(text, 9);
    EXPECT_EQ(player.Character().GetExrInfo().fortuneValue, 9u);
    const char16_t empty[LABEL_UNITS] = {};
    sends.sent.clear();
    player.Looks().SetLabel(empty, 9);
    EXPECT_EQ(player.Character().GetExrInfo().fortuneValue, 0u);
    const auto notices = SentTo(42, NM_PLAYER, NM_PLAYER_LABEL_NOTICE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(SentRecord<MsgPlayerLabel>(notices[0]).value, 0u);
}

// Four slots are filled but three are listed, so one of them lies outside the view. The returned
// size follows the count: 67 + 3 * 43 = 196 bytes, not the full size of the message.
TEST_F(PlayerLooks, TheEquipmentViewListsTheWornSlotsOnly)
{
    for (std::uint32_t slot : {0u, 7u, 24u, 25u})
    {
        TB_INVENTORY* record = player.Inventory().Slot(slot);
        record->idx = static_cast<std::int32_t>(100 + slot);
        record->itemIdx = static_cast<std::int32_t>(5000 + slot);
        record->count = 1;
    }
    MsgPlayerEquipView view;
    EXPECT_EQ(player.Looks().BuildEquipView(view), 67u + 3 * 43u);
    EXPECT_EQ(view.count, 3u);
    EXPECT_EQ(view.objectId, 7u);
}
