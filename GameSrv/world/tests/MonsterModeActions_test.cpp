// What a monster's mode places around it (totems, gathering points), the room groups it calls, and the automatic
// anti-macro check's trial monster.
#include <memory>
#include <optional>

#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/data/TrapSkillScript.h"
#include "GameSrv/protocol/TotemProtocol.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/ThemeRoomPort.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
// The goblin totemist: entering its fight it plants a frost totem (trap 1) against the players every ten seconds,
// drops two herb patches, and calls the room's group 1 three times (first after 2 s, then every 3 s).
constexpr std::uint32_t TOTEMIST = 1015;
constexpr std::uint32_t FROST_TOTEM = 1;
constexpr std::uint32_t HERB_PATCH = 1;
// The monster list's only candidate of the automatic check.
constexpr std::uint32_t WATCHER_IMP = 1016;
constexpr ObjectKey PLAYER{eOBJECTTYPE_PLAYER, 11};

// A room on map 1 whose zone is the test zone.
class cRoomOnMapOne : public cThemeRoomPort
{
public:
    bool AllowMonster(std::uint16_t) override { return true; }
    void MonsterCombat(std::uint16_t, const cModeAgent&, bool) override {}
    void MonsterDied(std::uint16_t, const cModeAgent&) override {}
    std::optional<std::uint8_t> RoomZone(std::uint16_t map) override
    {
        return map == 1 ? std::optional<std::uint8_t>(TEST_ZONE) : std::nullopt;
    }
    cRoomGatherings* RoomGatherings(std::uint16_t) override { return nullptr; }
    void CancelEntry(cPlayer&) override {}
};

// Channel 1 of its server: the room's group keys are 1000 + the group number.
class cChannelOneMonster : public cRecordingMonster
{
protected:
    std::uint32_t GetServerChannel() const override { return 1; }
};

class MonsterModeActions : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        // After the AI manager's start, which finds no gathering table then and so builds no field respawns.
        traps = std::make_unique<cTrapSkillScript>();
        gatherings = std::make_unique<cGatheringScript>();
        ASSERT_TRUE(traps->Load());
        ASSERT_TRUE(gatherings->Load());
        player = AddPlayer(11, 12100.0f, 12000.0f);
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override
    {
        grid.RemovePlayer(player);
        MonsterWorld::TearDown();
    }

    // A monster of the object manager (the totems find their owner there) standing at 12000, 12000 of map 1.
    cMonster* Spawn(std::uint32_t kind)
    {
        const std::uint32_t id = ai.QuestAddMonster(1, 12000.0f, 12000.0f, kind, 0);
        return id != 0 ? objects.GetMonster(id) : nullptr;
    }
    const cTotem* Totem(std::uint32_t id) const
    {
        return static_cast<const cTotem*>(objects.GetObject(eOBJECTTYPE_TOTEM, id));
    }

    std::unique_ptr<cTrapSkillScript> traps;
    std::unique_ptr<cGatheringScript> gatherings;
    cPlayer* player = nullptr;
};
} // namespace

TEST_F(MonsterModeActions, EnteringTheModePlacesItsTotemAndGatheringPointsAndTheTotemAgainEachInterval)
{
    cMonster* totemist = Spawn(TOTEMIST);
    ASSERT_NE(totemist, nullptr);
    totemist->AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT); // into the fight: mode 0
    ASSERT_EQ(totemist->Modes().GetCurrentMode()->mModeId, 0);

    const cTotem* first = Totem(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetOwnerKey() == totemist->GetObjectKey());
    MsgTotemAppear appear{};
    first->BuildAppear(0, appear);
    EXPECT_EQ(appear.trapId, FROST_TOTEM);
    EXPECT_TRUE(grid.IsInView(const_cast<cTotem*>(first), player)); // placed where the player sees it
    EXPECT_EQ(Totem(2), nullptr);

    const std::vector<std::uint32_t> points = totemist->GetSpawnedGatherings();
    ASSERT_EQ(points.size(), 2u);
    for (const std::uint32_t id : points)
    {
        const cGathering* point = objects.GetGathering(id);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->GetMapIndex(), 1);
        const float dx = point->GetX() - 12000.0f, dy = point->GetY() - 12000.0f;
        EXPECT_LE(dx * dx + dy * dy, 200.0f * 200.0f); // within the record's spread
    }

    // The totem repeats every ten seconds of the fight; the gathering points are placed once.
    totemist->Modes().ProcessMode(16, now + 10'000);
    EXPECT_EQ(Totem(2), nullptr);
    totemist->Modes().ProcessMode(16, now + 10'001);
    EXPECT_NE(Totem(2), nullptr);
    EXPECT_EQ(totemist->GetSpawnedGatherings().size(), 2u);

    // The fight dropped: the points it spawned go with it.
    totemist->ClearCombatData(1);
    EXPECT_TRUE(totemist->GetSpawnedGatherings().empty());
    for (const std::uint32_t id : points)
        EXPECT_FALSE(grid.RemoveGathering(objects.GetGathering(id))); // off the grid already
}

TEST_F(MonsterModeActions, ACallBringsTheRoomGroupThreeTimesAtItsDelays)
{
    // Group 1 of the test zone's map 1 (key 1001): two scouts.
    LoadTestZone("1 {\t0\t0\t0\t30000\t0\t0\t0\n"
                 "\t1005\t12300\t12000\t0\t0\t0\t0\t0\n"
                 "\t1005\t12000\t12300\t0\t0\t0\t0\t0\n"
                 "}\n");
    cRoomOnMapOne room;
    cChannelOneMonster totemist;
    ASSERT_TRUE(totemist.Init(900, TOTEMIST, 0, 1, 0));
    totemist.SetPositionAndSpawn(12000.0f, 12000.0f);
    totemist.Movement().SetPathFinder(ai.GetPathFinder(1));
    ASSERT_TRUE(grid.AddMonster(&totemist));
    mPlaced.push_back(&totemist);
    totemist.AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT);
    ASSERT_TRUE(totemist.IsInCombat());

    struct Step
    {
        std::uint64_t at;
        std::size_t called; // monsters of the mode after the step
    };
    const Step steps[] = {{now + 2'000, 0}, {now + 2'001, 2}, {now + 5'001, 2},
                          {now + 5'002, 4}, {now + 8'003, 6}, {now + 30'000, 6}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.at - now);
        totemist.Modes().ProcessMode(16, step.at);
        EXPECT_EQ(totemist.GetSummonListSet()[0].size(), step.called);
    }
    for (const std::uint32_t id : totemist.GetSummonListSet()[0])
    {
        const cMonster* scout = objects.GetMonster(id);
        ASSERT_NE(scout, nullptr);
        EXPECT_EQ(scout->GetMonsterInfo()->mMonsterIdx, 1005u);
        EXPECT_EQ(scout->GetSummoner(), totemist.GetObjectId());
    }
    totemist.ClearCombatData(0);
}

TEST_F(MonsterModeActions, WithoutARoomACallBringsNobody)
{
    cMonster* totemist = Spawn(TOTEMIST);
    ASSERT_NE(totemist, nullptr);
    totemist->AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT);
    totemist->Modes().ProcessMode(16, now + 2'001);
    EXPECT_TRUE(totemist->GetSummonListSet()[0].empty());
}

// The automatic check falls due two hours after the first hunt: a character who hunted within the last ten
// seconds meets a trial monster of the candidate list beside him, except on map 1; one who did not is looked at
// again ten seconds later.
TEST_F(MonsterModeActions, TheAutomaticCheckSendsTheTrialMonsterToAHuntingCharacter)
{
    struct Case
    {
        const char* name;
        std::uint16_t map;
        std::uint32_t huntedBefore; // ms before the check
        bool summoned;
    } cases[] = {
        {"hunting", 2, 10'000, true},
        {"idle for more than ten seconds", 2, 10'001, false},
        {"on the first map", 1, 0, false},
    };
    std::uint32_t clock = 0;
    const PlayerClock previous = SetPlayerClock([&clock] { return clock; });
    std::uint32_t nextId = 1, hunterId = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cPlayer* hunter = objects.AddPlayer(500 + hunterId, hunterId, u"Hunter", 0, 0, "127.0.0.1");
        ++hunterId;
        ASSERT_NE(hunter, nullptr);
        hunter->Character().SetLoginPosition(c.map, 12000.0f, 12000.0f);
        clock = 1'000;
        hunter->Trial().NoteHuntingAction(); // the check is due at 7,201,000
        const std::uint32_t due = clock + 7'200'000;
        clock = due + 1 - c.huntedBefore;
        hunter->Trial().NoteHuntingAction();
        hunter->Trial().AutoCheck(due);
        EXPECT_EQ(objects.GetMonster(nextId), nullptr); // not before its time has passed
        hunter->Trial().AutoCheck(due + 1);
        const cMonster* trial = objects.GetMonster(nextId);
        ASSERT_EQ(trial != nullptr, c.summoned);
        if (trial != nullptr)
        {
            EXPECT_EQ(trial->GetMonsterInfo()->mMonsterIdx, WATCHER_IMP);
            EXPECT_EQ(trial->IsTrial(), 1);
            EXPECT_EQ(trial->GetMapIndex(), 2);
            EXPECT_TRUE(Logged("AutoDetectSummonMonRegen"));
            ++nextId;
            continue;
        }
        if (c.map != 1)
        {
            // Looked at again ten seconds later: a hunt meanwhile brings the monster then.
            clock = due + 5'000;
            hunter->Trial().NoteHuntingAction();
            hunter->Trial().AutoCheck(due + 10'002);
            EXPECT_NE(objects.GetMonster(nextId++), nullptr);
        }
    }
    SetPlayerClock(previous);
}

// The trial monster stands a minute where it was sent, with its trial health.
TEST_F(MonsterModeActions, TheTrialMonsterIsOfTheCandidateKindAndLivesAMinute)
{
    ASSERT_EQ(MONSTERTABLE->GetAutoDetectCandidates(), std::vector<std::uint32_t>{WATCHER_IMP});
    ASSERT_TRUE(ai.AutoDetectSummonMonReget(2, 12000.0f, 12000.0f));
    cMonster* trial = objects.GetMonster(1);
    ASSERT_NE(trial, nullptr);
    EXPECT_EQ(trial->GetX(), 12000.0f);
    EXPECT_EQ(trial->GetY(), 12000.0f);
    EXPECT_EQ(trial->GetMaxHP(), 9999u);
    EXPECT_EQ(trial->GetSpawnKind(), 1u);
    EXPECT_EQ(trial->GetLifeCountdown(), 60'000u);
}
