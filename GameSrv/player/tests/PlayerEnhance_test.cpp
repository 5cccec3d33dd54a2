// Item enhancement on the character's side, with item tables of the tests' own: the draw's bands, the start's
// refusals, the end that writes the stacks and posts them, a character who died while waiting, a stored answer, a
// mismatching one that puts the stacks back, and the reset that a request in flight refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/HitReaction.h"
#include "GameSrv/player/InventorySlots.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "PlayerTestKit.h"

namespace
{
// A value is both the row's index in the definition table and its place, counted from 1, in
// SetUp's kinds array. A new row needs an entry in both and a higher ENHANCE_DEFINES, which sizes
// the table and bounds the loop that fills it.
enum EnhanceDefine : std::int32_t
{
    VEST_ROW = 1,   // armour sub-type 1 (part 2), item level 10
    STONE_ROW = 2,  // material sub-type 22 (armour, levels 1 to 100, rate set 0), key 900
    CHARM_ROW = 3,  // protection sub-type 8 (levels 1 to 30, keeps the level)
    SWORD_ROW = 4,  // weapon
    ENHANCE_DEFINES = 4,
};
constexpr std::uint32_t ENHANCE_KEY = 900;
constexpr std::uint16_t ENHANCED_SLOT = 40, STONE_SLOT = 41, CHARM_SLOT = 42;

// Gives the ten levels the same rates, so a case may change its level without moving the bands.
// The unit is one where 1,000,000 is the whole draw, so 400,000 stands for 40 %.
ItemEnhancedGrade EnhanceRates(std::int32_t success, std::int32_t down, std::int32_t destruct)
{
    ItemEnhancedGrade grade{};
    for (std::size_t l = 0; l < 10; ++l)
    {
        grade.mSuccess[l] = success;
        grade.mDown[l] = down;
        grade.mDestruct[l] = destruct;
    }
    return grade;
}

TEST(EnhanceDraw, TheDrawFallsIntoItsBand)
{
    // The bands are stacked: success ends at 400,000, down at 400,000 + 200,000 = 600,000 and
    // destruction at 600,000 + 100,000 = 700,000. Each end still belongs to its own band, which
    // the draws of exactly these values pin down.
    const ItemEnhancedGrade rates = EnhanceRates(400'000, 200'000, 100'000);
    struct Case
    {
        const char* what;
        std::uint8_t level;
        float bonus;
        std::uint32_t draw;
        eEnhanceOutcome outcome;
    } cases[] = {
        {"a draw equal to the success threshold succeeds", 3, 0.0f, 400'000, eEnhanceOutcome::Success},
        {"one above it goes down", 3, 0.0f, 400'001, eEnhanceOutcome::Down},
        {"equal to the down threshold goes down", 3, 0.0f, 600'000, eEnhanceOutcome::Down},
        {"equal to the destruction threshold destroys", 3, 0.0f, 700'000, eEnhanceOutcome::Destroyed},
        {"above every band fails", 3, 0.0f, 700'001, eEnhanceOutcome::Failure},
        {"a bonus of 50 % moves the success threshold to 600,000", 3, 50.0f, 600'000, eEnhanceOutcome::Success},
        {"at level 0 the down band fails instead of destroying", 0, 0.0f, 500'000, eEnhanceOutcome::Failure},
        {"at level 0 the destruction band still destroys", 0, 0.0f, 650'000, eEnhanceOutcome::Destroyed},
    };
    // The level is handed over twice because it does two jobs: it picks the grade whose rates make
    // the thresholds, and at level 0 it turns the down band into a plain failure, as there is no
    // lower level to go to.
    for (const Case& c : cases)
        EXPECT_EQ(DrawEnhanceOutcome(EnhanceThresholdsAt(rates, c.level, c.bonus), c.level, c.draw), c.outcome)
            << c.what;
}

TEST(EnhanceDraw, TheBonusCapsTheSuccessBandAtTheWholeDraw)
{
    // 800,000 raised by 50 % would be 1,200,000, which is cut to 1,000,000. The down threshold is
    // added to the cut value, giving 1,000,000 + 100,000 = 1,100,000, so it lies beyond the draw
    // and the down band cannot be hit.
    const EnhanceThresholds capped = EnhanceThresholdsAt(EnhanceRates(800'000, 100'000, 0), 1, 50.0f);
    EXPECT_EQ(capped.success, 1'000'000u);
    EXPECT_EQ(capped.down, 1'100'000u);
    EXPECT_EQ(DrawEnhanceOutcome(capped, 1, 999'999), eEnhanceOutcome::Success);
    // Here the raised value, 400,000 * 1.5 = 600,000, stays under the cap, which shows that the
    // bonus is a share of the rate and not points added to it.
    const EnhanceThresholds plain = EnhanceThresholdsAt(EnhanceRates(400'000, 0, 0), 1, 50.0f);
    EXPECT_EQ(plain.success, 600'000u);
}

// What is kept depends on the protection's sub-type: 10 saves from destruction but lets a lost
// level through, while 8 and 9 save the level. A success or a failure passes unchanged, so a
// protection does not improve a draw.
TEST(EnhanceDraw, AProtectionTurnsLossesIntoFailures)
{
    struct Case
    {
        eEnhanceOutcome drawn;
        std::int8_t subType;
        eEnhanceOutcome kept;
    } cases[] = {
        {eEnhanceOutcome::Destroyed, 10, eEnhanceOutcome::Failure},
        {eEnhanceOutcome::Down, 10, eEnhanceOutcome::Down},
        {eEnhanceOutcome::Down, 8, eEnhanceOutcome::Failure},
        {eEnhanceOutcome::Down, 9, eEnhanceOutcome::Failure},
        {eEnhanceOutcome::Success, 8, eEnhanceOutcome::Success},
        {eEnhanceOutcome::Failure, 11, eEnhanceOutcome::Failure},
    };
    // The casts are for the failure text: a scoped enum has no stream output of its own, and an
    // int8_t would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(ProtectEnhanceOutcome(c.drawn, c.subType), c.kept) << int(c.drawn) << " with " << int(c.subType);
}

// Runs the enhancement of one character whose messages go to key 41, with a viewer at key 42.
// Database requests land in a recording port, so a test plays the database itself: it calls End,
// takes the posted record, changes it with Stored and hands it back to Enhanced.
class PlayerEnhanceTest : public PlayerWithViewerTest
{
public:
    // Public, like Hold and At, because the arranging lambdas reach the fixture through a
    // PlayerEnhanceTest reference. A test body belongs to a derived class and may not use
    // protected members through a reference to the base.
    cPlayer& Character() { return player; }

protected:
    // The base comes first, since it prepares the player used below. Each item table is allocated
    // before its rows go in, and the stacks are laid out last, when the definitions they point to
    // exist.
    void SetUp() override
    {
        PlayerWithViewerTest::SetUp();
        ASSERT_TRUE(items.AllocItemDefine(ENHANCE_DEFINES));
        // Type, sub-type and stack limit of rows 1 to 4, in the order of EnhanceDefine. The stone
        // and the charm stack to 99, the two pieces of equipment do not stack.
        const struct
        {
            std::int8_t type, subType;
            std::int16_t stack;
        } kinds[] = {{1, 1, 1}, {8, 22, 99}, {4, 8, 99}, {0, 0, 1}};
        for (std::uint32_t i = 1; i <= ENHANCE_DEFINES; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i;
            row.mItemId = 7100 + i;
            row.mLimitIdx = 1;
            row.mType = kinds[i - 1].type;
            row.mSubType = kinds[i - 1].subType;
            row.mStackLimit = kinds[i - 1].stack;
            // The sword gets the same rate row as the vest, so its refusal with the armour stone
            // cannot come from missing rates.
            row.mEnhancedRateIdx = i == VEST_ROW || i == SWORD_ROW ? 1 : 0;
            row.mEnhancedIdx = i == STONE_ROW ? 1 : 0;
            // The stone's key must equal mValueKey of the enhancement row inserted below. The same
            // number is what an enhanced item carries in slotValues[0].
            row.mValues192[0] = i == STONE_ROW ? static_cast<std::int32_t>(ENHANCE_KEY) : 0;
            ASSERT_TRUE(items.InsertItemDefine(row));
        }
        // One limit row serves the four definitions, each of which has mLimitIdx 1.
        ASSERT_TRUE(items.AllocItemLimit(1));
        ItemLimitRow limit{};
        limit.mIdx = 1;
        limit.mValue8 = 3;
        limit.mValue9 = 2;
        limit.mValue18 = 10;
        limit.mValues19[0] = 100;
        ASSERT_TRUE(items.InsertItemLimit(limit));
        ASSERT_TRUE(items.AllocItemEnhanced(1));
        ItemEnhancedRow values{};
        values.mIdx = 1;
        values.mValueKey = ENHANCE_KEY;
        values.mValueCount = 1;
        values.mValueRows[0].mFirst = 2;
        values.mValueRows[0].mSecond = 111;
        ASSERT_TRUE(items.InsertItemEnhanced(values));
        ASSERT_TRUE(items.AllocItemEnhancedRate(1));
        ItemEnhancedRateRow rates{};
        rates.mIdx = 1;
        // At level 0 the success band covers the whole draw, so an enhancement of the fresh vest
        // succeeds whatever number is drawn, and the tests can expect exact stacks. The later
        // grades stay at zero.
        rates.mGrades[0] = EnhanceRates(1'000'000, 0, 0);
        ASSERT_TRUE(items.InsertItemEnhancedRate(rates));
        player.Experience().SetJob(1000);
        player.Character().SetLevel(20);
        PlayerProgress progress{};
        // These two ends decide which slots count as the bag: slots 40 to 42 are accepted with
        // them, while slot 1 is the refused case of the start's table.
        progress.wearEnd = inventory::WEAR_END_FIRST;
        progress.backEnd = inventory::BAG_END_FIRST;
        player.Character().SetProgress(progress);
        Restock();
    }

    // Standing, nothing in flight, the three stacks as at the start.
    void Restock()
    {
        // Loops call this between their passes, and a pass that ends with the database's answer
        // has not gone through a cancel. The stop state is therefore taken back here, or it could
        // carry over into the next start.
        if (player.States().GetState() == eOBJECT_STATE_STOP)
            player.States().ChangeState(eOBJECT_STATE_IDLE, 0);
        player.States().SetStopState(eSTOP_NONE);
        // InventoryRequests hands out a reference to the counter itself. A value other than zero
        // makes the next start refuse, as the case with 1 shows.
        player.InventoryRequests() = 0;
        player.Attack().SetDuelIdx(0);
        Hold(ENHANCED_SLOT, VEST_ROW, 1);
        Hold(STONE_SLOT, STONE_ROW, 3);
        Hold(CHARM_SLOT, CHARM_ROW, 1);
        // Cleared at the end, so that nothing sent or posted by the steps above is counted by the
        // test.
        posts.posted.clear();
        sends.sent.clear();
    }

public:
    // The record is emptied before it is filled, which also wipes the level (value16), the key
    // (slotValues) and the seal (value41) left by an earlier case. The database index is 500 +
    // slot, so the charm in slot 42 is record 542.
    void Hold(std::uint16_t slot, EnhanceDefine define, std::int16_t count)
    {
        TB_INVENTORY& record = *player.Inventory().Slot(slot);
        record = TB_INVENTORY{};
        record.idx = 500 + slot;
        record.itemIdx = define;
        record.itemId = 7100 + define;
        record.slot = static_cast<std::int16_t>(slot);
        record.count = count;
    }
    TB_INVENTORY& At(std::uint16_t slot) { return *player.Inventory().Slot(slot); }

protected:
    std::uint32_t ResultTo(std::uint32_t key, std::uint8_t protocol) const
    {
        const auto sent = SentTo(key, NM_ITEM, protocol);
        // A missing message gives a value of its own, because 0 is a real result and an absent
        // message would otherwise pass for it. With several messages the latest one counts.
        if (sent.empty())
            return 0xFFFFFFFF;
        MsgResult result;
        std::memcpy(&result, sent.back().data(), sizeof(result));
        return result.result;
    }
    // The answer the database gives to the posted outcome.
    sInventoryEnhancedRecord Stored() const
    {
        // Needs a posted outcome, so End must have run. The posted record holds the stacks as they
        // were before the draw: level 0 becomes 1 and 3 stones become 2, which is also what End
        // has written in memory. An answer that agrees with memory is applied.
        sInventoryEnhancedRecord record = *posts.Last<SQL_GAME_PROCESS_INVENTORY_ENHANCED>();
        record.item.value16 = static_cast<std::int8_t>(record.item.value16 + 1);
        record.item.slotValues[0] = static_cast<std::int32_t>(record.key);
        record.material.count = static_cast<std::int16_t>(record.material.count - 1);
        // Written even when the start had no charm. The cancel test gets such an answer and it is
        // still applied.
        record.protection.count = 0;
        record.protection.useMark = 1;
        return record;
    }

    cItemManager items;
    cRecordingPort posts;
};

TEST_F(PlayerEnhanceTest, TheStartIsRefusedWithItsCode)
{
    using Arrange = void (*)(PlayerEnhanceTest&);
    // The lambdas capture nothing, so they convert to the plain function pointer Arrange and the
    // cases can stand in a simple array.
    struct Case
    {
        const char* what;
        Arrange arrange;
        std::uint16_t item;
        eEnhanceResult code;
    } cases[] = {
        {"a slot outside the bag", [](PlayerEnhanceTest&) {}, 1, eEnhanceResult::Refused},
        {"a sealed item", [](PlayerEnhanceTest& t) { t.At(ENHANCED_SLOT).value41 = SEAL_SOLD; }, ENHANCED_SLOT,
         eEnhanceResult::Sealed},
        {"level 10 reached", [](PlayerEnhanceTest& t) { t.At(ENHANCED_SLOT).value16 = 10; }, ENHANCED_SLOT,
         eEnhanceResult::Refused},
        {"another material's key",
         [](PlayerEnhanceTest& t) {
             // An item that already has levels is tied to the key of the material that gave them.
             // 77 is not the stone's 900, so this stone may not go on with it.
             t.At(ENHANCED_SLOT).value16 = 2;
             t.At(ENHANCED_SLOT).slotValues[0] = 77;
         },
         ENHANCED_SLOT, eEnhanceResult::OtherKey},
        {"an armour material on a weapon", [](PlayerEnhanceTest& t) { t.Hold(ENHANCED_SLOT, SWORD_ROW, 1); },
         ENHANCED_SLOT, eEnhanceResult::Refused},
        {"a request in flight", [](PlayerEnhanceTest& t) { t.Character().InventoryRequests() = 1; }, ENHANCED_SLOT,
         eEnhanceResult::Refused},
        {"in a duel", [](PlayerEnhanceTest& t) { t.Character().Attack().SetDuelIdx(3); }, ENHANCED_SLOT,
         eEnhanceResult::InDuel},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a layout that would be accepted and spoils one thing, so the code
        // returned can be put down to that one thing.
        Restock();
        c.arrange(*this);
        // Slot 0 for the protection means that none is used.
        EXPECT_EQ(player.Enhance().Start(c.item, STONE_SLOT, 0, now), c.code) << c.what;
        // A refusal must leave no wait behind, or a later step could end an enhancement that was
        // not begun.
        EXPECT_FALSE(player.Enhance().IsWaiting()) << c.what;
    }
}

TEST_F(PlayerEnhanceTest, TheEndPostsTheOutcomeWithTheStacksWrittenAndTheAnswerConfirmsThem)
{
    ASSERT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, CHARM_SLOT, now), eEnhanceResult::Done);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_ENCHANT);
    EXPECT_EQ(SentTo(42, NM_ITEM, NM_ITEM_ENHANCE_STARTED).size(), 1u);
    // Nothing before the wait is over.
    now += ENHANCE_WAIT_MS - 1;
    player.Enhance().Step(now);
    EXPECT_TRUE(player.Enhance().IsWaiting());
    now += 1;
    // End is called directly because it takes the port as an argument, and the recording port is
    // where the posted record is read back.
    player.Enhance().End(posts);
    const auto posted = posts.Last<SQL_GAME_PROCESS_INVENTORY_ENHANCED>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->outcome, static_cast<std::int8_t>(eEnhanceOutcome::Success));
    EXPECT_EQ(posted->key, ENHANCE_KEY);
    // The posted record still names the charm's row, 542, although the slot in memory is already
    // empty. The database needs that index to find the stack that was used.
    EXPECT_EQ(posted->protection.idx, 500 + CHARM_SLOT);
    // The stacks are written when the outcome is posted and not when the answer comes: level 1,
    // two stones left and the charm's slot free. The answer then confirms them or has them put
    // back.
    EXPECT_EQ(At(ENHANCED_SLOT).value16, 1);
    EXPECT_EQ(At(STONE_SLOT).count, 2);
    EXPECT_FALSE(IsInventorySlotUsed(&At(CHARM_SLOT)));
    EXPECT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, 0, now), eEnhanceResult::Refused) << "in flight";

    // The second argument is the database's error code, 0 for none. The records come back with the
    // item first and the protection last, and the slots' pending marks are released.
    const EnhanceAnswer answer = player.Enhance().Enhanced(Stored(), 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    ASSERT_EQ(answer.records.size(), 3u);
    EXPECT_EQ(answer.records[0].slotValues[0], static_cast<std::int32_t>(ENHANCE_KEY));
    EXPECT_EQ(answer.records[2].count, 0);
    EXPECT_FALSE(player.Items().IsPending(ENHANCED_SLOT));
    // Stored can be built again because the port keeps the posted record, but the first answer has
    // settled the request and there is nothing left to match this one with.
    EXPECT_FALSE(player.Enhance().Enhanced(Stored(), 0).applied) << "a second answer is dropped";
}

TEST_F(PlayerEnhanceTest, AFailedOrMismatchingAnswerPutsTheStacksBack)
{
    // The first pass answers with error code 5, the second with code 0 and a stack that disagrees
    // with memory. Both have to end in the same way.
    for (const bool failed : {true, false})
    {
        Restock();
        ASSERT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, 0, now), eEnhanceResult::Done);
        player.Enhance().End(posts);
        sInventoryEnhancedRecord stored = Stored();
        // Memory holds 3 - 1 = 2 stones after End, so a stored count of 1 does not match.
        stored.material.count = 1; // the database used two units
        const EnhanceAnswer answer = player.Enhance().Enhanced(stored, failed ? 5 : 0);
        EXPECT_TRUE(answer.fault) << failed;
        // Level 0 and 3 stones are the values from before End, not those of the answer. The
        // pending mark goes as well, or the slot would stay locked after the fault.
        EXPECT_EQ(At(ENHANCED_SLOT).value16, 0) << failed;
        EXPECT_EQ(At(STONE_SLOT).count, 3) << failed;
        EXPECT_FALSE(player.Items().IsPending(STONE_SLOT)) << failed;
    }
}

TEST_F(PlayerEnhanceTest, ACharacterWhoDiedWhileWaitingIsToldAndNothingIsUsed)
{
    ASSERT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, CHARM_SLOT, now), eEnhanceResult::Done);
    // The death comes between Start and End, with no cancel in between, so the time runs out on a
    // character who can no longer be enhanced.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
    now += ENHANCE_WAIT_MS;
    player.Enhance().End(posts);
    EXPECT_TRUE(posts.posted.empty());
    // He gets a refusal and the viewer one outcome, Stopped. Since nothing was posted, no stack
    // was written, and the stones and the charm are still whole.
    EXPECT_EQ(ResultTo(41, NM_ITEM_ENHANCE_DONE), static_cast<std::uint32_t>(eEnhanceResult::Refused));
    const auto seen = SentTo(42, NM_ITEM, NM_ITEM_ENHANCE_OUTCOME);
    ASSERT_EQ(seen.size(), 1u);
    MsgEnhanceOutcome outcome;
    std::memcpy(&outcome, seen[0].data(), sizeof(outcome));
    EXPECT_EQ(outcome.outcome, static_cast<std::uint32_t>(eEnhanceOutcome::Stopped));
    EXPECT_EQ(At(STONE_SLOT).count, 3);
    EXPECT_EQ(At(CHARM_SLOT).count, 1);
    EXPECT_FALSE(player.Enhance().IsWaiting());
}

TEST_F(PlayerEnhanceTest, TheCancelEndsTheWaitAndTellsWhetherAnOutcomeIsComing)
{
    ASSERT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, 0, now), eEnhanceResult::Done);
    player.Enhance().Cancel();
    // The result tells the client whether to wait: 0 when the cancel came before the post and
    // nothing follows, 1 when an outcome is already on its way.
    EXPECT_EQ(ResultTo(41, NM_ITEM_ENHANCE_CANCELLED), 0u);
    EXPECT_EQ(SentTo(42, NM_ITEM, NM_ITEM_ENHANCE_ENDED).size(), 1u);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    now += ENHANCE_WAIT_MS;
    player.Enhance().Step(now);
    EXPECT_TRUE(posts.posted.empty());

    // Cancelled once the outcome is posted: it still comes and is applied.
    ASSERT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, 0, now), eEnhanceResult::Done);
    player.Enhance().End(posts);
    player.Enhance().Cancel();
    EXPECT_EQ(ResultTo(41, NM_ITEM_ENHANCE_CANCELLED), 1u);
    // A cancel after the post cannot call the database back. The stacks are already written, so
    // the answer must still be taken to confirm them.
    EXPECT_TRUE(player.Enhance().Enhanced(Stored(), 0).applied);
    EXPECT_EQ(At(ENHANCED_SLOT).value16, 1);
}

TEST_F(PlayerEnhanceTest, AResetWaitsForTheRequestInFlight)
{
    // The vest is put at level 4 with the stone's key, as if it had been enhanced before, since an
    // item at level 0 has nothing to reset.
    At(ENHANCED_SLOT).value16 = 4;
    At(ENHANCED_SLOT).slotValues[0] = ENHANCE_KEY;
    ASSERT_EQ(player.Enhance().Reset(ENHANCED_SLOT, posts), eEnhanceResetResult::Done);
    EXPECT_EQ(player.Enhance().Reset(ENHANCED_SLOT, posts), eEnhanceResetResult::Refused)
        << "a second result would be dropped";
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET>().size(), 1u);
    // Plays the database's part: the posted record comes back with level and key cleared.
    sInventoryEnhancedResetRecord stored = *posts.Last<SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET>();
    stored.item.value16 = 0;
    stored.item.slotValues[0] = 0;
    const EnhanceAnswer answer = player.Enhance().WasReset(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(At(ENHANCED_SLOT).value16, 0);
    // The refusal now has another reason than above: the answer released the request, and the
    // check reaches the item, which is at level 0.
    EXPECT_EQ(player.Enhance().Reset(ENHANCED_SLOT, posts), eEnhanceResetResult::NotEnhanced);
}
} // namespace

TEST_F(PlayerEnhanceTest, AHitThatMovesHimStopsTheWait)
{
    ASSERT_EQ(player.Enhance().Start(ENHANCED_SLOT, STONE_SLOT, 0, now), eEnhanceResult::Done);
    // Drops the messages of the start, so the counts below belong to the hit alone.
    sends.sent.clear();
    // The viewer knocks him back; with no walkable field around him he stays where he stands.
    player.OnHitReaction(HIT_KNOCK_BACK, viewer, 150);
    // The hit ends the wait like a cancel for the viewer, who gets the same ENDED message, but he
    // himself is told STOPPED and goes into the push state instead of idle.
    EXPECT_FALSE(player.Enhance().IsWaiting());
    EXPECT_EQ(SentTo(41, NM_ITEM, NM_ITEM_ENHANCE_STOPPED).size(), 1u);
    EXPECT_EQ(SentTo(42, NM_ITEM, NM_ITEM_ENHANCE_ENDED).size(), 1u);
    EXPECT_EQ(player.States().GetState(), ePLAYER_STATE_PUSHPULL);
    const auto told = SentTo(42, NM_SKILL, NM_SKILL_PUSH);
    ASSERT_EQ(told.size(), 1u);
    MsgObjectPush push;
    std::memcpy(&push, told[0].data(), sizeof(push));
    const float x = push.x, y = push.y;
    EXPECT_FLOAT_EQ(x, 5000.0f);
    EXPECT_FLOAT_EQ(y, 5000.0f);
    now += ENHANCE_WAIT_MS;
    player.Enhance().Step(now);
    EXPECT_TRUE(posts.posted.empty()) << "a stopped wait posts nothing";
}
