// The answers of the character's single-value writes: the money log texts by source, the new inventory sizes
// and the game master's channel query, handed to the dispatcher as the pools would.
#include "GameSrv/core/database/MoneyLogText.h"
#include "GameSrv/core/tests/PreGameFixture.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"

namespace
{
using CharacterValueResults = PreGameTest;

// Checks the answers to single-value writes: first the money and deposit log texts as plain
// functions of a record, then the inventory sizes and the channel query through the dispatcher.
// This helper fills the money record the text functions take. The dispatcher tests open a member's
// connection, hand in a record and compare the next frame the client reads field by field, or the
// log when the request failed.
sCharacterMoneyRecord Change(std::int32_t kind, std::int32_t otherIdx, std::int32_t npcIdx, std::int64_t amount)
{
    sCharacterMoneyRecord record{};
    record.characterIdx = 42;
    record.amount = amount;
    record.kind = kind;
    record.otherIdx = otherIdx;
    record.npcIdx = npcIdx;
    return record;
}
} // namespace

TEST(MoneyLogText, TheSourceNamesTheText)
{
    // One row for each source and its special cases. The npcIdx decides some of them: kind 3 is
    // logged as an error with npcIdx 0 and not at all with 4, while kind 4 is an error with 0 and
    // a normal text with 3. The first amount is above the 32-bit range, so a narrowed number would
    // show up in the text.
    const struct
    {
        std::int32_t kind, otherIdx, npcIdx;
        std::int64_t amount;
        const char* money;   // null: not logged
        const char* deposit; // null: not logged
    } cases[] = {
        {1, 7, 0, 5'000'000'000, "HERO::7:5000000000", nullptr},
        {2, 8, 0, -20, "PLAYER::8:-20", "PLAYER::8:-20"}, // a summoned warehouse names the character
        {3, 9, 0, 30, "ERROR MONSTER::9:30", nullptr},
        {3, 9, 4, 30, nullptr, nullptr},
        {4, 10, 0, 40, "ERROR NPC::10:40", "ERROR NPC::10:40"},
        {4, 10, 3, 40, "NPC::3(10):40", "NPC::3(10):40"},
        {5, 11, 0, 50, "ITEM::11:50", nullptr},
        {9, 12, 0, 60, "ERROR UNKNOWN::12:60", nullptr},
    };
    for (const auto& c : cases)
    {
        const sCharacterMoneyRecord record = Change(c.kind, c.otherIdx, c.npcIdx, c.amount);
        const auto money = MoneyLogText(record);
        const auto deposit = DepositLogText(record);
        // "-" stands for "not logged" on both sides: an empty optional and a null pointer both
        // turn into it, and thus compare equal. The trace prints the kind alone, which two rows
        // may share.
        EXPECT_EQ(money.value_or("-"), c.money ? c.money : "-") << c.kind;
        EXPECT_EQ(deposit.value_or("-"), c.deposit ? c.deposit : "-") << c.kind;
    }
}

TEST_F(CharacterValueResults, NewInventorySizesAreSentAndAFailureIsLoggedOnly)
{
    Peer peer = Open(Member);
    // In order: character, back, wear, warehouse and make-skill ends, then the result. The last
    // stays 0; the failure comes from the request result 1 passed to Answer.
    const sCharacterInvenSizeRecord failed{42, 60, 11, 200, 3, 0};
    Answer(peer, SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, failed, 1);
    EXPECT_TRUE(Logged("WARNING - SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE - CHARACTER_IDX(42) / BACK_END(60) / "
                       "WEAR_END(11) / WAREHOUSE_END(200) / MAKESKILL_END(3)"));

    const sCharacterInvenSizeRecord changed{42, 80, 12, 210, 4, 0};
    Answer(peer, SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, changed);
    // The first frame is the success's: the failure sent nothing.
    const auto frame = peer.client->Read();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->payload.size(), sizeof(MsgInvenSize));
    const auto sizes = RecordAt<MsgInvenSize>(*frame);
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->head.category, NM_PLAYER);
    EXPECT_EQ(sizes->head.protocol, NM_PLAYER_INVEN_SIZE);
    // The wire keeps the record's order, so the four ends 80, 12, 210 and 4 stand at index 0 to 3.
    EXPECT_EQ(sizes->ends[0], 80);
    EXPECT_EQ(sizes->ends[1], 12);
    EXPECT_EQ(sizes->ends[2], 210);
    EXPECT_EQ(sizes->ends[3], 4);
}

TEST_F(CharacterValueResults, TheChannelQueryAnswersTheChannel)
{
    Peer peer = Open(Member);
    // The result field is left at zero, which is the success the reply's result 0 shows; the
    // channel number goes through unchanged.
    sCharacterChannelRecord record{};
    record.channel = 3;
    SetName(record.name, "Alden");
    Answer(peer, SQL_GAME_PROCESS_CHARACTER_CHANNEL, record);
    const auto frame = peer.client->Read();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->payload.size(), sizeof(MsgCheatChannel));
    const auto answer = RecordAt<MsgCheatChannel>(*frame);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head.category, NM_CHEAT);
    EXPECT_EQ(answer->head.protocol, NM_CHEAT_CHANNEL);
    EXPECT_EQ(answer->result, 0u);
    EXPECT_EQ(answer->channel, 3);
}
