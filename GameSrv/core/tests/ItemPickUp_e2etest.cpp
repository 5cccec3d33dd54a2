// Loot and item use on the real programs: a bot strikes down a meadow rabbit, which leaves a red potion on the
// ground for its killer; the bot picks it, takes it into the bag (stored in the database) and drinks it, and its hit
// points rise by the potion's 80. It opens a bag pouch, and its bag is larger, also after a new login.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/protocol/ItemUseProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "common/tests/TestPaths.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/MonsterWatch.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's blow, rabbit and potion (its influence restores 80 hit points at once).
constexpr std::uint32_t POWER_STRIKE = 101;
constexpr std::uint32_t RABBIT = 1001;
constexpr std::uint32_t RED_POTION = 20001;
constexpr std::int32_t POTION_HP = 80;
// The first rabbit of map 1's first group stands here; the bot is placed within the blow's reach of it.
constexpr float RABBIT_X = 12000.0f, RABBIT_Y = 12000.0f;
constexpr float BOT_X = 12000.0f, BOT_Y = 12100.0f;
constexpr std::uint32_t STORED_HP = 10;
constexpr int STARTING_POTIONS = 5;
// The sample content's bag expansion, held in a bag slot; it takes the bag's last open slot from 57 to 82.
constexpr std::int32_t BAG_POUCH = 60001;
constexpr std::uint16_t POUCH_SLOT = 41;
constexpr std::uint16_t BAG_END_FIRST = 57, BAG_END_GROWN = 82;

class ItemPickUpRun : public WorldProgramsRun
{
protected:
    ItemPickUpRun()
    {
        mChannel = 23;
        mAccountLevels = {{"a", 3}};
        // The first group's rabbits stand still where they are listed, with 1 hit point; a rabbit always drops a
        // red potion; the blow always lands.
        mContentFiles["MonsterRegen1_0.txt"] = WithColumn(Shipped("MonsterRegen1_0.txt"), "1 {", 4, "0");
        std::string monsters = WithColumn(Shipped("MonsterList.txt"), "1001\t", 9, "1");
        monsters = WithColumn(WithColumn(monsters, "1001\t", 24, "0"), "1001\t", 25, "0");
        mContentFiles["MonsterList.txt"] = monsters;
        mContentFiles["Item_DropN.txt"] = Replaced(Shipped("Item_DropN.txt"), "monster\t1001\t1\t100000\t0\t0\n\t1\t300000",
                                                   "monster\t1001\t0\t0\t0\t0\n\t1\t1000000");
        mContentFiles["item_droplist.txt"] = Replaced(Shipped("item_droplist.txt"), "1\t20001\t700000\t1\n1\t20002\t300000\t1",
                                                      "1\t20001\t1000000\t1");
        std::string steps = Shipped("SkillList_Sub.txt");
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
    }

    // The new character knows the blow, stands by the rabbit and is hurt.
    static void Prepare(std::int32_t character)
    {
        PlaceCharacter(character, 1, BOT_X, BOT_Y);
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        for (const std::string& sql :
             {"INSERT IGNORE INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level) VALUES (" +
                  std::to_string(character) + ", " + std::to_string(POWER_STRIKE) + ", 1)",
              "UPDATE TB_CHARACTER SET hp = " + std::to_string(STORED_HP) +
                  " WHERE character_idx = " + std::to_string(character),
              "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) SELECT " +
                  std::to_string(character) + ", 0, MIN(idx), " + std::to_string(BAG_POUCH) + ", " +
                  std::to_string(POUCH_SLOT) + ", 1 FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(BAG_POUCH)})
        {
            cSQLStatement& s = gameDb.Statement();
            s.Reset();
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)sql.c_str(), SQL_NTS))) << sql;
            s.Reset();
        }
    }
};
} // namespace

TEST_F(ItemPickUpRun, AKilledRabbitsPotionIsPickedUpStoredAndDrunk)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld hunter = EnteredWorld("a", TaggedName(u"Ip"), mChannel, [](std::int32_t c) { Prepare(c); });
    ASSERT_TRUE(hunter.bot) << world.Console();
    ASSERT_TRUE(hunter.bot->Detail());
    EXPECT_LT(hunter.bot->Detail()->exr.hp, STORED_HP + POTION_HP);
    cWorldClient& client = hunter.bot->Client();
    const auto self = static_cast<std::uint32_t>(hunter.characterIdx);

    // The rabbit standing by the bot.
    monster::cMonsterWatch watch;
    std::uint32_t rabbit = 0;
    ASSERT_TRUE(watch.WatchUntil(
        client,
        [&](const monster::Event&) {
            for (const auto& [id, seen] : watch.Monsters())
                if (seen.kind == RABBIT && std::hypot(seen.x - RABBIT_X, seen.y - RABBIT_Y) < 1.0f)
                    rabbit = id;
            return rabbit != 0;
        },
        60'000))
        << client.LastError();

    // One blow kills it; its potion lies on the ground for the killer.
    ASSERT_TRUE(client.Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, POWER_STRIKE, 0, 7,
                                                   ObjectKey{eOBJECTTYPE_MONSTER, rabbit}, BOT_X, BOT_Y}));
    std::optional<MsgItemAppear> dropped;
    while (!dropped)
    {
        const auto frame = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_GROUND_APPEAR);
        ASSERT_TRUE(frame) << world.Console();
        dropped = RecordAt<MsgItemAppear>(*frame, 0);
        ASSERT_TRUE(dropped);
        if (dropped->ownerId != self)
            dropped.reset();
    }

    // Picked once the blow is over (while it lasts the character acts and a pick answers 1): the loot window lists
    // the potion.
    std::optional<ReceivedFrame> picked;
    std::optional<MsgItemPickStarted> started;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started && std::chrono::steady_clock::now() < until)
    {
        ASSERT_TRUE(client.Send(MsgItemPickReq{{NM_ITEM, NM_ITEM_PICK_REQ}, dropped->objectId}));
        picked = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_PICK_RESULT);
        ASSERT_TRUE(picked) << world.Console();
        if (picked->payload.size() >= sizeof(MsgItemPickStarted))
            started = RecordAt<MsgItemPickStarted>(*picked, 0);
        else
            ASSERT_EQ(RecordAt<MsgResult>(*picked, 0)->result, 1u) << "only the blow's own state refuses";
    }
    ASSERT_TRUE(started) << world.Console();
    ASSERT_EQ(started->result, 0u);
    EXPECT_EQ(started->objectId, dropped->objectId);
    int lying = 0;
    for (std::size_t i = 0; i < started->count; ++i)
    {
        const auto entry = RecordAt<ItemContent>(*picked, sizeof(MsgItemPickStarted) + i * sizeof(ItemContent));
        ASSERT_TRUE(entry);
        if (entry->itemId == RED_POTION)
            lying += entry->count;
    }
    EXPECT_GE(lying, 1);

    // Taken: nothing is left on the ground, and the stored stack comes back.
    ASSERT_TRUE(client.Send(MsgItemGetReq{{NM_ITEM, NM_ITEM_GET_REQ}, ITEM_GET_ALL}));
    const auto left = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_PICK_LEFT);
    ASSERT_TRUE(left) << world.Console();
    EXPECT_EQ(RecordAt<MsgItemPickLeft>(*left, 0)->count, 0);
    const auto taken = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_GET_RESULT);
    ASSERT_TRUE(taken) << world.Console();
    const auto result = RecordAt<MsgItemGetResult>(*taken, 0);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->result, 0u);
    std::optional<ItemWireRecord> potion;
    for (std::size_t i = 0; i < result->count; ++i)
    {
        const auto record = RecordAt<ItemWireRecord>(*taken, sizeof(MsgItemGetResult) + i * sizeof(ItemWireRecord));
        ASSERT_TRUE(record);
        if (record->itemId == static_cast<std::int32_t>(RED_POTION))
            potion = record;
    }
    ASSERT_TRUE(potion);
    EXPECT_GE(potion->idx, 1);
    // A new warrior starts with five red potions: the taken ones top up that stack.
    EXPECT_EQ(potion->count, STARTING_POTIONS + lying);
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string stored = "SELECT item_count FROM TB_INVENTORY WHERE character_idx = " +
                               std::to_string(hunter.characterIdx) + " AND item_id = " + std::to_string(RED_POTION) +
                               " AND slot = " + std::to_string(potion->slot);
    EXPECT_EQ(QueryNumber(gameDb, stored), potion->count);

    // Drunk: the use is answered, the potion's 80 hit points are told and the hit points rise by them.
    ASSERT_TRUE(client.Send(MsgItemUseReq{{NM_ITEM, NM_ITEM_USE_REQ}, 1, self, static_cast<std::uint16_t>(potion->slot)}));
    // The hit points come first, then the influence's notice; regeneration may send hit points before them.
    std::optional<MsgPlayerHP> vitals;
    std::optional<MsgInfluenceValue> notice;
    while (!notice)
    {
        const auto frame = client.Read();
        ASSERT_TRUE(frame) << client.LastError() << world.Console();
        if (frame->payload.size() < 2)
            continue;
        const auto category = static_cast<std::uint8_t>(frame->payload[0]);
        const auto protocol = static_cast<std::uint8_t>(frame->payload[1]);
        if (category == NM_PLAYER && protocol == NM_PLAYER_HP)
            vitals = RecordAt<MsgPlayerHP>(*frame, 0);
        else if (category == NM_SKILL && protocol == NM_SKILL_INFLUENCE_CASTER_HP)
            notice = RecordAt<MsgInfluenceValue>(*frame, 0);
    }
    EXPECT_EQ(notice->index, RED_POTION);
    EXPECT_EQ(notice->amount, POTION_HP);
    ASSERT_TRUE(vitals);
    EXPECT_GE(vitals->hp, STORED_HP + POTION_HP);
    const auto used = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_USE_RESULT);
    ASSERT_TRUE(used) << world.Console();
    EXPECT_EQ(RecordAt<MsgResult>(*used, 0)->result, 0u);
    EXPECT_TRUE(WaitUntil([&] { return QueryNumber(gameDb, stored) == potion->count - 1 ||
                                       (potion->count == 1 && QueryNumber(gameDb, stored) == -1); }))
        << world.Console();

    // The pouch: used, the bag grows, and a new login finds it grown.
    EXPECT_EQ(hunter.bot->Detail()->progress.backEnd, BAG_END_FIRST);
    ASSERT_TRUE(client.Send(MsgItemUseReq{{NM_ITEM, NM_ITEM_USE_REQ}, 1, self, POUCH_SLOT}));
    const auto opened = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_USE_RESULT);
    ASSERT_TRUE(opened) << world.Console();
    EXPECT_EQ(RecordAt<MsgResult>(*opened, 0)->result, 0u);
    const auto sizes = chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_INVEN_SIZE);
    ASSERT_TRUE(sizes) << world.Console();
    EXPECT_EQ(RecordAt<MsgInvenSize>(*sizes, 0)->ends[0], BAG_END_GROWN);
    client.Frames().Disconnect();
    InWorld again = ReEntered("a", hunter.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    ASSERT_TRUE(again.bot->Detail());
    EXPECT_EQ(again.bot->Detail()->progress.backEnd, BAG_END_GROWN);
    again.bot->Client().Frames().Disconnect();
}
