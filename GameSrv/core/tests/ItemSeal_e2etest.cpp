// Sealing through the real programs and the database. A character seals a bound blade with seal papers from two
// stacks (the first used up, the second in part) and is shown and stored the papers and the sealed blade once; a
// second blade finds too few papers left, the sealed one is refused. A rental mantle sold sealed is opened and its
// playing-time bill starts (shown and stored); opened twice, or a blade of no sold-sealed kind, is refused. A
// mantle whose opening a dropped connection cuts short is either open with its bill or sealed without one.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ItemSealProtocol.h"
#include "GameSrv/protocol/ItemTimerProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content: seal papers (sub-type 15), a bound blade that three of them seal, a rental mantle sold sealed
// with a playing-time bill of a day.
constexpr std::int32_t SEAL_PAPER = 7901, BOUND_BLADE = 7911, RENTAL_MANTLE = 7921;
constexpr std::uint32_t MANTLE_BILL_SECONDS = 86400;
// Past the starting items.
constexpr std::uint16_t FIRST_PAPERS = 45, SECOND_PAPERS = 47, BLADE = 50, MANTLE = 51, SECOND_BLADE = 52,
                        SECOND_MANTLE = 53;

class SealRun : public WorldProgramsRun
{
protected:
    SealRun()
    {
        mChannel = 10;
        mAccountLevels = {{"a", 3}};
    }

    // A stack in a new character's bag before it is chosen.
    static void Give(std::int32_t character, std::int32_t item, std::uint16_t slot, int count, int seal = 0)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value41) "
                        "SELECT " + std::to_string(character) + ", 0, idx, c11, " + std::to_string(slot) + ", " +
                            std::to_string(count) + ", " + std::to_string(seal) +
                            " FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(item));
    }

    static std::optional<std::uint32_t> Refusal(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply || frame->payload.size() != sizeof(MsgResult))
            return std::nullopt;
        const std::uint32_t code = reply->result; // copied out of the packed record
        return code;
    }
    // The records of NM_ITEMEXT 14 once stored; none on a refusal.
    static std::optional<std::vector<ItemWireRecord>> SealedOn(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_RESULT);
        const auto head = frame ? RecordAt<MsgItemSealOnResult>(*frame, 0) : std::nullopt;
        if (!head || head->result != 0 ||
            frame->payload.size() != sizeof(MsgItemSealOnResult) + head->count * sizeof(ItemWireRecord))
            return std::nullopt;
        std::vector<ItemWireRecord> records(head->count);
        std::memcpy(records.data(), frame->payload.data() + sizeof(MsgItemSealOnResult),
                    records.size() * sizeof(ItemWireRecord));
        return records;
    }

    static long long Number(const std::string& query)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        return QueryNumber(gameDb, query);
    }
    static std::string At(std::int32_t character, std::uint16_t slot)
    {
        return " FROM TB_INVENTORY WHERE place = 0 AND character_idx = " + std::to_string(character) +
               " AND slot = " + std::to_string(slot);
    }
};
} // namespace

TEST_F(SealRun, PapersFromTwoStacksSealABladeAndAMantleSoldSealedStartsItsBill)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = EnteredWorld("a", TaggedName(u"Sl"), mChannel, [](std::int32_t character) {
        Give(character, SEAL_PAPER, FIRST_PAPERS, 2);
        Give(character, SEAL_PAPER, SECOND_PAPERS, 2);
        Give(character, BOUND_BLADE, BLADE, 1);
        Give(character, RENTAL_MANTLE, MANTLE, 1, SEAL_SOLD);
        Give(character, BOUND_BLADE, SECOND_BLADE, 1);
        Give(character, RENTAL_MANTLE, SECOND_MANTLE, 1, SEAL_SOLD);
    });
    ASSERT_TRUE(in.bot) << World(0).Console();
    cWorldClient& client = in.bot->Client();
    const std::int32_t character = in.characterIdx;
    const long long bladeIdx = Number("SELECT inventory_idx" + At(character, BLADE));

    // Three papers: the first stack whole, one of the second; the blade sealed with papers once.
    ASSERT_TRUE(client.Send(MsgItemSealOnReq{{NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_REQ}, SECOND_PAPERS, BLADE}));
    const auto sealed = SealedOn(client);
    ASSERT_TRUE(sealed && sealed->size() == 3) << World(0).Console();
    EXPECT_EQ((*sealed)[0].slot, FIRST_PAPERS);
    EXPECT_EQ((*sealed)[0].count, 0);
    EXPECT_EQ((*sealed)[1].slot, SECOND_PAPERS);
    EXPECT_EQ((*sealed)[1].count, 1);
    EXPECT_EQ((*sealed)[2].idx, bladeIdx);
    EXPECT_EQ((*sealed)[2].value37, SEAL_PAPERS);
    EXPECT_EQ((*sealed)[2].value38, 1);
    EXPECT_EQ(Number("SELECT COUNT(*)" + At(character, FIRST_PAPERS)), 0);
    EXPECT_EQ(Number("SELECT item_count" + At(character, SECOND_PAPERS)), 1);
    EXPECT_EQ(Number("SELECT value41" + At(character, BLADE)), SEAL_PAPERS);
    EXPECT_EQ(Number("SELECT value42" + At(character, BLADE)), 1);

    // One paper is left for the second blade; the first is sealed already.
    ASSERT_TRUE(client.Send(MsgItemSealOnReq{{NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_REQ}, SECOND_PAPERS, SECOND_BLADE}));
    EXPECT_EQ(Refusal(client, NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_RESULT),
              static_cast<std::uint32_t>(eSealOnResult::TooFewPapers));
    ASSERT_TRUE(client.Send(MsgItemSealOnReq{{NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_REQ}, SECOND_PAPERS, BLADE}));
    EXPECT_EQ(Refusal(client, NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_RESULT),
              static_cast<std::uint32_t>(eSealOnResult::AlreadySealed));
    EXPECT_EQ(Number("SELECT item_count" + At(character, SECOND_PAPERS)), 1);

    // The mantle opened: its seal answered, then its bill, stored with it.
    const long long mantleIdx = Number("SELECT inventory_idx" + At(character, MANTLE));
    ASSERT_TRUE(client.Send(MsgItemSealOpenReq{{NM_ITEM, NM_ITEM_SEAL_OPEN_REQ}, MANTLE}));
    const auto opened = AwaitRecord<MsgItemSealOpenResult>(in, NM_ITEM, NM_ITEM_SEAL_OPEN_RESULT);
    ASSERT_TRUE(opened) << World(0).Console();
    EXPECT_EQ(opened->result, 0u);
    EXPECT_EQ(opened->slot, MANTLE);
    EXPECT_EQ(opened->seal, SEAL_OPEN);
    const auto bill = AwaitRecord<MsgItemBill>(in, NM_ITEM, NM_ITEM_BILL);
    ASSERT_TRUE(bill) << World(0).Console();
    EXPECT_EQ(bill->bill.kind, 2);
    EXPECT_EQ(bill->bill.remaining, MANTLE_BILL_SECONDS);
    EXPECT_EQ(bill->bill.inventoryIdx, static_cast<std::uint32_t>(mantleIdx));
    EXPECT_EQ(Number("SELECT value41" + At(character, MANTLE)), SEAL_OPEN);
    const std::string bills = " FROM TB_ITEM_BILL WHERE inventory_idx = ";
    EXPECT_EQ(Number("SELECT COUNT(*)" + bills + std::to_string(mantleIdx)), 1);
    EXPECT_EQ(Number("SELECT bill_idx" + bills + std::to_string(mantleIdx)), bill->bill.billIdx);
    EXPECT_EQ(Number("SELECT remaining_s" + bills + std::to_string(mantleIdx)), MANTLE_BILL_SECONDS);

    // Open already; a blade is of no sold-sealed kind.
    ASSERT_TRUE(client.Send(MsgItemSealOpenReq{{NM_ITEM, NM_ITEM_SEAL_OPEN_REQ}, MANTLE}));
    EXPECT_EQ(Refusal(client, NM_ITEM, NM_ITEM_SEAL_OPEN_RESULT),
              static_cast<std::uint32_t>(eSealOpenResult::NotSealed));
    ASSERT_TRUE(client.Send(MsgItemSealOpenReq{{NM_ITEM, NM_ITEM_SEAL_OPEN_REQ}, BLADE}));
    EXPECT_EQ(Refusal(client, NM_ITEM, NM_ITEM_SEAL_OPEN_RESULT),
              static_cast<std::uint32_t>(eSealOpenResult::NotSoldSealed));

    // The second mantle's opening, cut short by a dropped connection: open with its bill, or sealed without one.
    const long long secondIdx = Number("SELECT inventory_idx" + At(character, SECOND_MANTLE));
    ASSERT_TRUE(client.Send(MsgItemSealOpenReq{{NM_ITEM, NM_ITEM_SEAL_OPEN_REQ}, SECOND_MANTLE}));
    client.Frames().Disconnect();
    InWorld again = ReEntered("a", character);
    ASSERT_TRUE(again.bot) << World(0).Console();
    const long long seal = Number("SELECT value41" + At(character, SECOND_MANTLE));
    EXPECT_TRUE(seal == SEAL_OPEN || seal == SEAL_SOLD) << seal;
    EXPECT_EQ(Number("SELECT COUNT(*)" + bills + std::to_string(secondIdx)), seal == SEAL_OPEN ? 1 : 0);
    EXPECT_EQ(Number("SELECT value41" + At(character, BLADE)), SEAL_PAPERS);
    EXPECT_EQ(Number("SELECT SUM(item_count) FROM TB_INVENTORY WHERE place = 0 AND character_idx = " +
                     std::to_string(character) + " AND item_id = " + std::to_string(SEAL_PAPER)),
              1);
}
