// Item enhancement through the real programs. A character enhances a vest with a stone and a guard charm after the
// wait (a character in sight sees it start and end), the vest's level and key and the stacks' counts stored once;
// a cancel uses nothing; worn, the vest adds its key's values. At Borg's the enhancement is reset and another vest
// takes a material kind's key; a vest raised to level 9 is announced. A character who leaves during the wait loses
// nothing. A game master makes a vest at a chosen level with a card, which adds the card's values when worn.
#include <optional>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/ItemChangeProtocol.h"
#include "GameSrv/protocol/ItemEnhanceProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content: the vest (armour sub-type 1) always succeeds; the stone's key (7102) adds 100 maximum HP per
// level to a worn vest, the crest stone's (7104) 50; the card adds 50.
constexpr std::int32_t TEMPERED_VEST = 7101, ENHANCE_STONE = 7102, GUARD_CHARM = 7103, CREST_STONE = 7104;
constexpr std::int32_t VIGOR_CARD = 7105;
constexpr std::uint32_t BORG = 1002; // the blacksmith of map 1, offers the reset and the change
constexpr float BORG_X = 6300.0f, BORG_Y = 6300.0f;
constexpr std::uint16_t VEST_SLOT = 40, STONE_SLOT = 41, CHARM_SLOT = 42, KEYLESS_SLOT = 43, HIGH_SLOT = 44;
constexpr std::uint16_t BODY_SLOT = 1;

class EnhanceRun : public WorldProgramsRun
{
protected:
    EnhanceRun()
    {
        mChannel = 35;
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    // A stack in a new character's bag before it is chosen.
    static void Give(std::int32_t character, std::int32_t item, std::uint16_t slot, int count, int level = 0,
                     int key = 0)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value16, "
                        "slot_value1) SELECT " + std::to_string(character) + ", 0, idx, c11, " +
                            std::to_string(slot) + ", " + std::to_string(count) + ", " + std::to_string(level) + ", " +
                            std::to_string(key) + " FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(item));
    }

    InWorld Enter(const std::string& suffix, const std::u16string& name, float x, bool stocked)
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel, [&](std::int32_t character) {
            PlaceCharacter(character, 1, x, BORG_Y);
            if (!stocked)
                return;
            Give(character, TEMPERED_VEST, VEST_SLOT, 1);
            Give(character, ENHANCE_STONE, STONE_SLOT, 3);
            Give(character, GUARD_CHARM, CHARM_SLOT, 2);
            Give(character, TEMPERED_VEST, KEYLESS_SLOT, 1, 3);
            Give(character, TEMPERED_VEST, HIGH_SLOT, 1, 8, ENHANCE_STONE);
        });
    }

    static std::optional<std::uint32_t> Result(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result;
        return code;
    }
    // The records of NM_ITEM 16 once stored; none on a failure.
    static std::optional<std::vector<ItemWireRecord>> Enhanced(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_ENHANCE_DONE);
        const auto head = frame ? RecordAt<MsgItemRecords>(*frame, 0) : std::nullopt;
        if (!head || head->result != 0 || frame->payload.size() != sizeof(MsgItemRecords) + head->count * 43)
            return std::nullopt;
        std::vector<ItemWireRecord> records;
        for (std::uint32_t i = 0; i < head->count; ++i)
            records.push_back(*RecordAt<ItemWireRecord>(*frame, sizeof(MsgItemRecords) + i * sizeof(ItemWireRecord)));
        return records;
    }
    // The maximum HP his next notice shows once it is `expected` (the last one shown otherwise, or 0).
    static std::uint32_t MaxHpShown(cWorldClient& client, std::int32_t character, std::uint32_t expected)
    {
        std::uint32_t shown = 0;
        for (int notices = 0; notices < 20 && shown != expected; ++notices)
        {
            const auto frame = chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_HP, std::chrono::seconds(5));
            const auto hp = frame ? RecordAt<MsgPlayerHP>(*frame, 0) : std::nullopt;
            if (!hp)
                break;
            if (hp->objectId == static_cast<std::uint32_t>(character))
                shown = hp->maxHp;
        }
        return shown;
    }
    static bool Move(cWorldClient& client, std::uint16_t from, std::uint16_t to)
    {
        return client.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, from, to}) &&
               Result(client, NM_ITEM, NM_ITEM_MOVE_RESULT) == 0u;
    }
    static std::string Column(std::int32_t character, std::uint16_t slot, const char* column)
    {
        return std::string("SELECT ") + column + " FROM TB_INVENTORY WHERE character_idx = " +
               std::to_string(character) + " AND slot = " + std::to_string(slot);
    }
};
} // namespace

TEST_F(EnhanceRun, AVestIsEnhancedResetAndChangedAndWornItAddsItsKeysValues)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld smith = Enter("a", u"Es", BORG_X - 100.0f, true);
    ASSERT_TRUE(smith.bot) << world.Console();
    InWorld watcher = Enter("b", u"Ew", BORG_X - 300.0f, false);
    ASSERT_TRUE(watcher.bot) << world.Console();
    cWorldClient& own = smith.bot->Client();
    cWorldClient& other = watcher.bot->Client();
    const std::uint32_t baseMaxHp = smith.bot->Detail()->exr.maxHp;
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::int32_t id = smith.characterIdx;

    // With the charm: started (the watcher sees it), then stored after the wait, once.
    ASSERT_TRUE(own.Send(MsgEnhanceReq{{NM_ITEM, NM_ITEM_ENHANCE_REQ}, VEST_SLOT, STONE_SLOT, CHARM_SLOT}));
    ASSERT_EQ(Result(own, NM_ITEM, NM_ITEM_ENHANCE_RESULT), 0u) << world.Console();
    const auto started = chat::AwaitFrame(other, NM_ITEM, NM_ITEM_ENHANCE_STARTED);
    ASSERT_TRUE(started) << world.Console();
    EXPECT_EQ(RecordAt<MsgEnhanceSeen>(*started, 0)->objectId, static_cast<std::uint32_t>(id));
    const auto done = Enhanced(own);
    ASSERT_TRUE(done && done->size() == 3) << world.Console();
    EXPECT_EQ((*done)[0].value12, 1);
    EXPECT_EQ((*done)[0].slotValues[0], ENHANCE_STONE);
    EXPECT_EQ((*done)[1].count, 2);
    EXPECT_EQ((*done)[2].count, 1);
    const auto seen = chat::AwaitFrame(other, NM_ITEM, NM_ITEM_ENHANCE_OUTCOME);
    ASSERT_TRUE(seen) << world.Console();
    EXPECT_EQ(RecordAt<MsgEnhanceOutcome>(*seen, 0)->outcome, 0u);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, VEST_SLOT, "value16")), 1);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, VEST_SLOT, "slot_value1")), ENHANCE_STONE);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, STONE_SLOT, "item_count")), 2);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, CHARM_SLOT, "item_count")), 1);

    // Cancelled during the wait: nothing is used, the watcher sees it end.
    ASSERT_TRUE(own.Send(MsgEnhanceReq{{NM_ITEM, NM_ITEM_ENHANCE_REQ}, VEST_SLOT, STONE_SLOT, 0}));
    ASSERT_EQ(Result(own, NM_ITEM, NM_ITEM_ENHANCE_RESULT), 0u);
    ASSERT_TRUE(own.Send(MsgHead{NM_ITEM, NM_ITEM_ENHANCE_CANCEL_REQ}));
    EXPECT_EQ(Result(own, NM_ITEM, NM_ITEM_ENHANCE_CANCELLED), 0u);
    EXPECT_TRUE(chat::AwaitFrame(other, NM_ITEM, NM_ITEM_ENHANCE_ENDED)) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, Column(id, STONE_SLOT, "item_count")), 2);

    // Without the charm, to level 2; worn, the key's values for level 2 raise the maximum HP, taken off they go.
    ASSERT_TRUE(own.Send(MsgEnhanceReq{{NM_ITEM, NM_ITEM_ENHANCE_REQ}, VEST_SLOT, STONE_SLOT, 0}));
    ASSERT_EQ(Result(own, NM_ITEM, NM_ITEM_ENHANCE_RESULT), 0u);
    const auto second = Enhanced(own);
    ASSERT_TRUE(second && second->size() == 2) << world.Console();
    EXPECT_EQ((*second)[0].value12, 2);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, STONE_SLOT, "item_count")), 1);
    ASSERT_TRUE(Move(own, VEST_SLOT, BODY_SLOT)) << world.Console();
    EXPECT_EQ(MaxHpShown(own, id, baseMaxHp + 200), baseMaxHp + 200);
    ASSERT_TRUE(Move(own, BODY_SLOT, VEST_SLOT)) << world.Console();
    EXPECT_EQ(MaxHpShown(own, id, baseMaxHp), baseMaxHp);

    // At Borg's: the reset takes the level and the key back to 0.
    ASSERT_TRUE(own.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, BORG}));
    ASSERT_EQ(Result(own, NM_NPC, NM_NPC_TALK_RESULT), 0u) << world.Console();
    ASSERT_TRUE(own.Send(MsgEnhancedResetReq{{NM_PLAYEREXT, NM_PLAYEREXT_ENHANCED_RESET}, BORG, VEST_SLOT}));
    const auto reset = chat::AwaitFrame(own, NM_PLAYEREXT, NM_PLAYEREXT_ENHANCED_RESET_RESULT);
    ASSERT_TRUE(reset && reset->payload.size() == sizeof(MsgEnhancedItem)) << world.Console();
    EXPECT_EQ(RecordAt<MsgEnhancedItem>(*reset, 0)->item.value12, 0);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, VEST_SLOT, "value16")), 0);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, VEST_SLOT, "slot_value1")), 0);
    // A vest without a level cannot be reset again; one with a key cannot take another.
    ASSERT_TRUE(own.Send(MsgEnhancedResetReq{{NM_PLAYEREXT, NM_PLAYEREXT_ENHANCED_RESET}, BORG, VEST_SLOT}));
    EXPECT_EQ(Result(own, NM_PLAYEREXT, NM_PLAYEREXT_ENHANCED_RESET_RESULT),
              static_cast<std::uint32_t>(eEnhanceResetResult::NotEnhanced));

    // The enhanced change: the keyless vest at level 3 takes the crest stone's key, with no stone held or used.
    ASSERT_TRUE(own.Send(MsgEnhancedChangeReq{{NM_NPC, NM_NPC_ENHANCED_CHANGE_REQ}, BORG, VEST_SLOT, CREST_STONE}));
    EXPECT_EQ(Result(own, NM_NPC, NM_NPC_ENHANCED_CHANGE_RESULT),
              static_cast<std::uint32_t>(eEnhancedChangeResult::Refused))
        << "a vest at level 0";
    ASSERT_TRUE(own.Send(MsgEnhancedChangeReq{{NM_NPC, NM_NPC_ENHANCED_CHANGE_REQ}, BORG, KEYLESS_SLOT, CREST_STONE}));
    const auto changed = chat::AwaitFrame(own, NM_NPC, NM_NPC_ENHANCED_CHANGE_RESULT);
    ASSERT_TRUE(changed && changed->payload.size() == sizeof(MsgEnhancedItem)) << world.Console();
    EXPECT_EQ(RecordAt<MsgEnhancedItem>(*changed, 0)->item.slotValues[0], CREST_STONE);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, KEYLESS_SLOT, "slot_value1")), CREST_STONE);
    ASSERT_TRUE(own.Send(MsgHead{NM_NPC, NM_NPC_CLOSE_REQ}));

    // A vest raised to level 9 is announced to every player, the watcher among them.
    ASSERT_TRUE(own.Send(MsgEnhanceReq{{NM_ITEM, NM_ITEM_ENHANCE_REQ}, HIGH_SLOT, STONE_SLOT, 0}));
    ASSERT_EQ(Result(own, NM_ITEM, NM_ITEM_ENHANCE_RESULT), 0u) << world.Console();
    const auto announced = chat::AwaitFrame(other, NM_CHAT, NM_CHAT_ENHANCE_NOTICE);
    ASSERT_TRUE(announced && announced->payload.size() == sizeof(MsgItemNotice)) << world.Console();
    const auto notice = RecordAt<MsgItemNotice>(*announced, 0);
    EXPECT_EQ(notice->item.value12, 9);
    EXPECT_EQ(notice->item.slot, HIGH_SLOT);
    EXPECT_EQ(notice->name[0], u'E');
    ASSERT_TRUE(Enhanced(own)) << world.Console();

    // Worn, the changed vest adds the crest's values for level 3.
    ASSERT_TRUE(Move(own, KEYLESS_SLOT, BODY_SLOT)) << world.Console();
    EXPECT_EQ(MaxHpShown(own, id, baseMaxHp + 150), baseMaxHp + 150);
    other.Frames().Disconnect();
    own.Frames().Disconnect();
}

class EnhanceLeaveRun : public EnhanceRun
{
protected:
    EnhanceLeaveRun()
    {
        mChannel = 36;
        mAccountLevels = {{"c", 3}, {"g", 1}};
    }
};

TEST_F(EnhanceLeaveRun, LeavingDuringTheWaitLosesNothingAndAMadeVestCarriesItsCard)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld smith = Enter("c", u"El", BORG_X - 100.0f, true);
    ASSERT_TRUE(smith.bot) << world.Console();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::int32_t id = smith.characterIdx;
    cWorldClient& leaving = smith.bot->Client();
    ASSERT_TRUE(leaving.Send(MsgEnhanceReq{{NM_ITEM, NM_ITEM_ENHANCE_REQ}, VEST_SLOT, STONE_SLOT, CHARM_SLOT}));
    ASSERT_EQ(Result(leaving, NM_ITEM, NM_ITEM_ENHANCE_RESULT), 0u) << world.Console();
    leaving.Frames().Disconnect();
    // Back in the world after the wait would have ended: every stack as it was.
    InWorld again = ReEntered("c", id);
    ASSERT_TRUE(again.bot) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, Column(id, VEST_SLOT, "value16")), 0);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, STONE_SLOT, "item_count")), 3);
    EXPECT_EQ(QueryNumber(gameDb, Column(id, CHARM_SLOT, "item_count")), 2);
    // And he may enhance at once: nothing of the last wait is left.
    ASSERT_TRUE(again.bot->Client().Send(MsgEnhanceReq{{NM_ITEM, NM_ITEM_ENHANCE_REQ}, VEST_SLOT, STONE_SLOT, 0}));
    EXPECT_EQ(Result(again.bot->Client(), NM_ITEM, NM_ITEM_ENHANCE_RESULT), 0u);
    again.bot->Client().Frames().Disconnect();

    // A game master's vest at level 2 with the card in the first position, and 150 stones in two stacks.
    InWorld gm = Enter("g", u"Eg", BORG_X - 200.0f, false);
    ASSERT_TRUE(gm.bot) << world.Console();
    cWorldClient& master = gm.bot->Client();
    const std::uint32_t baseMaxHp = gm.bot->Detail()->exr.maxHp;
    struct
    {
        MsgCheatEnhancedItemReq head;
        CheatEnhancedItemEntry entries[2];
    } __attribute__((packed)) make{{{NM_CHEAT, NM_CHEAT_ENHANCED_ITEM_INSERT}, 2},
                                   {{TEMPERED_VEST, 1, 2, {VIGOR_CARD, 0, 0, 0, 0}}, {ENHANCE_STONE, 150, 0, {}}}};
    ASSERT_TRUE(master.Send(&make, sizeof(make)));
    const auto made = chat::AwaitFrame(master, NM_CHEAT, NM_CHEAT_ITEM_INSERTED);
    ASSERT_TRUE(made) << world.Console();
    ASSERT_EQ(RecordAt<MsgCheatItemInserted>(*made, 0)->count, 3);
    const auto vest = RecordAt<ItemWireRecord>(*made, sizeof(MsgCheatItemInserted));
    ASSERT_TRUE(vest);
    EXPECT_EQ(vest->value12, 2);
    EXPECT_EQ(vest->slotValues[1], VIGOR_CARD);
    const std::string stones = "SELECT SUM(item_count) FROM TB_INVENTORY WHERE item_id = " +
                               std::to_string(ENHANCE_STONE) + " AND character_idx = " +
                               std::to_string(gm.characterIdx);
    EXPECT_EQ(QueryNumber(gameDb, stones), 150);
    ASSERT_TRUE(Move(master, static_cast<std::uint16_t>(vest->slot), BODY_SLOT)) << world.Console();
    EXPECT_EQ(MaxHpShown(master, gm.characterIdx, baseMaxHp + 50), baseMaxHp + 50);
    master.Frames().Disconnect();
}
