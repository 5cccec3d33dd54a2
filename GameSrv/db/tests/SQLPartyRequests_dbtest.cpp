// The party insert against the private instance through the catalogue: each call gives a new index above 0, and
// the two member records ride through the call unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
class SQLPartyRequests : public ::testing::Test
{
protected:
    sPartyInsertRecord Insert(std::uint32_t leader, std::uint32_t member)
    {
        sPartyInsertRecord record{};
        record.partyIdx = -5; // not read
        record.kind = ePARTY_TYPE_UNION;
        record.leader.characterIdx = leader;
        record.leader.level = 33;
        record.member.characterIdx = member;
        std::uint32_t offset = sizeof(record);
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        EXPECT_TRUE(SQL_SUCCEEDED(GameRequests().Run(mGame.Statement(), SQL_GAME_PROCESS_PARTY_INSERT,
                                                     reinterpret_cast<char*>(&record), offset)));
        return record;
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
};
} // namespace

TEST_F(SQLPartyRequests, EveryInsertGivesANewIndexAndKeepsTheRecords)
{
    ASSERT_TRUE(mGame.Connected());
    const sPartyInsertRecord first = Insert(101, 102);
    const sPartyInsertRecord second = Insert(101, 103);
    EXPECT_GT(first.partyIdx, 0);
    EXPECT_GT(second.partyIdx, first.partyIdx);
    EXPECT_EQ(second.kind, ePARTY_TYPE_UNION);
    EXPECT_EQ(second.leader.level, 33);
    EXPECT_EQ(second.member.characterIdx, 103u);
}
