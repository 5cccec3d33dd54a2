// Attack permission on the open field and the field-PvP lists: map 2 of the sample stages is made a field-PvP
// map for these tests; the players are the object manager's.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameSrv/player/FieldPvPPoints.h"
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/FileSystem.h"
#include "common/tests/TestPaths.h"

namespace
{
// Checks who may attack whom on a field-PvP map, and what a kill there does to points and marks.
// The fixture writes its own stage table, loads the world from it and adds a level 40 and a level
// 33 player to the object manager. The tests then mark attacks or heals, move the clock forward by
// hand, and read the outcome from CanAttackPlayer, the two mark lists and the sent notices. A mark
// has two ends, a target on the attacker and an attacker on the victim, so both players are
// checked. The points table needs no world and runs without the fixture.
class PlayerAttack : public PlayerTest
{
protected:
    // The loaders take no path and read below the working directory, so the directory is switched
    // twice: to the temporary copy for the stages, then to the sample data for the rest. The
    // object manager starts only once these tables are in.
    void SetUp() override
    {
        PlayerTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path source = fs::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource";
        // Process id and test name keep concurrent runs from sharing, and deleting, one directory.
        mRoot = fs::temp_directory_path() / ("nyra_attack_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mRoot / "Script" / "Resource");
        for (const char* file : {"MapChangePos.txt", "doorposlist.txt"})
            fs::copy_file(source / file, mRoot / "Script" / "Resource" / file);
        std::ifstream in(source / "MapData.txt");
        std::ostringstream out;
        // A line that begins with map 2's two leading columns is replaced whole; the others are
        // copied as they are.
        for (std::string line; std::getline(in, line);)
            // Map 2's field-PvP column (the twelfth) set.
            out << (line.rfind("2\t2\t", 0) == 0 ? "2\t2\t0\t0\t0\t0\t0\t10\t0\t0\t0\t1\t1.2" : line) << "\n";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the stages are read.
        std::ofstream(mRoot / "Script" / "Resource" / "MapData.txt") << out.str();
        mPrevious = fs::current_path();
        fs::current_path(mRoot);
        ASSERT_TRUE(mStages.Load());
        // The rest of the world's tables are the sample's.
        fs::current_path(fs::path(nyra::test::SourceDir()) / "data");
        ASSERT_TRUE(mSkills.Load());
        ASSERT_TRUE(mGrid.Init(2, 0));
        ASSERT_TRUE(mObjects.Init(0));
        strong = Add(41, 7, 40);
        weak = Add(42, 8, 33);
    }
    // This also runs when an assertion in SetUp fails, so the working directory, which the whole
    // process shares, is left before the temporary one is deleted.
    void TearDown() override
    {
        mObjects.Release();
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mRoot);
        PlayerTest::TearDown();
    }
    // The two ids are used differently: notices are looked up by member, while marks, attack
    // checks and damage sources use the character id. Everyone stands on the same spot, so the
    // map, level, guild and marks decide the outcome.
    cPlayer* Add(std::uint32_t member, std::uint32_t character, std::uint8_t level, std::uint16_t map = 2)
    {
        cPlayer* player = mObjects.AddPlayer(member, character, u"P", 0, 0, "127.0.0.1");
        EXPECT_NE(player, nullptr);
        player->Character().SetLevel(level);
        player->Character().SetLoginPosition(map, 5000.0f, 5000.0f);
        return player;
    }

    std::filesystem::path mRoot;
    std::filesystem::path mPrevious;
    cMemoryPool mMemory;
    cFileSystem mFiles;
    cStageScript mStages;
    cSkillScript mSkills;
    cPlayerWorldPort mPlayerPort;
    cGridManager mGrid;
    cObjectManager mObjects;
    // Owned by the object manager; not usable after its Release in TearDown.
    cPlayer* strong = nullptr;
    cPlayer* weak = nullptr;
};
} // namespace

TEST_F(PlayerAttack, AMuchStrongerCharacterMayAttackOnlyWhileItsAttackIsFresh)
{
    EXPECT_TRUE(strong->Attack().IsFieldPVPMap());
    EXPECT_TRUE(weak->Attack().CanAttackPlayer(7)) << "the weaker one may always attack";
    EXPECT_FALSE(strong->Attack().CanAttackPlayer(8)) << "seven levels and more above: protected";
    // The receiver is the one attacked and the argument is the attacker: 8 goes into the strong
    // one's attacker list and 7 into the weak one's target list.
    strong->Attack().MarkFieldPvPAttack(*weak, now);
    EXPECT_TRUE(weak->Attack().HasFieldPvPTarget(7));
    EXPECT_EQ(weak->Attack().GetLastFieldPvPTime(), now);
    EXPECT_TRUE(strong->Attack().CanAttackPlayer(8));
    // Exactly 300,000 ms after the mark it no longer counts. No frame runs here, so
    // CanAttackPlayer itself drops the mark and sends the notice.
    now += 300'000;
    sends.sent.clear();
    EXPECT_FALSE(strong->Attack().CanAttackPlayer(8)) << "the mark has expired";
    EXPECT_EQ(SentTo(41, NM_PLAYEREXT, 39).size(), 1u) << "the expired attacker is told gone";
    EXPECT_FALSE(strong->Attack().HasFieldPvPAttacker(8));
}

TEST_F(PlayerAttack, TheFieldRulesRefuseOneselfOtherMapsAndOneGuild)
{
    cPlayer* same = Add(43, 9, 35);
    EXPECT_FALSE(same->Attack().CanAttackPlayer(9)) << "never oneself";
    EXPECT_FALSE(same->Attack().CanAttackPlayer(999)) << "not in the world";
    EXPECT_TRUE(same->Attack().CanAttackPlayer(8));
    same->Character().SetGuild(5, 1);
    weak->Character().SetGuild(5, 1);
    EXPECT_FALSE(same->Attack().CanAttackPlayer(8)) << "one guild";
    cPlayer* elsewhere = Add(44, 10, 35, 1);
    EXPECT_FALSE(elsewhere->Attack().IsFieldPVPMap());
    EXPECT_FALSE(elsewhere->Attack().CanAttackPlayer(9)) << "map 1 is no field-PvP map";
    // Target 7 has no guild set and stands five levels higher on the same map, so the unknown duel
    // is the reason for this refusal.
    same->Attack().SetDuelIdx(3);
    EXPECT_FALSE(same->Attack().CanAttackPlayer(7)) << "a duel that cannot be found refuses";
}

TEST_F(PlayerAttack, AHealerOfTheWeakerSideBecomesAttackableByTheStrongerOne)
{
    cPlayer* healer = Add(43, 9, 30);
    strong->Attack().MarkFieldPvPAttack(*weak, now); // the weak one attacked the strong one
    sends.sent.clear();
    // The receiver is the one healed. The healer takes over the healed player's open target 7,
    // which puts 9 on the strong one's attacker list.
    weak->Attack().MarkFieldPvPHeal(*healer, now);
    EXPECT_TRUE(strong->Attack().HasFieldPvPAttacker(9));
    EXPECT_TRUE(healer->Attack().HasFieldPvPTarget(7));
    EXPECT_EQ(SentTo(41, NM_PLAYEREXT, 40).size(), 1u);
    // Level 40 against 30 is a gap of ten, so without the mark from the heal this would be
    // refused.
    EXPECT_TRUE(strong->Attack().CanAttackPlayer(9));
}

TEST_F(PlayerAttack, TheFrameForgetsExpiredMarksAndTheLastActionTime)
{
    strong->Attack().MarkFieldPvPAttack(*weak, now);
    // Two spans run from one mark: after 10,000 ms the last action time goes back to 0xFFFFFFFF,
    // while the mark itself lasts until 300,000 ms.
    now += 10'000;
    weak->Update(16, now);
    EXPECT_EQ(weak->Attack().GetLastFieldPvPTime(), 0xFFFFFFFFu);
    EXPECT_TRUE(weak->Attack().HasFieldPvPTarget(7));
    now += 290'000;
    weak->Update(16, now);
    // Both players get a frame because each end of the mark is kept by its own player.
    strong->Update(16, now);
    EXPECT_FALSE(weak->Attack().HasFieldPvPTarget(7));
    EXPECT_FALSE(strong->Attack().HasFieldPvPAttacker(8));
}

TEST(FieldPvPPoints, PointsFollowTheGapOfTheSidesPoints)
{
    // The rows fit 30 / (1 + 10^((best - victim) / 400)), truncated: 0 against 400 gives 30 / 1.1
    // = 27, and 400 against 0 gives 30 / 11 = 2. A level gap of 5 still wins points and 6 wins
    // none; the loss takes no level gap at all.
    struct Case
    {
        std::uint32_t best, victim;
        int levelGap;
        std::uint32_t win, loss;
    } cases[] = {
        {0, 0, 0, 15, 15},        // equal points: half of 30 each way
        {0, 0, 6, 0, 15},         // a killing side 6 levels above wins nothing; the victim still loses
        {0, 400, -3, 27, 27},     // a much stronger victim gives and loses more
        {400, 0, 5, 2, 2},        // a much weaker victim gives and loses little
        {5000, 0, 0, 0, 1},       // a loss never falls below 1
        {0, 5000, 0, 29, 29},     // truncated, never above 30
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PvPWinPoints(c.best, c.victim, c.levelGap), c.win) << c.best << " vs " << c.victim;
        EXPECT_EQ(PvPLosePoints(c.best, c.victim), c.loss) << c.best << " vs " << c.victim;
    }
}

TEST_F(PlayerAttack, AKillOnAFieldPvPMapMovesPointsFromTheVictimToTheKiller)
{
    cPlayer* killer = Add(44, 10, 35);
    weak->InitGameIn();
    std::uint8_t died = 0;
    // The killer is named by character id 10, not member 44, and the damage is far above the
    // victim's HP so that one hit kills.
    weak->HPDamage({eOBJECTTYPE_PLAYER, 10}, 1'000'000, &died, 0, 0);
    ASSERT_TRUE(died);
    const PlayerExrInfo& won = killer->Character().GetExrInfo();
    const PlayerExrInfo& lost = weak->Character().GetExrInfo();
    EXPECT_EQ(won.pvpPoints, 15u);
    EXPECT_EQ(won.pvpWins, 1u);
    EXPECT_EQ(won.pvpPointsChanged, 1);
    EXPECT_EQ(lost.pvpPoints, 0u) << "never below 0";
    EXPECT_EQ(lost.pvpLosses, 1u);
    EXPECT_EQ(weak->Death().GetFieldPvPKiller().id, 10u);
    EXPECT_EQ(SentTo(44, NM_PVP, NM_PVP_POINT_WON).size(), 1u);
    EXPECT_EQ(SentTo(42, NM_PVP, NM_PVP_POINT_LOST).size(), 1u);
}

TEST_F(PlayerAttack, AMonsterKillOnAFieldPvPMapMovesNoPointsAndEndsTheVictimsMarks)
{
    strong->InitGameIn();
    weak->InitGameIn();
    weak->Attack().MarkFieldPvPAttack(*strong, now); // the strong one attacked the weak one
    // Both ends are asserted before the death, so their absence afterwards shows that the death
    // removed them.
    ASSERT_TRUE(strong->Attack().HasFieldPvPTarget(8));
    ASSERT_TRUE(weak->Attack().HasFieldPvPAttacker(7));
    std::uint8_t died = 0;
    strong->HPDamage({eOBJECTTYPE_MONSTER, 5}, 1'000'000, &died, 0, 0);
    ASSERT_TRUE(died);
    EXPECT_EQ(strong->Death().GetFieldPvPKiller().type, eOBJECTTYPE_MONSTER);
    EXPECT_EQ(strong->Character().GetExrInfo().pvpLosses, 0u);
    EXPECT_FALSE(strong->Attack().HasFieldPvPTarget(8));
    EXPECT_FALSE(weak->Attack().HasFieldPvPAttacker(7)) << "the victim's targets forget him";
    EXPECT_EQ(SentTo(42, NM_PLAYEREXT, NM_PLAYEREXT_PVP_ATTACKER_GONE).size(), 1u);
}
