// A bot holding the rabbit hunt on the real programs kills a meadow rabbit: the kill counts for the hunt, the rabbit
// drops the tail the hunt wants into his special bag, both told to him as the hunt's progress, and the tail is
// stored once in the game database.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/player/InventorySlots.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/protocol/QuestDutyProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "tools/worldclient/MonsterWatch.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t HUNT_STRIKE = 101;
constexpr std::uint32_t HUNT_RABBIT = 1001;
constexpr std::uint32_t RABBIT_HUNT = 9000;
constexpr std::uint32_t RABBIT_TAIL = 7450;
// The first rabbit of map 1's group 1 stands here; the hunter 100 units south (the blow reaches 150).
constexpr float HUNT_RABBIT_X = 12000.0f, HUNT_RABBIT_Y = 12000.0f;
constexpr float HUNTER_X = 12000.0f, HUNTER_Y = 11900.0f;

class QuestDutiesRun : public WorldProgramsRun
{
protected:
    QuestDutiesRun()
    {
        mChannel = 24;
        mAccountLevels = {{"q", 3}};
        // Rabbits have one hit point and stand still where they spawn; every rabbit drops a tail for the hunt; the
        // blow always lands.
        std::string monsters = WithColumn(Shipped("MonsterList.txt"), "1001\t", 9, "1");
        monsters = WithColumn(WithColumn(WithColumn(monsters, "1001\t", 23, "100"), "1001\t", 24, "0"), "1001\t", 25,
                              "0");
        mContentFiles["MonsterList.txt"] = monsters;
        mContentFiles["MonsterRegen1_0.txt"] = WithColumn(Shipped("MonsterRegen1_0.txt"), "1 {\t", 4, "0");
        mContentFiles["Item_DropQ.txt"] = "9000\t1001\t7450\t100\n";
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(Shipped("SkillList_Sub.txt"), "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
    }

    // The hunt held by a new character, nothing of it done.
    static void HoldHunt(std::int32_t character)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "INSERT INTO TB_QUEST_PROGRESS (character_idx, quest_idx, progress, state) VALUES (" +
                            std::to_string(character) + ", " + std::to_string(RABBIT_HUNT) + ", 0, 0)");
    }
    // The entries of the next progress message.
    static std::vector<QuestProgressEntry> NextProgress(InWorld& in)
    {
        const auto frame = chat::AwaitFrame(in.bot->Client(), NM_QUEST, NM_QUEST_PROGRESS);
        if (!frame || frame->payload.size() < sizeof(MsgQuestProgress))
            return {};
        std::vector<QuestProgressEntry> entries(static_cast<std::uint8_t>(frame->payload[2]));
        EXPECT_EQ(frame->payload.size(), sizeof(MsgQuestProgress) + entries.size() * sizeof(QuestProgressEntry));
        std::memcpy(entries.data(), frame->payload.data() + sizeof(MsgQuestProgress),
                    std::min(frame->payload.size() - sizeof(MsgQuestProgress),
                             entries.size() * sizeof(QuestProgressEntry)));
        return entries;
    }
};
} // namespace

TEST_F(QuestDutiesRun, ARabbitKilledForTheHuntCountsAndDropsItsTailOnceIntoTheDatabase)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld hunter = EnteredWorld("q", TaggedName(u"Qh"), mChannel, [](std::int32_t c) {
        LearnSkill(c, HUNT_STRIKE);
        PlaceCharacter(c, 1, HUNTER_X, HUNTER_Y);
        HoldHunt(c);
    });
    ASSERT_TRUE(hunter.bot) << world.Console();
    cWorldClient& client = hunter.bot->Client();

    monster::cMonsterWatch watch;
    std::uint32_t rabbit = 0;
    ASSERT_TRUE(watch.WatchUntil(
        client,
        [&](const monster::Event&) {
            for (const auto& [id, seen] : watch.Monsters())
                if (seen.kind == HUNT_RABBIT && std::hypot(seen.x - HUNT_RABBIT_X, seen.y - HUNT_RABBIT_Y) < 1.0f)
                    rabbit = id;
            return rabbit != 0;
        },
        20'000))
        << world.Console();

    ASSERT_TRUE(client.Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, HUNT_STRIKE, 0, 1,
                                                  ObjectKey{eOBJECTTYPE_MONSTER, rabbit}, HUNTER_X, HUNTER_Y}));
    // The kill counts first, then the tail it drops.
    const std::vector<QuestProgressEntry> killed = NextProgress(hunter);
    ASSERT_EQ(killed.size(), 1u) << world.Console();
    EXPECT_EQ(killed[0].slot, 0u);
    EXPECT_EQ(killed[0].questIdx, RABBIT_HUNT);
    EXPECT_EQ(killed[0].progress, 0x0001u);
    const std::vector<QuestProgressEntry> dropped = NextProgress(hunter);
    ASSERT_EQ(dropped.size(), 1u) << world.Console();
    EXPECT_EQ(dropped[0].progress, 0x0101u);

    const auto stored = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_QUEST_GOT);
    ASSERT_TRUE(stored) << world.Console();
    const auto head = RecordAt<MsgItemGetResult>(*stored);
    ASSERT_TRUE(head);
    EXPECT_EQ(+head->result, 0u);
    ASSERT_EQ(head->count, 1);
    const auto tail = RecordAt<ItemWireRecord>(*stored, sizeof(MsgItemGetResult));
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->itemId, static_cast<std::int32_t>(RABBIT_TAIL));
    EXPECT_EQ(tail->slot, static_cast<std::int16_t>(inventory::SPECIAL_FIRST));
    EXPECT_EQ(tail->count, 1);

    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string where = " FROM TB_INVENTORY WHERE character_idx = " + std::to_string(hunter.characterIdx) +
                              " AND item_id = " + std::to_string(RABBIT_TAIL);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*)" + where), 1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT item_count" + where), 1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT slot" + where), inventory::SPECIAL_FIRST);
    client.Frames().Disconnect();
}
