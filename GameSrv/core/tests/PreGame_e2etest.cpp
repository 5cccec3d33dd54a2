// Two scripted clients through the real login server into the world: log in with the cipher, choose the server,
// get handed over, pass the member check, create a character, see it listed, choose it (a server move back to the
// same channel), pass the member check again with the character, and enter the world; then log out.
#include <chrono>
#include <thread>

#include "GameSrv/core/tests/WorldEntryKit.h"
#include "common/tests/TestConnection.h"
#include "common/tests/WaitUntil.h"

namespace
{
class PreGameRun : public WorldEntryRun
{
protected:
    PreGameRun() { mChannel = 4; }

    // The rows a query answers.
    static int QueryRows(cTestConnection& db, const std::string& query)
    {
        cSQLStatement& s = db.Statement();
        s.Reset();
        int rows = 0;
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)))
            while (SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
                ++rows;
        s.Reset();
        return rows;
    }
};
} // namespace

TEST_F(PreGameRun, TwoClientsCreateChooseAndEnterTheWorldThroughTheLoginServer)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld());

    const std::string tag = std::to_string(::getpid() % 100000);
    const std::int32_t first = EnterWorld("a", u"Pa" + std::u16string(tag.begin(), tag.end()));
    const std::int32_t second = EnterWorld("b", u"Pb" + std::u16string(tag.begin(), tag.end()));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    // Both stand at the new characters' place: the first sees the second enter the world.
    ASSERT_EQ(mBots.size(), 2u);
    EXPECT_TRUE(mBots[0]->SeesEntering(static_cast<std::uint32_t>(second)));

    // Logging out: the connection closes and the staged save writes the character's row.
    mBots[0]->Client().Frames().Disconnect();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string saved = "SELECT map_idx FROM TB_CHARACTER WHERE character_idx = " + std::to_string(first) +
                              " AND map_idx = 1 AND pos_x BETWEEN 5800 AND 6200 AND level = 1 AND money = 0";
    EXPECT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    mBots[1]->Client().Frames().Disconnect();
    world.Signal(SIGTERM);
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
}
