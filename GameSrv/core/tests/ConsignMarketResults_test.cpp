// The market lists by five filter values (0x207C) and by the seller's name (0x207D) answered as the pool would:
// NM_NPC 48 read byte by byte, the list-in-flight bit taken off, an answer whose bit is clear dropped, and a failed
// list by filters logged.
#include <cstring>
#include <string>

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/protocol/ConsignProtocol.h"

namespace
{
template <class T>
T At(const std::vector<char>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Two entries on sale; the second's seller name fills its 17 units without a terminator.
template <class R>
R MarketPage(std::int32_t page)
{
    R record{};
    record.page = page;
    record.pages = 4;
    record.count = 2;
    for (std::int32_t i = 0; i < 2; ++i)
    {
        ConsignMarketRow& row = record.rows[i];
        row.agentIdx = 700 + i;
        row.unitPrice = 25 + i;
        row.timeLeft = 3600 * (i + 1);
        row.item.idx = 9000 + i;
        row.item.itemId = 20001;
        row.item.count = static_cast<std::int16_t>(5 + i);
        const std::u16string seller = i == 0 ? u"Aria" : u"ABCDEFGHIJKLMNOPQ";
        std::memcpy(row.seller, seller.data(), seller.size() * sizeof(char16_t));
    }
    return record;
}

class ConsignMarketResults : public PlayerResultTest
{
protected:
    void Listing(Speaker& speaker, bool inFlight)
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(speaker.connection).commonDb.itemAgent = inFlight ? 1 : 0;
    }
    bool InFlight(Speaker& speaker)
    {
        cCSLock lock(mGame->Lock());
        return GetClientInfo(speaker.connection).commonDb.itemAgent != 0;
    }
    // A late answer (its bit clear) is dropped: the next list the client gets is the one answered in flight, which
    // takes the bit off.
    template <class R>
    void ListAnswered(Speaker& speaker, std::uint32_t code)
    {
        Listing(speaker, false);
        Answer(speaker, code, MarketPage<R>(2));
        Listing(speaker, true);
        Answer(speaker, code, MarketPage<R>(3));
        EXPECT_FALSE(InFlight(speaker));
        ExpectPage(speaker, 3);
    }
    // The next market list: its paging values and two entries, each at its offset.
    void ExpectPage(Speaker& speaker, std::uint32_t page)
    {
        const auto frame = speaker.client->ReadMessage(NM_NPC, NM_NPC_ITEM_AGENT_MARKET);
        ASSERT_TRUE(frame);
        const std::vector<char>& bytes = frame->payload;
        ASSERT_EQ(bytes.size(), 18u + 2 * 89);
        EXPECT_EQ(At<std::uint32_t>(bytes, 2), 0u);
        EXPECT_EQ(At<std::uint32_t>(bytes, 6), page);
        EXPECT_EQ(At<std::uint32_t>(bytes, 10), 4u);
        EXPECT_EQ(At<std::uint32_t>(bytes, 14), 2u);
        for (std::size_t i = 0; i < 2; ++i)
        {
            const std::size_t entry = 18 + 89 * i;
            EXPECT_EQ(At<std::uint32_t>(bytes, entry), 700 + i);
            char16_t seller[17];
            std::memcpy(seller, bytes.data() + entry + 4, sizeof(seller));
            // A name that fills the field loses its last unit to the terminator.
            EXPECT_EQ(std::u16string(seller), i == 0 ? u"Aria" : u"ABCDEFGHIJKLMNOP");
            EXPECT_EQ(At<std::uint32_t>(bytes, entry + 38), 25 + i);
            EXPECT_EQ(At<std::uint32_t>(bytes, entry + 42), 3600 * (i + 1));
            EXPECT_EQ(At<std::int32_t>(bytes, entry + 46), static_cast<std::int32_t>(9000 + i));
            EXPECT_EQ(At<std::int32_t>(bytes, entry + 50), 20001);
            EXPECT_EQ(At<std::int16_t>(bytes, entry + 56), static_cast<std::int16_t>(5 + i));
        }
    }
};
} // namespace

TEST_F(ConsignMarketResults, BothListsAnswerTheMarketPageAndALateAnswerIsDropped)
{
    Speaker& aria = Join(501, 11, u"Aria");
    ListAnswered<sItemAgentSelectRecord>(aria, SQL_GAME_PROCESS_ITEM_AGENT_SELECT);
    ListAnswered<sItemAgentByNameRecord>(aria, SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_NAME);
}

TEST_F(ConsignMarketResults, EveryListByFiltersIsTracedAndAFailedOneAnswersAnEmptyPage)
{
    Speaker& aria = Join(501, 11, u"Aria");
    const std::string prefix = "ERROR - SQL_GAME_PROCESS_ITEM_AGENT_SELECT::[iParam:" +
                               std::to_string(SQL_GAME_PROCESS_ITEM_AGENT_SELECT) + "][offset;";
    const auto traced = [&] {
        std::size_t lines = 0;
        for (const std::string& entry : Log())
            lines += entry.starts_with(prefix) && entry.ends_with("][characterIdx:11]") ? 1 : 0;
        return lines;
    };
    Listing(aria, true);
    Answer(aria, SQL_GAME_PROCESS_ITEM_AGENT_SELECT, MarketPage<sItemAgentSelectRecord>(1));
    EXPECT_EQ(traced(), 1u) << "a list that came is traced too";
    ExpectPage(aria, 1);

    // A failed list read no rows: an empty page.
    Listing(aria, true);
    auto failed = MarketPage<sItemAgentSelectRecord>(1);
    failed.count = 0;
    HandResult(aria.connection, SQL_GAME_PROCESS_ITEM_AGENT_SELECT, &failed, offsetof(sItemAgentSelectRecord, rows), 1,
               {});
    EXPECT_EQ(traced(), 2u);
    const auto frame = aria.client->ReadMessage(NM_NPC, NM_NPC_ITEM_AGENT_MARKET);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->payload.size(), 18u);
    EXPECT_FALSE(InFlight(aria));
}
