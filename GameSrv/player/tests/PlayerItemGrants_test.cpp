// The items the database grants: an NPC event's refusals post nothing; a grant that went holds the cash box's item
// request bit until one answer takes it; a grant that did not go holds nothing.
#include <vector>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/ItemGrants.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"

namespace
{
using Posts = cRecordingPort;

// Adds nothing to the grid fixture; the name groups the tests of the grants.
class PlayerItemGrants : public PlayerOnGridTest
{
};
} // namespace

TEST_F(PlayerItemGrants, AnNpcEventIsRefusedWhileBusyDeadOrOfAnUnknownKindAndPostsNothing)
{
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        // The request bits set before the call. Two different bits are tried, since a use in
        // flight blocks the grant as much as the grant's own bit does.
        std::uint32_t pending;
        bool dead;
        bool refusePost;
    } cases[] = {
        {"kind 0", 0, 0, false, false},
        {"kind 4", 4, 0, false, false},
        {"a use in flight", 2, 1u << 2, false, false},
        {"the cash box loading", 2, INVENTORY_PENDING_GRANT, false, false},
        {"the post did not go", 2, 0, false, true},
        {"dead", 2, 0, true, false}, // last: the character stays dead
    };
    for (const Case& c : cases)
    {
        Posts posts;
        // With go false the port takes no post, so this case gets past the checks on the player
        // and fails at the last step.
        posts.go = !c.refusePost;
        player.InventoryRequests() = c.pending;
        if (c.dead)
        {
            ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0)) << c.name;
        }
        EXPECT_EQ(PostNpcEventItems(player, c.kind, posts), static_cast<std::uint32_t>(eNpcEventItemResult::Refused))
            << c.name;
        EXPECT_TRUE(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>().empty()) << c.name;
        // A refusal leaves the bits as they were: it neither clears another request's bit nor
        // keeps the grant's own after a post that did not go.
        EXPECT_EQ(player.InventoryRequests(), c.pending) << c.name;
    }
}

TEST_F(PlayerItemGrants, EachGrantThatWentHoldsTheBitUntilOneAnswerTakesIt)
{
    // Kinds 1 to 3 are the accepted range; 0 and 4, just outside it, are refused in the test
    // above.
    for (std::uint32_t kind = 1; kind <= 3; ++kind)
    {
        Posts posts;
        ASSERT_EQ(PostNpcEventItems(player, kind, posts), 0u) << kind;
        ASSERT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>().size(), 1u);
        EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>()[0].kind, kind);
        EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>()[0].characterIdx, 7);
        EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>()[0].connectionIdx, 41u);
        EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>()[0].result, 0);
        // No item list is set up here, so the post goes out with a count of 0 and the database
        // still gets its request.
        EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_NPC_EVENT>()[0].count, 0u);
        EXPECT_EQ(player.InventoryRequests(), INVENTORY_PENDING_GRANT);
        // The bit of the first grant is still held, so the second call fails although nothing else
        // has changed.
        EXPECT_EQ(PostNpcEventItems(player, kind, posts), static_cast<std::uint32_t>(eNpcEventItemResult::Refused))
            << "one at a time";
        // Taking the answer clears the bit, which also lets the next round of the loop start free.
        EXPECT_TRUE(EndItemGrant(player));
        EXPECT_FALSE(EndItemGrant(player)) << "a second answer is late";
        EXPECT_EQ(player.InventoryRequests(), 0u);
    }

    Posts posts;
    ASSERT_TRUE(PostTimeEventItems(player, posts));
    ASSERT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_TIME_EVENT>().size(), 1u);
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_TIME_EVENT>()[0].characterIdx, 7);
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_TIME_EVENT>()[0].count, 0u);
    // The bit has to be given back here, or the gift below would find a grant still in flight.
    EXPECT_TRUE(EndItemGrant(player));

    // Without a cafe list the gift still goes, empty.
    ASSERT_TRUE(PostPcItemGive(player, posts));
    ASSERT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_PC_GIVE>().size(), 1u);
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_PC_GIVE>()[0].characterIdx, 7);
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_PC_GIVE>()[0].count, 0u);
    EXPECT_TRUE(EndItemGrant(player));
}

TEST_F(PlayerItemGrants, AGrantThatDidNotGoHoldsNothingAndTheGiftSaysSo)
{
    Posts posts;
    // Both calls below reach a port that takes nothing.
    posts.go = false;
    EXPECT_FALSE(PostTimeEventItems(player, posts));
    EXPECT_FALSE(PostPcItemGive(player, posts));
    // Had a failed post left its bit set, later grants would wait for an answer that cannot come.
    EXPECT_EQ(player.InventoryRequests(), 0u);
    EXPECT_TRUE(Logged("ERROR- cPlayer::PcItemGive() mInventoryDb.cash == false [character:7]"));
    // With no bit held there is no grant to end, so an answer now is treated as late.
    EXPECT_FALSE(EndItemGrant(player));
}
