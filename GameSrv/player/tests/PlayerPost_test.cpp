/*
 * Drives the sending and fetching of mail in two halves, the request that checks and posts a
 * database record and the answer that applies it. A request that passes its checks marks itself in
 * mPending and leaves items and money alone; they move once PostWritten or PostDownloaded is given
 * the stored record with result 0. The tests play the database: they copy the last record from the
 * recording port, fill in the result and hand it back. The pending mark ties the halves together,
 * since it blocks a second request meanwhile and an answer that finds no mark is dropped.
 */
#include "GameSrv/player/PlayerPost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// Indexes into the definitions built in SetUp: the potion stacks up to 10, the blade does not
// stack.
constexpr std::uint32_t POTION = 1;
constexpr std::uint32_t BLADE = 2;

using Posts = cRecordingPort;

// Widens plain ASCII text and stops one unit short of the field's end. It writes no terminator, so
// the field must be zeroed beforehand, and a shorter text over a longer one would leave the old
// tail.
void SetName(char16_t* field, std::size_t units, const std::string& text)
{
    for (std::size_t i = 0; i + 1 < units && i < text.size(); ++i)
        field[i] = static_cast<char16_t>(text[i]);
}

class PlayerPostTest : public BagFixture
{
protected:
    void SetUp() override
    {
        DefineItems(2, [](std::uint32_t define) {
            ItemDefineRow row{};
            // The item id is 9000 plus the definition's index. The download test builds its stored
            // row by the same sum, 9002 for the blade.
            row.mItemId = 9000 + define;
            row.mType = 3;
            row.mStackLimit = define == POTION ? 10 : 1;
            return row;
        });
        // With these ends the tests take slots 33 to 43 as part of the bag and slots 10 and 20 as
        // outside it.
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        SetName(mName, CHAT_NAME_UNITS, "Ann");
        SetName(mMail.name, CHAT_NAME_UNITS, "Bob");
        SetName(mMail.title, POST_TITLE_UNITS, "hi");
    }

    // Built anew for each call, so a change a test makes to mDead, mLocked or mPending counts from
    // the next call on.
    PostSubject Subject() { return {77, mName, mDead, mLocked, mInventory, mLedger, mPurse, mPending}; }
    void Attach(std::initializer_list<std::uint16_t> slots, std::uint32_t money)
    {
        // The count is the number asked for, even when it exceeds the array, while the copying
        // stops at POST_ATTACHMENTS. A mail with too many attachments is thus recognised by its
        // count and not by its slots.
        mMail.count = static_cast<std::uint8_t>(slots.size());
        std::size_t i = 0;
        for (std::uint16_t slot : slots)
            if (i < POST_ATTACHMENTS)
                mMail.slots[i++] = slot;
        mMail.money = money;
    }
    std::uint32_t Write(bool toSelf = false) { return mPost.PostWrite(Subject(), mMail, toSelf, mPosts); }
    MsgPostDownloadReq Download(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        MsgPostDownloadReq request{};
        // A slot of 0 names nothing: the request (42, 0, 0) is accepted further down although 0
        // stands in it twice. The money flag asks for the mail's money along with the items.
        request.mailIdx = 5;
        request.slots[0] = a;
        request.slots[1] = b;
        request.slots[2] = c;
        request.moneyFlag = 1;
        return request;
    }

    char16_t mName[CHAT_NAME_UNITS] = {};
    bool mDead = false;
    bool mLocked = false;
    MsgPostWriteReq mMail{};
    cPlayerPost mPost;
    Posts mPosts;
};
} // namespace

TEST_F(PlayerPostTest, ThreeItemsCostAFeeOfAThousandOnTopOfTheMoneyTakenWhenTheAnswerComes)
{
    // Exactly the 1,000 sent plus the fee of 1,000, so the purse ends at 0.
    mMoney = 2'000;
    Hold(33, POTION, 4);
    Hold(34, BLADE);
    Hold(35, BLADE);
    Attach({33, 34, 35}, 1'000);
    ASSERT_EQ(Write(), 0u);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->fee, 1'000);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->money, 1'000);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->kind, POST_KIND_PLAYER);
    // The record names an item by its idx and not by its slot; in this fixture the item in slot 33
    // has idx 133.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->items[0].idx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->items[2].idx, 135);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->receiver[0], u'B');
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>()->sender[0], u'A');
    // Nothing moves before the answer, and the purse takes no other debit meanwhile.
    EXPECT_EQ(mMoney, 2'000u);
    EXPECT_TRUE(mInventory.IsUsed(33));
    EXPECT_TRUE(mPurse.IsBusy());
    EXPECT_EQ(Write(), 1u) << "one mail at a time";

    // The answer is the posted record itself with the database's fields filled in, so it still
    // names the same items and sums.
    sPostInsertRecord stored = *mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>();
    stored.receiverIdx = 9;
    stored.result = 0;
    const PostWriteAnswer answer = mPost.PostWritten(Subject(), stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.removed.size(), 3u);
    EXPECT_EQ(answer.money, 1'000);
    EXPECT_EQ(answer.fee, 1'000);
    EXPECT_EQ(mMoney, 0u);
    EXPECT_FALSE(mInventory.IsUsed(33));
    EXPECT_FALSE(mInventory.IsUsed(35));
    EXPECT_EQ(mPending, 0u);
    // The first answer cleared the pending mark. Applying the same record again would take the
    // items and the money twice.
    EXPECT_FALSE(mPost.PostWritten(Subject(), stored, 0).applied) << "a late answer is dropped";
}

TEST_F(PlayerPostTest, WriteRefusals)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::uint16_t> slots;
        std::uint32_t money;
        bool toSelf;
        std::uint32_t code;
    };
    // Three items cost a fee of 1,000. Against a purse of 2,000,000 the money 1,999,001 makes
    // 2,000,001, one too many, and 1,999,000 makes exactly the purse. The mail over 1,000,000,000
    // is also beyond the purse, yet gets code 4 and not 1, so the limit is checked before the
    // purse.
    const Case cases[] = {
        {"to oneself", {33}, 0, true, 1},
        {"the same slot twice", {33, 33}, 0, false, 1},
        {"four attachments", {33, 34, 35, 36}, 0, false, 1},
        {"an empty slot", {40}, 0, false, 1},
        {"outside the bag", {20}, 0, false, 1},
        {"an engaged record", {36}, 0, false, 1},
        {"more than 1,000,000,000", {}, 1'000'000'001, false, 4},
        {"money and fee above the purse", {33, 34, 35}, 2'000'000 - 999, false, 1},
        {"exactly the purse", {33, 34, 35}, 2'000'000 - 1'000, false, 0},
    };
    for (const Case& c : cases)
    {
        // Bag, pending mark and purse are all reset, since the mark of an accepted mail would
        // refuse whatever case followed it.
        mRecords = {};
        mPending = 0;
        mMoney = 2'000'000;
        Hold(33, POTION);
        Hold(34, BLADE);
        Hold(35, BLADE);
        // A use mark other than 0 makes slot 36 the engaged record of the case above.
        Hold(36, BLADE).useMark = 2;
        mMail = {};
        Attach(c.slots, c.money);
        mMail.count = static_cast<std::uint8_t>(c.slots.size());
        EXPECT_EQ(Write(c.toSelf), c.code) << c.name;
        // A refused request must leave no mark, because no answer would come to clear it.
        EXPECT_EQ(mPending != 0, c.code == 0) << c.name;
    }
}

TEST_F(PlayerPostTest, DeadLockedPendingAndAFailedPostAreRefused)
{
    mMoney = 1'000;
    Hold(33, POTION);
    // One item and no money: the purse of 1,000 covers the postage, so each refusal below comes
    // from the one condition set before it.
    Attach({33}, 0);
    mDead = true;
    EXPECT_EQ(Write(), 1u);
    mDead = false;
    mLocked = true;
    EXPECT_EQ(Write(), 6u);
    mLocked = false;
    // A bit that belongs to some other request; the mail is refused for it just as for its own.
    mPending = 1u << 13;
    EXPECT_EQ(Write(), 1u) << "another item request in flight";
    mPending = 0;
    // The port now turns the post down after all checks have passed. The mark has to be taken back
    // then, or the character would stay blocked with no answer on its way.
    mPosts.go = false;
    EXPECT_EQ(Write(), 1u);
    EXPECT_EQ(mPending, 0u);
}

TEST_F(PlayerPostTest, ARefusedMailLeavesItemsAndPurseAndAShortPurseIsAMismatch)
{
    mMoney = 1'000;
    Hold(33, POTION);
    Attach({33}, 300);
    ASSERT_EQ(Write(), 0u);
    sPostInsertRecord stored = *mPosts.Last<SQL_GAME_PROCESS_POST_INSERT>();
    // The database refused the mail. The answer still counts as applied, because it belongs to the
    // waiting request, but it is no fault and moves nothing.
    stored.result = 1;
    PostWriteAnswer answer = mPost.PostWritten(Subject(), stored, 0);
    EXPECT_TRUE(answer.applied);
    EXPECT_EQ(answer.result, 1);
    EXPECT_TRUE(mInventory.IsUsed(33));
    EXPECT_EQ(mMoney, 1'000u);

    ASSERT_EQ(Write(), 0u);
    // The purse lost money the mail still needs: memory and database disagree.
    mMoney = 500;
    // The record of the first mail serves again, now with success. The mail needs 300 and 400
    // postage, 700 in all, and the purse holds 500, so the answer cannot be carried out and is
    // reported as a fault.
    stored.result = 0;
    answer = mPost.PostWritten(Subject(), stored, 0);
    ASSERT_TRUE(answer.fault);
    EXPECT_EQ(answer.fault->kind, ResultFault::Kind::RetValue);
    EXPECT_EQ(mPending, 0u);

    ASSERT_EQ(Write(), 1u) << "500 cannot pay 300 and the 400 postage";
    mMoney = 1'000;
    ASSERT_EQ(Write(), 0u);
    // A request result other than 0 means the request itself failed. It outweighs the record,
    // whose own result still says success.
    answer = mPost.PostWritten(Subject(), stored, 7);
    ASSERT_TRUE(answer.fault);
    EXPECT_EQ(answer.fault->kind, ResultFault::Kind::RequestError);
    EXPECT_TRUE(mInventory.IsUsed(33));
}

TEST_F(PlayerPostTest, AnAttachmentMovesOnlyWhenTheDownloadSucceeds)
{
    mMoney = 100;
    Hold(33, POTION);
    EXPECT_EQ(mPost.PostDownload(Subject(), Download(40, 40, 0), mPosts), 1u) << "the same slot twice";
    EXPECT_EQ(mPost.PostDownload(Subject(), Download(33, 0, 0), mPosts), 1u) << "a filled slot";
    EXPECT_EQ(mPost.PostDownload(Subject(), Download(10, 0, 0), mPosts), 1u) << "outside the bag";
    mLocked = true;
    // A locked character gets code 3 here, while the same lock on writing a mail gives 6.
    EXPECT_EQ(mPost.PostDownload(Subject(), Download(40, 0, 0), mPosts), 3u);
    mLocked = false;

    ASSERT_EQ(mPost.PostDownload(Subject(), Download(40, 41, 0), mPosts), 0u);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_POST_UPDATE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_UPDATE>()->slots[1], 41);
    // In the request this field is the flag that asks for the money; in the answer below it holds
    // the sum, 250.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_POST_UPDATE>()->money, 1);
    EXPECT_EQ(mPost.PostDownload(Subject(), Download(42, 0, 0), mPosts), 1u) << "one download at a time";

    sPostUpdateRecord stored = *mPosts.Last<SQL_GAME_PROCESS_POST_UPDATE>();
    // With a result other than 0 neither slot is filled and no money comes, but the request is
    // over and the next one is accepted.
    stored.result = 2;
    stored.count = 0;
    PostDownloadAnswer answer = mPost.PostDownloaded(Subject(), stored, 0);
    EXPECT_TRUE(answer.applied);
    EXPECT_EQ(answer.result, 2);
    EXPECT_FALSE(mInventory.IsUsed(40));
    EXPECT_EQ(mMoney, 100u);

    ASSERT_EQ(mPost.PostDownload(Subject(), Download(40, 41, 0), mPosts), 0u);
    stored = *mPosts.Last<SQL_GAME_PROCESS_POST_UPDATE>();
    stored.result = 0;
    stored.money = 250;
    // One row for two requested slots: fewer items than slots is no fault, and the row's own slot
    // decides where its item goes.
    stored.count = 1;
    stored.rows[0] = {};
    stored.rows[0].idx = 900;
    stored.rows[0].itemIdx = BLADE;
    stored.rows[0].itemId = 9000 + BLADE;
    stored.rows[0].slot = 41;
    stored.rows[0].count = 1;
    answer = mPost.PostDownloaded(Subject(), stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    ASSERT_EQ(answer.stored.size(), 1u);
    EXPECT_EQ(mInventory.Slot(41)->idx, 900);
    // The 100 held before and the 250 from the mail.
    EXPECT_EQ(mMoney, 350u);
    EXPECT_EQ(answer.money, 250);

    // A row for a slot the request did not name does not fit the bag.
    ASSERT_EQ(mPost.PostDownload(Subject(), Download(42, 0, 0), mPosts), 0u);
    stored = *mPosts.Last<SQL_GAME_PROCESS_POST_UPDATE>();
    stored.count = 1;
    stored.rows[0].slot = 43;
    answer = mPost.PostDownloaded(Subject(), stored, 0);
    ASSERT_TRUE(answer.fault);
    EXPECT_EQ(answer.fault->kind, ResultFault::Kind::Inventory);
    EXPECT_FALSE(mInventory.IsUsed(43));
}
