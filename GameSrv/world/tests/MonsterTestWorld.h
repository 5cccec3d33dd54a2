/*
 * Gives each test a world built from real tables and managers, with its outside influences
 * replaced by fixture members. SetUp switches to the data folder, loads the tables, then points
 * the process-wide log sink, clock and generator at the fixture; TearDown puts the old ones back.
 * Tests fill that world through AddPlayer and Place, steer it through now, randoms and
 * gThreatBonus, and read the results from log, gBroadcasts and the objects themselves. The two
 * globals exist because the monster and player subclasses have no link to the fixture.
 */
#pragma once
// The world a monster test runs in: the sample content's tables, navigation fields, grid and object manager,
// plus a test zone (5) of map 1 whose regeneration file the test writes; an injected clock and generator; a
// monster whose broadcasts are recorded; players whose threat bonus the test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "common/FileSystem.h"
#include "common/tests/TempFolder.h"
#include "common/tests/TestPaths.h"

inline constexpr std::uint8_t TEST_ZONE = 5;
inline constexpr std::uint32_t TEST_MONSTER = 1001;

// The payload is copied out of the sender's buffer, so a test can still read it after the sending
// call has returned.
struct Broadcast
{
    char scope; // 'a' around, 'e' around except, 'm' map
    std::vector<std::uint8_t> payload;
};

// Shared by all recording monsters of the process, so entries appear in sending order whichever
// monster sent them.
inline std::vector<Broadcast> gBroadcasts;
// Threat bonus (status 25) by player id: {flat, percent}.
inline std::map<std::uint32_t, std::pair<float, float>> gThreatBonus;

class cRecordingMonster : public cMonster
{
public:
    using cMonster::SetPositionAndSpawn;

protected:
    void SendAround(const void* payload, std::uint32_t length) override { Record('a', payload, length); }
    void SendAroundExcept(const void* payload, std::uint32_t length) override { Record('e', payload, length); }
    void SendMap(const void* payload, std::uint32_t length) override { Record('m', payload, length); }

private:
    static void Record(char scope, const void* payload, std::uint32_t length)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        gBroadcasts.push_back({scope, std::vector<std::uint8_t>(bytes, bytes + length)});
    }
};

// The bonus lives in gThreatBonus rather than in a member, which keeps the object the size the
// assertion below demands. Indexes other than 25 answer 0, whatever cPlayer would have computed.
class cBonusPlayer : public cPlayer
{
public:
    float GetStatusPlus(std::uint32_t index) const override { return index == 25 ? Bonus().first : 0.0f; }
    float GetStatusPer(std::uint32_t index) const override { return index == 25 ? Bonus().second : 0.0f; }

private:
    std::pair<float, float> Bonus() const
    {
        auto found = gThreatBonus.find(GetObjectId());
        return found != gThreatBonus.end() ? found->second : std::pair<float, float>{};
    }
};
static_assert(sizeof(cBonusPlayer) == sizeof(cPlayer));

class cBonusObjectManager : public cObjectManager
{
protected:
    // The object manager obtains its players through this hook, so those made by AddPlayer read
    // their threat bonus from the test's map.
    cBaseObject* NewPlayer() override { return new cBonusPlayer; }
};

class MonsterWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Globals outlive a fixture, so what the previous test left is dropped before anything can
        // be recorded.
        gBroadcasts.clear();
        gThreatBonus.clear();
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        ASSERT_TRUE(stages.Load());
        ASSERT_TRUE(skills.Load());
        ASSERT_TRUE(grid.Init(2, 0));
        ASSERT_TRUE(objects.Init(0));
        ASSERT_TRUE(ai.Init(0));
        // The view is copied into a string because the logged text need not outlive the call.
        mOldLog = SetLogSink([this](std::string_view line) {
            log.emplace_back(line);
            return true;
        });
        // The clock reads the member at each call, so a test moves time by assigning now.
        mOldClock = SetMonsterClock([this] { return now; });
        // Draws come from the front of the queue, and an empty queue gives 0: with {0, 1} the
        // results are 0, 1, 0, 0 and so on. Draws made on an empty queue are counted as well.
        mOldRandom = SetMonsterRandom([this] {
            ++randomCalls;
            if (randoms.empty())
                return 0;
            const int value = randoms.front();
            randoms.pop_front();
            return value;
        });
    }
    void TearDown() override
    {
        // The grid holds pointers to fixture members, so they leave it before the managers are
        // released. The three callbacks capture this and must be replaced before the fixture is
        // destroyed.
        RemovePlaced();
        SetMonsterRandom(mOldRandom);
        SetMonsterClock(mOldClock);
        SetLogSink(mOldLog);
        objects.Release();
        std::filesystem::current_path(mPrevious);
    }

    // Writes the test zone's regeneration and movement-pattern files (rows as the files hold them) and loads
    // them.
    void LoadTestZone(const std::string& regenRows, const std::string& patternRows = "")
    {
        const std::filesystem::path resource = mZoneFolder.Path() / "Script" / "Resource";
        std::filesystem::create_directories(resource);
        // The temporary stream closes at the end of the statement, so the rows are on disk before
        // LoadZone reads them.
        std::ofstream(resource / "MonsterRegen1_5.txt") << regenRows;
        std::ofstream(resource / "monsterpattern1_5.txt") << patternRows;
        const std::filesystem::path data = std::filesystem::current_path();
        std::filesystem::current_path(mZoneFolder.Path());
        ASSERT_TRUE(MONSTERTABLE->LoadZone(1, TEST_ZONE)) << MONSTERTABLE->GetLoadError();
        std::filesystem::current_path(data);
    }

    // A registered player in the world at a position of map 1.
    cPlayer* AddPlayer(std::uint32_t id, float x, float y)
    {
        // The first argument and the connection handle are both 500 + id, so player 11 has 511 for
        // both. The result is null if either the object manager or the grid refuses, so callers
        // check it.
        cPlayer* player = objects.AddPlayer(500 + id, id, u"Tester", 0, 0, "127.0.0.1");
        if (player == nullptr)
            return nullptr;
        player->SetConnectionHandle(500 + id); // the member index: a recorder sees one number for the player
        player->SetPosition(x, y);
        return grid.AddPlayer(player) ? player : nullptr;
    }

    // A monster of the sample kind standing at a point of map 1, in the grid.
    void Place(cRecordingMonster& monster, std::uint32_t id, float x, float y)
    {
        // A failed assertion returns from this function but not from the calling test. The monster
        // enters mPlaced after the grid has accepted it, so RemovePlaced asks for the removal of
        // monsters that really went in.
        ASSERT_TRUE(monster.Init(id, TEST_MONSTER, 0, 1, 0));
        monster.SetPositionAndSpawn(x, y);
        monster.Movement().SetPathFinder(ai.GetPathFinder(1));
        ASSERT_TRUE(grid.AddMonster(&monster));
        mPlaced.push_back(&monster);
    }
    void RemovePlaced()
    {
        for (cMonster* monster : mPlaced)
            grid.RemoveMonster(monster);
        mPlaced.clear();
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path mPrevious;
    cTempFolder mZoneFolder{"monsterzone"};
    cMemoryPool memory;
    cFileSystem files;
    cTakeDamagePool takeDamage;
    cStageScript stages;
    cSkillScript skills;
    cPlayerWorldPort players;
    cGridManager grid;
    cBonusObjectManager objects;
    cAIManager ai;
    std::vector<std::string> log;
    std::uint64_t now = 100000;
    std::deque<int> randoms;
    std::uint32_t randomCalls = 0;
    std::vector<cMonster*> mPlaced;
    // Declared after the managers, so the monsters are constructed later and destroyed earlier
    // than the objects they work with.
    cRecordingMonster monsters[3];

private:
    LogSink mOldLog;
    std::function<std::uint64_t()> mOldClock;
    std::function<int()> mOldRandom;
};
