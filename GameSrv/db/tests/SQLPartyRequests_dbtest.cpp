// The party procedures against the private instance through the catalogue: each party insert gives a new index
// with the member records riding through unchanged; a board entry is stored, found again by its leader, listed
// newest first and by filter, passed to a new leader, pointed at a party and removed (7 when there was none).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Copies a filled record into a new zeroed buffer, runs one request code over it and copies the
// answer out again, with listed rows read from the bytes right behind the record. Insert, Enter,
// Info and Delete each wrap one procedure around Run and As, and Rows unpacks a page. Every Run
// returns its own buffer, so earlier answers stay valid, while the statement they share is reset
// before each call. The board test is one chain of steps in which later checks rely on the rows
// that earlier ones left.
class SQLPartyRequests : public ::testing::Test
{
protected:
    // Runs a code on a request buffer that starts with `record`; the buffer after the call.
    template <class Record>
    std::vector<char> Run(std::uint32_t code, const Record& record)
    {
        // The vector starts zeroed, so everything behind the copied record reads as zero until the
        // request writes there.
        std::vector<char> buffer(SQL_REQUEST_BUFFER);
        std::memcpy(buffer.data(), &record, sizeof(record));
        std::uint32_t offset = sizeof(record);
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        // A non-fatal check, since a fatal one cannot be used in a function that returns a value;
        // after a failure the caller still gets the buffer as it stands.
        EXPECT_TRUE(SQL_SUCCEEDED(GameRequests().Run(mGame.Statement(), code, buffer.data(), offset)));
        // The length may change only by whole multiples of 366: a record of 12 bytes may end at
        // 12, 378 or 744, but not at 380.
        EXPECT_EQ(offset % 366, sizeof(record) % 366);
        return buffer;
    }
    template <class Record>
    static Record As(const std::vector<char>& buffer)
    {
        // Copying the bytes out avoids reading a record in place at an address that may not be
        // aligned for it. The record has to be trivially copyable.
        Record record;
        std::memcpy(&record, buffer.data(), sizeof(record));
        return record;
    }
    sPartyInsertRecord Insert(std::uint32_t leader, std::uint32_t member)
    {
        sPartyInsertRecord record{};
        record.partyIdx = -5; // not read
        record.kind = ePARTY_TYPE_UNION;
        record.leader.characterIdx = leader;
        record.leader.level = 33;
        record.member.characterIdx = member;
        return As<sPartyInsertRecord>(Run(SQL_GAME_PROCESS_PARTY_INSERT, record));
    }
    sPartyMatchInsertRecord Enter(std::int32_t leader, const char16_t* title, std::int16_t map, std::int16_t flags)
    {
        sPartyMatchInsertRecord record{};
        record.characterIdx = leader;
        // Copies two bytes per character without the terminator, which the zeroed record supplies.
        // The title has to be shorter than its field, as nothing here checks the length.
        std::memcpy(record.entry.title, title, std::char_traits<char16_t>::length(title) * 2);
        record.entry.levelMin = 10;
        record.entry.levelMax = 30;
        record.entry.cond1 = 2;
        record.entry.map = map;
        record.entry.cond2 = 3;
        record.entry.flags = flags;
        // Twelve bytes are the six characters of the name; its terminator also comes from the
        // zeroed record.
        std::memcpy(record.name, u"Leader", 12);
        record.level = 25;
        record.job = 4;
        record.result = -1;
        return As<sPartyMatchInsertRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_INSERT, record));
    }
    sPartyMatchInfoRecord Info(std::int32_t leader)
    {
        sPartyMatchInfoRecord record{};
        record.characterIdx = leader;
        return As<sPartyMatchInfoRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT, record));
    }
    std::int32_t Delete(std::int32_t leader)
    {
        // The -1 stands in the result field beforehand, so an answer that was never written cannot
        // be taken for 0 or 7.
        return As<sPartyMatchDeleteRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_DELETE, sPartyMatchDeleteRecord{leader, -1}))
            .result;
    }
    // The rows of a page, after the record.
    template <class Record>
    static std::vector<PartyMatchRow> Rows(const std::vector<char>& buffer)
    {
        const auto record = As<Record>(buffer);
        // Going through an unsigned 16-bit value bounds the size at 65535 whatever the sign of the
        // field, where a negative count widened directly would ask for an enormous vector.
        std::vector<PartyMatchRow> rows(static_cast<std::uint16_t>(record.count));
        // An empty vector may give a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!rows.empty())
            std::memcpy(rows.data(), buffer.data() + sizeof(Record), rows.size() * sizeof(PartyMatchRow));
        return rows;
    }
    static bool Lists(const std::vector<PartyMatchRow>& rows, std::int32_t leader)
    {
        for (const PartyMatchRow& row : rows)
            if (row.leaderIdx == leader)
                return true;
        return false;
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
};
} // namespace

TEST_F(SQLPartyRequests, EveryInsertGivesANewIndexAndKeepsTheRecords)
{
    ASSERT_TRUE(mGame.Connected());
    // Both inserts name the same leader, so the second, greater index shows that a leader's
    // earlier party is not reused.
    const sPartyInsertRecord first = Insert(101, 102);
    const sPartyInsertRecord second = Insert(101, 103);
    EXPECT_GT(first.partyIdx, 0);
    EXPECT_GT(second.partyIdx, first.partyIdx);
    EXPECT_EQ(second.kind, ePARTY_TYPE_UNION);
    EXPECT_EQ(second.leader.level, 33);
    EXPECT_EQ(second.member.characterIdx, 103u);
}

TEST_F(SQLPartyRequests, ABoardEntryFromItsInsertToItsRemoval)
{
    ASSERT_TRUE(mGame.Connected());
    constexpr std::int32_t LEADER = 880001, NEXT = 880002;
    // The leader numbers are fixed, so entries left by a run that broke off are removed first. The
    // results are ignored because 0 and 7 are both fine here.
    Delete(LEADER);
    Delete(NEXT);
    const auto stored = Enter(LEADER, u"Looking for a healer", 203, 0x100);
    EXPECT_EQ(stored.result, 0);
    EXPECT_GT(stored.matchIdx, 0);
    // A second entry of the same leader replaces the first.
    const auto again = Enter(LEADER, u"Healer wanted", 203, 0x100);
    // A greater index means the replacement is a row of its own, not the old row rewritten; Info
    // must return this one from now on.
    EXPECT_GT(again.matchIdx, stored.matchIdx);

    const auto info = Info(LEADER);
    EXPECT_EQ(info.matchIdx, again.matchIdx);
    EXPECT_EQ(std::u16string(info.entry.title), u"Healer wanted");
    EXPECT_EQ(info.entry.levelMax, 30);
    EXPECT_EQ(info.entry.map, 203);
    EXPECT_EQ(info.entry.flags, 0x100);
    EXPECT_EQ(Info(NEXT).matchIdx, 0); // no row

    // The first page lists it newest first with the leader's block; the search finds it by map and purpose.
    const auto page = Run(SQL_GAME_PROCESS_PARTYMATCH_SELECT, sPartyMatchSelectRecord{0, 0, 0});
    // Position 0 was asked for and 1 comes back: pages count from 1.
    EXPECT_EQ(As<sPartyMatchSelectRecord>(page).position, 1);
    EXPECT_GE(As<sPartyMatchSelectRecord>(page).total, 1);
    const auto rows = Rows<sPartyMatchSelectRecord>(page);
    ASSERT_FALSE(rows.empty());
    // Holds because this entry is the newest on the board; an entry added by someone else in
    // between would take the first place.
    EXPECT_EQ(rows[0].leaderIdx, LEADER);
    EXPECT_EQ(std::u16string(rows[0].title), u"Healer wanted");
    EXPECT_EQ(std::u16string(rows[0].members[0].name), u"Leader");
    EXPECT_EQ(rows[0].members[0].level, 25);
    EXPECT_EQ(rows[0].members[0].job, 4);
    EXPECT_EQ(rows[0].flags, 0x100);
    EXPECT_EQ(rows[0].map, 203);
    sPartyMatchSearchRecord search{};
    search.position = 99; // beyond the last page: the last
    // The range 20 to 25 lies inside the entry's own 10 to 30, so the level filter lets it
    // through.
    search.levelMin = 20;
    search.levelMax = 25;
    search.map = 203;
    search.flags = 0x100;
    const auto found = Run(SQL_GAME_PROCESS_PARTYMATCH_SELECTBYALL, search);
    // Asked for page 99, the answer names the last page, so position and total are equal. The
    // entry is looked for on that one page only.
    EXPECT_EQ(As<sPartyMatchSearchRecord>(found).position, As<sPartyMatchSearchRecord>(found).total);
    EXPECT_TRUE(Lists(Rows<sPartyMatchSearchRecord>(found), LEADER));
    // 0x001 shares no bit with the entry's 0x100, and it is the only filter changed, so the entry
    // must drop out because of it.
    search.flags = 0x001;
    EXPECT_FALSE(Lists(Rows<sPartyMatchSearchRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_SELECTBYALL, search)), LEADER));

    // The entry passes to the new leader (not while dissolving), then advertises a party.
    sPartyMatchLeaderRecord leader{LEADER, NEXT, u"Next", 26, 0, 5, 1, {}, -1};
    // The result is 0 even though the entry does not move, so only the following Info shows that
    // the old leader kept it.
    EXPECT_EQ(As<sPartyMatchLeaderRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE, leader)).result, 0);
    EXPECT_EQ(Info(LEADER).matchIdx, again.matchIdx);
    // Run works on a copy, so the record still holds its first values, result -1 included, and
    // only this field differs in the second call.
    leader.dissolving = 0;
    EXPECT_EQ(As<sPartyMatchLeaderRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE, leader)).result, 0);
    EXPECT_EQ(Info(LEADER).matchIdx, 0);
    // The same index under the new leader shows that the row was handed over, not deleted and
    // inserted again.
    EXPECT_EQ(Info(NEXT).matchIdx, again.matchIdx);
    EXPECT_EQ(As<sPartyMatchPartyRecord>(
                  Run(SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE, sPartyMatchPartyRecord{NEXT, 4242, -1}))
                  .result,
              0);
    // The entry has already passed to NEXT, so the old leader has none to point at the party.
    EXPECT_EQ(As<sPartyMatchPartyRecord>(
                  Run(SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE, sPartyMatchPartyRecord{LEADER, 4242, -1}))
                  .result,
              7);
    // Taking the front needs at least one row, which the entry now held by NEXT provides.
    EXPECT_EQ(Rows<sPartyMatchSelectRecord>(Run(SQL_GAME_PROCESS_PARTYMATCH_SELECT, sPartyMatchSelectRecord{1, 0, 0}))
                  .front()
                  .partyIdx,
              4242);

    // Also clears the board for the next run, which uses the same leader numbers.
    EXPECT_EQ(Delete(NEXT), 0);
    EXPECT_EQ(Delete(NEXT), 7);
    EXPECT_EQ(Info(NEXT).matchIdx, 0);
}
