// The production request table: every row in its own slot, with a layout line that names it and a length equal
// to its record's size (and a well-formed tail where it declares one); a start whose table refuses a row stops.
#include <gtest/gtest.h>

#include <string>

#include "GameSrv/core/tests/GameServerFixture.h"
#include "GameSrv/protocol/PlayerProtocol.h"

namespace
{
HandlerOutcome Accept(cGameProcess&, const ClientRequest&)
{
    return true;
}
} // namespace

TEST(HandlerTable, EveryProductionRowHasItsSlotLayoutAndRecordLength)
{
    cHandlerTable table;
    std::string error;
    ASSERT_TRUE(AddCoreHandlers(table, error)) << error;
    std::uint32_t rows = 0;
    table.ForEach([&](const HandlerRow& row) {
        ++rows;
        const CategoryRule* rule = FindCategoryRule(row.category);
        ASSERT_NE(rule, nullptr) << int(row.category);
        const std::string slot = std::string(rule->name) + " " + std::to_string(row.protocol);
        ASSERT_NE(row.layout, nullptr) << slot;
        // The layout line starts with the slot it describes: "NM_PLAYER 10 move: ...".
        EXPECT_EQ(std::string(row.layout).rfind(slot + " ", 0), 0u) << row.layout;
        EXPECT_EQ(table.Find(row.category, row.protocol), &row) << slot;
        EXPECT_LT(row.protocol, rule->bound) << slot;
        EXPECT_EQ(row.minLength, row.recordSize) << slot;
        if (row.tail.countSize != 0)
        {
            EXPECT_LE(row.tail.countOffset + row.tail.countSize, row.recordSize) << slot;
            EXPECT_GT(row.tail.elementSize, 0u) << slot;
            EXPECT_GT(row.tail.maxCount, 0u) << slot;
        }
    });
    EXPECT_EQ(rows, table.Count());
    EXPECT_GT(rows, 0u);

    // A second registration refuses the first row it meets, naming the slot and its holder.
    cHandlerTable twice;
    ASSERT_TRUE(AddCoreHandlers(twice, error)) << error;
    EXPECT_FALSE(AddCoreHandlers(twice, error));
    EXPECT_NE(error.find("refused: slot taken by"), std::string::npos) << error;
    EXPECT_EQ(twice.Count(), table.Count());
}

class HandlerTableStart : public GameServerTest
{
};

TEST_F(HandlerTableStart, ATakenSlotStopsTheStartWithItsReason)
{
    mGame = std::make_unique<cGameProcess>(1, 1, "127.0.0.1");
    ASSERT_TRUE(mGame->Handlers().Add(HandlerRow{NM_PLAYER, NM_PLAYER_MOVE_REQ, 22, 22, 0, Accept, "test: taken"}));
    EXPECT_FALSE(mGame->Initialize("127.0.0.1", 0, 1, 16384));
    const std::string start = "cGameProcess::Initialize() - handler table: row 3/10 (NM_PLAYER 10 move";
    bool named = false;
    for (const std::string& line : Log())
        named = named || (line.rfind(start, 0) == 0 && line.ends_with("refused: slot taken by \"test: taken\""));
    EXPECT_TRUE(named);
}
