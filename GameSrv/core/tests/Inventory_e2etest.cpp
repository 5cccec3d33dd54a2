// A new character enters the world through the real login server and is shown its bag: the starting items of its
// job, exactly as the game database stores them, in slot order from the bag's first slot; it logs out, comes back
// and is shown the same bag.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"
#include "common/tests/WaitUntil.h"

namespace
{
// The rows of a query, each column as text.
std::vector<std::vector<std::string>> Rows(cTestConnection& db, const std::string& query, SQLUSMALLINT columns)
{
    std::vector<std::vector<std::string>> rows;
    cSQLStatement& s = db.Statement();
    s.Reset();
    if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
        {
            std::vector<std::string>& row = rows.emplace_back();
            for (SQLUSMALLINT c = 1; c <= columns; ++c)
            {
                char text[64] = {};
                SQLLEN length = 0;
                SQLGetData(s.GetHandle(), c, SQL_C_CHAR, text, sizeof(text), &length);
                row.emplace_back(text);
            }
        }
    s.Reset();
    return rows;
}

// The wire records of an NM_ITEM 0 frame; none when its length does not match its count.
std::optional<std::vector<ItemWireRecord>> BagOf(const ReceivedFrame& frame)
{
    const auto head = RecordAt<MsgInventory>(frame, 0);
    if (!head || frame.payload.size() != sizeof(MsgInventory) + head->count * sizeof(ItemWireRecord))
        return std::nullopt;
    std::vector<ItemWireRecord> records(head->count);
    std::memcpy(records.data(), frame.payload.data() + sizeof(MsgInventory), records.size() * sizeof(ItemWireRecord));
    return records;
}

class InventoryRun : public WorldProgramsRun
{
protected:
    InventoryRun()
    {
        mChannel = 13;
        mAccountLevels = {{"a", 3}};
    }

    // The account's existing character chosen again and taken into the world: its bag, or none.
    std::optional<std::vector<ItemWireRecord>> ComeBack(const std::string& suffix, std::int32_t character)
    {
        const auto handOver = HandedOver(suffix);
        if (!handOver)
            return std::nullopt;
        cPreGameBot screen(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto move = screen.Enter(handOver->host, handOver->port) && screen.List()
                              ? screen.Choose(mChannel, static_cast<std::uint32_t>(character))
                              : std::nullopt;
        if (!move)
            return std::nullopt;
        cPreGameBot bot(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto in = bot.Enter(DottedText(move->address), move->port) ? bot.GameIn(5) : std::nullopt;
        if (!in || in->result != 0)
            return std::nullopt;
        const auto frame = chat::AwaitFrame(bot.Client(), NM_ITEM, NM_ITEM_INVENTORY);
        auto bag = frame ? BagOf(*frame) : std::nullopt;
        bot.Client().Frames().Disconnect();
        return bag;
    }
};
} // namespace

TEST_F(InventoryRun, ANewCharacterIsShownItsStartingItemsAndTheSameBagAfterALogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = EnteredWorld("a", TaggedName(u"Iv"), mChannel);
    ASSERT_TRUE(in.bot) << world.Console();
    const auto frame = chat::AwaitFrame(in.bot->Client(), NM_ITEM, NM_ITEM_INVENTORY);
    ASSERT_TRUE(frame) << world.Console();
    const auto head = RecordAt<MsgInventory>(*frame, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->activeWeapon, 0u);
    const auto bag = BagOf(*frame);
    ASSERT_TRUE(bag);

    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const auto stored = Rows(gameDb,
                             "SELECT inventory_idx, item_id, slot, item_count FROM TB_INVENTORY WHERE character_idx = " +
                                 std::to_string(in.characterIdx) + " ORDER BY slot",
                             4);
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(bag->size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        const ItemWireRecord& item = (*bag)[i];
        EXPECT_EQ(std::to_string(item.idx), stored[i][0]) << i;
        EXPECT_EQ(std::to_string(item.itemId), stored[i][1]) << i;
        EXPECT_EQ(item.slot, static_cast<std::int16_t>(33 + i)) << i;
        EXPECT_EQ(std::to_string(item.slot), stored[i][2]) << i;
        EXPECT_EQ(std::to_string(item.count), stored[i][3]) << i;
    }

    // Logging out runs the save steps, the shortcut bar's among them; coming back shows the same bag, byte for byte.
    in.bot->Client().Frames().Disconnect();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + std::to_string(in.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    const auto again = ComeBack("a", in.characterIdx);
    ASSERT_TRUE(again) << world.Console();
    ASSERT_EQ(again->size(), bag->size());
    EXPECT_EQ(std::memcmp(again->data(), bag->data(), bag->size() * sizeof(ItemWireRecord)), 0);
}
