/*
 * Checks the object manager's registries, its frame and its dealings with the grid on the sample
 * world, with sent messages caught by a recorder instead of going to clients. A derived manager
 * creates doubles for players, monsters, items and portals, which write their updates to a shared
 * trace; NPCs stay the real ones. Scripts kept by monster id make a double ask for its own removal
 * in the middle of a frame. The trace, the scripts and the summons flag are globals that outlive a
 * test, so the fixture resets them before the world is set up. Further tests ask the AI manager
 * about heights and walkable ground.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameSrv/player/Player.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/world/tests/SampleWorldTest.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
std::vector<std::string> gTrace;

// What a scripted monster does in its update, by id (the doubles keep the size of their kind: no members).
enum class eScript
{
    Live,
    DieWithSummons,
    DieAlone,
};
// A monster without an entry gets Live, the enumeration's zero value, as soon as it is looked up.
std::map<std::uint32_t, eScript> gScripts;
// While true, the doubles refuse their release, as a monster whose summons still live would.
bool gSummonsAlive = true;

class cScriptedMonster : public cMonster
{
public:
    std::uint32_t Update(std::uint32_t, std::uint32_t) override
    {
        gTrace.push_back("monster " + std::to_string(GetObjectId()));
        const eScript script = gScripts[GetObjectId()];
        // The script is used up before it is acted on, so a monster that is updated again later
        // does not ask for its removal a second time.
        gScripts[GetObjectId()] = eScript::Live;
        if (script == eScript::DieWithSummons)
            OBJECTMANAGER->AddDeathMonster(this);
        else if (script == eScript::DieAlone)
            OBJECTMANAGER->QueueRemoveMonster(GetObjectId());
        return 0;
    }
    bool ReleaseCheck() override
    {
        gTrace.push_back("release check " + std::to_string(GetObjectId()));
        // The real check is asked only once the summons are gone; until then the double answers no
        // by itself.
        return !gSummonsAlive && cMonster::ReleaseCheck();
    }
    // Makes the moment of deletion visible in the trace, which a lookup by id alone could not
    // show.
    ~cScriptedMonster() override { gTrace.push_back("monster deleted " + std::to_string(GetObjectId())); }
};
static_assert(sizeof(cScriptedMonster) == sizeof(cMonster));

// Reports itself expired at its first update: the false it returns makes the manager remove it
// within the same frame.
class cExpiringItem : public cItem
{
public:
    bool Update(std::uint32_t, std::uint32_t) override
    {
        gTrace.push_back("item " + std::to_string(GetObjectId()));
        return false;
    }
};
static_assert(sizeof(cExpiringItem) == sizeof(cItem));

class cTracedPortal : public cUserPortal
{
public:
    void Update(std::uint32_t, std::uint32_t) override { gTrace.push_back("portal " + std::to_string(GetObjectId())); }
};
static_assert(sizeof(cTracedPortal) == sizeof(cUserPortal));

class cTracedPlayer : public cPlayer
{
public:
    void Update(std::uint32_t, std::uint32_t) override { gTrace.push_back("player " + std::to_string(GetObjectId())); }
};
static_assert(sizeof(cTracedPlayer) == sizeof(cPlayer));

// Swaps in the doubles at the points where the manager creates its objects, so that the code under
// test remains the manager's own.
class cScriptedObjectManager : public cObjectManager
{
protected:
    cBaseObject* NewPlayer() override { return new cTracedPlayer; }
    cMonster* NewMonster() override { return new cScriptedMonster; }
    cItem* NewItem() override { return new cExpiringItem; }
    cUserPortal* NewUserPortal() override { return new cTracedPortal; }
};

class ObjectManagerTest : public tSampleWorldTest<cScriptedObjectManager>
{
protected:
    void SetUp() override
    {
        // Cleared before the base set-up, since the monster destructor also writes here and an
        // earlier test may have left entries behind.
        gTrace.clear();
        gScripts.clear();
        gSummonsAlive = true;
        tSampleWorldTest::SetUp();
    }
};
} // namespace

TEST_F(ObjectManagerTest, InitPlacesTheSampleNpcsOnTheGrid)
{
    EXPECT_EQ(objects.GetNpcMap().size(), 9u);
    cNpc* npc = objects.GetNpc(1001);
    ASSERT_NE(npc, nullptr);
    // Registry and grid must hold the same object, not two copies.
    EXPECT_EQ(grid.GetNpc(1001), npc);
    EXPECT_EQ(npc->GetClassIdx(), 101);
    EXPECT_EQ(objects.GetObject(eOBJECTTYPE_NPC, 1001), npc);
    EXPECT_EQ(objects.GetNpc(2001)->GetMapIndex(), 2);

    // A player entering map 1 gets its seven NPCs in one list, and the NPCs of his window one by one.
    cSendRecorder sent;
    cTestObject player(eOBJECTTYPE_PLAYER, 7, 1, 6000.0f, 6000.0f, 77);
    ASSERT_TRUE(grid.AddPlayer(&player));
    ASSERT_FALSE(sent.sent.empty());
    // The map's list is the first message sent to the entering player; the single appearances are
    // counted over the whole record.
    const std::vector<std::uint8_t>& list = sent.sent.front().payload;
    ASSERT_EQ(list.size(), sizeof(MsgNpcListHead) + sizeof(NpcWireRecord) * 7u);
    const auto head = SentRecord<MsgNpcListHead>(list);
    EXPECT_EQ(head.head.category, NM_NPC);
    EXPECT_EQ(head.head.protocol, NM_NPC_LIST);
    EXPECT_EQ(head.count, 7u);
    std::size_t appears = 0;
    for (const SentMessage& message : sent.sent)
        appears += message.key == 77 && message.payload.size() == sizeof(MsgNpcAppear) &&
                   message.payload[1] == NM_NPC_APPEAR;
    EXPECT_EQ(appears, 7u);
    // The player is a local object, so it has to leave the grid before it goes out of scope.
    EXPECT_TRUE(grid.RemovePlayer(&player));
}

TEST_F(ObjectManagerTest, NpcRecordAndUnknownNumber)
{
    cNpc* npc = objects.AddNpc(9001, 102, 1, 100.5f, 200.0f, 1.5f);
    ASSERT_NE(npc, nullptr);
    NpcWireRecord record;
    // Filled with a pattern first, so a field that WriteRecord leaves untouched shows up; the
    // reserved bytes must come out as zero.
    std::memset(static_cast<void*>(&record), 0xEE, sizeof(record));
    npc->WriteRecord(record);
    EXPECT_EQ(record.objectId, 9001u);
    EXPECT_EQ(record.npcNumber, 102u);
    EXPECT_EQ(record.reserved[0] | record.reserved[1], 0);
    EXPECT_EQ(record.x, 100.5f);
    EXPECT_EQ(record.y, 200.0f);
    EXPECT_EQ(record.direction, 1.5f);
    // An id in use is refused, and so is an NPC number the content does not know. The refused id
    // must leave nothing behind in the registry.
    EXPECT_EQ(objects.AddNpc(9001, 102, 1, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(objects.AddNpc(9002, 4242, 1, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(objects.GetNpc(9002), nullptr);
    EXPECT_TRUE(objects.RemoveNpc(9001));
    EXPECT_FALSE(objects.RemoveNpc(9001));
}

TEST_F(ObjectManagerTest, FrameRunsItsStepsInOrder)
{
    ASSERT_NE(objects.AddMonster(5, 1001, 0, 1, 0), nullptr);
    // The monster queues its own removal from inside its update. The trace shows that the deletion
    // waits until players, items and portals have had their turn, so the pass over the monsters
    // does not lose the one it is working on.
    gScripts[5] = eScript::DieAlone;
    ASSERT_NE(objects.AddItem(40, objects.GetNpc(1001), 1), nullptr);
    ASSERT_NE(objects.AddPlayer(70, 7, u"Aria", 0, 0, "127.0.0.1"), nullptr);
    cUserPortal* portal = objects.AddUserPortal(200101, 7, 1, 6000.0f, 6000.0f);
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->GetObjectId(), 1u);
    objects.Process(16, 16);
    // The player appears as 7, his character index, not as member 70.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"monster 5", "player 7", "item 40", "portal 1", "monster deleted 5"}));
    EXPECT_EQ(objects.GetMonster(5), nullptr);
    EXPECT_EQ(objects.GetItem(40), nullptr);
    EXPECT_EQ(objects.GetObject(eOBJECTTYPE_USERPORTAL, 1), nullptr);
    // Portal 1 is gone by now, but its id is not given out again.
    EXPECT_EQ(objects.AddUserPortal(200101, 7, 1, 6000.0f, 6000.0f)->GetObjectId(), 2u);
}

TEST_F(ObjectManagerTest, MonsterWithDeathSummonsStaysUntilTheNextFramesFirstStep)
{
    cMonster* monster = objects.AddMonster(9, 1001, 0, 1, 0);
    ASSERT_NE(monster, nullptr);
    monster->SetPosition(5000.0f, 5000.0f);
    ASSERT_TRUE(grid.AddMonster(monster));
    gScripts[9] = eScript::DieWithSummons;
    objects.Process(16, 16);
    // After the first frame the monster is in both places: still registered, and already on the
    // list of the dead that wait for their summons.
    EXPECT_EQ(objects.GetMonster(9), monster);
    EXPECT_EQ(objects.GetDeathMonster(9), monster);

    gTrace.clear();
    objects.Process(16, 32);
    // The second frame's first step takes it out of the registry while the death list keeps the
    // object alive. As it is no longer registered it is not updated, so the trace holds just the
    // release check.
    EXPECT_EQ(objects.GetMonster(9), nullptr);
    EXPECT_EQ(objects.GetDeathMonster(9), monster);
    EXPECT_EQ(gTrace, std::vector<std::string>{"release check 9"});

    // Summons gone: back into the registry (updated once more), off the grid, deleted in the same frame.
    gSummonsAlive = false;
    gTrace.clear();
    objects.Process(16, 48);
    // The monster pointer is dead after this frame; what follows looks it up by id only.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"release check 9", "monster 9", "monster deleted 9"}));
    EXPECT_EQ(objects.GetMonster(9), nullptr);
    EXPECT_EQ(objects.GetDeathMonster(9), nullptr);
    EXPECT_EQ(grid.GetMonster(9), nullptr);
}

TEST_F(ObjectManagerTest, ExpiredItemLeavesTheGridUnlessItIsOffGrid)
{
    cSendRecorder sent;
    cTestObject player(eOBJECTTYPE_PLAYER, 3, 1, 6000.0f, 6000.0f, 33);
    ASSERT_TRUE(grid.AddPlayer(&player));
    // Entering the grid already sent the NPC messages; they are dropped so that the item's own
    // message can be counted.
    sent.sent.clear();
    cItem* placed = objects.AddItem(50, &player, 0);
    ASSERT_TRUE(grid.AddItem(placed));
    // Placed: (6, 70) around it.
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].payload.size(), ItemAppearLength(0));
    EXPECT_EQ(SentRecord<MsgItemAppear>(sent.sent[0].payload).head.protocol, NM_ITEM_GROUND_APPEAR);
    sent.sent.clear();
    // The last argument 1 marks an item that is not on the grid, so its expiry must stay silent.
    ASSERT_NE(objects.AddItem(51, &player, 1), nullptr);
    objects.Process(16, 16);
    // Only the placed item's removal goes out: (6, 71) with its id.
    ASSERT_EQ(sent.sent.size(), 1u);
    // Category 6, protocol 71 and the id 50 in four little-endian bytes; item 51 adds nothing.
    EXPECT_EQ(sent.sent[0].payload, (std::vector<std::uint8_t>{6, 71, 50, 0, 0, 0}));
    EXPECT_EQ(objects.GetItem(51), nullptr);
    EXPECT_TRUE(grid.RemovePlayer(&player));
}

TEST_F(ObjectManagerTest, ModelListsOfAMap)
{
    cSendRecorder sent;
    objects.SendMsgNpcModelNumberToPlayer(12, 2);
    // Map 77 has no monsters, but the list is still sent: just its four-byte head with a count of
    // 0.
    objects.SendMsgMonsterModelNumberToPlayer(12, 77);
    ASSERT_EQ(sent.sent.size(), 2u);
    EXPECT_EQ(sent.sent[0].payload.size(), sizeof(MsgModelListHead) + 4u * 2u);
    const auto npcModels = SentRecord<MsgModelListHead>(sent.sent[0].payload);
    EXPECT_EQ(npcModels.head.category, NM_NPC);
    EXPECT_EQ(npcModels.head.protocol, NM_NPC_MODEL_LIST);
    EXPECT_EQ(npcModels.count, 2);
    EXPECT_EQ(sent.sent[1].payload, (std::vector<std::uint8_t>{NM_MONSTER, NM_MONSTER_MODEL_LIST, 0, 0}));
}

TEST_F(ObjectManagerTest, ReleaseTwiceDoesNothingFurther)
{
    objects.Release();
    objects.Release();
    EXPECT_EQ(objects.GetNpc(1001), nullptr);
    // Release gives up the pools as well, so the second call has to cope with their absence.
    EXPECT_EQ(objects.Pool<cNpc>(), nullptr);
}

TEST_F(ObjectManagerTest, NpcListLongerThanOneSendBufferIsSplit)
{
    // 800 NPCs join the seven of map 1. They stand far from the player, but the list goes by map
    // and not by distance, so they all belong in it.
    for (std::uint32_t id = 10000; id < 10800; ++id)
        ASSERT_TRUE(grid.AddNpc(objects.AddNpc(id, 101, 1, 30000.0f + (id % 100), 30000.0f, 0.0f)));
    cSendRecorder sent;
    cTestObject player(eOBJECTTYPE_PLAYER, 7, 1, 6000.0f, 6000.0f, 77);
    ASSERT_TRUE(grid.AddPlayer(&player));
    std::vector<std::uint32_t> counts;
    for (const SentMessage& message : sent.sent)
        if (message.payload[1] == NM_NPC_LIST)
        {
            ASSERT_LE(message.payload.size(), WORLD_MESSAGE_MAX);
            const std::uint32_t count = SentRecord<MsgNpcListHead>(message.payload).count;
            EXPECT_EQ(message.payload.size(), sizeof(MsgNpcListHead) + sizeof(NpcWireRecord) * count);
            counts.push_back(count);
        }
    // With a head of 6 bytes and 22 per record, 744 records make 16,374 bytes; the remaining 63 go
    // into a second message with a head of its own.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{744, 807 - 744}));
    EXPECT_TRUE(grid.RemovePlayer(&player));
}

TEST_F(ObjectManagerTest, HeightComesFromTheMapsNavigationField)
{
    cAIManager ai;
    ASSERT_TRUE(ai.Init(0));
    EXPECT_EQ(ai.GetPathInfoCount(), 2u);
    cNaviField field;
    ASSERT_TRUE(field.Load("./Script/Resource/Map/002.navifield"));
    float expected = 0.0f;
    // The expected height is worked out from the map's field file directly, at the place where NPC
    // 2001 stands.
    ASSERT_TRUE(field.CalcHeight(expected, 4400.0f, 4200.0f));
    cNpc* npc = objects.GetNpc(2001);
    ASSERT_NE(npc, nullptr);
    EXPECT_FLOAT_EQ(npc->GetHeight(), expected);
    // Guards the comparison above: two heights of zero would agree without proving anything.
    EXPECT_NE(expected, 0.0f);
    // A map without a field has no height.
    cTestObject elsewhere(eOBJECTTYPE_MONSTER, 1, 3, 100.0f, 100.0f);
    EXPECT_EQ(elsewhere.GetHeight(), 0.0f);
}

TEST_F(ObjectManagerTest, NavigationQuestionsGoToTheMapsField)
{
    cAIManager ai;
    ASSERT_TRUE(ai.Init(0));
    const ObjectKey key{eOBJECTTYPE_MONSTER, 1};
    // Map 1 has a north-south ridge at x = 30,000 from y = 4,000 to 42,000.
    EXPECT_TRUE(ai.IsPossible(1, 6000.0f, 6000.0f, key));
    EXPECT_FALSE(ai.IsPossible(1, 30000.0f, 10000.0f, key));
    // The map's side is 51,200, so this point lies outside it.
    EXPECT_FALSE(ai.IsPossible(1, 51300.0f, 10000.0f, key));
    EXPECT_TRUE(ai.IsPossibleLine(1, 20000.0f, 10000.0f, 29000.0f, 12000.0f, key));
    EXPECT_FALSE(ai.IsPossibleLine(1, 29000.0f, 10000.0f, 31000.0f, 10000.0f, key));
    EXPECT_EQ(ai.GetPathMaxSideSize(1), 51200.0f);
    // One step means the way is straight. Across the ridge the path needs more than one, and a map
    // without a field gives 0.
    EXPECT_EQ(ai.CalcPathCnt(1, 6000.0f, 6000.0f, 6100.0f, 6000.0f), 1u);
    EXPECT_GT(ai.CalcPathCnt(1, 29000.0f, 10000.0f, 31000.0f, 10000.0f), 1u);
    EXPECT_EQ(ai.CalcPathCnt(3, 100.0f, 100.0f, 200.0f, 200.0f), 0u);
    EXPECT_FALSE(ai.IsPossible(3, 100.0f, 100.0f, key));
}

TEST_F(ObjectManagerTest, PlayersAreKeyedByCharacterIndexAndFoundByName)
{
    cPlayer* aria = objects.AddPlayer(70, 7, u"Aria", 0, 0, "127.0.0.1");
    ASSERT_NE(aria, nullptr);
    EXPECT_EQ(aria->GetObjectId(), 7u);
    EXPECT_EQ(aria->GetConnectionKey(), 70u);
    EXPECT_EQ(objects.GetPlayer(7), aria);
    EXPECT_EQ(objects.GetObject(eOBJECTTYPE_PLAYER, 7), aria);
    // The older player type leads to the same registry.
    EXPECT_EQ(objects.GetObject(eOBJECTTYPE_PLAYER_OLD, 7), aria);
    EXPECT_EQ(objects.GetPlayerByName(u"Aria"), aria);
    // 70 is the connection key; players cannot be found by it.
    EXPECT_EQ(objects.GetPlayer(70), nullptr);
    // Character 7 is taken, so the newcomer is refused, and his name must not stay behind in the
    // name lookup.
    EXPECT_EQ(objects.AddPlayer(71, 7, u"Brin", 0, 0, "127.0.0.1"), nullptr);
    EXPECT_EQ(objects.GetPlayerByName(u"Brin"), nullptr);

    // A newer session of the name takes its record over; the older player's removal leaves it alone.
    cPlayer* again = objects.AddPlayer(72, 8, u"Aria", 0, 0, "127.0.0.1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(objects.GetPlayerByName(u"Aria"), again);
    EXPECT_TRUE(objects.RemovePlayer(7));
    EXPECT_FALSE(objects.RemovePlayer(7));
    EXPECT_EQ(objects.GetPlayer(7), nullptr);
    EXPECT_EQ(objects.GetPlayerByName(u"Aria"), again);
    EXPECT_TRUE(objects.RemovePlayer(8));
    EXPECT_EQ(objects.GetPlayerByName(u"Aria"), nullptr);
    // Both players have gone back to the pool.
    EXPECT_EQ(objects.Pool<cPlayer>()->GetBusyCount(), 0u);
}

TEST_F(ObjectManagerTest, PlayerIsInTheWorldFromGridEntryToGridExit)
{
    cSendRecorder sent;
    cPlayer* player = objects.AddPlayer(70, 7, u"Aria", 0, 0, "127.0.0.1");
    ASSERT_NE(player, nullptr);
    player->SetPosition(6000.0f, 6000.0f);
    EXPECT_FALSE(player->IsGameIn());
    ASSERT_TRUE(grid.AddPlayer(player));
    EXPECT_TRUE(player->IsGameIn());
    ASSERT_FALSE(sent.sent.empty());
    EXPECT_EQ(sent.sent.front().key, 70u);
    EXPECT_EQ(sent.sent.front().payload.size(), 6u + 22u * 7u); // the NPC list of map 1
    // A second entry is refused while the player is on the grid, and so is a second exit once he
    // has left.
    EXPECT_FALSE(grid.AddPlayer(player));
    EXPECT_TRUE(grid.RemovePlayer(player));
    EXPECT_FALSE(player->IsGameIn());
    EXPECT_FALSE(grid.RemovePlayer(player));
}

TEST_F(ObjectManagerTest, GatheringIdsRunFromOneAndARefusedPointUsesItsIdUp)
{
    cAIManager ai;
    ASSERT_TRUE(ai.Init(0));
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        float x, y;
        std::uint32_t id; // 0: refused
    };
    // Map 1's side is 51,200 units.
    const Case cases[] = {
        {"the first id is 1", 1, 6000.0f, 6000.0f, 1},
        {"x below the map", 1, -1.0f, 6000.0f, 0},
        {"the side's end is on the map", 2, 51200.0f, 51200.0f, 3},
        {"y beyond the side", 1, 6000.0f, 51201.0f, 0},
        {"an unknown kind", 99, 6000.0f, 6000.0f, 0},
        {"refused ids are never handed out again", 1, 6100.0f, 6000.0f, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cGathering* gathering = objects.AddGathering(1001, c.kind, 1, c.x, c.y, 0.5f, 2.0f);
        if (c.id == 0)
        {
            EXPECT_EQ(gathering, nullptr);
            continue;
        }
        ASSERT_NE(gathering, nullptr);
        EXPECT_EQ(gathering->GetObjectId(), c.id);
        EXPECT_EQ(objects.GetObject(eOBJECTTYPE_GATHERING, c.id), gathering);
        EXPECT_EQ(gathering->GetRegenKey(), 1001u);
        EXPECT_EQ(gathering->GetDirection(), 0.5f);
        EXPECT_EQ(gathering->GetReach(), 160000.0f);
    }
    // Id 2 was used up by a refused point, and no object may be found under it.
    EXPECT_EQ(objects.GetGathering(2), nullptr);
    EXPECT_TRUE(objects.RemoveGathering(1));
    EXPECT_EQ(objects.GetGathering(1), nullptr);
}
