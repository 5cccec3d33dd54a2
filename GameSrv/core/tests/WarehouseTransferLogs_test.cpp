// The database's answer to a warehouse money transfer whose asking connection has gone: a transfer the database
// made is still written to the money and warehouse logs; a refused one is not.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/MoneyLogText.h"
#include "GameSrv/core/tests/WorldLinkKit.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
class WarehouseTransferLogs : public WorldLogLink
{
protected:
    // The answer as the pool hands it back, for a connection that no longer exists.
    void Answer(const sCharacterMoneyRecord& record, std::uint32_t requestResult)
    {
        std::vector<char> buffer(sizeof(record));
        std::memcpy(buffer.data(), &record, sizeof(record));
        PerIoContext context{};
        context.buffer = buffer.data();
        context.length = static_cast<std::uint32_t>(buffer.size());
        context.offset = sizeof(record);
        context.iParam = SQL_GAME_PROCESS_CHARACTER_DEPOSIT;
        context.requestResult = requestResult;
        context.socket = 12345;
        cCSLock lock(game.Lock());
        game.ServerResult(context);
    }
};

sCharacterMoneyRecord Transfer(std::int64_t amount, std::int32_t result)
{
    sCharacterMoneyRecord record{};
    record.characterIdx = 77;
    record.amount = amount;
    record.kind = MONEY_SOURCE_NPC;
    record.otherIdx = 12;
    record.npcIdx = 3;
    record.value28 = 1'000; // the purse before
    record.value32 = 50;    // the warehouse before
    record.result = result;
    return record;
}
} // namespace

TEST_F(WarehouseTransferLogs, AMoveIsLoggedAfterItsConnectionHasGone)
{
    // Refused by the procedure, then failed as a request: neither moved anything, neither is logged.
    Answer(Transfer(9'999, 1), 0);
    Answer(Transfer(9'999, 0), 1);
    struct Case
    {
        std::int64_t amount;
        std::uint8_t kind;
        std::uint32_t before, after;
        const char* text;
    } cases[] = {
        {300, eLOG_KIND_MONEY, 1'000, 700, "NPC::3(12):-300"},
        {300, eLOG_KIND_DEPOSIT, 50, 350, "NPC::3(12):300"},
        {-40, eLOG_KIND_MONEY, 1'000, 1'040, "NPC::3(12):40"},
        {-40, eLOG_KIND_DEPOSIT, 50, 10, "NPC::3(12):-40"},
    };
    std::int64_t answered = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        if (c.amount != answered)
        {
            Answer(Transfer(c.amount, 0), 0);
            answered = c.amount;
        }
        const std::string record = NextRecord();
        ASSERT_GE(record.size(), sizeof(LogMoneyRecord));
        const auto fixed = cLinkPeer::Read<LogMoneyRecord>(record);
        EXPECT_EQ(fixed.kind, c.kind);
        EXPECT_EQ(fixed.characterIdx, 77u);
        EXPECT_EQ(fixed.value, c.before);
        EXPECT_EQ(fixed.moneyAfter, c.after);
        EXPECT_EQ(record.substr(sizeof(fixed)), c.text);
    }
}
