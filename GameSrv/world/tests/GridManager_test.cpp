/*
 * Checks which objects see each other on a grid of map cells, and who is collected for a
 * broadcast. Each test places objects built by Make, adds them to a grid and then reads the
 * recorded sight events or the collected ids and connections. Adding, removing and resending take
 * effect at once, while a moved object keeps its old cell until a Process pass checks it.
 * Positions are therefore chosen around the 1600-wide cells, and ticks around the 100 ms between
 * two checks of one object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/tests/WorldTestObjects.h"
#include "common/IoContextPool.h"

namespace
{
// The fixture owns the objects, and the grid is given raw pointers to them. An object a test has
// added must therefore stay in the list for as long as that test uses the grid.
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event list is global and outlives a test, so without this the counts would include
        // sightings left by the test before.
        gSightEvents.clear();
        // With 2 as its first argument the grid splits a map into cells. Tests that need a whole
        // map as a single cell build their own grid with 1.
        ASSERT_TRUE(grid.Init(2, 0));
    }
    // Builds an object and keeps it, but does not place it on the grid; the test does that with
    // the Add call for its type. The reference stays valid when the list grows, since only the
    // owning pointers move.
    cTestObject& Make(std::uint8_t type, std::uint16_t map, float x, float y)
    {
        // Ids start at 1 and run on across all types, so an NPC and a player never share one and
        // Events can match by id alone. The third object made, for instance, gets id 3 and 103 as
        // its last argument.
        const auto id = static_cast<std::uint32_t>(objects.size() + 1);
        objects.push_back(std::make_unique<cTestObject>(type, id, map, x, y, 100 + id));
        return *objects.back();
    }
    // Sight events of one object towards one viewer.
    static std::size_t Events(const cBaseObject& object, const cBaseObject& viewer, bool appear)
    {
        // Counting, rather than looking for one match, lets a test catch a sighting sent twice as
        // well as one not sent.
        return static_cast<std::size_t>(std::count_if(gSightEvents.begin(), gSightEvents.end(), [&](const SightEvent& e) {
            return e.objectId == object.GetObjectId() && e.viewerId == viewer.GetObjectId() && e.appear == appear;
        }));
    }
    // Turns the collected bytes back into connections, sorted so that tests can compare them
    // whatever order the cells were walked in. The used count must be a whole multiple of the
    // connection size: the vector is sized by division, but all the used bytes are copied.
    static std::vector<SOCKET> Handles(const std::vector<std::uint8_t>& buffer, std::uint32_t used)
    {
        std::vector<SOCKET> handles(used / sizeof(SOCKET));
        std::memcpy(handles.data(), buffer.data(), used);
        std::sort(handles.begin(), handles.end());
        return handles;
    }

    // Declared before the grid, so it is constructed first and destroyed after it.
    cPlayerWorldPort playerPort;
    cGridManager grid;
    std::vector<std::unique_ptr<cTestObject>> objects;
};
} // namespace

TEST_F(GridTest, CellIndexesFollowTheMapsAndTheScale)
{
    // A cell includes its upper border: 1600.0 is still column 0, 1600.1 is column 1, and 3200.0
    // is again column 1. Positions on exact multiples in the tests below thus fall in the lower
    // cell.
    EXPECT_EQ(grid.GetCellOf(1, 1600.0f, 0.0f), 0);
    EXPECT_EQ(grid.GetCellOf(1, 1600.1f, 0.0f), 1);
    EXPECT_EQ(grid.GetCellOf(1, 3200.0f, 0.0f), 1);
    // Each map takes 32 rows of 32 cells, so map 2 begins at 1024, and one step down in y adds 32.
    EXPECT_EQ(grid.GetCellOf(2, 0.0f, 0.0f), 1024);
    EXPECT_EQ(grid.GetCellOf(1, 0.0f, 1700.0f), 32);
    // Past the map's last column the position is off the grid, not in the next row.
    EXPECT_EQ(grid.GetCellOf(1, 51300.0f, 0.0f), -1);
    // The add must report a map the grid does not cover, here 23, instead of placing the monster
    // somewhere.
    EXPECT_FALSE(grid.AddMonster(&Make(eOBJECTTYPE_MONSTER, 23, 10.0f, 10.0f)));
    cGridManager rooms;
    ASSERT_TRUE(rooms.Init(1, 0));
    // In whole-map mode x = 40000 does not choose a column: the result is map 3's base, 2048, plus
    // 33, which is row 1, column 1.
    EXPECT_EQ(rooms.GetCellOf(3, 40000.0f, 100.0f), 2 * 1024 + 33);
    // Init refuses a first or second argument of 5 by returning false.
    EXPECT_FALSE(rooms.Init(5, 0));
    EXPECT_FALSE(rooms.Init(2, 5));
}

TEST_F(GridTest, DuplicateAddFailsAndKeepsOneNode)
{
    cTestObject& monster = Make(eOBJECTTYPE_MONSTER, 1, 5000.0f, 5000.0f);
    EXPECT_TRUE(grid.AddMonster(&monster));
    // The second add must not make another node: if it did, the single removal below would leave
    // one behind and the lookup after it would still find the monster.
    EXPECT_FALSE(grid.AddMonster(&monster));
    EXPECT_EQ(grid.GetMonster(monster.GetObjectId()), &monster);
    EXPECT_TRUE(grid.RemoveMonster(&monster));
    EXPECT_EQ(grid.GetMonster(monster.GetObjectId()), nullptr);
    EXPECT_FALSE(grid.RemoveMonster(&monster));
}

TEST_F(GridTest, MoveAcrossOneBorderLeavesThreeCellsAndEntersThree)
{
    // The player stands in column 4, since 8000 is that cell's upper border, and sees columns 3 to
    // 5. West at 6400 is in column 3, in sight; east at 11200 is in column 6, just out of it.
    cTestObject& player = Make(eOBJECTTYPE_PLAYER, 1, 8000.0f, 8000.0f);
    cTestObject& west = Make(eOBJECTTYPE_NPC, 1, 8000.0f - 1600.0f, 8000.0f);
    cTestObject& east = Make(eOBJECTTYPE_NPC, 1, 8000.0f + 3200.0f, 8000.0f);
    ASSERT_TRUE(grid.AddNpc(&west));
    ASSERT_TRUE(grid.AddNpc(&east));
    ASSERT_TRUE(grid.AddPlayer(&player));
    EXPECT_EQ(Events(west, player, true), 1u);
    EXPECT_EQ(Events(east, player, true), 0u);

    // At 9600 the player is in column 5 and sees columns 4 to 6. Column 3 drops out and column 6
    // comes in, three rows of each, while the six cells in common cause no events.
    player.MoveTo(8000.0f + 1600.0f, 8000.0f);
    grid.Process(1000);
    EXPECT_EQ(grid.GetLeavingCells().size(), 3u);
    EXPECT_EQ(grid.GetEnteringCells().size(), 3u);
    EXPECT_EQ(Events(west, player, false), 1u);
    EXPECT_EQ(Events(east, player, true), 1u);
    EXPECT_EQ(player.GetGridCell(), grid.GetCellOf(1, 9600.0f, 8000.0f));
    // The next check is 100 ms later: a move back within them is not seen yet.
    player.MoveTo(8000.0f, 8000.0f);
    // The check at 1000 makes the next one due at 1100, so 1050 is too early and 1101 is late
    // enough.
    grid.Process(1050);
    EXPECT_EQ(Events(east, player, false), 0u);
    grid.Process(1101);
    EXPECT_EQ(Events(east, player, false), 1u);
}

// A pass in which no check is due walks nothing; a player placed after a pass is still checked at the next one,
// before the others' checks fall due.
TEST_F(GridTest, APlayerPlacedBetweenPassesIsCheckedAtTheNext)
{
    // Both players start in column 4 with the NPC in column 6, so either sees it only after moving
    // one column east and being checked.
    cTestObject& first = Make(eOBJECTTYPE_PLAYER, 1, 8000.0f, 8000.0f);
    cTestObject& npc = Make(eOBJECTTYPE_NPC, 1, 8000.0f + 3200.0f, 8000.0f);
    ASSERT_TRUE(grid.AddNpc(&npc));
    ASSERT_TRUE(grid.AddPlayer(&first));
    grid.Process(1000);
    cTestObject& later = Make(eOBJECTTYPE_PLAYER, 1, 8000.0f, 8000.0f);
    ASSERT_TRUE(grid.AddPlayer(&later));
    EXPECT_EQ(Events(npc, later, true), 0u);
    later.MoveTo(8000.0f + 1600.0f, 8000.0f);
    // The pass at 1000 left the first player's check due at 1100. This pass must still run for the
    // newcomer, so a remembered next due time has to give way when a player is added.
    grid.Process(1050);
    EXPECT_EQ(Events(npc, later, true), 1u);
    EXPECT_EQ(later.GetGridCell(), grid.GetCellOf(1, 9600.0f, 8000.0f));
    // The first player's check falls due at 1100 still.
    first.MoveTo(8000.0f + 1600.0f, 8000.0f);
    grid.Process(1060);
    EXPECT_EQ(Events(npc, first, true), 0u);
    grid.Process(1101);
    EXPECT_EQ(Events(npc, first, true), 1u);
}

TEST_F(GridTest, WindowStopsAtTheMapsEdge)
{
    // Last column of row 0 of map 1, and the first cell of row 1 (a wrapping window would show it).
    cTestObject& player = Make(eOBJECTTYPE_PLAYER, 1, 51000.0f, 100.0f);
    // The player is in cell 31 and this NPC in cell 32. The numbers are neighbours but the places
    // are at opposite ends of the map, so a window built by adding 1 to the index would wrongly
    // include it.
    cTestObject& nextRow = Make(eOBJECTTYPE_NPC, 1, 100.0f, 1700.0f);
    cTestObject& nextMap = Make(eOBJECTTYPE_NPC, 2, 100.0f, 100.0f);
    ASSERT_TRUE(grid.AddNpc(&nextRow));
    ASSERT_TRUE(grid.AddNpc(&nextMap));
    ASSERT_TRUE(grid.AddPlayer(&player));
    // Empty means that the player was not shown to himself either.
    EXPECT_TRUE(gSightEvents.empty());
    EXPECT_FALSE(grid.IsInView(&player, &nextRow));
}

TEST_F(GridTest, HiddenPlayerIsNotShownButSeesOthers)
{
    cTestObject& other = Make(eOBJECTTYPE_PLAYER, 1, 5000.0f, 5000.0f);
    cTestObject& hidden = Make(eOBJECTTYPE_PLAYER, 1, 5100.0f, 5000.0f);
    hidden.SetHide(true);
    ASSERT_TRUE(grid.AddPlayer(&other));
    ASSERT_TRUE(grid.AddPlayer(&hidden));
    EXPECT_EQ(Events(hidden, other, true), 0u);
    EXPECT_EQ(Events(other, hidden, true), 1u);
    // A hidden player still counts as a viewer of the cells around him, because he has to receive
    // what happens there.
    EXPECT_EQ(grid.GetCellViewerCount(&other), 2);
    EXPECT_TRUE(grid.RemovePlayer(&hidden));
    // He was never shown to the other player, so his leaving must not send a disappearance.
    EXPECT_EQ(Events(hidden, other, false), 0u);
    EXPECT_EQ(grid.GetCellViewerCount(&other), 1);
    EXPECT_FALSE(grid.RemovePlayer(&hidden));
    std::vector<std::uint32_t> ids;
    grid.GetAroundPlayerList(&other, ids, false);
    // The list includes the player at its centre, and the removed one is gone from it.
    EXPECT_EQ(ids, std::vector<std::uint32_t>{other.GetObjectId()});
}

TEST_F(GridTest, RecipientsAroundOnTheMapAndAcrossMaps)
{
    // The first two share a cell, the third is far off on the same map, and the fourth has the
    // same coordinates on another map. They are made in ascending connection order, which is how
    // the expected lists are written.
    cTestObject& a = Make(eOBJECTTYPE_PLAYER, 1, 5000.0f, 5000.0f);
    cTestObject& near = Make(eOBJECTTYPE_PLAYER, 1, 6000.0f, 5000.0f);
    cTestObject& far = Make(eOBJECTTYPE_PLAYER, 1, 40000.0f, 40000.0f);
    cTestObject& elsewhere = Make(eOBJECTTYPE_PLAYER, 2, 5000.0f, 5000.0f);
    for (cTestObject* p : {&a, &near, &far, &elsewhere})
        ASSERT_TRUE(grid.AddPlayer(p));
    std::vector<std::uint8_t> buffer(128);
    std::uint32_t used = 0;
    EXPECT_EQ(grid.CollectAroundPlayers(&a, sizeof(SOCKET), buffer.data(), 128, used), 2 * sizeof(SOCKET));
    EXPECT_EQ(Handles(buffer, used), (std::vector<SOCKET>{a.GetConnectionHandle(), near.GetConnectionHandle()}));
    // The count is passed by reference and reset before each collection, so that each starts at
    // the front of the buffer.
    used = 0;
    grid.CollectAroundPlayersExcept(&a, sizeof(SOCKET), buffer.data(), 128, used);
    EXPECT_EQ(Handles(buffer, used), std::vector<SOCKET>{near.GetConnectionHandle()});
    used = 0;
    grid.CollectMapPlayers(&a, sizeof(SOCKET), buffer.data(), 128, used);
    EXPECT_EQ(Handles(buffer, used),
              (std::vector<SOCKET>{a.GetConnectionHandle(), near.GetConnectionHandle(), far.GetConnectionHandle()}));
    used = 0;
    // Leaves out both the object itself and the one named, so of the three players on map 1 only
    // the far one remains.
    grid.CollectMapPlayersExcept(&a, &near, sizeof(SOCKET), buffer.data(), 128, used);
    EXPECT_EQ(Handles(buffer, used), std::vector<SOCKET>{far.GetConnectionHandle()});
    used = 0;
    // When the excluded player is on another map nothing is collected at all, although two other
    // players stand on the first one's map.
    EXPECT_EQ(grid.CollectMapPlayersExcept(&a, &elsewhere, sizeof(SOCKET), buffer.data(), 128, used), 0u);
    // This object is never added to the grid. It collects nobody, even though two players stand
    // within the window of its position.
    cTestObject& gate = Make(8, 1, 5000.0f, 5000.0f);
    EXPECT_EQ(grid.CollectAroundPlayers(&gate, sizeof(SOCKET), buffer.data(), 128, used), 0u);
}

// A cell's members stay whole as players leave it in any order: the last one takes a leaver's place.
TEST_F(GridTest, PlayersLeavingACellInAnyOrderLeaveTheOthersCollected)
{
    cTestObject& a = Make(eOBJECTTYPE_PLAYER, 1, 5000.0f, 5000.0f);
    cTestObject& b = Make(eOBJECTTYPE_PLAYER, 1, 5010.0f, 5000.0f);
    cTestObject& c = Make(eOBJECTTYPE_PLAYER, 1, 5020.0f, 5000.0f);
    for (cTestObject* p : {&a, &b, &c})
        ASSERT_TRUE(grid.AddPlayer(p));
    const auto around = [&](cTestObject& of) {
        std::vector<std::uint8_t> buffer(128);
        std::uint32_t used = 0;
        grid.CollectAroundPlayers(&of, sizeof(SOCKET), buffer.data(), 128, used);
        return Handles(buffer, used);
    };
    const auto sorted = [](std::vector<SOCKET> handles) {
        std::sort(handles.begin(), handles.end());
        return handles;
    };
    // The first to come leaves first, then the last to come, and the first returns. The one who
    // stays must be collected correctly after each change.
    ASSERT_TRUE(grid.RemovePlayer(&a));
    EXPECT_EQ(around(b), sorted({b.GetConnectionHandle(), c.GetConnectionHandle()}));
    ASSERT_TRUE(grid.RemovePlayer(&c));
    EXPECT_EQ(around(b), std::vector<SOCKET>{b.GetConnectionHandle()});
    ASSERT_TRUE(grid.AddPlayer(&a));
    EXPECT_EQ(around(a), sorted({a.GetConnectionHandle(), b.GetConnectionHandle()}));
}

// Those listed around (by id, and by connection for a broadcast) come in the order of the cells' lists, newest
// first, through leaves from any place of a cell: callers that stop at a count reach the same ones.
TEST_F(GridTest, ThoseAroundAreListedInTheCellsOrderAfterLeavesAnywhere)
{
    std::vector<cTestObject*> players;
    for (int i = 0; i < 8; ++i)
    {
        // Even players stand in column 3 and odd ones in column 4, all in one row, so the viewer's
        // window covers two cells with four players each.
        players.push_back(&Make(eOBJECTTYPE_PLAYER, 1, 5000.0f + 1600.0f * static_cast<float>(i % 2), 5000.0f + i));
        ASSERT_TRUE(grid.AddPlayer(players.back()));
    }
    // Player 3 leaves from the middle of his cell's arrivals, 0 was the first into his and 7 the
    // last into his. With 0 back again, six remain.
    for (const int leaver : {3, 0, 7})
        ASSERT_TRUE(grid.RemovePlayer(players[static_cast<std::size_t>(leaver)]));
    ASSERT_TRUE(grid.AddPlayer(players[0]));
    cTestObject& viewer = *players[1];
    std::vector<std::uint32_t> walked;
    std::vector<SOCKET> walkedHandles;
    // The walk's position is kept in the grid, not by the caller, so one walk should be finished
    // before another is begun.
    for (cBaseObject* p = grid.GetFirstPlayer(&viewer, true); p != nullptr; p = grid.GetNextPlayer(true))
    {
        walked.push_back(p->GetObjectId());
        walkedHandles.push_back(p->GetConnectionHandle());
    }
    ASSERT_EQ(walked.size(), 6u);
    std::vector<std::uint32_t> listed;
    grid.GetAroundPlayerList(&viewer, listed, true);
    EXPECT_EQ(listed, walked);
    std::vector<std::uint8_t> buffer(256);
    std::uint32_t used = 0;
    grid.CollectAroundPlayers(&viewer, sizeof(SOCKET), buffer.data(), 256, used);
    // Copied directly rather than through Handles, which would sort away the order being compared.
    std::vector<SOCKET> collected(used / sizeof(SOCKET));
    std::memcpy(collected.data(), buffer.data(), used);
    EXPECT_EQ(collected, walkedHandles);
}

TEST_F(GridTest, CollectionStopsAtTheBuffersEnd)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(grid.AddPlayer(&Make(eOBJECTTYPE_PLAYER, 1, 5000.0f + i, 5000.0f)));
    std::vector<std::uint8_t> buffer(24, 0xEE);
    std::uint32_t used = 0;
    // Connections are written whole or not at all: two of 8 bytes fill 16, and a third would end
    // at 24, past the limit of 20. The buffer is larger than the limit given, so a write beyond it
    // would show in byte 16.
    EXPECT_EQ(grid.CollectAroundPlayers(objects.front().get(), sizeof(SOCKET), buffer.data(), 20, used), 16u);
    EXPECT_EQ(buffer[16], 0xEE);
}

TEST_F(GridTest, RadiusQueriesMeasureFromThePoint)
{
    // Exactly 300 from the point, which still counts as inside; the next one, at 301, does not.
    cTestObject& inside = Make(eOBJECTTYPE_MONSTER, 1, 5000.0f, 5300.0f);
    cTestObject& outside = Make(eOBJECTTYPE_MONSTER, 1, 5000.0f, 5301.0f);
    cTestObject& farCell = Make(eOBJECTTYPE_MONSTER, 1, 9000.0f, 5000.0f);
    for (cTestObject* m : {&inside, &outside, &farCell})
        ASSERT_TRUE(grid.AddMonster(m));
    std::vector<std::uint32_t> ids;
    grid.GetMonstersInRadius(5000.0f, 5000.0f, 1, 300.0f, ids);
    EXPECT_EQ(ids, std::vector<std::uint32_t>{inside.GetObjectId()});
}

TEST_F(GridTest, WholeMapIsOneCellWithoutPositions)
{
    cGridManager rooms;
    ASSERT_TRUE(rooms.Init(1, 0));
    // With cells 1600 wide these two would be far out of sight. As one cell, the map shows each to
    // the other however far apart they are.
    cTestObject& a = Make(eOBJECTTYPE_PLAYER, 1, 100.0f, 100.0f);
    cTestObject& b = Make(eOBJECTTYPE_PLAYER, 1, 50000.0f, 50000.0f);
    ASSERT_TRUE(rooms.AddPlayer(&a));
    ASSERT_TRUE(rooms.AddPlayer(&b));
    EXPECT_EQ(Events(a, b, true), 1u);
    EXPECT_EQ(Events(b, a, true), 1u);
}

TEST_F(GridTest, WalksOverTheWindowsPlayersAndMonsters)
{
    cTestObject& centre = Make(eOBJECTTYPE_MONSTER, 1, 5000.0f, 5000.0f);
    cTestObject& seen = Make(eOBJECTTYPE_PLAYER, 1, 6000.0f, 5000.0f);
    cTestObject& hidden = Make(eOBJECTTYPE_PLAYER, 1, 5000.0f, 6000.0f);
    cTestObject& far = Make(eOBJECTTYPE_PLAYER, 1, 20000.0f, 5000.0f);
    hidden.SetHide(true);
    ASSERT_TRUE(grid.AddMonster(&centre));
    for (cTestObject* p : {&seen, &hidden, &far})
        ASSERT_TRUE(grid.AddPlayer(p));
    std::vector<cBaseObject*> visible, all;
    // The flag says whether hidden players are included, and must be the same for the first and
    // next calls of a walk.
    for (cBaseObject* p = grid.GetFirstPlayer(&centre, false); p != nullptr; p = grid.GetNextPlayer(false))
        visible.push_back(p);
    for (cBaseObject* p = grid.GetFirstPlayer(&centre, true); p != nullptr; p = grid.GetNextPlayer(true))
        all.push_back(p);
    EXPECT_EQ(visible, std::vector<cBaseObject*>{&seen});
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(grid.GetFirstMonster(&seen), &centre);
    // Continues the walk begun by the line above and ends it with null, as the window holds one
    // monster.
    EXPECT_EQ(grid.GetNextMonster(), nullptr);
    EXPECT_EQ(grid.GetFirstMonster(&far), nullptr);
}

TEST_F(GridTest, CollectsIntoTheSendFunctionsListContext)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(grid.AddPlayer(&Make(eOBJECTTYPE_PLAYER, 1, 5000.0f + i, 5000.0f)));
    char bytes[24] = {};
    PerIoContext list{};
    list.buffer = bytes;
    list.length = 20;
    // Two bytes are already taken, as if by a header, and the connections must follow them. Two
    // fit, ending at 18; a third would end at 26, past the length of 20.
    list.offset = 2;
    grid.CollectAroundPlayers(objects.front().get(), &list);
    EXPECT_EQ(list.offset, 18u);
    EXPECT_EQ(bytes[18], 0);
}

TEST_F(GridTest, HidingAndShowingAgainResendsToTheWindowOnly)
{
    cTestObject& master = Make(eOBJECTTYPE_PLAYER, 1, 5000.0f, 5000.0f);
    // One column and one row away, so in sight across the corner; the far player is two columns
    // off.
    cTestObject& near = Make(eOBJECTTYPE_PLAYER, 1, 6500.0f, 6500.0f);
    cTestObject& far = Make(eOBJECTTYPE_PLAYER, 1, 9000.0f, 5000.0f);
    for (cTestObject* p : {&master, &near, &far})
        ASSERT_TRUE(grid.AddPlayer(p));
    EXPECT_TRUE(grid.IsInView(&master, &near));
    EXPECT_FALSE(grid.IsInView(&master, &far));
    gSightEvents.clear();
    // A 1 takes the player out of others' sight and a 0 shows him again. The total of two events
    // below proves that neither he nor the far player was sent anything.
    grid.ResendSight(&master, 1);
    grid.ResendSight(&master, 0);
    EXPECT_EQ(Events(master, near, false), 1u);
    EXPECT_EQ(Events(master, near, true), 1u);
    EXPECT_EQ(gSightEvents.size(), 2u);
}

// When more checks fall due together than a pass makes (a quarter of the nodes), the rest wait for the next passes,
// which begin where the last stopped: with every node due at every pass, each is still checked once in four.
TEST_F(GridTest, ChecksDueTogetherSpreadOverPassesAndEveryNodeHasItsTurn)
{
    constexpr int count = 1200; // a pass checks 300
    std::vector<cTestObject*> players;
    for (int i = 0; i < count; ++i)
    {
        // Thirty columns by forty rows, with x in the middle of a cell. A shift of 1600 then
        // changes every player's column by exactly one, and the last, at 47200, still stays on the
        // map.
        const float x = static_cast<float>(i % 30) * 1600.0f + 800.0f, y = static_cast<float>(i / 30) * 1200.0f + 800.0f;
        players.push_back(&Make(eOBJECTTYPE_PLAYER, 1, x, y));
        ASSERT_TRUE(grid.AddPlayer(players.back()));
    }
    gSightEvents.clear();
    const auto shiftAll = [&](float dx) {
        for (cTestObject* player : players)
            player->MoveTo(player->GetX() + dx, player->GetY());
    };
    // Counts the players whose stored cell matches their position. A shift makes all of them
    // stale, so the count grows only as passes check them.
    const auto placedWhereTheyAre = [&] {
        return std::count_if(players.begin(), players.end(), [&](const cTestObject* player) {
            return player->GetGridCell() == grid.GetCellOf(1, player->GetX(), player->GetY());
        });
    };
    shiftAll(1600.0f);
    // The passes are 1 ms apart, so those checked at 1000 are not due again before 1100 and each
    // pass takes 300 new ones.
    const std::vector<std::pair<std::uint64_t, long>> afterEachPass{{1000, 300}, {1001, 600}, {1002, 900}, {1003, 1200}};
    for (const auto& [tick, placed] : afterEachPass)
    {
        grid.Process(tick);
        EXPECT_EQ(placedWhereTheyAre(), placed) << "after the pass at " << tick;
    }
    grid.Process(1004);
    EXPECT_EQ(placedWhereTheyAre(), count);

    // Every pass 200 ms apart: every node is due at each, the first cells' ones too.
    shiftAll(-1600.0f);
    // Here the players already checked are due again each time. If every pass began at the first
    // node, the same 300 would be checked four times and the other 900 would stay stale.
    for (std::uint64_t tick : {2000, 2200, 2400, 2600})
        grid.Process(tick);
    EXPECT_EQ(placedWhereTheyAre(), count);
    EXPECT_FALSE(gSightEvents.empty());
}
