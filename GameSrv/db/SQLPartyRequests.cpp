// The game database's party requests: the party's index and the party board.
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

namespace
{
using Info = sPartyMatchInfoRecord;
using Row = PartyMatchRow;

// A single row is read here, so the offsets count from the record itself and the request needs no
// row set. The first column goes to matchIdx, the others into entry.
constexpr SQLField kInfoColumns[] = {
    SQL_COL(Info, matchIdx),    SQL_COL(Info, entry.title), SQL_COL(Info, entry.levelMin),
    SQL_COL(Info, entry.levelMax), SQL_COL(Info, entry.cond1), SQL_COL(Info, entry.map),
    SQL_COL(Info, entry.cond2), SQL_COL(Info, entry.flags),
};

// The leader's level and job fill the first member block; the job column is 32 bits wide over the block's job and
// map, which the server fills afresh for a party it holds.
constexpr std::uint32_t LEADER_JOB_AT = offsetof(Row, members) + offsetof(PartyMatchMember, job);
// The job column is written as four bytes, 143 to 146. If a change to the row or to the member
// block moves job, the build stops here instead of the write landing on other fields.
static_assert(LEADER_JOB_AT == 143);
// Shared by the page select and the search, so both procedures must return these twelve columns in
// this order. Of the member blocks only the first is written; the others stay as the request
// buffer held them.
constexpr SQLField kRowColumns[] = {
    SQL_COL(Row, title),           SQL_COL(Row, levelMin),  SQL_COL(Row, levelMax),
    SQL_COL(Row, cond1),           SQL_COL(Row, map),       SQL_COL(Row, cond2),
    SQL_COL(Row, flags),           SQL_COL(Row, partyIdx),  SQL_COL(Row, leaderIdx),
    SQL_COL(Row, members[0].name), SQL_COL(Row, members[0].level), ::sqlrec::Col(LEADER_JOB_AT, ::sqlrec::i32),
};
} // namespace

// Board changes report through a result field, while the two list requests answer with a position,
// a total and a set of rows. The party insert has no result field: its answer is the partyIdx that
// comes back over the one sent.
std::vector<SQLRequest> PartyRequests()
{
    using Insert = sPartyInsertRecord;
    using Entry = sPartyMatchInsertRecord;
    using Leader = sPartyMatchLeaderRecord;
    using Party = sPartyMatchPartyRecord;
    using Delete = sPartyMatchDeleteRecord;
    using Page = sPartyMatchSelectRecord;
    using Search = sPartyMatchSearchRecord;
    // One view for both list requests; the array behind it has static storage, so it outlives this
    // call.
    const auto rows = std::span<const SQLField>(kRowColumns);
    // The two delete codes run the same procedure with the same fields and differ only in the
    // code. For the page and the search, the rows start at sizeof of the record, directly behind
    // it, so the request's buffer needs room there for PARTY_MATCH_PAGE_ROWS rows. An empty title
    // or name is sent as NULL.
    return {
        {SQL_GAME_PROCESS_PARTY_INSERT, "GP_PARTY_INSERT",
         SQL_FIELDS(SQL_INOUT(Insert, partyIdx), SQL_IN(Insert, leader.characterIdx))},
        {SQL_GAME_PROCESS_PARTYMATCH_INSERT, "GP_PARTY_MATCH_INSERT",
         SQL_FIELDS(SQL_INOUT(Entry, matchIdx), SQL_IN(Entry, entry.title).NullIfEmpty(),
                    SQL_IN(Entry, characterIdx), SQL_IN(Entry, partyIdx), SQL_IN(Entry, entry.levelMin),
                    SQL_IN(Entry, entry.levelMax), SQL_IN(Entry, entry.cond1), SQL_IN(Entry, entry.map),
                    SQL_IN(Entry, entry.cond2), SQL_IN(Entry, entry.flags), SQL_IN(Entry, name).NullIfEmpty(),
                    SQL_IN(Entry, level), SQL_IN(Entry, job), SQL_OUT(Entry, result))},
        {SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE, "GP_PARTY_MATCH_LEADERCHANGE",
         SQL_FIELDS(SQL_IN(Leader, characterIdx), SQL_IN(Leader, leader), SQL_IN(Leader, name).NullIfEmpty(),
                    SQL_IN(Leader, level), SQL_IN(Leader, job), SQL_IN(Leader, dissolving),
                    SQL_OUT(Leader, result))},
        {SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE, "GP_PARTY_MATCH_PARTYIDX_UPDATE",
         SQL_FIELDS(SQL_IN(Party, characterIdx), SQL_IN(Party, partyIdx), SQL_OUT(Party, result))},
        {SQL_GAME_PROCESS_PARTYMATCH_DELETE, "GP_PARTY_MATCH_DELETE",
         SQL_FIELDS(SQL_IN(Delete, characterIdx), SQL_OUT(Delete, result))},
        {SQL_GAME_PROCESS_PARTYMATCH_DELETE_AUTO, "GP_PARTY_MATCH_DELETE",
         SQL_FIELDS(SQL_IN(Delete, characterIdx), SQL_OUT(Delete, result))},
        {SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT, "GP_PARTY_MATCH_INFOSELECT", SQL_FIELDS(SQL_IN(Info, characterIdx)),
         0, {}, std::span<const SQLField>(kInfoColumns)},
        {SQL_GAME_PROCESS_PARTYMATCH_SELECT, "GP_PARTY_MATCH_SELECT",
         SQL_FIELDS(SQL_INOUT(Page, position), SQL_OUT(Page, total)), 0,
         SQL_ROWS(Page, count, sizeof(Page), Row, rows, PARTY_MATCH_PAGE_ROWS)},
        {SQL_GAME_PROCESS_PARTYMATCH_SELECTBYALL, "GP_PARTY_MATCH_SELECT_BY_ALL",
         SQL_FIELDS(SQL_INOUT(Search, position), SQL_OUT(Search, total), SQL_IN(Search, extra),
                    SQL_IN(Search, levelMin), SQL_IN(Search, levelMax), SQL_IN(Search, cond1), SQL_IN(Search, map),
                    SQL_IN(Search, cond2), SQL_IN(Search, flags)),
         0, SQL_ROWS(Search, count, sizeof(Search), Row, rows, PARTY_MATCH_PAGE_ROWS)},
    };
}
