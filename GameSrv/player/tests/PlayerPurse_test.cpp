/*
 * Checks direct changes to a purse and transfers between purse and warehouse, with a recording
 * port for the database and a list for the notices to the client. A direct change posts its
 * record, alters the sum and sends its notice within one call. A transfer first posts a record
 * with both sums and moves the money when WarehouseTransferred is given the answer. Purse, ledger
 * and transfer share the pending mark, so debits and further transfers are refused while a request
 * is in flight. Each sum stays between 0 and 3,000,000,000.
 */
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/player/WarehouseTransfer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
constexpr std::uint32_t HERO = 77;
// Type, index and NPC index of the other side, in the order ExpectRecord finds them in a record:
// kind 4, otherIdx 1003 and npcIdx 103.
constexpr MoneyCounterpart KEEPER{4, 1003, 103};

// The records the purse posts and the notices it sends, kept; `port.go` false makes every post fail.
struct Posts final : cMoneyNotices
{
    cRecordingPort port;
    std::vector<MsgMoneyNotice> notices;
    void Notice(const MsgMoneyNotice& n) override { notices.push_back(n); }
};

// A record naming the hero and the keeper, with its amount and two sums.
void ExpectRecord(const sCharacterMoneyRecord& record, std::int64_t amount, std::uint32_t value28,
                  std::uint32_t value32)
{
    EXPECT_EQ(record.characterIdx, static_cast<std::int32_t>(HERO));
    EXPECT_EQ(record.amount, amount);
    EXPECT_EQ(record.kind, 4);
    EXPECT_EQ(record.otherIdx, 1003);
    EXPECT_EQ(record.npcIdx, 103);
    // Compared as unsigned because a sum near the cap of 3,000,000,000 does not fit a signed
    // 32-bit number and would read as negative.
    EXPECT_EQ(static_cast<std::uint32_t>(record.value28), value28);
    EXPECT_EQ(static_cast<std::uint32_t>(record.value32), value32);
}

class PlayerPurseTest : public ::testing::Test
{
protected:
    std::uint32_t mMoney = 0;
    std::uint32_t mWarehouse = 0;
    std::array<TB_INVENTORY, 608> mSlots{};
    cItemLedger mLedger{mSlots, mMoney};
    std::uint32_t mPending = 0;
    // Members are initialised in the order of their declaration. The purse comes after the two
    // sums, the ledger and the pending mark it is built on, and the ledger after the slots and the
    // money.
    cPlayerPurse mPurse{mMoney, mWarehouse, mLedger, mPending};
    Posts mPosts;

    eWarehouseMoneyResult Start(bool deposit, std::uint32_t amount)
    {
        return StartWarehouseTransfer(mPurse, mPending, deposit, HERO, KEEPER, amount, mPosts.port);
    }
    // The database's answer to the last posted transfer.
    WarehouseMoneyAnswer Answer(std::int32_t result, std::uint32_t requestResult = 0)
    {
        // Takes a copy of the last record posted, so at least one transfer must have been posted.
        // A second call replays the same answer, which is how a late one is made.
        sCharacterMoneyRecord record = mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>().back();
        record.result = result;
        return WarehouseTransferred(mPurse, mPending, record, requestResult, mPosts);
    }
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
        // Also sets `go` back to true and forgets the records and notices of the case before.
        mPosts = Posts{};
        // Credits and debits are treated differently at the limits. A credit is cut to what still
        // fits, 1,000 of 5,000 below the cap; a debit is carried out whole or not at all, so 101
        // from a purse of 100 takes nothing.
        const std::int64_t applied = mPurse.AddMoney(HERO, KEEPER, c.amount, &mPosts.port, mPosts);
        EXPECT_EQ(applied, c.applied) << c.purse << " " << c.amount;
        EXPECT_EQ(mMoney, static_cast<std::uint32_t>(c.purse + applied)) << c.purse << " " << c.amount;
        if (applied == 0)
        {
            EXPECT_TRUE(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_MONEY>().empty() && mPosts.notices.empty())
                << c.purse << " " << c.amount;
            continue;
        }
        ASSERT_EQ(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_MONEY>().size(), 1u);
        // The two sums in the record are the purse before and after the change.
        ExpectRecord(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_MONEY>()[0], applied, c.purse, mMoney);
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
    // Without a port the change is still made and told, but leaves no record.
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, 20, nullptr, mPosts), 20);
    EXPECT_TRUE(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_MONEY>().empty());
    EXPECT_EQ(mPosts.notices.size(), 1u);

    mPosts = Posts{};
    mPosts.port.go = false;
    // The post comes before the change: when it fails, the purse keeps its 520, 500 and the 20
    // just added, and the client is told nothing.
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -20, &mPosts.port, mPosts), 0);
    EXPECT_EQ(mMoney, 520u);
    EXPECT_TRUE(mPosts.notices.empty());
}

TEST_F(PlayerPurseTest, NoDebitWhileAnItemRequestOrThePurseIsPending)
{
    mMoney = 1'000;
    // The mark of some other item request. It blocks debits and transfers, since that request may
    // be about to spend the same money.
    mPending = 1u << 4;
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, &mPosts.port, mPosts), 0);
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, 10, &mPosts.port, mPosts), 10) << "credits still come";
    EXPECT_EQ(mPurse.Deposit(HERO, KEEPER, 10, mPosts.port), eWarehouseMoneyResult::NotAtWarehouse);
    mPending = 0;

    // The ledger change is open from here until Apply. During that time mPending is 0, so the
    // refusals below come from the ledger alone.
    ASSERT_TRUE(mLedger.Change({}, 990u, [] { return true; }));
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, &mPosts.port, mPosts), 0);
    EXPECT_EQ(mPurse.Withdraw(HERO, KEEPER, 10, mPosts.port), eWarehouseMoneyResult::NotAtWarehouse);
    mLedger.Apply({}, 990u);
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, &mPosts.port, mPosts), -10);
}

TEST_F(PlayerPurseTest, ATransferMovesNothingUntilTheDatabaseMovedBothSums)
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
    // A transfer moves at most 1,000,000,000, and unlike AddMoney it is not cut to fit:
    // withdrawing 2 into a purse of 2,999,999,999 would make 3,000,000,001 and is refused,
    // withdrawing 1 ends exactly at the cap.
    for (const auto& c : cases)
    {
        mMoney = c.purse;
        mWarehouse = c.warehouse;
        mPosts = Posts{};
        // Done at this point means that the request was posted; no money has moved yet.
        EXPECT_EQ(Start(c.deposit, c.amount), c.result) << c.deposit << " " << c.amount;
        EXPECT_EQ(mMoney, c.purse);
        EXPECT_EQ(mWarehouse, c.warehouse);
        EXPECT_TRUE(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_MONEY>().empty() && mPosts.notices.empty())
            << "one record, told after the answer";
        if (c.result != eWarehouseMoneyResult::Done)
        {
            EXPECT_TRUE(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>().empty());
            EXPECT_FALSE(mPurse.IsBusy());
            continue;
        }
        // The amount counts from the warehouse's side: positive for a deposit, negative for a
        // withdrawal. It is widened before the sign is changed, because negating an unsigned
        // 32-bit value wraps.
        const std::int64_t amount = c.deposit ? std::int64_t{c.amount} : -std::int64_t{c.amount};
        ASSERT_EQ(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>().size(), 1u);
        ExpectRecord(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>()[0], amount, c.purse, c.warehouse);
        // The result starts at -1, so a record the database did not fill in cannot pass for a
        // success, which is 0.
        EXPECT_EQ(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>()[0].result, -1);
        EXPECT_TRUE(mPurse.IsBusy());

        const WarehouseMoneyAnswer answer = Answer(0);
        EXPECT_TRUE(answer.applied);
        EXPECT_FALSE(answer.fault);
        EXPECT_EQ(answer.code, eWarehouseMoneyResult::Done);
        // In the last case the amount is -1: the purse goes from 2,999,999,999 to 3,000,000,000
        // and the warehouse from 5 to 4.
        EXPECT_EQ(mMoney, static_cast<std::uint32_t>(c.purse - amount));
        EXPECT_EQ(mWarehouse, static_cast<std::uint32_t>(c.warehouse + amount));
        EXPECT_FALSE(mPurse.IsBusy());
        ASSERT_EQ(mPosts.notices.size(), 2u);
        EXPECT_EQ(mPosts.notices[0].head.protocol, NM_PLAYER_MONEY) << "the purse is told first";
        EXPECT_EQ(mPosts.notices[0].sum, mMoney);
        EXPECT_EQ(mPosts.notices[0].amount, static_cast<std::int32_t>(-amount));
        EXPECT_EQ(mPosts.notices[1].head.protocol, NM_PLAYER_WAREHOUSE_MONEY);
        EXPECT_EQ(mPosts.notices[1].sum, mWarehouse);
        EXPECT_EQ(mPosts.notices[1].amount, static_cast<std::int32_t>(amount));
        EXPECT_TRUE(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_MONEY>().empty())
            << "the transfer's own record was the only one";
    }
}

TEST_F(PlayerPurseTest, ARefusedOrFailedTransferChangesNothing)
{
    const struct
    {
        const char* name;
        std::int32_t result;
        // A value other than 0 says the request itself failed, and that alone is reported as a
        // fault here. The refusals in `result` are ordinary outcomes with a code for the player.
        std::uint32_t requestResult;
        eWarehouseMoneyResult code;
        bool fault;
    } cases[] = {
        {"the paying sum short", 1, 0, eWarehouseMoneyResult::Amount, false},
        {"the receiving sum full", 3, 0, eWarehouseMoneyResult::ReceiverFull, false},
        {"no such character", 2, 0, eWarehouseMoneyResult::NotAtWarehouse, false},
        {"the request failed", -1, 5, eWarehouseMoneyResult::NotAtWarehouse, true},
    };
    for (const auto& c : cases)
        for (const bool deposit : {true, false})
        {
            mMoney = 1'000;
            mWarehouse = 2'000;
            mPosts = Posts{};
            ASSERT_EQ(Start(deposit, 300), eWarehouseMoneyResult::Done);
            const WarehouseMoneyAnswer answer = Answer(c.result, c.requestResult);
            // Applied means the answer matched the waiting transfer, not that money moved.
            EXPECT_TRUE(answer.applied) << c.name;
            EXPECT_EQ(answer.fault.has_value(), c.fault) << c.name;
            EXPECT_EQ(answer.code, c.code) << c.name;
            EXPECT_EQ(mMoney, 1'000u) << c.name << " " << deposit;
            EXPECT_EQ(mWarehouse, 2'000u) << c.name << " " << deposit;
            EXPECT_TRUE(mPosts.notices.empty()) << c.name;
            // The mark is released after a refusal or a failure too, or the player could start no
            // further transfer.
            EXPECT_FALSE(mPurse.IsBusy()) << c.name;
        }
}

TEST_F(PlayerPurseTest, WhileATransferIsInFlightNothingElseTakesMoneyAndALateAnswerIsDropped)
{
    mMoney = 1'000;
    mWarehouse = 1'000;
    ASSERT_EQ(Start(false, 600), eWarehouseMoneyResult::Done);
    // The warehouse's 1,000 would cover 600 and 400 together, so this is refused because a
    // transfer is in flight and not for lack of money.
    EXPECT_EQ(Start(false, 400), eWarehouseMoneyResult::NotAtWarehouse);
    EXPECT_EQ(Start(true, 400), eWarehouseMoneyResult::NotAtWarehouse);
    EXPECT_EQ(mPurse.AddMoney(HERO, KEEPER, -10, &mPosts.port, mPosts), 0);
    ASSERT_EQ(mPosts.port.All<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>().size(), 1u);
    EXPECT_TRUE(Answer(0).applied);
    EXPECT_EQ(mMoney, 1'600u);
    EXPECT_EQ(mWarehouse, 400u);

    // The mark was cleared by the first answer. Taken a second time, the 600 would bring the purse
    // to 2,200 and the warehouse below 0.
    EXPECT_FALSE(Answer(0).applied);
    EXPECT_EQ(mMoney, 1'600u);
    EXPECT_EQ(mWarehouse, 400u);
}

TEST_F(PlayerPurseTest, ATransferThatCannotBePostedChangesNothing)
{
    mMoney = 100;
    mWarehouse = 30;
    mPosts.port.go = false;
    // Both amounts are covered by their sums, 40 of 100 and 30 of 30, which leaves the failed post
    // as the reason.
    EXPECT_EQ(Start(true, 40), eWarehouseMoneyResult::NotAtWarehouse);
    EXPECT_EQ(Start(false, 30), eWarehouseMoneyResult::NotAtWarehouse);
    EXPECT_EQ(mMoney, 100u);
    EXPECT_EQ(mWarehouse, 30u);
    // The mark must not outlast the failed post, as no answer will come to clear it.
    EXPECT_FALSE(mPurse.IsBusy());
}
