// A portal on the real programs: a bot next to the cave gate of map 1 takes it, is sent the map change, enters the
// world again and stands at the cave's entrance on map 2; a bot waiting there sees it arrive, and a bot left behind
// on map 1 sees it leave.
#include <cmath>
#include <cstring>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/MapChangeKit.h"
#include "tools/worldclient/WalkKit.h"

namespace
{
// The sample content's cave gate (data/Script/Resource/MapChangePos.txt): portal 100101 on map 1 at (19200, 9000)
// leads to arrival point 200201 on map 2 at (4000, 4000), spread over 100 units.
constexpr std::uint32_t CAVE_GATE = 100101;
constexpr std::uint16_t MEADOW = 1, CAVES = 2;
constexpr float GATE_X = 19200.0f, GATE_Y = 9000.0f;
constexpr float ARRIVAL_X = 4000.0f, ARRIVAL_Y = 4000.0f, ARRIVAL_RANGE = 100.0f;

class PortalRun : public WorldProgramsRun
{
protected:
    PortalRun()
    {
        mChannel = 23;
        // Players: a game master would enter hidden and not be seen.
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
    }

    // Account `suffix` into the world with a new character standing on `map` at (x, y).
    InWorld EnterAt(const std::string& suffix, const std::u16string& name, std::uint16_t map, float x, float y)
    {
        return EnteredWorld(suffix, name, mChannel,
                            [&](std::int32_t character) { PlaceCharacter(character, map, x, y); });
    }
};
} // namespace

TEST_F(PortalRun, ABotTakesThePortalAndIsSeenLeavingAndArriving)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    InWorld waiting = EnterAt("b", TaggedName(u"Pb"), CAVES, ARRIVAL_X, ARRIVAL_Y);
    ASSERT_TRUE(waiting.bot) << world.Console();
    InWorld behind = EnterAt("c", TaggedName(u"Pc"), MEADOW, GATE_X - 300.0f, GATE_Y);
    ASSERT_TRUE(behind.bot) << world.Console();
    InWorld traveller = EnterAt("a", TaggedName(u"Pa"), MEADOW, GATE_X - 50.0f, GATE_Y);
    ASSERT_TRUE(traveller.bot) << world.Console();
    const auto travellerIdx = static_cast<std::uint32_t>(traveller.characterIdx);

    cWalkKit there(waiting.bot->Client(), ARRIVAL_X, ARRIVAL_Y);
    cWalkKit here(behind.bot->Client(), GATE_X - 300.0f, GATE_Y);
    ASSERT_TRUE(here.WaitUntil([&] { return here.Others().contains(travellerIdx); }, 10'000))
        << behind.bot->LastError();
    EXPECT_TRUE(here.Others().at(travellerIdx).inSight);
    there.Drain();
    EXPECT_FALSE(there.Others().contains(travellerIdx)) << "map 2 does not see map 1";

    // Through the gate: the move's own record names the new map and place, and the bot is in the world again.
    const auto moved = mapchange::TakePortal(*traveller.bot, CAVE_GATE);
    ASSERT_TRUE(moved) << traveller.bot->LastError() << "\n" << world.Console();
    const std::uint16_t map = moved->map;
    const float x = moved->x, y = moved->y;
    EXPECT_EQ(map, CAVES);
    EXPECT_LE(std::hypot(x - ARRIVAL_X, y - ARRIVAL_Y), ARRIVAL_RANGE * std::sqrt(2.0f)) << x << "," << y;

    // The bot waiting at the arrival point sees it come; the one left on map 1 sees it go.
    ASSERT_TRUE(there.WaitUntil(
        [&] { return there.Others().contains(travellerIdx) && there.Others().at(travellerIdx).inSight; }, 10'000))
        << waiting.bot->LastError();
    EXPECT_EQ(there.Others().at(travellerIdx).appeared, 1u);
    ASSERT_TRUE(here.WaitUntil([&] { return !here.Others().at(travellerIdx).inSight; }, 10'000))
        << behind.bot->LastError();
    EXPECT_EQ(here.Others().at(travellerIdx).left, 1u);

    // The new place is kept: the database holds map 2 once the character leaves the world.
    for (InWorld* in : {&traveller, &waiting, &behind})
        in->bot->Client().Frames().Disconnect();
    world.Signal(SIGTERM);
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    EXPECT_EQ(QueryRows(gameDb, "SELECT 1 FROM TB_CHARACTER WHERE map_idx = 2 AND character_idx = " +
                                    std::to_string(travellerIdx)),
              1);
}
