// The consignment agent's side of a character: the refusals of consigning, taking back and buying, the price cap
// on the whole stack, the fee taken when the answer comes, the database's refusals, and the expiry check's timer.
#include "GameSrv/player/PlayerConsign.h"

#include <gtest/gtest.h>

#include <optional>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// Drives the consignment agent through its two-step exchange: a request is checked and posted, and
// the bag and purse change only when the database's answer comes back. The tests play the
// database: they copy the record posted last, fill in a result and hand it to Added, Bought or
// TakenBack. The pending mask links the two steps, so an accepted request has to be answered, or
// the mask cleared, before the next one can pass. Request codes use 0 for accepted; an answer
// reports separately whether it was applied and whether it was a fault. The expiry timer and the
// search are plain calculations without this state.
constexpr std::uint32_t POTION = 1;
// Not zero, so a due time computed without the current time would show up.
constexpr std::uint32_t NOW = 5'000;

using Posts = cRecordingPort;

// Tests arrange the character through the fixture's fields and read the effects back from
// mRecords, mMoney and mPending.
class PlayerConsignTest : public BagFixture
{
public:
    void SetUp() override
    {
        DefineItems(1, [](std::uint32_t) {
            ItemDefineRow row{};
            row.mItemId = 9001;
            row.mType = 3;
            row.mStackLimit = 100;
            return row;
        });
        mMoney = 10'000;
        // With the first bag end, slots 33 and 34 used below lie in the open bag.
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
    }

    TB_INVENTORY& Hold(std::uint16_t slot, std::int16_t count) { return BagFixture::Hold(slot, POTION, count); }
    // Built anew for each call, so a change to mDead or mLocked between two calls is seen by the
    // next.
    ConsignSubject Subject() { return {77, mName, mDead, mLocked, mInventory, mLedger, mPurse, mPending}; }
    static MsgItemAgentAddReq AddRequest(std::uint16_t slot, std::uint16_t count, std::uint32_t price,
                                         std::uint8_t hours = 24)
    {
        MsgItemAgentAddReq request{};
        // Page 0 goes out as page 1 in the posted record.
        request.page = 0;
        request.hours = hours;
        request.slot = slot;
        request.count = count;
        request.unitPrice = price;
        return request;
    }
    std::uint32_t Add(const MsgItemAgentAddReq& request) { return mConsign.Add(Subject(), request, mPosts); }
    std::uint32_t Buy() { return mConsign.Buy(Subject(), MsgItemAgentGetReq{}, mPosts); }
    // The database's answer to the consignment posted last.
    ConsignAnswer AnswerAdd(std::int32_t result, std::uint32_t requestResult = 0)
    {
        // Works on a copy, so one post can be answered twice; a consignment must have been posted
        // before.
        sItemAgentInsertRecord record = *mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>();
        // This is the database's own verdict: non-zero is an ordinary refusal. A non-zero
        // requestResult means that the request itself failed, which is reported as a fault.
        record.result = result;
        return mConsign.Added(Subject(), record, requestResult);
    }

    char16_t mName[CHAT_NAME_UNITS] = {u'A', u'n', u'n'};
    bool mDead = false;
    bool mLocked = false;
    cPlayerConsign mConsign;
    Posts mPosts;
};
} // namespace

TEST_F(PlayerConsignTest, TheWholeStackIsPricedAgainstTheCap)
{
    struct Case
    {
        std::int16_t stack;
        std::uint16_t count; // the request's count
        std::uint32_t unitPrice;
        std::uint32_t answer;
    };
    // The cap is 1,000,000,000 for the stack held: 10 x 100,000,000 just passes, and 10 x
    // 100,000,001 = 1,000,000,010 gets answer 4. The last row's product, 8,000,000,000, does not
    // fit in 32 bits and must still be refused.
    const Case cases[] = {
        {10, 10, 100'000'000, 0},
        {10, 10, 100'000'001, 4},
        {10, 1, 100'000'001, 4}, // one unit named, the whole stack would go
        {1, 1, 1'000'000'000, 0},
        {2, 1, 4'000'000'000u, 4},
    };
    for (const Case& c : cases)
    {
        mRecords.fill(TB_INVENTORY{});
        // An accepted case leaves its request pending, which would turn the next case's answer
        // into 2.
        mPending = 0;
        Hold(33, c.stack);
        EXPECT_EQ(Add(AddRequest(33, c.count, c.unitPrice)), c.answer) << c.stack << " x " << c.unitPrice;
    }
}

TEST_F(PlayerConsignTest, ConsignRefusalsLeaveTheBagAndPurseAsTheyWere)
{
    struct Case
    {
        const char* name;
        void (*arrange)(PlayerConsignTest&);
        MsgItemAgentAddReq request;
        std::uint32_t answer;
    };
    // Answer 2 means another request is in flight, 6 the item password, and 1 covers the other
    // refusals. The purse of 1,499 is one short of the 72-hour fee of 1,500.
    const Case cases[] = {
        {"another item request in flight", [](PlayerConsignTest& t) { t.mPending = 1u << 4; }, AddRequest(33, 5, 10),
         2},
        {"dead", [](PlayerConsignTest& t) { t.mDead = true; }, AddRequest(33, 5, 10), 1},
        {"item password", [](PlayerConsignTest& t) { t.mLocked = true; }, AddRequest(33, 5, 10), 6},
        {"a slot outside the bag", [](PlayerConsignTest&) {}, AddRequest(12, 5, 10), 1},
        {"an empty slot", [](PlayerConsignTest&) {}, AddRequest(34, 5, 10), 1},
        {"an engaged record", [](PlayerConsignTest& t) { t.mRecords[33].useMark = 1; }, AddRequest(33, 5, 10), 1},
        {"36 hours", [](PlayerConsignTest&) {}, AddRequest(33, 5, 10, 36), 1},
        {"a purse below the 72-hour fee", [](PlayerConsignTest& t) { t.mMoney = 1'499; }, AddRequest(33, 5, 10, 72),
         1},
        {"a post that does not go", [](PlayerConsignTest& t) { t.mPosts.go = false; }, AddRequest(33, 5, 10), 1},
    };
    for (const Case& c : cases)
    {
        mRecords.fill(TB_INVENTORY{});
        mPending = 0;
        mDead = mLocked = false;
        mMoney = 10'000;
        mPosts = Posts{};
        Hold(33, 5);
        // Arranged after the reset and after the stack is placed, since one case marks the record
        // in slot 33.
        c.arrange(*this);
        // Taken after the arrangement, because some cases set the mask or the purse themselves.
        const std::uint32_t pending = mPending;
        const std::uint32_t money = mMoney;
        EXPECT_EQ(Add(c.request), c.answer) << c.name;
        // For the post that does not go, this shows that no pending bit stays behind to block
        // later requests.
        EXPECT_EQ(mPending, pending) << c.name;
        EXPECT_EQ(mMoney, money) << c.name;
        EXPECT_EQ(mRecords[33].count, 5) << c.name;
    }
}

TEST_F(PlayerConsignTest, TheFeeOfEachDurationIsTakenWhenTheDatabaseConfirms)
{
    EXPECT_EQ(cPlayerConsign::Fee(24), 500);
    EXPECT_EQ(cPlayerConsign::Fee(48), 1'000);
    EXPECT_EQ(cPlayerConsign::Fee(72), 1'500);
    // Exactly the 72-hour fee, so a purse equal to the fee is accepted and ends at 0.
    mMoney = 1'500;
    Hold(33, 5);
    ASSERT_EQ(Add(AddRequest(33, 5, 10, 72)), 0u);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>()->item.idx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>()->item.count, 5);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>()->hours, 72);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>()->page, 1);
    // Nothing moves at the request; every other item request and debit waits.
    EXPECT_EQ(mMoney, 1'500u);
    EXPECT_EQ(mRecords[33].count, 5);
    // The same pending consignment gives 2 to another consignment but 1 to a purchase.
    EXPECT_EQ(Add(AddRequest(33, 5, 10)), 2u);
    EXPECT_EQ(Buy(), 1u);

    const ConsignAnswer answer = AnswerAdd(0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.money, 1'500);
    EXPECT_EQ(answer.item.idx, 133);
    EXPECT_EQ(mMoney, 0u);
    EXPECT_FALSE(mInventory.IsUsed(33));
    // With the bit cleared nothing is awaited, which is why the same answer given again is not
    // applied.
    EXPECT_EQ(mPending, 0u);
    // A repeated answer is dropped.
    EXPECT_FALSE(AnswerAdd(0).applied);
}

TEST_F(PlayerConsignTest, ARefusedOrFailedConsignmentLeavesTheStackAndAMovedOneIsAMismatch)
{
    Hold(33, 5);
    ASSERT_EQ(Add(AddRequest(33, 5, 10)), 0u);
    // A refusal counts as applied, since it settles the request, yet takes neither the stack nor
    // the fee.
    const ConsignAnswer refused = AnswerAdd(3);
    EXPECT_TRUE(refused.applied);
    EXPECT_EQ(refused.result, 3);
    EXPECT_EQ(mRecords[33].count, 5);
    EXPECT_EQ(mMoney, 10'000u);

    // Being accepted again proves that the refusal released the pending request.
    ASSERT_EQ(Add(AddRequest(33, 5, 10)), 0u);
    EXPECT_TRUE(AnswerAdd(0, 5).fault);
    EXPECT_EQ(mRecords[33].count, 5);

    ASSERT_EQ(Add(AddRequest(33, 5, 10)), 0u);
    // The slot now holds another record than the posted 133. The database's success no longer
    // matches the bag, so the answer is a fault and no fee is taken.
    mRecords[33].idx = 999;
    EXPECT_TRUE(AnswerAdd(0).fault);
    EXPECT_EQ(mMoney, 10'000u);
}

TEST_F(PlayerConsignTest, ABuyWaitsForEveryOtherRequestAndPaysTheAnsweredPrice)
{
    // A different bit from the one in the consign refusals: a purchase is held back by this one
    // too.
    mPending = 1u << 13;
    EXPECT_EQ(Buy(), 1u);
    mPending = 0;
    mDead = true;
    EXPECT_EQ(Buy(), 1u);
    mDead = false;
    mLocked = true;
    // The item password gives 2 here, where consigning gives 6.
    EXPECT_EQ(Buy(), 2u);
    mLocked = false;

    ASSERT_EQ(Buy(), 0u);
    EXPECT_EQ(Buy(), 1u); // the second purchase waits for the first
    sItemAgentUpdateRecord record = *mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_UPDATE>();
    // The request carries no price; the amount to pay arrives with the answer, and 10,000 - 4,000
    // leaves 6,000.
    record.price = 4'000;
    record.bought.idx = 55;
    const ConsignAnswer answer = mConsign.Bought(Subject(), record, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.money, 4'000);
    EXPECT_EQ(answer.item.idx, 55);
    EXPECT_EQ(mMoney, 6'000u);

    // A price the purse does not hold is a mismatch.
    ASSERT_EQ(Buy(), 0u);
    // One more than the 6,000 left in the purse.
    record.price = 6'001;
    EXPECT_TRUE(mConsign.Bought(Subject(), record, 0).fault);
    EXPECT_EQ(mMoney, 6'000u);
}

TEST_F(PlayerConsignTest, ATakeBackLandsInTheFirstEmptySlotItNamed)
{
    // Occupies slot 33, so the first empty slot, named in the post, is 34.
    Hold(33, 1);
    MsgItemAgentDelReq request{};
    request.agentIdx = 8;
    ASSERT_EQ(mConsign.TakeBack(Subject(), request, mPosts), 0u);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_DELETE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_DELETE>()->slot, 34);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_DELETE>()->agentIdx, 8);

    sItemAgentDeleteRecord record = *mPosts.Last<SQL_GAME_PROCESS_ITEM_AGENT_DELETE>();
    record.item.idx = 300;
    record.item.itemIdx = POTION;
    record.item.itemId = 9001;
    record.item.count = 7;
    record.item.slot = 35; // not the slot named
    EXPECT_TRUE(mConsign.TakenBack(Subject(), record, 0).fault);

    // Accepted again, so the faulty answer has released the request, and slot 34 is still free to
    // be named.
    ASSERT_EQ(mConsign.TakeBack(Subject(), request, mPosts), 0u);
    record.item.slot = 34;
    const ConsignAnswer answer = mConsign.TakenBack(Subject(), record, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(mRecords[34].idx, 300);
    EXPECT_EQ(mRecords[34].count, 7);
}

TEST_F(PlayerConsignTest, TheExpiryCheckFollowsTheDatabasesNextExpiry)
{
    struct Case
    {
        sItemAgentCheckRecord record;
        bool enabled;
        std::uint32_t next;
        bool mailed;
    };
    // The wait is the larger of 600,000 ms and the time to the next expiry: 700,000 is used as it
    // is, 1,000 is raised to 600,000. A next expiry of 0 without an error disables the check. In
    // the first row the error in the last field overrides the 900,000.
    const Case cases[] = {
        {{77, 0, 900'000, 1}, true, NOW + 600'000, false},   // a failed check tries again
        {{77, 2, 700'000, 0}, true, NOW + 700'000, true},    // the next expiry, beyond the period
        {{77, 1, 0, 0}, false, NOW, true},                   // nothing left: the check turns itself off
        {{77, 0, 1'000, 0}, true, NOW + 600'000, false},     // soon: the period
    };
    for (const Case& c : cases)
    {
        const ConsignCheck check = cPlayerConsign::AfterCheck(c.record, NOW);
        EXPECT_EQ(check.enabled, c.enabled) << c.record.nextMs;
        EXPECT_EQ(check.next, c.next) << c.record.nextMs;
        EXPECT_EQ(check.mailed, c.mailed) << c.record.nextMs;
    }
    // After a consignment the wait has a lower floor of 60,000 ms; 86,400,000 is above it and is
    // kept.
    EXPECT_EQ(cPlayerConsign::AfterAdd(0, NOW).next, NOW + 60'000);
    EXPECT_EQ(cPlayerConsign::AfterAdd(86'400'000, NOW).next, NOW + 86'400'000);
}

TEST_F(PlayerConsignTest, TheSearchNameIsCutToFiftyCharacters)
{
    MsgItemAgentSearch search{};
    // Fills the whole field without a terminator, so the zero at index 50 can only come from the
    // cut.
    for (char16_t& unit : search.name)
        unit = u'x';
    search.level = 40;
    // A page below 1 becomes page 1.
    const ConsignSearch cut = cPlayerConsign::SearchOf(-3, search);
    EXPECT_EQ(cut.page, 1);
    EXPECT_EQ(cut.name[49], u'x');
    EXPECT_EQ(cut.name[50], 0);
    EXPECT_EQ(cut.level, 40);
}
