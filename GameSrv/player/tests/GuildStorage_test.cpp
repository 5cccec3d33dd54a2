/*
 * Checks how one character uses his guild's storage: listing it, moving items between it and his
 * bag, and moving money between his purse, the storage and the guild's finance. A request is
 * checked in memory first and, if accepted, posted to mPosts and kept pending. The tests then play
 * the database: they copy the posted record, fill in a result and hand it to the matching answer
 * method, which completes or undoes the request. While one request is pending, others are turned
 * away. Deposited money and items put into the storage leave the character at the request, but
 * money he takes out reaches him with the answer.
 */
#include "GameSrv/player/GuildStorage.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/tests/BagFixture.h"
#include "GameSrv/social/Guild.h"
#include "GameSrv/social/GuildManager.h"

namespace
{
constexpr std::uint32_t SWORD = 1; // a known define; 2 is not
constexpr std::uint32_t GUILD = 5;
constexpr std::uint32_t NOW = 100000;

using Posts = cRecordingPort;

class GuildStorageTest : public BagFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mItems.AllocItemDefine(1));
        ItemDefineRow row{};
        row.mIdx = SWORD;
        row.mItemId = 9001;
        row.mType = 3;
        row.mStackLimit = 1;
        ASSERT_TRUE(mItems.InsertItemDefine(row));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        sGuildInfo info{};
        info.guildIdx = GUILD;
        info.storageSize = 150; // every slot to the last record, and one beyond it
        info.money = 1000;
        // A lower grade number ranks higher, so a limit of 2 admits grades 1 and 2 and refuses 3
        // and 6.
        info.moneyGrade = 2;
        info.itemGrade = 2;
        // Withdrawals that pass this sum lock the storage's money for a while, though not for the
        // master.
        info.invenLimit = 500;
        mGuild.LoadRow(info);
        mMember.requester.characterIdx = 77;
        mMember.grade = GUILD_GRADE_MASTER;
        mMember.now = NOW;
    }
    // An idx of 0 makes the record an empty slot, and a define of 2 makes it an unknown item.
    TB_INVENTORY Item(std::uint16_t slot, std::int32_t idx, std::uint32_t define = SWORD) const
    {
        TB_INVENTORY item{};
        item.idx = idx;
        item.itemIdx = static_cast<std::int32_t>(define);
        item.itemId = 9001;
        item.slot = static_cast<std::int16_t>(slot);
        item.count = 1;
        return item;
    }
    // Writes the record directly, past the inventory's unit counts, and hides any Hold of the base
    // fixture. The second argument is the item's idx, not its define.
    void Hold(std::uint16_t slot, std::int32_t idx) { mRecords[slot] = Item(slot, idx); }
    // The database's answer to the last posted move: the same item, now at its target slot. A move
    // must have been posted before, since the record is read without a check.
    sGuildInvenMove2Record Stored(std::int32_t result) const
    {
        sGuildInvenMove2Record stored = *mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>();
        stored.result = result;
        stored.item = Item(static_cast<std::uint16_t>(stored.to), stored.inventoryIdx);
        return stored;
    }

    // Works on members of BagFixture, which as the base class are constructed before it.
    cGuildStorage mStorage{mInventory, mLedger, mPending, mPurse};
    // Reads the guild's values for the storage (its port); the guild itself need not be registered.
    std::optional<cGuildManager> mGuilds{std::in_place};
    cGuild mGuild;
    // Passed to every request; the tests change the grade, the time and the flags in it between
    // calls.
    GuildStorageMember mMember;
    Posts mPosts;
};
} // namespace

TEST_F(GuildStorageTest, ASecondListWithinTwoSecondsWaitsUnlessRefreshed)
{
    const sGuildListRecord list{GUILD, 0};
    ASSERT_EQ(mStorage.Select(mMember, &mGuild, false, mPosts), eGuildSelectResult::Done);
    // A pending list blocks the next one even with refresh set, which lifts the two-second wait
    // but not this.
    EXPECT_EQ(mStorage.Select(mMember, &mGuild, true, mPosts), eGuildSelectResult::Pending);
    ASSERT_TRUE(mStorage.Listed(list, nullptr, 0, 150, 0).applied);

    const struct
    {
        std::uint32_t after;
        bool refresh;
        eGuildSelectResult result;
    } cases[] = {{1999, false, eGuildSelectResult::TooSoon},
                 {1999, true, eGuildSelectResult::Done},
                 {2000 + 1999 + 1, false, eGuildSelectResult::Done}};
    // Moves on with each list that goes through. The refreshed list at NOW + 1999 becomes the new
    // start, so the last case asks 4,000 ms after that one.
    std::uint32_t start = NOW;
    for (const auto& c : cases)
    {
        mMember.now = start + c.after;
        EXPECT_EQ(mStorage.Select(mMember, &mGuild, c.refresh, mPosts), c.result) << c.after << c.refresh;
        if (c.result == eGuildSelectResult::Done)
        {
            // Without an answer the list would stay pending and the next case would get Pending
            // instead.
            mStorage.Listed(list, nullptr, 0, 150, 0);
            start = mMember.now;
        }
    }
    // The first list and the two cases that were Done; requests turned away post nothing.
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_GUILDINVEN_SELECT>().size(), 3);

    // Far enough on that the wait cannot be the reason for the refusals that follow.
    mMember.now += 5000;
    EXPECT_EQ(mStorage.Select(mMember, nullptr, true, mPosts), eGuildSelectResult::NoGuild);
    mMember.requester.itemLocked = true;
    EXPECT_EQ(mStorage.Select(mMember, &mGuild, true, mPosts), eGuildSelectResult::ItemLocked);
    // The item lock is still set, so Refused shows that death is checked before it.
    mMember.requester.dead = true;
    EXPECT_EQ(mStorage.Select(mMember, &mGuild, true, mPosts), eGuildSelectResult::Refused);
}

TEST_F(GuildStorageTest, WithoutTheGuildManagerTheGuildIsNotReadAndNothingIsPosted)
{
    // Enough for the deposit of 10, so its refusal is about the guild and not the amount.
    mMoney = 1000;
    mGuilds.reset();
    EXPECT_EQ(mStorage.Select(mMember, &mGuild, true, mPosts), eGuildSelectResult::NoGuild);
    EXPECT_EQ(mStorage.Move(mMember, &mGuild, 458, 459, 0, 0, mPosts), eGuildMoveResult::NoGuild);
    EXPECT_EQ(mStorage.Deposit(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::NoGuild);
    // The finance has no answer of its own for a missing guild and reports Refused.
    EXPECT_EQ(mStorage.FinanceWithdraw(mMember, &mGuild, 10, mPosts), eGuildFinanceResult::Refused);
    EXPECT_TRUE(mPosts.posted.empty());

    // With the manager back the same request passes, so the refusals above left nothing pending.
    mGuilds.emplace();
    EXPECT_EQ(mStorage.Select(mMember, &mGuild, true, mPosts), eGuildSelectResult::Done);
}

TEST_F(GuildStorageTest, TheListKeepsNoRowPastTheLastRecordAndDropsEmptyOrUnknownRows)
{
    mRecords[470] = Item(470, 9); // a stale copy: the list replaces the storage copies
    // Seven rows, one kind of trouble each: 608 and 700 lie past the last record 607, 459 is empty
    // and 460 has an unknown define. The rows for 458, 607 and 500 are good.
    const TB_INVENTORY rows[] = {Item(458, 10), Item(607, 11), Item(608, 12), Item(700, 13),
                                 Item(459, 0),  Item(460, 14, 2), Item(500, 15)};
    ASSERT_EQ(mStorage.Select(mMember, &mGuild, false, mPosts), eGuildSelectResult::Done);
    const GuildListAnswer answer = mStorage.Listed({GUILD, 7}, rows, 7, 30, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    // Each row ends in one group: 3 shown, 2 outside and 2 refused make 7. Those beyond the size
    // are counted again, as they are among the shown. The shown keep the order of the rows, so 607
    // comes second.
    ASSERT_EQ(answer.shown.size(), 3u);
    EXPECT_EQ(answer.shown[1].slot, 607);
    EXPECT_EQ(answer.outside, 2u);    // 608 and 700: never taken
    EXPECT_EQ(answer.beyondSize, 2u); // 500 and 607 lie past 458 + 30, and are kept
    ASSERT_EQ(answer.refused.size(), 2u);
    EXPECT_EQ(answer.refused[0].first, eInventoryWarning::Empty);
    EXPECT_EQ(answer.refused[1].first, eInventoryWarning::UnknownDefine);
    EXPECT_EQ(mRecords[458].idx, 10);
    EXPECT_EQ(mRecords[607].idx, 11);
    EXPECT_EQ(mRecords[470].idx, 0);
}

TEST_F(GuildStorageTest, BagAndStorageMovesCheckSlotsGradesAndItems)
{
    Hold(33, 501);
    Hold(34, 502);
    mRecords[34].value41 = 1; // sealed as sold
    Hold(35, 503);
    mRecords[458] = Item(458, 601);
    mRecords[459] = Item(459, 602);
    // The source slot decides the direction: a bag slot moves in, a slot from 458 on moves out.
    // Grades are tested on the way out, where 2 is the limit, but slot 5 gets Grade even for grade
    // 1.
    const struct
    {
        const char* name;
        std::uint8_t grade;
        std::uint16_t from, to;
        eGuildMoveResult result;
    } cases[] = {
        {"an equipment slot", 1, 5, 458, eGuildMoveResult::Grade},
        {"into a slot past the last record", 1, 33, 608, eGuildMoveResult::Refused},
        {"into a bag slot", 1, 33, 36, eGuildMoveResult::Refused},
        {"an empty bag slot", 1, 40, 460, eGuildMoveResult::Refused},
        {"sealed as sold", 1, 34, 460, eGuildMoveResult::NotTradeable},
        {"out to an occupied bag slot", 1, 458, 35, eGuildMoveResult::Refused},
        {"out of an empty storage slot", 1, 470, 40, eGuildMoveResult::Refused},
        {"out by grade 6 (limit 2)", 6, 458, 40, eGuildMoveResult::Grade},
        {"out by grade 3 (limit 2)", 3, 458, 40, eGuildMoveResult::Grade},
        {"from the warehouse", 1, 158, 460, eGuildMoveResult::Refused},
    };
    for (const auto& c : cases)
    {
        mMember.grade = c.grade;
        EXPECT_EQ(mStorage.Move2(mMember, &mGuild, c.from, c.to, 1, mPosts), c.result) << c.name;
        // Nothing may have been posted by this case or by an earlier one, since Last would still
        // find it.
        EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>()) << c.name;
    }
    EXPECT_EQ(mStorage.Move2(mMember, nullptr, 33, 460, 1, mPosts), eGuildMoveResult::NoGuild);
    // Move works within the storage, and its target too must lie within the records, which end at
    // 607.
    EXPECT_EQ(mStorage.Move(mMember, &mGuild, 458, 608, 0, 0, mPosts), eGuildMoveResult::Refused);

    // The limit grade itself may take items out.
    mMember.grade = 2;
    ASSERT_EQ(mStorage.Move2(mMember, &mGuild, 458, 40, 1, mPosts), eGuildMoveResult::Done);
    // Direction 1 is out of the storage, 0 is into it.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>()->direction, 1);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>()->inventoryIdx, 601);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>()->characterIdx, 77);
    // The target slot is reserved until the answer, so nothing else can be put there meanwhile.
    EXPECT_TRUE(mLedger.IsPending(40));
    // A move the other way, with other slots, is held back as well: the whole storage waits for
    // the one answer.
    EXPECT_EQ(mStorage.Move2(mMember, &mGuild, 33, 460, 1, mPosts), eGuildMoveResult::Pending);
    EXPECT_EQ(mStorage.Select(mMember, &mGuild, true, mPosts), eGuildSelectResult::Pending);

    // The second argument is the error of the request itself, 0 for none; the result inside the
    // record is the database's own verdict.
    const GuildMove2Answer answer = mStorage.Moved2(Stored(0), 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.from, 458);
    EXPECT_EQ(mRecords[40].idx, 601);
    EXPECT_EQ(mRecords[458].idx, 0);
    EXPECT_FALSE(mLedger.IsPending(40));
    // The bag also holds the items in 33, 34 and 35, but Hold wrote those without counting them,
    // so the 1 is the moved item alone.
    EXPECT_EQ(mInventory.Counts().BagUnits(9001), 1) << "the item taken out counts in the bag";
}

TEST_F(GuildStorageTest, AMoveIntoTheStorageIsUndoneByARefusalAndAMismatchCloses)
{
    Hold(33, 501);
    ASSERT_EQ(mStorage.Move2(mMember, &mGuild, 33, 460, 1, mPosts), eGuildMoveResult::Done);
    EXPECT_EQ(mRecords[33].idx, 0) << "the bag slot empties at the request";
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>()->direction, 0);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>()->log.kind, GUILD_LOG_ITEM_IN);
    // A result other than 0 is a refusal. It is no fault: the item simply returns to slot 33.
    const GuildMove2Answer refused = mStorage.Moved2(Stored(2), 0);
    EXPECT_EQ(refused.result, 2);
    EXPECT_FALSE(refused.fault);
    EXPECT_EQ(mRecords[33].idx, 501);

    ASSERT_EQ(mStorage.Move2(mMember, &mGuild, 33, 460, 1, mPosts), eGuildMoveResult::Done);
    sGuildInvenMove2Record other = Stored(0);
    // The answer names item 999 where 501 was sent. Memory and database no longer agree, so the
    // answer is a fault, the item goes back to the bag and the storage slot stays empty.
    other.item.idx = 999;
    const GuildMove2Answer mismatch = mStorage.Moved2(other, 0);
    EXPECT_TRUE(mismatch.fault);
    EXPECT_EQ(mRecords[33].idx, 501);
    EXPECT_EQ(mRecords[460].idx, 0);

    ASSERT_EQ(mStorage.Move2(mMember, &mGuild, 33, 460, 1, mPosts), eGuildMoveResult::Done);
    EXPECT_TRUE(mStorage.Moved2(Stored(0), 0).applied);
    EXPECT_EQ(mRecords[33].idx, 0);
    EXPECT_EQ(mRecords[460].idx, 501);
    // The first answer ended the pending move, so there is nothing left for a second one to
    // complete, and the item is not stored twice.
    EXPECT_FALSE(mStorage.Moved2(Stored(0), 0).applied) << "a repeated answer is dropped";
}

TEST_F(GuildStorageTest, DepositsPayAtTheRequestAndComeBackOnARefusal)
{
    mMoney = 5000;
    // Zero and one more than the 5,000 in the purse.
    const struct
    {
        std::uint32_t amount;
        eGuildMoneyResult result;
    } refusals[] = {{0, eGuildMoneyResult::Amount}, {5001, eGuildMoneyResult::Amount}};
    for (const auto& refusal : refusals)
        EXPECT_EQ(mStorage.Deposit(mMember, &mGuild, refusal.amount, mPosts), refusal.result) << refusal.amount;
    EXPECT_EQ(mStorage.Deposit(mMember, nullptr, 10, mPosts), eGuildMoneyResult::NoGuild);
    // Room for exactly 100: a deposit of 101 is refused, and the 100 below fills the storage to
    // its cap.
    mGuild.Info().money = GUILD_MONEY_CAP - 100;
    EXPECT_EQ(mStorage.Deposit(mMember, &mGuild, 101, mPosts), eGuildMoneyResult::Limit);
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>());

    ASSERT_EQ(mStorage.Deposit(mMember, &mGuild, 100, mPosts), eGuildMoneyResult::Done);
    EXPECT_EQ(mMoney, 4900u);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>()->amount, 100);
    // The purse is already debited when the record is posted, so it carries both sums, 5,000
    // before and 4,900 after.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>()->purseBefore, 5000u);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>()->purseAfter, 4900u);
    // While it is in flight: no other money request, no debit of the purse.
    EXPECT_EQ(mStorage.Withdraw(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::Refused);
    // Asks whether the purse may be debited. It may not, because a refusal still has to give the
    // 100 back into it.
    EXPECT_FALSE(mPurse.Hold(-1));

    sGuildDepositRecord answer = *mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>();
    answer.result = 6;
    const GuildMoneyAnswer refused = mStorage.MoneyAnswered(answer, 0);
    EXPECT_EQ(refused.result, 6);
    // The amount taken at the request comes back in full, 4,900 + 100.
    EXPECT_EQ(refused.purseChange, 100);
    EXPECT_EQ(mMoney, 5000u);
    EXPECT_TRUE(mPurse.Hold(-1));

    // Given back short (the purse filled up meanwhile), memory and the database part: the connection closes.
    ASSERT_EQ(mStorage.Deposit(mMember, &mGuild, 99, mPosts), eGuildMoneyResult::Done);
    // Leaves room for 50, less than the 99 just taken or the 100 in the reused answer.
    mMoney = MONEY_CAP - 50;
    EXPECT_TRUE(mStorage.MoneyAnswered(answer, 0).fault);
}

TEST_F(GuildStorageTest, WithdrawalsArePaidOnlyByTheAnswerWithinGradeLockAndPurse)
{
    mMoney = 100;
    mGuild.CountWithdrawal(600, NOW - 1000); // past the limit of 500: locked for 600 s
    // The storage holds 1,000, so 1,001 is one too many, and 51 does not fit into a purse that is
    // 50 below its cap. The officer's grade would do, but the lock has run for just one second of
    // its 600.
    const struct
    {
        const char* name;
        std::uint8_t grade;
        std::uint32_t amount;
        std::uint32_t purse;
        eGuildMoneyResult result;
    } refusals[] = {
        {"nothing", 1, 0, 100, eGuildMoneyResult::Amount},
        {"more than the storage holds", 1, 1001, 100, eGuildMoneyResult::Amount},
        {"past the purse's cap", 1, 51, MONEY_CAP - 50, eGuildMoneyResult::PurseFull},
        {"an officer while locked", 2, 10, 100, eGuildMoneyResult::Locked},
    };
    for (const auto& refusal : refusals)
    {
        mMember.grade = refusal.grade;
        // Set anew for each case, as the cap is tested against the purse of the moment.
        mMoney = refusal.purse;
        EXPECT_EQ(mStorage.Withdraw(mMember, &mGuild, refusal.amount, mPosts), refusal.result) << refusal.name;
    }
    // The lock began at NOW - 1000 and lasts 600,000 ms, so it is over at this time and the
    // refusals below are due to the grade alone.
    mMember.now = NOW + 600000;
    mMoney = 100;
    mMember.grade = 3;
    EXPECT_EQ(mStorage.Withdraw(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::Limit) << "grade 3, limit 2";
    mMember.grade = GUILD_GRADE_NONE;
    EXPECT_EQ(mStorage.Withdraw(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::Limit);
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>());

    // The master passes while the lock runs; the purse is paid by the answer only.
    mMember.now = NOW;
    mMember.grade = GUILD_GRADE_MASTER;
    ASSERT_EQ(mStorage.Withdraw(mMember, &mGuild, 1000, mPosts), eGuildMoneyResult::Done);
    // Withdrawals use the record of the deposits, with a negative amount.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>()->amount, -1000);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>()->log.kind, GUILD_LOG_MONEY_OUT);
    EXPECT_EQ(mMoney, 100u);
    EXPECT_FALSE(mPurse.Hold(-1)) << "no debit while it is in flight";
    sGuildDepositRecord answer = *mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>();
    answer.result = 0;
    // The answer carries the guild's new money, but mGuild is not changed by it: the withdrawals
    // of 10 further down still pass.
    answer.guildMoney = 0;
    const GuildMoneyAnswer paid = mStorage.MoneyAnswered(answer, 0);
    EXPECT_FALSE(paid.fault);
    EXPECT_EQ(paid.purseChange, 1000);
    EXPECT_EQ(mMoney, 1100u);

    // A refused withdrawal pays nothing; a failed request closes without paying.
    ASSERT_EQ(mStorage.Withdraw(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::Done);
    answer = *mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>();
    answer.result = 3;
    EXPECT_EQ(mStorage.MoneyAnswered(answer, 0).purseChange, 0);
    ASSERT_EQ(mStorage.Withdraw(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::Done);
    // The posted record is handed back unchanged with error 5. Whether the money left the storage
    // is then unknown, so the purse stays as it is and the answer is a fault.
    EXPECT_TRUE(mStorage.MoneyAnswered(*mPosts.Last<SQL_GAME_PROCESS_GUILD_DEPOSIT>(), 5).fault);
    EXPECT_EQ(mMoney, 1100u);
}

TEST_F(GuildStorageTest, TheMasterTakesOnlyAPositiveAmountTheFinanceHoldsPaidByTheAnswer)
{
    // The master is known by his grade and by his character idx. Both must fit: a wrong grade is
    // refused in the table, a wrong idx of 78 below it.
    mGuild.Info().masterIdx = 77;
    mGuild.Info().finance = 5000;
    mMoney = 100;
    const struct
    {
        const char* name;
        std::uint8_t grade;
        // Signed, and posted with its sign turned, so a negative amount has to be refused first:
        // -1000 would add to the finance, and the lowest 32-bit value has no positive counterpart.
        std::int32_t amount;
        eGuildFinanceResult result;
    } refusals[] = {
        {"an officer", 2, 10, eGuildFinanceResult::NotMaster},
        {"nothing", 1, 0, eGuildFinanceResult::Amount},
        {"a negative amount", 1, -1000, eGuildFinanceResult::Amount},
        {"the lowest amount", 1, std::numeric_limits<std::int32_t>::min(), eGuildFinanceResult::Amount},
        {"one more than the finance", 1, 5001, eGuildFinanceResult::Amount},
    };
    for (const auto& refusal : refusals)
    {
        mMember.grade = refusal.grade;
        EXPECT_EQ(mStorage.FinanceWithdraw(mMember, &mGuild, refusal.amount, mPosts), refusal.result) << refusal.name;
    }
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_GUILD_FINANCE_GET>());
    mMember.grade = GUILD_GRADE_MASTER;
    EXPECT_EQ(mStorage.FinanceWithdraw(mMember, nullptr, 10, mPosts), eGuildFinanceResult::Refused);
    mGuild.Info().masterIdx = 78;
    EXPECT_EQ(mStorage.FinanceWithdraw(mMember, &mGuild, 10, mPosts), eGuildFinanceResult::NotMaster);
    mGuild.Info().masterIdx = 77;

    ASSERT_EQ(mStorage.FinanceWithdraw(mMember, &mGuild, 5000, mPosts), eGuildFinanceResult::Done) << "all of it";
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_FINANCE_GET>()->change, -5000);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_GUILD_FINANCE_GET>()->characterIdx, 77);
    EXPECT_EQ(mMoney, 100u);
    // Finance and storage money share the one pending state, so a deposit has to wait for the
    // finance's answer.
    EXPECT_EQ(mStorage.Deposit(mMember, &mGuild, 10, mPosts), eGuildMoneyResult::Refused);
    sGuildFinanceGetRecord answer = *mPosts.Last<SQL_GAME_PROCESS_GUILD_FINANCE_GET>();
    answer.result = 0;
    answer.finance = 0;
    const GuildFinanceAnswer paid = mStorage.FinanceAnswered(answer, 0);
    EXPECT_FALSE(paid.fault);
    // As with a storage withdrawal, the purse is paid here and not at the request: 100 + 5,000.
    EXPECT_EQ(paid.purseChange, 5000);
    EXPECT_EQ(mMoney, 5100u);

    // A failed request or a refusal pays nothing; a finance above the cap is cut.
    ASSERT_EQ(mStorage.FinanceWithdraw(mMember, &mGuild, 10, mPosts), eGuildFinanceResult::Done);
    EXPECT_EQ(mStorage.FinanceAnswered(*mPosts.Last<SQL_GAME_PROCESS_GUILD_FINANCE_GET>(), 5).purseChange, 0);
    ASSERT_EQ(mStorage.FinanceWithdraw(mMember, &mGuild, 10, mPosts), eGuildFinanceResult::Done);
    answer = *mPosts.Last<SQL_GAME_PROCESS_GUILD_FINANCE_GET>();
    answer.result = 3;
    // More than a signed 32-bit number holds. The cut is applied even though the answer is a
    // refusal.
    answer.finance = 4'000'000'000u;
    const GuildFinanceAnswer refused = mStorage.FinanceAnswered(answer, 0);
    EXPECT_EQ(refused.purseChange, 0);
    EXPECT_EQ(refused.finance, GUILD_FINANCE_CAP);
    EXPECT_EQ(mMoney, 5100u);
}

TEST_F(GuildStorageTest, EachCharacterKeepsItsOwnUseAndANewOneForgetsIt)
{
    // Two whole characters, each with a storage object of its own, using the same guild.
    cPlayer first;
    cPlayer second;
    first.Init(41, 7, 0, 0, "first");
    second.Init(42, 8, 0, 0, "second");
    ASSERT_EQ(first.GuildStorage().Select(mMember, &mGuild, false, mPosts), eGuildSelectResult::Done);
    EXPECT_EQ(first.GuildStorage().Pending(), GUILD_PENDING_LIST);
    EXPECT_EQ(second.GuildStorage().Pending(), 0);
    // The list pending for the first character does not hold the second one back.
    EXPECT_EQ(second.GuildStorage().Select(mMember, &mGuild, false, mPosts), eGuildSelectResult::Done);

    // The list answered after another character took the object is dropped: his records stay empty.
    first.Init(41, 9, 0, 0, "first");
    // Init gives the object to a new character and drops the pending list with the old one.
    EXPECT_EQ(first.GuildStorage().Pending(), 0);
    const TB_INVENTORY row = Item(458, 300);
    EXPECT_FALSE(first.GuildStorage().Listed({GUILD, 1}, &row, 1, 150, 0).applied);
    EXPECT_EQ(first.Inventory().Slot(458)->idx, 0);
    // The same row is accepted where a list is still pending, so the drop above was not caused by
    // the row.
    EXPECT_TRUE(second.GuildStorage().Listed({GUILD, 1}, &row, 1, 150, 0).applied);
    EXPECT_EQ(second.Inventory().Slot(458)->idx, 300);
}
