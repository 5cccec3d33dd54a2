// The answers of the game masters' character commands and of the resets by item, handed to the dispatcher as the
// game pool would: blocks and their log, the rename, the game masters' theme reset, the block found at the
// selection, and the skill and theme resets of the character.
#include <cstring>
#include <ctime>

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

namespace
{
// Hands database answers to the dispatcher and checks what each does to the player, the log and
// the clients. The fixture joins a game master and a hero; a test fills a result record, marks the
// request as in flight where the handler looks for that, and calls Answer with the record, an
// optional request result and optional row bytes. A request result other than 0 stands for a
// failed request, while the record's own result field carries a refusal. The expected replies are
// read from the client of the game master, the hero or a bystander.
constexpr std::uint32_t GM_MEMBER = 601;
constexpr std::uint32_t GM = 6001;
constexpr std::uint32_t HERO_MEMBER = 602;
constexpr std::uint32_t HERO = 6002;

// Two players 100 units apart, rebuilt for each test. The pointers refer to speakers kept by the
// base fixture, and are valid once SetUp has run.
class CharacterResultsGM : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        mGm = &Join(GM_MEMBER, GM, u"Keeper", 6000.0f, 6000.0f, false);
        mHero = &Join(HERO_MEMBER, HERO, u"Hero", 6100.0f, 6000.0f, false);
        cCSLock lock(mGame->Lock());
        // Join makes an ordinary member; slevel 1 is what turns this one into a game master.
        GetClientInfo(mGm->connection).slevel = 1;
    }
    // Builds the answer to both a block and a release: seconds above 0 block, 0 releases. A target
    // of 0 stands for a character that was not found, and state -1 for a release that found
    // nothing to lift.
    sCharacterBlockInsertRecord Block(std::int32_t target, std::int32_t seconds, std::int32_t state = 0)
    {
        sCharacterBlockInsertRecord record{};
        record.gmIdx = static_cast<std::int32_t>(GM);
        record.seconds = seconds;
        record.targetIdx = target;
        record.state = state;
        return record;
    }
    // Asks with the present time, since a block is a matter of time and not a plain flag.
    bool Blocked()
    {
        cCSLock lock(mGame->Lock());
        return mHero->player->Talk().IsChatBlocked(std::time(nullptr));
    }

    Speaker* mGm = nullptr;
    Speaker* mHero = nullptr;
};

// Copies a row's memory as it lies, padding included, for the bytes that follow the record in an
// answer. Several rows are passed by joining the strings.
template <class Row>
std::string RowBytes(const Row& row)
{
    return std::string(reinterpret_cast<const char*>(&row), sizeof(row));
}
} // namespace

TEST_F(CharacterResultsGM, BlocksAndReleasesAnswerTheGameMasterAndTellTheTarget)
{
    // No such character: 36 or 40 with 2, nobody blocked.
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, Block(0, 600));
    // The seconds pick the reply's number even when the target is missing: 600 is answered with
    // 36, 0 with 40.
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 36), 2);
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, Block(0, 0));
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 40), 2);
    EXPECT_FALSE(Blocked());

    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, Block(static_cast<std::int32_t>(HERO), 600));
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 36), 0);
    EXPECT_TRUE(mHero->client->ReadMessage(NM_CHEAT, 37).has_value());
    EXPECT_TRUE(Blocked());

    // Nothing to lift: the game master is answered, the character is not told.
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, Block(static_cast<std::int32_t>(HERO), 0, -1));
    // Same reply and result as a real release, so the game master can't tell the two apart; the
    // difference is that the block stays in force.
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 40), 0);
    EXPECT_TRUE(Blocked());
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, Block(static_cast<std::int32_t>(HERO), 0));
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 40), 0);
    EXPECT_TRUE(mHero->client->ReadMessage(NM_CHEAT, 41).has_value());
    EXPECT_FALSE(Blocked());
}

TEST_F(CharacterResultsGM, TheBlockFoundAtTheSelectionHoldsOnlyWithTime)
{
    // The two answers differ in the last value alone, the seconds left: 0 leaves the hero free to
    // talk, 90 blocks him.
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT, sCharacterBlockSelectRecord{static_cast<std::int32_t>(HERO), 1, 0});
    EXPECT_FALSE(Blocked());
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT, sCharacterBlockSelectRecord{static_cast<std::int32_t>(HERO), 1, 90});
    EXPECT_TRUE(Blocked());
}

TEST_F(CharacterResultsGM, TheBlockLogListsEntriesOrRefuses)
{
    sCharacterBlockLogRecord record{};
    record.count = 2;
    sCharacterBlockLogRow row{};
    ChatTalkTest::Name(row.name, u"Hero");
    ChatTalkTest::Name(row.gmName, u"Keeper");
    row.from = {2026, 12, 1, 10, 0, 0, 0};
    row.until = {2026, 12, 1, 11, 0, 0, 0};
    // The record's count of 2 has to agree with the rows behind it, here the same row twice.
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, record, 0, RowBytes(row) + RowBytes(row));
    const auto frame = mGm->client->ReadMessage(NM_CHEAT, NM_CHEAT_BLOCK_LOG);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->payload.size(), sizeof(MsgBlockLogHead) + 2 * sizeof(MsgBlockLogEntry));
    const auto head = RecordAt<MsgBlockLogHead>(*frame);
    const auto entry = RecordAt<MsgBlockLogEntry>(*frame, sizeof(MsgBlockLogHead));
    ASSERT_TRUE(head && entry);
    EXPECT_EQ(head->result, 0u);
    EXPECT_EQ(head->count, 2u);
    // 10:00 to 11:00 on one day is 3600 seconds: the calendar fields of the row have become plain
    // seconds on the wire.
    EXPECT_EQ(entry->until - entry->from, 3600u);
    EXPECT_EQ(entry->gmName[0], u'K');

    // A refusal is answered with the short result message instead of a list; the record's 1
    // becomes 2 for the client.
    record.result = 1;
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, record);
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 44), 2);
}

TEST_F(CharacterResultsGM, TheRenameAnswersItsResult)
{
    // The record's result is passed on unchanged when the request succeeded. In the last case the
    // request itself failed, and -1 is expected although the record says 0.
    const struct
    {
        std::uint32_t requestResult;
        std::int32_t result;
        std::int64_t reply;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, -1}};
    for (const auto& c : cases)
    {
        {
            cCSLock lock(mGame->Lock());
            // Set anew in each round, so that no case depends on whether the answer before it left
            // the mark standing.
            GetClientInfo(mGm->connection).commonDb.gmName = 1;
        }
        sCharacterGMNameRecord record{};
        record.characterIdx = static_cast<std::int32_t>(HERO);
        ChatTalkTest::Name(record.name, u"Hera");
        record.result = c.result;
        Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_GM_NAME, record, c.requestResult);
        EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 1), c.reply);
    }
}

TEST_F(CharacterResultsGM, AGameMastersThemeResetAnswersAndTellsTheTarget)
{
    // In order: a failed request, which is logged without a reply; a target of 0, answered with 5
    // whatever the result field says; and a refusal, whose 2 is passed on.
    const struct
    {
        std::uint32_t requestResult;
        std::int32_t target;
        std::int32_t result;
        std::int64_t reply; // -99: none
    } cases[] = {{1, static_cast<std::int32_t>(HERO), 0, -99}, {0, 0, 0, 5}, {0, static_cast<std::int32_t>(HERO), 2, 2}};
    for (const auto& c : cases)
    {
        {
            cCSLock lock(mGame->Lock());
            GetClientInfo(mGm->connection).commonDb.gmThemeReset = 1;
        }
        Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET,
               sCharacterGMThemeResetRecord{static_cast<std::int32_t>(GM), c.target, 201, 1, {}, c.result, 0},
               c.requestResult);
        // The failed request is not waited for here; its trace is the log line checked after the
        // loop.
        if (c.reply != -99)
        {
            EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 93), c.reply);
        }
    }
    EXPECT_TRUE(Logged("ERROR(1) - SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET - CHARACTER_IDX(6002)"));

    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(mGm->connection).commonDb.gmThemeReset = 1;
    }
    Answer(*mGm, SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET,
           sCharacterGMThemeResetRecord{static_cast<std::int32_t>(GM), static_cast<std::int32_t>(HERO), 201, 1, {}, 0, 0});
    EXPECT_EQ(ResultOf(*mGm, NM_CHEAT, 93), 0);
    const auto told = mHero->client->ReadMessage(NM_CHEAT, 94);
    ASSERT_TRUE(told.has_value());
    // Nine bytes: the two of the head, four zero bytes, then the theme numbers 201 and 1 from the
    // record. 201 doesn't fit a signed char, hence the cast.
    EXPECT_EQ(told->payload, (std::vector<char>{char(NM_CHEAT), 94, 0, 0, 0, 0, char(201), 0, 1}));
    EXPECT_TRUE(Logged("SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET - CHARACTER_IDX(6002), GM_IDX(6001)"));
}

TEST_F(CharacterResultsGM, ASkillResetReturnsTheCharacterToIdleAndReplacesTheItem)
{
    sCharacterSkillResetRecord record{};
    record.characterIdx = HERO;
    record.item.idx = 700;
    record.item.itemId = 9100;
    record.item.slot = 40;
    record.item.count = 1;
    // Not marked in flight: ignored.
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_SKILLRESET, record);
    {
        cCSLock lock(mGame->Lock());
        // The slot is still empty, which shows that the unasked answer did not place item 700.
        EXPECT_EQ(mHero->player->Inventory().Slot(40)->idx, 0);
        // Puts the hero into the stopped state a skill reset runs in, so that the return to idle
        // after the answer can be seen.
        mHero->player->States().ChangeState(eOBJECT_STATE_STOP);
        mHero->player->States().SetStopState(eSTOP_SKILL_RESET);
        mHero->player->Resets().MarkResetPosted(cPlayerResets::RESET_SKILL);
    }
    // One row follows the record this time, so the count goes from 0 to 1 with it.
    record.count = 1;
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_SKILLRESET, record, 0, RowBytes(sSkillResetRow{101, 1, 0}));
    // The skills the reset kept: 101, stored as level 1, at step 0; the points left are all those earned.
    const auto kept = mHero->client->ReadMessage(NM_PLAYER, 110);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->payload, (std::vector<char>{char(NM_PLAYER), 110, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 101, 0, 0, 0, 0}));
    const auto item = mHero->client->ReadMessage(NM_ITEM, 93);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->payload.size(), 45u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mHero->player->States().GetState(), eOBJECT_STATE_IDLE);
        EXPECT_EQ(mHero->player->States().GetStopState(), eSTOP_NONE);
        EXPECT_EQ(mHero->player->Inventory().Slot(40)->idx, 700);
        // The answer uses up the mark. It is set again in the next line, or the refusal below
        // would be ignored like the first answer.
        EXPECT_FALSE(mHero->player->Resets().IsResetPending(cPlayerResets::RESET_SKILL));
        mHero->player->Resets().MarkResetPosted(cPlayerResets::RESET_SKILL);
    }
    record.result = 3;
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_SKILLRESET, record);
    // A refusal reaches the client with the record's own number, in the same message 110 that
    // carries the kept skills on success.
    EXPECT_EQ(ResultOf(*mHero, NM_PLAYER, 110), 3);
    EXPECT_TRUE(Logged(" SQL_GAME_PROCESS_CHARACTER_SKILLRESET [3]"));

    // A failed request closes the connection.
    {
        cCSLock lock(mGame->Lock());
        mHero->player->Resets().MarkResetPosted(cPlayerResets::RESET_SKILL);
    }
    // The 7 is the request's result and not the record's, which still holds 3; the log line shows
    // the 7.
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_SKILLRESET, record, 7);
    EXPECT_TRUE(Logged("ERROR(7) - SQL_GAME_PROCESS_CHARACTER_SKILLRESET - CHARACTER_IDX(6002)"));
    EXPECT_TRUE(IsClosing(mHero->connection));
}

TEST_F(CharacterResultsGM, AThemeResetAnswersWithTheItemOrTheRefusal)
{
    sCharacterThemeResetRecord record{};
    record.characterIdx = static_cast<std::int32_t>(HERO);
    record.themeHigh = 201;
    record.themeLow = 1;
    record.slot = 41;
    record.result = 2;
    // An answer counts only against a pending reset and uses up the mark, so this runs before each
    // of the two answers.
    auto posted = [&] {
        cCSLock lock(mGame->Lock());
        mHero->player->Resets().MarkResetPosted(cPlayerResets::RESET_THEME);
    };
    posted();
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_THEMERESET, record);
    // The client's number differs from the database's: result 2 is sent as 3, and further down
    // result 1 is sent as 5.
    EXPECT_EQ(ResultOf(*mHero, NM_ITEM, 102), 3);
    EXPECT_TRUE(Logged("cPlayer::CbCharacterThemeReset [2]"));

    // Done again (1): 5 first, then the item; no item came back, so the wire record carries the request's slot.
    posted();
    record.result = 1;
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_THEMERESET, record);
    EXPECT_EQ(ResultOf(*mHero, NM_ITEM, 102), 5);
    const auto done = mHero->client->ReadMessage(NM_ITEM, NM_ITEM_THEME_RESET);
    ASSERT_TRUE(done.has_value());
    ASSERT_EQ(done->payload.size(), sizeof(MsgThemeResetDone));
    const auto reset = RecordAt<MsgThemeResetDone>(*done);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->item.slot, 41);
    // The mask makes the comparison independent of sign: read as a signed byte, 201 is -55, and
    // -55 & 0xFF is 201 again.
    EXPECT_EQ(reset->themeHigh & 0xFF, 201);
    EXPECT_EQ(reset->themeLow, 1);
    EXPECT_TRUE(Logged(" SQL_GAME_PROCESS_CHARACTER_SKILLRESET characterThemeReset->mItem.idx == 0[1]"));
}

TEST_F(CharacterResultsGM, AFaceChangeTakesTheNewFaceAndShowsIt)
{
    // Stands 50 units from the hero, so he is there to see the new face.
    Speaker& viewer = Join(603, 6003, u"Viewer", 6150.0f, 6000.0f);
    {
        cCSLock lock(mGame->Lock());
        // SetUp joined the hero with `false` as the last argument; the test puts him into the grid
        // itself, so that the viewer's message has a way to travel, and takes him out again below.
        GRIDMANAGER->AddPlayer(mHero->player);
        // A stack of two with the same idx as the answer's item. The answer's count is what is
        // left after use, so the slot goes from 2 to 1.
        mHero->player->Inventory().Slot(42)->idx = 800;
        mHero->player->Inventory().Slot(42)->count = 2;
        mHero->player->Resets().MarkResetPosted(cPlayerResets::CHANGE_FACE);
    }
    sCharacterOutlookRecord record{};
    record.kind = 2;
    record.characterIdx = static_cast<std::int32_t>(HERO);
    record.face = 77;
    record.item.idx = 800;
    record.item.slot = 42;
    record.item.count = 1;
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, record);
    const auto reply = mHero->client->ReadMessage(NM_PLAYEREXT, NM_PLAYEREXT_FACE_CHANGE_RESULT);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->payload.size(), sizeof(MsgFaceChanged));
    const auto changed = RecordAt<MsgFaceChanged>(*reply);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->result, 0u);
    EXPECT_EQ(changed->face, 77u);
    // Message 23 goes to the bystander, while the hero gets his own reply with the result and the
    // face.
    const auto shown = viewer.client->ReadMessage(NM_PLAYEREXT, 23);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->payload.size(), 24u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mHero->player->Character().GetCharacterRecord().face, 77u);
        EXPECT_EQ(mHero->player->Inventory().Slot(42)->count, 1);
        GRIDMANAGER->RemovePlayer(mHero->player);
        // A refusal answers in a reply of the full length; an item no longer in its slot closes the connection.
        mHero->player->Resets().MarkResetPosted(cPlayerResets::CHANGE_FACE);
    }
    record.result = 1;
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, record);
    const auto refused = mHero->client->ReadMessage(NM_PLAYEREXT, NM_PLAYEREXT_FACE_CHANGE_RESULT);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->payload.size(), sizeof(MsgFaceChanged));
    EXPECT_EQ(RecordAt<MsgFaceChanged>(*refused)->result, 1u);
    {
        cCSLock lock(mGame->Lock());
        mHero->player->Resets().MarkResetPosted(cPlayerResets::CHANGE_HAIR);
    }
    record.result = 0;
    // Slot 42 still holds item 800, so 801 does not match it. The result is back at 0, which keeps
    // this from being an ordinary refusal.
    record.item.idx = 801;
    Answer(*mHero, SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE, record);
    EXPECT_TRUE(Logged("WARNING - SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE - CHARACTER_IDX(6002) - INVENTORY_IDX(801)"));
    EXPECT_TRUE(IsClosing(mHero->connection));
}
