// Experience against an experience table of the test's own: levels and their one notice, the last level's cap, the
// early save, the loss at revivals, skill and force points, and the level-up mails by the level reached; skill
// experience against an SXP table of its own, with its levels' skill points.
#include <filesystem>
#include <fstream>

#include "GameSrv/data/LevelScript.h"
#include "GameSrv/player/LevelUpMail.h"
#include "GameSrv/player/PlayerSkillExperience.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/player/tests/StatusTables.h"
#include "GameSrv/protocol/SkillExperienceProtocol.h"
#include "common/tests/TempFolder.h"

namespace
{
// Levels 1 to 20, each needing 100 to leave it, except level 10 (100,000); level 20 is the last. SXP levels 1 to 5,
// each needing 100, except level 3 (1,000); level 5 is the last.
void LoadExpTable(LevelScript& script)
{
    // The folder is removed when this object goes out of scope, so the tables have to be read
    // before the function returns.
    cTempFolder folder{"nyra_exp"};
    std::filesystem::create_directories(folder.Path() / "Script" / "Resource");
    std::ofstream exp(folder.Path() / "Script" / "Resource" / "ExpTable.txt");
    for (int level = 1; level <= 20; ++level)
        exp << level << ' ' << (level == 10 ? 100000 : 100) << '\n';
    // Closing writes the buffered lines to disk before Load reads them. The SXP file needs no such
    // call, as its stream is a temporary that closes at the end of its statement.
    exp.close();
    std::ofstream(folder.Path() / "Script" / "Resource" / "SxpTable.txt") << "1 100\n2 100\n3 1000\n4 100\n5 100\n";
    // Load takes no path and looks below the working directory, so that is switched for the call.
    // It is put back before the assertion, which returns from the function on failure and would
    // otherwise leave later tests in a folder that is gone.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const bool loaded = script.Load();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
}

// Sets up a character of job 1000 with known tables, the viewer again at key 42. A test calls
// Start to place him at a level, makes a gain and reads the messages back with Last or SentTo.
class PlayerExperience : public PlayerWithViewerTest
{
protected:
    void SetUp() override
    {
        PlayerWithViewerTest::SetUp();
        // Both tables are loaded before Start, which computes the status from the level and so
        // relies on them.
        tables.Load();
        LoadExpTable(levels);
        player.Experience().SetJob(1000);
        Start(1, 0);
    }
    // The character at a level with experience, its status computed, no message sent yet.
    void Start(std::uint8_t level, std::uint32_t exp)
    {
        // Level and experience go in before the status is computed from them, and the messages are
        // cleared last, so that what the computing sends is not counted. The progress is a copy
        // and has to be written back.
        player.Character().SetLevel(level);
        PlayerProgress progress = player.Character().GetProgress();
        progress.exp = exp;
        player.Character().SetProgress(progress);
        player.Combat().CalcPlayerStatusAll();
        sends.sent.clear();
    }
    void SetSkillPoints(std::uint16_t points, std::uint16_t total)
    {
        // Changes the two counters and keeps the rest of the progress. It does not clear the sent
        // messages, so a test that counts them does this itself.
        PlayerProgress progress = player.Character().GetProgress();
        progress.skillPoints = points;
        progress.totalSkillPoints = total;
        player.Character().SetProgress(progress);
    }
    template <class Message>
    Message Last(std::uint32_t key, std::uint8_t protocol) const
    {
        const Messages found = SentTo(key, NM_PLAYER, protocol);
        // With no message, or one too short for the type, the result is all zeros. A test that
        // expects a zero field therefore has to check the number of messages too. A longer message
        // is accepted, since some carry a list after the fixed part.
        Message message{};
        if (!found.empty() && found.back().size() >= sizeof(message))
            std::memcpy(&message, found.back().data(), sizeof(message));
        return message;
    }

    cTestStatusTables tables;
    LevelScript levels;
};
} // namespace

TEST_F(PlayerExperience, AKillOfTwoLevelsSendsOneNoticeWithTheRisesOfBoth)
{
    // 50 + 200 = 250: leaving level 1 takes 100, leaving level 2 another 100, and 50 remain at
    // level 3.
    Start(1, 50);
    player.Experience().AddExp(200, true, false, true, 0);
    EXPECT_EQ(player.GetLevel(), 3);
    EXPECT_EQ(player.Experience().GetExp(), 50u);
    ASSERT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_LEVELUP).size(), 1u);
    const auto up = Last<MsgLevelUp>(41, NM_PLAYER_LEVELUP);
    // The unary plus turns the field into a plain int, so a byte is printed as a number and not as
    // a character when the check fails.
    EXPECT_EQ(+up.level, 3);
    // Each primary attribute of job 1000 grows by 1 a level.
    std::uint16_t rises[5];
    std::memcpy(rises, up.rises, sizeof(rises));
    // Two levels at 1 a level give 2, so the single notice carries the sum of both rises and not
    // just the last one.
    for (std::uint16_t rise : rises)
        EXPECT_EQ(rise, 2);
    EXPECT_EQ(+up.hp, player.GetMaxHP());
    // The short notice is for the others in sight. He has the full message already and must not
    // get both.
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_LEVELUP_NOTICE).size(), 1u);
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_LEVELUP_NOTICE).size(), 0u);
    const auto gain = Last<MsgExpGain>(41, NM_PLAYER_EXP);
    // The gain is told whole, 200, while exp is what is left after the levels were paid for.
    EXPECT_EQ(+gain.gained, 200u);
    EXPECT_EQ(+gain.exp, 50u);
}

TEST_F(PlayerExperience, TheLastLevelKeepsItsRequirementLessOne)
{
    // 90 + 500 is far past the 100 of the last level, and there is no next one to go to, so the
    // value is held at 100 - 1 = 99.
    Start(20, 90);
    player.Experience().AddExp(500, false, false, false, 0);
    EXPECT_EQ(player.GetLevel(), 20);
    EXPECT_EQ(player.Experience().GetExp(), 99u);
    EXPECT_EQ(+Last<MsgExpGain>(41, NM_PLAYER_EXP).exp, 99u);
    // Below the cap the last level still gains normally, 10 + 5 = 15. With the third argument set,
    // the gain is told by the item message instead of the usual one.
    Start(20, 10);
    player.Experience().AddExp(5, false, true, false, 0);
    EXPECT_EQ(player.Experience().GetExp(), 15u);
    EXPECT_EQ(+Last<MsgExpGain>(41, NM_PLAYER_EXP_ITEM).gained, 5u);
}

TEST_F(PlayerExperience, AGainPastTheTablesLastRecordIsDroppedWhole)
{
    // 250 pays for level 19 and then for level 20, which would lead to level 21, and the table has
    // no such record. The gain is dropped before anything is written, so not even the step to
    // level 20 is kept. Someone who starts at level 20 is capped instead.
    Start(19, 0);
    player.Experience().AddExp(250, false, false, false, 0);
    EXPECT_EQ(player.GetLevel(), 19);
    EXPECT_EQ(player.Experience().GetExp(), 0u);
    EXPECT_TRUE(sends.sent.empty());
    EXPECT_TRUE(Logged("cPlayer::AddExp pExpTable == NULL [7,19,2]"));
}

TEST_F(PlayerExperience, TheBonusRaisesTheGainAndAPartyBonusIsToldApart)
{
    // The first value is a percentage of the gain, the second a flat amount added once.
    player.Experience().SetExpBonus(50.0f, 3.0f);
    player.Experience().AddExp(20, true, false, false, 0);
    EXPECT_EQ(player.Experience().GetExp(), 33u); // 20 * 50 / 100 + 20 + 3
    // Takes the 33 back to 0 so that the party's sum can be read alone. The bonus set above stays
    // in force.
    Start(1, 0);
    player.Experience().AddPartyExp(30, true, false, 20, 10, 0);
    // Own share 20 -> 33 with the flat bonus, the party's 10 -> 15 without it.
    const auto share = Last<MsgPartyExpGain>(41, NM_PLAYER_PARTY_EXP);
    // 48 is the 33 of his own share and the 15 of the party's, 10 + 10 * 50 / 100. The flat 3 is
    // counted once, and the bonus field tells the party's part including its percentage.
    EXPECT_EQ(+share.gained, 48u);
    EXPECT_EQ(+share.bonus, 15u);
    EXPECT_EQ(player.Experience().GetExp(), 48u);
    // The save counter takes the gains before any bonus, 50 in all and not 33 + 48, and the Start
    // in between does not reset it.
    EXPECT_EQ(player.Save().GetExpSinceSave(), 20u + 30u);
}

TEST_F(PlayerExperience, ExperiencePastAShareOfTheLevelBringsTheSaveForward)
{
    Start(16, 0);
    // Sets the regular save time. Without it the time could be 0 from the beginning, and 0 is just
    // what the test takes as the sign of a save brought forward.
    player.InitGameIn();
    ASSERT_NE(player.Save().GetNextSaveTime(), 0u);
    player.Experience().AddExp(20, false, false, false, 0); // 20 of 100 is not past the fifth
    EXPECT_NE(player.Save().GetNextSaveTime(), 0u);
    // The small gains add up: 20 + 1 = 21 is past a fifth of the 100 that level 16 needs, and the
    // save becomes due at once.
    player.Experience().AddExp(1, false, false, false, 0);
    EXPECT_EQ(player.Save().GetNextSaveTime(), 0u);
}

TEST_F(PlayerExperience, TheLossAtARevivalIsTheTablesShare)
{
    // The two percentages are the ends of a range. They are equal here, so the loss does not
    // depend on chance.
    struct Case
    {
        std::uint8_t level;
        std::uint32_t exp;
        float min;
        float max;
        std::uint32_t lost;
    } cases[] = {
        {10, 5000, 1.0f, 1.0f, 999}, // 1 % of 100,000 in single precision
        {10, 500, 1.0f, 1.0f, 500},  // no more than there is
        {9, 50, 1.0f, 1.0f, 0},      // below level 10 nothing
        {11, 50, 3.0f, 3.0f, 2},     // 3 % of 100
    };
    for (const Case& c : cases)
    {
        Start(c.level, c.exp);
        EXPECT_EQ(player.Experience().ExpDown(c.min, c.max), c.lost) << int{c.level} << ' ' << c.exp;
        EXPECT_EQ(player.Experience().GetExp(), c.exp - c.lost);
        // A loss takes experience within the level and does not lower the level itself, even when
        // nothing is left.
        EXPECT_EQ(player.GetLevel(), c.level);
    }
}

TEST_F(PlayerExperience, SkillPointsThatWouldPassEitherCounterAreRefused)
{
    // Both counters are 16 bits wide, so 65,535 is the highest value. 65,530 + 10 would pass it
    // and is refused whole, while 65,530 + 5 fits exactly. One counter without room is enough to
    // refuse.
    struct Case
    {
        std::uint16_t points;
        std::uint16_t total;
        std::uint16_t granted;
        bool done;
    } cases[] = {
        {65530, 65530, 10, false},
        {5, 65530, 10, false}, // the total earned would wrap
        {65530, 65530, 5, true},
        {0, 100, 10, true},
    };
    for (const Case& c : cases)
    {
        SetSkillPoints(c.points, c.total);
        sends.sent.clear();
        EXPECT_EQ(player.Experience().SkillPointPlus(c.granted), c.done);
        // A refusal must leave both counters as they were and send nothing, so the expected
        // addition is then 0. The sums below are computed as int and cannot wrap the way the
        // counters could.
        const std::uint16_t added = c.done ? c.granted : 0;
        EXPECT_EQ(player.Character().GetProgress().skillPoints, c.points + added);
        EXPECT_EQ(player.Character().GetProgress().totalSkillPoints, c.total + added);
        EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_SKILL_POINT_PLUS).size(), c.done ? 1u : 0u);
    }
}

TEST_F(PlayerExperience, ForcePointsAreHeldBelowTheTop)
{
    EXPECT_EQ(player.Experience().AddForcePoint(40, true), 40u);
    EXPECT_EQ(+Last<MsgPlayerWord>(41, NM_PLAYER_FORCE_POINT).value, 40u);
    // 40 + 0xFFFFFFF0 would wrap round 32 bits to 24. The points are held at 0xFFFFFFFE instead,
    // one below the highest value. The false keeps the change silent, so the message count is
    // still 1.
    EXPECT_EQ(player.Experience().AddForcePoint(0xFFFFFFF0, false), 0xFFFFFFFEu);
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_FORCE_POINT).size(), 1u);
}

TEST_F(PlayerExperience, AJobChangeIsToldToTheCharacterWithItsSkillsAndToTheOthers)
{
    const std::uint32_t skills[] = {501, 502};
    player.Experience().SetJob(1100, skills, 2);
    EXPECT_EQ(player.Character().GetCharacterRecord().job, 1100u);
    const Messages own = SentTo(41, NM_PLAYER, NM_PLAYER_JOB);
    ASSERT_EQ(own.size(), 1u);
    // The list of skills follows the fixed part, two ids of 4 bytes making the 8. The second one
    // starts 4 bytes behind the fixed part and is copied out, since that place need not be aligned
    // for a direct read.
    ASSERT_EQ(own[0].size(), sizeof(MsgJobChange) + 8);
    std::uint32_t second = 0;
    std::memcpy(&second, own[0].data() + sizeof(MsgJobChange) + 4, sizeof(second));
    EXPECT_EQ(second, 502u);
    // The viewer gets a message of its own with the new job.
    EXPECT_EQ(+Last<MsgJobNotice>(42, NM_PLAYER_JOB_NOTICE).job, 1100);
}

TEST(LevelUpMail, TheLevelsTableGivesTheEntries)
{
    struct Entry
    {
        int type;
        int message;
        std::int32_t item1;
        std::int32_t count1;
        std::int32_t item2;
        std::int32_t jobChange;
    };
    // A job change adds its entry behind the level's own: level 25 gives three mails and then kind
    // 8. Without a level-up the level's mails are skipped, so level 7 gives the job change alone.
    // The job can also choose the item, as job 3000 gets 1200062 at level 10 and job 7000 none.
    struct Case
    {
        std::int8_t level;
        std::int32_t job;
        bool levelUp;
        std::uint32_t jobChange;
        std::vector<Entry> entries;
    } cases[] = {
        {3, 1000, true, 0, {}},
        {3, 1000, true, 1100, {}}, // a level without mails drops the job change too
        {2, 1000, true, 0, {{6, 2, 0, 0, 0, 0}}},
        {10, 3000, true, 0, {{7, 4, 1200062, 1, 0, 0}, {6, 5, 0, 0, 0, 0}}},
        {10, 7000, true, 0, {{7, 4, 0, 0, 0, 0}, {6, 5, 0, 0, 0, 0}}},
        {25, 1000, true, 1100,
         {{7, 10, 1200046, 3, 0, 0}, {6, 11, 0, 0, 0, 0}, {7, 12, 809001, 80, 0, 0}, {8, 14, 0, 0, 0, 1100}}},
        {50, 1000, true, 0, {{7, 19, 1200051, 5, 0, 0}, {7, 20, 809001, 80, 809001, 0}}},
        {7, 1000, false, 1100, {{8, 14, 0, 0, 0, 1100}}},
    };
    for (const Case& c : cases)
    {
        // Starts at zero, so fields that an entry does not use can be compared with the zeros in
        // the table.
        sEventLevelUpPostRecord record{};
        record.level = c.level;
        record.job = c.job;
        // The number of entries is asserted first, as the loop below reads as many entries as the
        // case expects.
        ASSERT_EQ(FillLevelUpMail(record, c.levelUp, c.jobChange), c.entries.size()) << int{c.level};
        for (std::size_t i = 0; i < c.entries.size(); ++i)
        {
            const LevelUpMailEntry& got = record.entries[i];
            const Entry& want = c.entries[i];
            EXPECT_EQ(+got.kind, want.type);
            EXPECT_EQ(+got.message, want.message);
            EXPECT_EQ(+got.item1, want.item1);
            EXPECT_EQ(+got.count1, want.count1);
            EXPECT_EQ(+got.item2, want.item2);
            EXPECT_EQ(+got.jobChange, want.jobChange);
        }
    }
}

namespace
{
// Uses the same tables and start as the experience tests. SXP has its own level beside the
// character's, and the two do not move together.
class PlayerSkillExperience : public PlayerExperience
{
protected:
    // The character at an SXP level with SXP and skill points, no message sent yet.
    void StartSxp(std::uint8_t sxpLevel, std::uint32_t sxp, std::uint16_t points = 0, std::uint16_t total = 0)
    {
        // Works on a copy of the progress, so the character's experience stays as Start left it.
        PlayerProgress progress = player.Character().GetProgress();
        progress.sxpLevel = sxpLevel;
        progress.sxp = sxp;
        progress.skillPoints = points;
        progress.totalSkillPoints = total;
        player.Character().SetProgress(progress);
        sends.sent.clear();
    }
};
} // namespace

TEST_F(PlayerSkillExperience, AGainOfTwoLevelsGrantsTheirSkillPointsWithOneNoticeEach)
{
    // 50 + 200 = 250 pays for SXP levels 1 and 2 at 100 each and leaves 50 at level 3. The two
    // levels grant four skill points together, which raise both counters alike: 3 to 7 and 7 to
    // 11.
    StartSxp(1, 50, 3, 7);
    AddSxp(player, 200, false);
    EXPECT_EQ(player.Character().GetProgress().sxpLevel, 3);
    EXPECT_EQ(player.Character().GetProgress().sxp, 50u);
    EXPECT_EQ(player.Character().GetProgress().skillPoints, 7);
    EXPECT_EQ(player.Character().GetProgress().totalSkillPoints, 11);
    ASSERT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_SXP_LEVELUP).size(), 1u);
    const auto up = Last<MsgSxpLevelUp>(41, NM_PLAYER_SXP_LEVELUP);
    EXPECT_EQ(+up.sxpLevel, 3);
    EXPECT_EQ(+up.sxp, 50u);
    EXPECT_EQ(+up.skillPoints, 7);
    EXPECT_EQ(+up.totalSkillPoints, 11);
    // Everyone in sight is told, the character too.
    EXPECT_EQ(+Last<MsgPlayerWord>(42, NM_PLAYER_SXP_LEVELUP_NOTICE).value, player.GetObjectId());
    EXPECT_EQ(+Last<MsgPlayerWord>(41, NM_PLAYER_SXP_LEVELUP_NOTICE).value, player.GetObjectId());
    const auto gain = Last<MsgExpGain>(41, NM_PLAYER_SXP);
    EXPECT_EQ(+gain.gained, 200u);
    EXPECT_EQ(+gain.exp, 50u);
}

TEST_F(PlayerSkillExperience, TheTopLevelStopsOneShortAndAGainPastTheTableIsDroppedWhole)
{
    // 90 + 500 stops at 100 - 1 = 99, the same rule as for experience.
    StartSxp(5, 90);
    AddSxp(player, 500, false);
    EXPECT_EQ(player.Character().GetProgress().sxp, 99u);
    EXPECT_EQ(+Last<MsgExpGain>(41, NM_PLAYER_SXP).exp, 99u);

    // 250 pays for levels 4 and 5 and would need a level 6, for which the table has no record. As
    // with experience, nothing of it is kept and nobody is told.
    StartSxp(4, 0);
    AddSxp(player, 250, false);
    EXPECT_EQ(player.Character().GetProgress().sxpLevel, 4);
    EXPECT_EQ(player.Character().GetProgress().sxp, 0u);
    EXPECT_TRUE(sends.sent.empty());
    EXPECT_TRUE(Logged("cPlayer::AddSxp pSxpTable == NULL [7,4,2]"));
}

TEST_F(PlayerSkillExperience, APartyShareTellsItsOwnPartWithTheBonusFlag)
{
    StartSxp(1, 0);
    AddPartySxp(player, 30, true, 20, 10);
    const auto share = Last<MsgPartyExpGain>(41, NM_PLAYER_PARTY_SXP);
    EXPECT_EQ(+share.gained, 30u);
    // Here the bonus field carries his own part, 20 of the 30. The experience message of the same
    // type puts the party's part there.
    EXPECT_EQ(+share.bonus, 20u);
    EXPECT_EQ(+share.exp, 30u);
    // Without the flag, or without an own share, the plain notice.
    AddPartySxp(player, 5, true, 0, 5);
    AddPartySxp(player, 5, false, 5, 0);
    // The first share is not among these two, as it went out under the party message. The sum
    // below counts all three: 30 + 5 + 5 = 40.
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_SXP).size(), 2u);
    EXPECT_EQ(player.Character().GetProgress().sxp, 40u);
}

TEST_F(PlayerSkillExperience, NothingIsGainedDuringASkillResetAndPointsStopAtTheirTop)
{
    StartSxp(1, 0);
    // While this stop state is set a gain is lost, not put off: nothing is stored and nothing
    // sent. It has to be cleared again before the second half, which would otherwise gain nothing
    // either.
    player.States().SetStopState(eSTOP_SKILL_RESET);
    AddSxp(player, 50, false);
    EXPECT_EQ(player.Character().GetProgress().sxp, 0u);
    EXPECT_TRUE(sends.sent.empty());
    player.States().SetStopState(0);

    // 90 + 10 is exactly the 100 that level 1 needs, and that is enough to rise. The points of the
    // level are held at 65,535 in both counters and the level is still gained, whereas
    // SkillPointPlus refuses a grant that does not fit.
    StartSxp(1, 90, 65534, 65535);
    AddSxp(player, 10, false);
    EXPECT_EQ(player.Character().GetProgress().sxpLevel, 2);
    EXPECT_EQ(player.Character().GetProgress().skillPoints, 65535);
    EXPECT_EQ(player.Character().GetProgress().totalSkillPoints, 65535);
}
