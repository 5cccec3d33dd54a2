#include "GameSrv/player/PlayerPurse.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
constexpr std::uint32_t HERO = 77;
constexpr MoneyCounterpart KEEPER{4, 1003, 103};

// The records and notices the purse sends, kept; `go` false makes every post fail.
struct Posts final : cMoneyPosts
{
    bool go = true;
    std::vector<sCharacterMoneyRecord> money;
    std::vector<sCharacterMoneyRecord> deposits;
    std::vector<MsgMoneyNotice> notices;

    bool Money(const sCharacterMoneyRecord& r) override { return Keep(money, r); }
    bool Deposit(const sCharacterMoneyRecord& r) override { return Keep(deposits, r); }
    void Notice(const MsgMoneyNotice& n) override { notices.push_back(n); }
    bool Keep(std::vector<sCharacterMoneyRecord>& list, const sCharacterMoneyRecord& r)
    {
        if (go)
            list.push_back(r);
        return go;
    }
};

class PlayerPurseTest : public ::testing::Test
{
protected:
    std::uint32_t mMoney = 0;
    std::uint32_t mWarehouse = 0;
    std::array<TB_INVENTORY, 608> mSlots{};
    cItemLedger mLedger{mSlots, mMoney};
    std::uint32_t mPending = 0;
    cPlayerPurse mPurse{mMoney, mWarehouse, mLedger, mPending};
    Posts mPosts;
};
} // namespace

TEST_F(PlayerPurseTest, ChangesKeepThePurseBetweenZeroAndTheCap)
{
    const struct
    {
        std::uint32_t purse;
        std::int64_t amount;
        std::int64_t applied; // 0: nothing changed, nothing sent
    } cases[] = {
        {100, 50, 50},
        {2'999'999'000, 5'000, 1'000},           // cut at the cap
        {3'000'000'000, 1, 0},                   // full: nothing to add
        {0, 5'000'000'000, 3'000'000'000},       // no wrap past 2^32
        {100, -100, -100},                       // the whole purse
        {100, -101, 0},                          // more than the purse
        {100, 0, 0},                             // no change
        {100, -5'000'000'000, 0},
    };
    for (const auto& c : cases)
    {
        mMoney = c.purse;
        mPosts = Posts{};
        const std::int64_t applied = mPurse.AddMoney(HERO, KEEPER, c.amount, true, mPosts);
        EXPECT_EQ(applied, c.applied) << c.purse << " " << c.amount;
        EXPECT_EQ(mMoney, static_cast<std::uint32_t>(c.purse + applied)) << c.purse << " " << c.amount;
        if (applied == 0)
        {
            EXPECT_TRUE(mPosts.money.empty() && mPosts.notices.empty()) << c.purse << " " << c.amount;
            continue;
        }
        ASSERT_EQ(mPosts.money.size(), 1u);
        const sCharacterMoneyRecord& record = mPosts.money[0];
        EXPECT_EQ(record.characterIdx, static_cast<std::int32_t>(HERO));
        EXPECT_EQ(record.amount, applied);
        EXPECT_EQ(record.kind, 4);
        EXPECT_EQ(record.otherIdx, 1003);
        EXPECT_EQ(record.npcIdx, 103);
        EXPECT_EQ(static_cast<std::uint32_t>(record.value28), c.purse);
        EXPECT_EQ(static_cast<std::uint32_t>(record.value32), mMoney);
        ASSERT_EQ(mPosts.notices.size(), 1u);
        EXPECT_EQ(mPosts.notices[0].head.protocol, NM_PLAYER_MONEY);
        EXPECT_EQ(mPosts.notices[0].sum, mMoney);
        EXPECT_EQ(mPosts.notices[0].counterpartType, 4);
        // The notice's amount is 32 bits on the wire; the sum beside it is whole.
        EXPECT_EQ(mPosts.notices[0].amount, static_cast<std::int32_t>(applied));
    }
}

TEST_F(PlayerPurseTest, AnUnloggedChangeIsToldButNotRecordedAndAFailedPostChangesNothing)
{
    mMoney = 500;
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, 20, false, mPosts), 20);
    EXPECT_TRUE(mPosts.money.empty());
    EXPECT_EQ(mPosts.notices.size(), 1u);

    mPosts = Posts{};
    mPosts.go = false;
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -20, true, mPosts), 0);
    EXPECT_EQ(mMoney, 520u);
    EXPECT_TRUE(mPosts.notices.empty());
}

TEST_F(PlayerPurseTest, NoDebitWhileAnItemRequestOrThePurseIsPending)
{
    mMoney = 1'000;
    mPending = 1u << 4;
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, true, mPosts), 0);
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, 10, true, mPosts), 10) << "credits still come";
    EXPECT_EQ(mPurse.Deposit(HERO, KEEPER, 10, mPosts), eWarehouseMoneyResult::NotAtWarehouse);
    mPending = 0;

    ASSERT_TRUE(mLedger.Change({}, 990u, [] { return true; }));
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, true, mPosts), 0);
    EXPECT_EQ(mPurse.Withdraw(HERO, KEEPER, 10, mPosts), eWarehouseMoneyResult::NotAtWarehouse);
    mLedger.Apply({}, 990u);
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, true, mPosts), -10);
}

TEST_F(PlayerPurseTest, TransfersBetweenThePurseAndTheWarehouse)
{
    const struct
    {
        bool deposit;
        std::uint32_t purse, warehouse, amount;
        eWarehouseMoneyResult result;
    } cases[] = {
        {true, 1'000'000'000, 0, 1'000'000'000, eWarehouseMoneyResult::Done},
        {true, 2'000'000'000, 0, 1'000'000'001, eWarehouseMoneyResult::Amount},
        {true, 10, 0, 11, eWarehouseMoneyResult::Amount},
        {true, 10, 0, 0, eWarehouseMoneyResult::Amount},
        {true, 10, 2'999'999'990, 10, eWarehouseMoneyResult::Done}, // the warehouse ends at the cap
        {true, 11, 2'999'999'990, 11, eWarehouseMoneyResult::ReceiverFull},
        {false, 0, 1'000'000'000, 1'000'000'000, eWarehouseMoneyResult::Done},
        {false, 0, 2'000'000'000, 1'000'000'001, eWarehouseMoneyResult::Amount},
        {false, 0, 5, 6, eWarehouseMoneyResult::Amount},
        {false, 0, 5, 0, eWarehouseMoneyResult::Amount},
        {false, 2'999'999'999, 5, 2, eWarehouseMoneyResult::ReceiverFull},
        {false, 2'999'999'999, 5, 1, eWarehouseMoneyResult::Done},
    };
    for (const auto& c : cases)
    {
        mMoney = c.purse;
        mWarehouse = c.warehouse;
        mPosts = Posts{};
        const eWarehouseMoneyResult result = c.deposit ? mPurse.Deposit(HERO, KEEPER, c.amount, mPosts)
                                                       : mPurse.Withdraw(HERO, KEEPER, c.amount, mPosts);
        EXPECT_EQ(result, c.result) << c.deposit << " " << c.amount;
        const std::int64_t moved = result == eWarehouseMoneyResult::Done ? c.amount : 0;
        const std::int64_t sign = c.deposit ? 1 : -1;
        EXPECT_EQ(mMoney, c.purse - sign * moved) << c.deposit << " " << c.amount;
        EXPECT_EQ(mWarehouse, c.warehouse + sign * moved) << c.deposit << " " << c.amount;
        if (result != eWarehouseMoneyResult::Done)
        {
            EXPECT_TRUE(mPosts.money.empty() && mPosts.deposits.empty() && mPosts.notices.empty());
            continue;
        }
        ASSERT_EQ(mPosts.money.size(), 1u);
        ASSERT_EQ(mPosts.deposits.size(), 1u);
        EXPECT_EQ(mPosts.money[0].amount, -sign * moved);
        EXPECT_EQ(mPosts.deposits[0].amount, sign * moved);
        ASSERT_EQ(mPosts.notices.size(), 2u);
        EXPECT_EQ(mPosts.notices[0].head.protocol, NM_PLAYER_MONEY) << "the purse is told first";
        EXPECT_EQ(mPosts.notices[1].head.protocol, NM_PLAYER_WAREHOUSE_MONEY);
    }
}

TEST_F(PlayerPurseTest, AWarehouseThatCannotBeWrittenGivesThePurseBackAndRefuses)
{
    // The warehouse's record does not go: the purse's change is undone by a second record and the transfer refused.
    struct DepositFails final : cMoneyPosts
    {
        std::vector<std::int64_t> money;
        bool Money(const sCharacterMoneyRecord& r) override { return money.push_back(r.amount), true; }
        bool Deposit(const sCharacterMoneyRecord&) override { return false; }
        void Notice(const MsgMoneyNotice&) override {}
    } posts;
    mMoney = 100;
    EXPECT_EQ(mPurse.Deposit(HERO, KEEPER, 40, posts), eWarehouseMoneyResult::NotAtWarehouse);
    EXPECT_EQ(mMoney, 100u);
    EXPECT_EQ(mWarehouse, 0u);
    EXPECT_EQ(posts.money, (std::vector<std::int64_t>{-40, 40}));

    mWarehouse = 30;
    posts.money.clear();
    EXPECT_EQ(mPurse.Withdraw(HERO, KEEPER, 30, posts), eWarehouseMoneyResult::NotAtWarehouse);
    EXPECT_EQ(mMoney, 100u);
    EXPECT_EQ(mWarehouse, 30u);
    EXPECT_EQ(posts.money, (std::vector<std::int64_t>{30, -30}));
}
