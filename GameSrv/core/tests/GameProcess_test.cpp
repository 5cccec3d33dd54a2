/*
 * Starts and stops whole cGameProcess objects and checks what exists after each outcome: a full
 * start per channel number, a refused wave channel, and starts that stop at a missing table file.
 * The fixture makes the sample content the working directory, because the start reads its tables
 * from there, and swaps in a log sink that collects lines; its teardown undoes both. The tests
 * read global pointers such as MEMORYPOOL and STAGESCRIPT, which all games in the program share,
 * so one game is shut down before the next starts. The last test uses no fixture and checks what
 * construction alone sets up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameSrv/data/RandomTable.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/services/pools/ThemeUserPool.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/AutoMessageScript.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/TitleScript.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/world/GridManager.h"
#include "common/FileSystem.h"
#include "common/Timer.h"
#include "common/tests/TempFolder.h"
#include "common/tests/TestPaths.h"

namespace
{
// Runs in a working directory (the sample content by default) and collects the log lines.
class GameProcessStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        // SetLogSink hands back the sink it replaces, kept in mSink for TearDown. The lambda
        // writes through `this`, so it must not stay installed longer than the fixture lives.
        mSink = SetLogSink([this](std::string_view line) {
            mLog.emplace_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        SetLogSink(std::move(mSink));
        std::filesystem::current_path(mPrevious);
    }

    // The same arguments for each test, so outcomes differ by channel number and working directory
    // alone.
    bool Start(cGameProcess& game) { return game.Initialize("127.0.0.1", 0, 1, 16384); }

    std::filesystem::path mPrevious;
    LogSink mSink;
    std::vector<std::string> mLog;
};
} // namespace

TEST_F(GameProcessStart, ServerKindFromTheChannel)
{
    // The channels sit on both sides of the range edges: 100 and 103 enclose the PVP pair 101 and
    // 102, and 203 is still a theme channel while 204 falls back to field.
    struct Case
    {
        std::uint32_t channel;
        std::uint32_t kind;
    } cases[] = {{101, _E_ST_ID_PVP_},    {102, _E_ST_ID_PVP_},   {100, _E_ST_ID_FIELD_},   {103, _E_ST_ID_FIELD_},
                 {200, _E_ST_ID_THEME_},  {203, _E_ST_ID_THEME_}, {204, _E_ST_ID_FIELD_},   {501, _E_ST_ID_TUTORIAL_},
                 {1, _E_ST_ID_FIELD_}};
    for (const Case& c : cases)
    {
        cGameProcess game(1, c.channel, "127.0.0.1");
        ASSERT_TRUE(Start(game)) << c.channel;
        EXPECT_EQ(NETWORK2, &game);
        EXPECT_EQ(game.GetServerType(), c.kind) << c.channel;
        // A field server reports instance channel 0 and the other kinds report their own number:
        // 204 gives 0, 203 gives 203.
        EXPECT_EQ(game.GetInstanceChannel(), c.kind == _E_ST_ID_FIELD_ ? 0u : c.channel) << c.channel;
        // The tables and managers are reachable once the start is done.
        EXPECT_NE(STAGESCRIPT, nullptr);
        EXPECT_GT(AUTOMESSAGESCRIPT->GetCount(), 0u);
        EXPECT_NE(ITEMMANAGER, nullptr);
        EXPECT_NE(TITLESCRIPT, nullptr);
        EXPECT_NE(GUILDMANAGER, nullptr);
        EXPECT_EQ(RANDOMTABLE->GetMillionCount(), 1000000u);
        // The other kinds keep the constructor's times, 90000 to delete and 30000 for the owner,
        // hence the difference of 60000 in the other branch.
        if (c.kind == _E_ST_ID_THEME_)
        {
            // One stored time (the theme manager's) for all three.
            EXPECT_EQ(game.GetItemDeleteTime(), game.GetItemOwnerTime());
            EXPECT_EQ(game.GetItemOwnerTime(), game.GetItemPartyTime());
        }
        else
            EXPECT_EQ(game.GetItemDeleteTime() - game.GetItemOwnerTime(), 60000u);
        // An explicit shutdown inside the loop lets the null checks below see its work, and the
        // next case begins without leftover globals.
        game.Shutdown(~0u);
        EXPECT_EQ(STAGESCRIPT, nullptr);
        EXPECT_EQ(MEMORYPOOL, nullptr);
        EXPECT_EQ(TIMER, nullptr);
        EXPECT_EQ(cFileSystem::GetInstance(), nullptr);
    }
    // Checked outside the loop, once the last game has been destroyed as well as shut down.
    EXPECT_EQ(NETWORK2, nullptr);
}

TEST_F(GameProcessStart, WaveChannelIsRefused)
{
    cGameProcess game(1, 701, "127.0.0.1");
    EXPECT_FALSE(Start(game));
    ASSERT_FALSE(mLog.empty());
    // Index 0 rather than the last entry: nothing was logged before the refusal.
    EXPECT_EQ(mLog[0], "cGameProcess::Initialize() = _E_ST_ID_WAVE_");
    EXPECT_EQ(MEMORYPOOL, nullptr); // nothing was made
}

TEST_F(GameProcessStart, MissingRandomTableFailsBeforeAnyManagerExists)
{
    cTempFolder empty;
    // With an empty working directory the start gets as far as creating the random table object,
    // then fails to fill it. The file system and memory pool therefore exist, and what comes later
    // does not.
    std::filesystem::current_path(empty.Path());
    cGameProcess game(1, 1, "127.0.0.1");
    EXPECT_FALSE(Start(game));
    EXPECT_NE(cFileSystem::GetInstance(), nullptr);
    EXPECT_NE(MEMORYPOOL, nullptr);
    EXPECT_NE(RANDOMTABLE, nullptr);
    EXPECT_EQ(STAGESCRIPT, nullptr);
    EXPECT_EQ(GRIDMANAGER, nullptr);
    EXPECT_EQ(THEMEUSERPOOL, nullptr);
    game.Shutdown(~0u); // deletes only what exists
    EXPECT_EQ(RANDOMTABLE, nullptr);
    EXPECT_EQ(MEMORYPOOL, nullptr);
    EXPECT_EQ(cFileSystem::GetInstance(), nullptr);
    game.Shutdown(~0u); // and may run again
}

TEST_F(GameProcessStart, MissingTableFileFailsWithItsReason)
{
    cTempFolder content;
    // The test removes a file, so it works on a copy and leaves the shared sample content whole.
    std::filesystem::copy(std::filesystem::path(nyra::test::SourceDir()) / "data", content.Path(),
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(content.Path() / "Script/Resource/twitter_automsg.txt");
    std::filesystem::current_path(content.Path());
    cGameProcess game(1, 1, "127.0.0.1");
    EXPECT_FALSE(Start(game));
    // The stage script exists and the grid manager does not, which places the failure between the
    // two.
    EXPECT_NE(STAGESCRIPT, nullptr);
    EXPECT_EQ(GRIDMANAGER, nullptr);
    ASSERT_FALSE(mLog.empty());
    // The reason is the last line logged before the start gives up.
    EXPECT_NE(mLog.back().find("cAutoMessageScript::Load failed"), std::string::npos) << mLog.back();
    game.Shutdown(~0u);
    EXPECT_EQ(STAGESCRIPT, nullptr);
}

TEST(GameProcess, ThemeSlotsItemTimesOriginAndCaptchaOffset)
{
    cGameProcess field(3, 5, "10.0.0.1");
    // The server number fills the upper 16 bits and the channel the lower: 3 and 5 give
    // 0x00030005.
    EXPECT_EQ(field.GetOriginId(), 0x00030005u);
    // Slots are found by channel number, and a number without one, such as 100, gives null. The
    // assertion keeps the next line from reading through a null pointer.
    ASSERT_NE(field.Link().GetThemeChannelSlot(202), nullptr);
    EXPECT_EQ(field.Link().GetThemeChannelSlot(202)->channelNo, 202u);
    EXPECT_EQ(field.Link().GetThemeChannelSlot(501)->channelNo, 501u);
    EXPECT_EQ(field.Link().GetThemeChannelSlot(701)->channelNo, 701u);
    EXPECT_EQ(field.Link().GetThemeChannelSlot(100), nullptr);
    EXPECT_EQ(field.GetItemDeleteTime(), 90000u);
    EXPECT_EQ(field.GetItemOwnerTime(), 30000u);
    EXPECT_EQ(field.GetItemPartyTime(), 60000u);

    // The offset starts at 4 with a maximum of 5. Each call steps first and then returns, so 5
    // comes out, and the step after it restarts at 1, not 0.
    field.SetCaptchaOffset(4, 5);
    EXPECT_EQ(field.NextCaptchaOffset(), 5u);
    EXPECT_EQ(field.NextCaptchaOffset(), 1u); // past the maximum
    EXPECT_EQ(field.NextCaptchaOffset(), 2u);
}
