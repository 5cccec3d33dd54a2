// What observers receive through the grid when a character enters the world, comes into sight and leaves it,
// and the layouts of the character, appear and detail records.
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/player/tests/PlayerTestKit.h"

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/world/GridManager.h"

namespace
{
// Fixture with two loaded characters 300 units apart on map 1, Aria at x 5000 and Brin at x 5300.
// Neither is in the grid after SetUp, so the order in which a test adds them decides who is the
// newcomer and who is the observer.
class PlayerSight : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ASSERT_TRUE(grid.Init(2, 0));
        Load(aria, 41, 7, u"Aria", 5000.0f);
        Load(brin, 42, 8, u"Brin", 5300.0f);
    }
    void TearDown() override
    {
        // The results are ignored because a test may have removed Brin already or never have added
        // either character. Both must be out of the grid before the fixture's members are
        // destroyed.
        grid.RemovePlayer(&aria);
        grid.RemovePlayer(&brin);
        PlayerTest::TearDown();
    }
    // Init comes first because it resets level and HP, so values set before it would be lost. The
    // member number is also the key under which sends records what this player receives: 41 for
    // Aria, 42 for Brin. The character number, 7 or 8, is what the records name him by.
    static void Load(cPlayer& player, std::uint32_t member, std::uint32_t character, const char16_t* name, float x)
    {
        player.Init(member, character, 0, 0, "account");
        player.Character().SetName(name);
        player.Character().SetLevel(12);
        player.Character().SetClass(1, 0);
        player.Experience().SetJob(1000);
        player.Vitals().SetMaxHP(300);
        player.Vitals().SetHP(250);
        player.Character().SetLoginPosition(1, x, 5000.0f);
    }
    // The protocols one key received, in order, without the entry's own NPC lists and skill points.
    std::vector<std::pair<int, int>> Received(std::uint32_t key) const
    {
        std::vector<std::pair<int, int>> found;
        // The first two payload bytes are category and protocol, so the filter relies on a message
        // having at least two bytes.
        for (const SentMessage& message : sends.sent)
            if (message.key == key && message.payload[0] != NM_NPC &&
                !(message.payload[0] == NM_PLAYER && message.payload[1] == NM_PLAYER_SKILL_POINT))
                found.emplace_back(message.payload[0], message.payload[1]);
        return found;
    }

    // Members are destroyed in reverse order: the characters first, then the grid, then the port.
    cPlayerWorldPort playerPort;
    cGridManager grid;
    cPlayer aria;
    cPlayer brin;
};
} // namespace

TEST_F(PlayerSight, EnteringTheWorldShowsBothWays)
{
    // Aria enters alone and her own entry's messages are cleared, so the lists below hold just
    // what Brin's entry causes.
    ASSERT_TRUE(grid.AddPlayer(&aria));
    sends.sent.clear();
    ASSERT_TRUE(grid.AddPlayer(&brin));
    // Aria sees Brin enter the world (5); Brin sees Aria come into sight (7).
    EXPECT_EQ(Received(41), (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_GAMEIN}}));
    EXPECT_EQ(Received(42), (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_APPEAR}}));
    // The size is checked before the bytes are read as a record, so a changed layout stops the
    // test here instead of giving misread fields further down.
    const auto seen = SentTo(41, NM_PLAYER, NM_PLAYER_GAMEIN).at(0);
    ASSERT_EQ(seen.size(), sizeof(MsgPlayerInfo));
    const auto info = SentRecord<MsgPlayerInfo>(seen);
    EXPECT_EQ(info.character.characterIdx, 8u);
    EXPECT_EQ(info.character.name[0], u'B');
    EXPECT_EQ(info.character.level, 12);
    EXPECT_EQ(info.character.job, 1000u);
    EXPECT_EQ(info.exr.hp, 250u);
    EXPECT_EQ(info.exr.maxHp, 300u);
    EXPECT_EQ(info.map, 1);
    EXPECT_EQ(info.x, 5300.0f);
    // Server type and uncapped level stay 0 in what others see; a character's own record can carry
    // real values there.
    EXPECT_EQ(info.serverType, 0);
    EXPECT_EQ(info.uncappedLevel, 0);
}

TEST_F(PlayerSight, LeavingSightAndTheWorldSendsTheLeaveNotice)
{
    ASSERT_TRUE(grid.AddPlayer(&aria));
    ASSERT_TRUE(grid.AddPlayer(&brin));
    sends.sent.clear();
    // Brin walks far off: the next frame's move check takes him out of Aria's sight.
    brin.SetPosition(30000.0f, 30000.0f);
    grid.Process(1'000);
    // Six bytes: category, protocol, then the character number in 32 bits with the low byte first.
    // It names the one who vanished, so Aria receives 8 and Brin receives 7.
    const std::vector<std::uint8_t> out8{NM_PLAYER, NM_PLAYER_DISAPPEAR, 8, 0, 0, 0};
    const std::vector<std::uint8_t> out7{NM_PLAYER, NM_PLAYER_DISAPPEAR, 7, 0, 0, 0};
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_DISAPPEAR), (std::vector<std::vector<std::uint8_t>>{out8}));
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_DISAPPEAR), (std::vector<std::vector<std::uint8_t>>{out7}));
    // Back again: coming into sight is 7 both ways.
    sends.sent.clear();
    brin.SetPosition(5300.0f, 5000.0f);
    grid.Process(1'000'000);
    // Aria gets APPEAR here, where Brin's AddPlayer gives her GAMEIN: walking back into sight is
    // not an entry into the world.
    EXPECT_EQ(Received(41), (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_APPEAR}}));
    EXPECT_EQ(Received(42), (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_APPEAR}}));
    // Leaving the world.
    sends.sent.clear();
    ASSERT_TRUE(grid.RemovePlayer(&brin));
    // Leaving the world produces the same bytes for Aria as walking out of her sight did.
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_DISAPPEAR), (std::vector<std::vector<std::uint8_t>>{out8}));
}

TEST_F(PlayerSight, NewViewerLearnsTheWalkAndTheStall)
{
    ASSERT_TRUE(grid.AddPlayer(&aria));
    // Walk and destination are in place before Brin enters, because what a new viewer is told is
    // taken from the state at that moment.
    ASSERT_TRUE(aria.States().ChangeState(eOBJECT_STATE_MOVE, 0));
    aria.Movement().SetDestination(6000.0f, 5500.0f);
    sends.sent.clear();
    ASSERT_TRUE(grid.AddPlayer(&brin));
    EXPECT_EQ(Received(42),
              (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_APPEAR}, {NM_PLAYER, NM_PLAYER_MOVE}}));
    const auto walk = SentTo(42, NM_PLAYER, NM_PLAYER_MOVE).at(0);
    ASSERT_EQ(walk.size(), sizeof(MsgPlayerMove));
    EXPECT_EQ(SentRecord<MsgPlayerMove>(walk).objectId, 7u);
    // The move record holds the destination (6000, 5500), not Aria's position (5000, 5000). No
    // speed is set in this fixture, so 500 is what a freshly loaded character has.
    EXPECT_EQ(SentRecord<MsgPlayerMove>(walk).x, 6000.0f);
    EXPECT_EQ(SentRecord<MsgPlayerMove>(walk).y, 5500.0f);
    EXPECT_EQ(SentRecord<MsgPlayerMove>(walk).moveSpeed, 500);

    // Brin is taken out so that his next AddPlayer makes him a new viewer again. Aria passes
    // through IDLE, which ends the walk, and so the second list has no MOVE.
    ASSERT_TRUE(grid.RemovePlayer(&brin));
    ASSERT_TRUE(aria.States().ChangeState(eOBJECT_STATE_IDLE, 0));
    ASSERT_TRUE(aria.States().ChangeState(eOBJECT_STATE_STOP, 0));
    aria.States().SetStopState(eSTOP_STALL_OPEN);
    aria.Sight().SetStallTitle(u"Cheap swords");
    sends.sent.clear();
    ASSERT_TRUE(grid.AddPlayer(&brin));
    EXPECT_EQ(Received(42),
              (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_APPEAR}, {NM_ITEM, NM_ITEM_STALL_TITLE}}));
    const auto title = SentTo(42, NM_ITEM, NM_ITEM_STALL_TITLE).at(0);
    ASSERT_EQ(title.size(), sizeof(MsgObjectBoard));
    EXPECT_EQ(SentRecord<MsgObjectBoard>(title).text[0], u'C');
    // "Cheap swords" has 12 characters, at indexes 0 to 11, so index 12 must hold the terminator.
    EXPECT_EQ(SentRecord<MsgObjectBoard>(title).text[12], u'\0');
}

TEST_F(PlayerSight, HiddenCharacterIsNotShownButSees)
{
    ASSERT_TRUE(grid.AddPlayer(&aria));
    // The flag is set before the entry, so Aria must receive nothing at all about Brin, while his
    // own view of her is unaffected.
    brin.Sight().SetGMHide(true);
    sends.sent.clear();
    ASSERT_TRUE(grid.AddPlayer(&brin));
    EXPECT_TRUE(Received(41).empty());
    EXPECT_EQ(Received(42), (std::vector<std::pair<int, int>>{{NM_PLAYER, NM_PLAYER_APPEAR}}));
}

TEST_F(PlayerSight, OwnRecordCarriesTheServerTypeAndUncappedLevel)
{
    // Two directions are set so that the records can be told apart: the own record takes 1.25 from
    // the map change target, the appear record takes the current 0.5.
    aria.MapChange().SetMapChangeTarget({1, 0.0f, 0.0f, 1.25f});
    aria.SetDirection(0.5f);
    aria.MapChange().SetThemeRoom(3, 2);
    // KeepHP stores 250 before the maximum drops to 100. Without the raise the record would show
    // 250 HP out of 100.
    aria.Vitals().KeepHP();
    aria.Vitals().SetMaxHP(100);
    MsgPlayerInfo own;
    aria.Sight().BuildCharacterInfo(own, NM_PVP, 7, 1, 40);
    EXPECT_EQ(own.head.category, NM_PVP);
    EXPECT_EQ(own.head.protocol, 7);
    EXPECT_EQ(own.themeKind, 2);
    EXPECT_EQ(own.serverType, 1);
    EXPECT_EQ(own.uncappedLevel, 40);
    EXPECT_EQ(own.direction, 1.25f);
    // The maximum is raised to the kept HP.
    EXPECT_EQ(own.exr.maxHp, 250u);

    MsgPlayerInfo appear;
    aria.Sight().BuildAppear(appear, NM_PLAYER_APPEAR);
    EXPECT_EQ(appear.serverType, 0);
    EXPECT_EQ(appear.uncappedLevel, 0);
    EXPECT_EQ(appear.direction, 0.5f);

    // In an instanced room the shown map is sent.
    aria.MapChange().SetInstancedMode(true, 501);
    // The same record is filled again, so the builder has to overwrite the login map 1 with 501.
    aria.Sight().BuildAppear(appear, NM_PLAYER_APPEAR);
    EXPECT_EQ(appear.map, 501);
    EXPECT_TRUE(aria.MapChange().IsTutorialMap());

    // Aria is not in the grid in this test; the record goes straight to the key passed as third
    // argument.
    aria.Sight().SendCharacterInfo(NM_USER, 23, 41, 0, 0);
    EXPECT_EQ(SentTo(41, NM_USER, 23).at(0).size(), sizeof(MsgPlayerInfo));
}

TEST_F(PlayerSight, DetailRecordCarriesProgressVitalsAndConditions)
{
    PlayerProgress progress{};
    progress.exp = 123456;
    progress.optionBits = 3;
    aria.Character().SetProgress(progress);
    aria.Character().SetChgMonsterIdx(77);
    std::uint32_t conditions[CONDITION_COUNT] = {};
    conditions[1] = 1;
    // The record has five condition bytes, for indexes 0 to 4. Condition 18 lies beyond them and
    // travels in a field of its own.
    conditions[18] = 1;
    aria.SetConditionState(conditions);
    sends.sent.clear();
    aria.Sight().SendCharacterDetail();
    const auto detail = SentTo(41, NM_PLAYER, NM_PLAYER_DETAIL).at(0);
    ASSERT_EQ(detail.size(), sizeof(MsgPlayerDetail));
    const auto record = SentRecord<MsgPlayerDetail>(detail);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(record.zero), std::end(record.zero)),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(record.progress.exp, 123456u);
    EXPECT_EQ(record.progress.optionBits, 3u);
    EXPECT_EQ(record.exr.hp, 250u);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(record.conditions), std::end(record.conditions)),
              (std::vector<std::uint8_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(record.condition18, 1);
    EXPECT_EQ(record.chgMonsterIdx, 77u);
}
