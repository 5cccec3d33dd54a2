// A new character enters the world through the real login server and is shown its bag: the starting items of its
// job, exactly as the game database stores them, in slot order from the bag's first slot; it logs out, comes back
// and is shown the same bag. In play it equips its sword (a second character in sight sees it), splits and merges
// its potions, destroys its armour, and finds the bag as it left it after logging in again. A game master makes
// himself a talk item, and his world talk reaches a player on the other channel, whose shortcut bar is saved at his
// logout and shown again when he comes back.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/ItemTimerProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"
#include "tools/worldclient/WalkKit.h"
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
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
    }

    // The account's existing character chosen again and taken into the world on `channel` (the run's first when
    // 0): its bot, or none.
    std::unique_ptr<cPreGameBot> Reenter(const std::string& suffix, std::int32_t character, std::uint32_t channel = 0)
    {
        const auto handOver = HandedOver(suffix);
        if (!handOver)
            return nullptr;
        cPreGameBot screen(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto move = screen.Enter(handOver->host, handOver->port) && screen.List()
                              ? screen.Choose(channel != 0 ? channel : mChannel, static_cast<std::uint32_t>(character))
                              : std::nullopt;
        if (!move)
            return nullptr;
        auto bot = std::make_unique<cPreGameBot>(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto in = bot->Enter(DottedText(move->address), move->port) ? bot->GameIn(5) : std::nullopt;
        if (!in || in->result != 0)
            return nullptr;
        return bot;
    }
    // Reenter, then the bag it is shown, or none.
    std::optional<std::vector<ItemWireRecord>> ComeBack(const std::string& suffix, std::int32_t character,
                                                        std::uint32_t* activeWeapon = nullptr)
    {
        const auto bot = Reenter(suffix, character);
        if (!bot)
            return std::nullopt;
        const auto frame = chat::AwaitFrame(bot->Client(), NM_ITEM, NM_ITEM_INVENTORY);
        auto bag = frame ? BagOf(*frame) : std::nullopt;
        if (const auto head = frame ? RecordAt<MsgInventory>(*frame, 0) : std::nullopt; head && activeWeapon)
            *activeWeapon = head->activeWeapon;
        bot->Client().Frames().Disconnect();
        return bag;
    }

    // The result code of the next reply of that protocol, or none.
    static std::optional<std::uint32_t> Result(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_ITEM, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result; // copied out of the packed record
        return code;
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

// Its own channel: the tests of one file run at once, and two runs on one channel would share its rows.
class InventoryMovesRun : public InventoryRun
{
protected:
    InventoryMovesRun() { mChannel = 14; }
};

TEST_F(InventoryMovesRun, ItemsAreEquippedSplitMergedAndDestroyedAndStayThatWay)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld owner = EnteredWorld("b", TaggedName(u"Io"), mChannel);
    ASSERT_TRUE(owner.bot) << world.Console();
    InWorld watcher = EnteredWorld("c", TaggedName(u"Iw"), mChannel);
    ASSERT_TRUE(watcher.bot) << world.Console();
    cWorldClient& own = owner.bot->Client();
    cWorldClient& other = watcher.bot->Client();
    cWalkKit sight(other, 0.0f, 0.0f);
    ASSERT_TRUE(sight.WaitUntil([&] { return sight.Others().contains(owner.characterIdx); }, 10'000));
    const auto frame = chat::AwaitFrame(own, NM_ITEM, NM_ITEM_INVENTORY);
    ASSERT_TRUE(frame);
    const auto bag = BagOf(*frame);
    ASSERT_TRUE(bag && bag->size() == 3) << "a sword, an armour and five potions";
    const ItemWireRecord sword = (*bag)[0], potions = (*bag)[2];
    ASSERT_EQ(sword.slot, 33);
    ASSERT_EQ(potions.count, 5);

    // The sword into its equipment slot: the owner and the character in sight are shown it.
    ASSERT_TRUE(own.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, 33, 1}));
    EXPECT_EQ(Result(own, NM_ITEM_MOVE_RESULT), 0u) << world.Console();
    const auto shown = chat::AwaitFrame(other, NM_PLAYER, NM_PLAYER_VISIBLE_EQUIP_NOTICE);
    ASSERT_TRUE(shown) << world.Console();
    const auto notice = RecordAt<MsgVisibleItemNotice>(*shown, 0);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->objectId, static_cast<std::uint32_t>(owner.characterIdx));
    EXPECT_EQ(notice->position, 0);
    EXPECT_EQ(notice->itemIndex, static_cast<std::uint32_t>(sword.itemId));

    // Two potions split off, then merged back (answered 3, then 4 once stored).
    ASSERT_TRUE(own.Send(MsgItemDivideReq{{NM_ITEM, NM_ITEM_DIVIDE_REQ}, 35, 40, 2}));
    const auto divided = chat::AwaitFrame(own, NM_ITEM, NM_ITEM_DIVIDE_RESULT);
    ASSERT_TRUE(divided) << world.Console();
    const auto split = RecordAt<MsgItemDivided>(*divided, 0);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->result, 0u);
    EXPECT_EQ(split->items[0].count, 3);
    EXPECT_EQ(split->items[1].slot, 40);
    EXPECT_EQ(split->items[1].count, 2);
    EXPECT_GT(split->items[1].idx, potions.idx);
    // Splitting a whole stack and moving from an empty slot are refused.
    ASSERT_TRUE(own.Send(MsgItemDivideReq{{NM_ITEM, NM_ITEM_DIVIDE_REQ}, 40, 41, 2}));
    EXPECT_EQ(Result(own, NM_ITEM_DIVIDE_RESULT), 1u);
    ASSERT_TRUE(own.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, 50, 51}));
    EXPECT_EQ(Result(own, NM_ITEM_MOVE_RESULT), 1u);
    ASSERT_TRUE(own.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, 40, 35}));
    EXPECT_EQ(Result(own, NM_ITEM_MOVE_RESULT), 3u);
    EXPECT_EQ(Result(own, NM_ITEM_MERGE_RESULT), 0u) << world.Console();

    // The armour destroyed.
    ASSERT_TRUE(own.Send(MsgItemRemoveReq{{NM_ITEM, NM_ITEM_REMOVE_REQ}, 34}));
    EXPECT_EQ(Result(own, NM_ITEM_REMOVE_RESULT), 0u) << world.Console();

    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const auto stored = Rows(gameDb,
                             "SELECT inventory_idx, slot, item_count FROM TB_INVENTORY WHERE character_idx = " +
                                 std::to_string(owner.characterIdx) + " ORDER BY slot",
                             3);
    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(sword.idx), "1", "1"}, {std::to_string(potions.idx), "35", "5"}};
    EXPECT_EQ(stored, expected);

    // The other weapon pair becomes the active one.
    ASSERT_TRUE(own.Send(MsgHead{NM_ITEM, NM_ITEM_WEAPON_REQ}));
    const auto switched = chat::AwaitFrame(own, NM_ITEM, NM_ITEM_WEAPON_RESULT);
    ASSERT_TRUE(switched) << world.Console();
    const auto pair = RecordAt<MsgItemWeapon>(*switched, 0);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->result, 0u);
    EXPECT_EQ(pair->activeWeapon, 1u);

    // After a logout the bag comes back as it was left.
    own.Frames().Disconnect();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + std::to_string(owner.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    std::uint32_t activeWeapon = 0;
    const auto again = ComeBack("b", owner.characterIdx, &activeWeapon);
    ASSERT_TRUE(again) << world.Console();
    EXPECT_EQ(activeWeapon, 1u);
    ASSERT_EQ(again->size(), 2u);
    EXPECT_EQ((*again)[0].idx, sword.idx);
    EXPECT_EQ((*again)[0].slot, 1);
    EXPECT_EQ((*again)[1].idx, potions.idx);
    EXPECT_EQ((*again)[1].count, 5);
    other.Frames().Disconnect();
}

// Two channels of their own.
class InventoryTalkRun : public InventoryRun
{
protected:
    InventoryTalkRun()
    {
        mChannel = 29;
        mOtherChannels = {30};
        mAccountLevels = {{"g", 1}, {"b", 3}};
    }

    std::string seen; // the last bar shown, for the failure's message

    // Whether a shortcut bar comes (NM_PLAYER 60, the first one passed over when it differs: the one of the world
    // entry) that holds `bar`.
    bool ShortcutShown(cWorldClient& client, const MsgPlayerShortcut& bar)
    {
        seen = "none";
        for (int tries = 0; tries < 2; ++tries)
        {
            const auto shown = chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_SHORTCUT, std::chrono::seconds(10));
            if (shown && shown->payload.size() == sizeof(MsgPlayerShortcut) &&
                std::memcmp(shown->payload.data() + sizeof(MsgHead), bar.block, sizeof(bar.block)) == 0)
                return true;
            if (shown && shown->payload.size() > 7)
                seen = std::to_string(shown->payload.size()) + " bytes, first entry " +
                       std::to_string(int(shown->payload[2])) + " " + std::to_string(int(shown->payload[3])) + " " +
                       std::to_string(int(shown->payload[7]));
        }
        return false;
    }
};

TEST_F(InventoryTalkRun, AMadeTalkItemCarriesWorldTalkAcrossAndTheShortcutBarOutlivesALogout)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld gm = EnteredWorld("g", TaggedName(u"Ig"), Channel(0));
    ASSERT_TRUE(gm.bot) << world.Console();
    InWorld listener = EnteredWorld("b", TaggedName(u"Il"), Channel(1));
    ASSERT_TRUE(listener.bot) << world.Console();
    cWorldClient& speaker = gm.bot->Client();
    cWorldClient& other = listener.bot->Client();
    ASSERT_TRUE(chat::AwaitFrame(speaker, NM_ITEM, NM_ITEM_INVENTORY));

    // Without a talk item world talk is refused; the game master makes one (its first empty bag slot is 36).
    const std::u16string text = u"across";
    const auto worldTalk = [&](std::uint32_t inventoryIdx) {
        const MsgChatWorldReq head{{NM_CHAT, NM_CHAT_WORLD_REQ}, inventoryIdx, 0, NO_LINKED_SLOT, 0};
        const std::string request = std::string(reinterpret_cast<const char*>(&head), sizeof(head)) +
                                    std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        return speaker.Send(request.data(), request.size());
    };
    ASSERT_TRUE(worldTalk(1));
    const auto refused = chat::AwaitFrame(speaker, NM_CHAT, NM_CHAT_WORLD_BLOCKED);
    const auto code = refused ? RecordAt<MsgResult>(*refused, 0) : std::nullopt;
    ASSERT_TRUE(code);
    EXPECT_EQ(code->result, WORLD_TALK_NO_ITEM);
    ASSERT_TRUE(speaker.Send(MsgCheatItemInsertReq{{NM_CHEAT, NM_CHEAT_ITEM_INSERT}, 20004, 1, 0, {}}));
    const auto made = chat::AwaitFrame(speaker, NM_CHEAT, NM_CHEAT_ITEM_INSERTED);
    ASSERT_TRUE(made) << world.Console();
    ASSERT_EQ(made->payload.size(), sizeof(MsgCheatItemInserted) + sizeof(ItemWireRecord));
    const auto head = RecordAt<MsgCheatItemInserted>(*made, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->count, 1);
    const auto item = RecordAt<ItemWireRecord>(*made, sizeof(MsgCheatItemInserted));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->slot, 36);
    EXPECT_EQ(item->itemId, 20004);
    ASSERT_GT(item->idx, 0);

    ASSERT_TRUE(worldTalk(static_cast<std::uint32_t>(item->idx)));
    const auto heard = chat::Await(other, NM_CHAT, NM_CHAT_WORLD);
    ASSERT_TRUE(heard) << world.Console();
    EXPECT_EQ(heard->text, text);

    // The listener's shortcut bar: one skill entry, saved at the logout and shown at the next entry.
    MsgPlayerShortcut bar{{NM_PLAYER, NM_PLAYER_SHORTCUT_SAVE}, {}};
    bar.block[0] = 2;
    bar.block[1] = 0x34;
    bar.block[5] = 0x12;
    ASSERT_TRUE(other.Send(bar));
    // Asked back before the logout: the server holds it.
    ASSERT_TRUE(other.Send(MsgHead{NM_PLAYER, NM_PLAYER_SHORTCUT_ASK}));
    const auto held = ShortcutShown(other, bar);
    ASSERT_TRUE(held) << seen;
    other.Frames().Disconnect();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " +
                              std::to_string(listener.characterIdx) + " AND HEX(SUBSTRING(shortcut, 1, 6)) = '023400000012'";
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    const auto again = Reenter("b", listener.characterIdx, Channel(1));
    ASSERT_TRUE(again) << world.Console();
    ASSERT_TRUE(again->Client().Send(MsgHead{NM_PLAYER, NM_PLAYER_SHORTCUT_ASK}));
    EXPECT_TRUE(ShortcutShown(again->Client(), bar)) << seen;
    again->Client().Frames().Disconnect();
    speaker.Frames().Disconnect();
}
