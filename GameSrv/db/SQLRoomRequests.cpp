// The game database's channel start and stop and its theme and wave room requests (0x2001 to 0x2014).
#include <cstring>
#include <random>
#include <string>

#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
#pragma pack(push, 1)
// The per-call values of the handlers that run one call per entry, bound in the declarations' parameter order.
struct sUserTestCall
{
    // Declares the channel and room requests and holds the handlers for those that one plain call
    // cannot serve. RoomRequests binds each code to a procedure and its fields; an entry that
    // names no handler is described by those alone. The handlers repeat a prepared call over a
    // list in the posted record, or run a second procedure with what the first one answered. For
    // most of this they bind the small packed structs below in place of the record, change the
    // values between executions, and carry the answers back into the record.
    std::int16_t channelNo;
    std::int8_t mode;
    std::int32_t value;
    // The only output of the test call; the handler copies it into the posted record once the call
    // is drained.
    std::int32_t result;
};

struct sPartyRoomCall
{
    // Changed before each execution, while channelNo and mode stay the same for the whole list.
    std::int32_t candidate;
    std::int16_t channelNo;
    std::int8_t mode;
    // 0 means that this candidate gave no room; another value is kept as a possible choice.
    std::int32_t answer;
};

struct sPartyCall
{
    // Serves twice: as the parameter of the call and as the value written at the front of each row
    // the call returned.
    std::uint32_t characterIdx;
    std::int16_t channelNo;
};

struct sWaveMemberCall
{
    // Comes from the insert of the wave result, so this struct can only be filled after that call
    // has succeeded.
    std::int32_t resultIdx;
    std::int32_t value8;
    // Overwritten with the next entry before each execution; the two values above it stay the same
    // for all members.
    WaveMemberEntry member;
};
#pragma pack(pop)

// The answer that ends a wave-room allocation at once.
constexpr std::int32_t WAVE_ROOM_AT_ONCE = 30000;
// Limits the answers kept for the draw. Candidates after the 24th answer are still asked, but
// their rooms are not added.
constexpr std::size_t MAX_ROOM_ANSWERS = 24;

// A list count that the record cannot hold fails the request before any call.
bool CountFits(std::uint32_t count, std::size_t capacity)
{
    // A count equal to the capacity still fits, since it is a number of entries and not an index.
    return count <= capacity;
}

// Prepares the call text once for several executions.
SQLRETURN PrepareOnce(cSQLCall& call, const SQLRequest& request)
{
    return call.Prepare(request.callText);
}

// Draws an index from 0 to count - 1; count must be at least 1, because the remainder by 0 is
// undefined. A random value of 17 with 5 answers gives index 2.
std::uint32_t RoomPick(std::size_t count)
{
    // Each thread has its own generator, seeded once at its first draw, so no lock is needed.
    thread_local std::minstd_rand random{std::random_device{}()};
    return static_cast<std::uint32_t>(random() % count);
}

// Shared by the room list of a character and the one a game master asks for by name, which both
// return ThemeRoomRow.
constexpr SQLField kRoomColumns[] = {SQL_COL(ThemeRoomRow, channelNo), SQL_COL(ThemeRoomRow, roomIdx),
                                     SQL_COL(ThemeRoomRow, mode), SQL_COL(ThemeRoomRow, enterDate),
                                     SQL_COL(ThemeRoomRow, validThru)};
} // namespace

// Runs the user test declared in the entry and then GP_THEME_ROOM_CHECK on the same statement. Two
// codes come here, one for the theme rooms and one for the wave rooms, and differ only in the
// procedure of the first call.
SQLRETURN cSQLGameStmt::ThemeUserTest(const SQLRequest& request, SQLJob& job)
{
    using R = sThemeUserTestRecord;
    R& record = *reinterpret_cast<R*>(job.record);
    // The order of the values must follow the members of sUserTestCall, as they are given by
    // position.
    sUserTestCall test{record.channelNo, record.mode, record.value, record.result};
    {
        // The inner block ends the life of this call before the bindings are cleared and the
        // statement is used for the second procedure.
        cSQLCall call(job.statement, job.record);
        // The base address is the local struct, because the offsets in the entry's parameters
        // belong to sUserTestCall.
        call.Bind(request.params, reinterpret_cast<char*>(&test));
        SQLRETURN result = PrepareOnce(call, request);
        if (SQL_SUCCEEDED(result))
            result = call.Execute();
        if (!SQL_SUCCEEDED(result))
            return result;
        // An output parameter is complete only after all results of the call are consumed, so
        // test.result must not be read earlier.
        result = call.Drain(result);
        if (!SQL_SUCCEEDED(result))
            return result;
        record.result = test.result;
    }
    job.statement.ClearBindings();
    static const std::string kCheck = SQLCallText("GP_THEME_ROOM_CHECK", 4);
    // Runs whatever the test answered, as only a failed call returns earlier. Its parameters are
    // offsets into the posted record, and it has the same result member as its output.
    return RunProcedure(job.statement, kCheck.c_str(), job.record,
                        SQL_FIELDS(SQL_IN(R, channelNo), SQL_OUT(R, roomIdx), SQL_IN(R, mode), SQL_OUT(R, result)));
}

// Asks the procedure about each candidate in turn and draws one of the rooms it answered. If the
// bind or the preparation fails, the loop does not run, chosen becomes 0 and the failure is
// returned.
SQLRETURN cSQLGameStmt::ThemePartyRoomSelect(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sThemePartyRoomRecord*>(job.record);
    if (!CountFits(record.count, THEME_LIST_SIZE))
        return SQL_ERROR;
    // One handler serves the theme and the wave request; only the wave request knows the answer
    // that ends the search at once.
    const bool wave = request.code == SQL_GAME_PROCESS_THEME_PARTYWAVEROOM_SELECT;
    sPartyRoomCall room{0, record.channelNo, record.mode, 0};
    std::int16_t answers[MAX_ROOM_ANSWERS];
    std::size_t answerCount = 0;
    cSQLCall call(job.statement, job.record);
    // Bound once for all executions: the statement keeps the addresses, so each Execute sends the
    // candidate that is in room at that moment.
    SQLRETURN result = call.Bind(request.params, reinterpret_cast<char*>(&room));
    if (SQL_SUCCEEDED(result))
        result = PrepareOnce(call, request);
    for (std::uint32_t i = 0; i < record.count && SQL_SUCCEEDED(result); ++i)
    {
        room.candidate = static_cast<std::int32_t>(record.candidates[i]);
        result = call.Execute();
        if (!SQL_SUCCEEDED(result))
            return result;
        result = call.Drain(result);
        if (!SQL_SUCCEEDED(result))
            return result;
        if (wave && room.answer == WAVE_ROOM_AT_ONCE)
        {
            // The value 30000 fits the 16 bits of chosen, whose largest value is 32767. Rooms
            // gathered from earlier candidates are dropped.
            record.chosen = static_cast<std::int16_t>(WAVE_ROOM_AT_ONCE);
            return result;
        }
        // Answers 0, 12, 0, 15 leave 12 and 15 for the draw. A room answered twice is kept twice
        // and is drawn more often.
        if (room.answer != 0 && answerCount < MAX_ROOM_ANSWERS)
            answers[answerCount++] = static_cast<std::int16_t>(room.answer);
    }
    // 0 tells the poster that no candidate gave a room; the test also keeps RoomPick from being
    // called with a count of 0.
    record.chosen = answerCount > 0 ? answers[RoomPick(answerCount)] : 0;
    return result;
}

// Collects the rows of all listed characters behind the fixed record, one execution for each
// character. The theme and the wave request share it, so the row size is taken from the entry and
// not from a row type.
SQLRETURN cSQLGameStmt::ThemePartySelect(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sThemePartySelectRecord*>(job.record);
    if (!CountFits(record.count, THEME_LIST_SIZE))
        return SQL_ERROR;
    const std::uint32_t rowSize = request.rows.rowSize;
    sPartyCall party{0, record.channelNo};
    cSQLCall call(job.statement, job.record);
    SQLRETURN result = call.Bind(request.params, reinterpret_cast<char*>(&party));
    if (SQL_SUCCEEDED(result))
        result = PrepareOnce(call, request);
    // The first row follows the fixed record directly; the rows of later characters are added
    // behind those already read.
    std::uint32_t offset = sizeof(sThemePartySelectRecord);
    for (std::uint32_t i = 0; i < record.count && SQL_SUCCEEDED(result); ++i)
    {
        party.characterIdx = record.characters[i];
        result = call.Execute();
        if (!SQL_SUCCEEDED(result))
            return result;
        // Marks where this character's rows begin, since rowCount runs on over the whole list.
        const std::uint32_t before = record.rowCount;
        const SQLRETURN fetched = call.FetchRows(request.rows, offset);
        // The result set does not name the character, so its index is written into the first four
        // bytes of each new row. If rowCount went from 2 to 5, rows 2, 3 and 4 are marked.
        for (std::uint32_t row = before; row < record.rowCount; ++row)
            std::memcpy(job.record + request.rows.firstRow + row * rowSize, &party.characterIdx,
                        sizeof(party.characterIdx));
        // Tested only after the marking, so rows read before a failure carry their character too.
        if (!SQL_SUCCEEDED(fetched))
            return fetched;
        result = call.Drain(result);
    }
    // The length of the answer covers the fixed record and the rows in use, so it has to be worked
    // out after the last fetch.
    job.offset = sizeof(sThemePartySelectRecord) + record.rowCount * rowSize;
    return result;
}

// Stores the reward items one by one and writes what the database answers back into the same item
// rows, so the poster finds the stored values in its own record.
SQLRETURN cSQLGameStmt::ThemeWaveRewardInsert(const SQLRequest& request, SQLJob& job)
{
    using I = TB_INVENTORY;
    auto& record = *reinterpret_cast<sThemeWaveRewardRecord*>(job.record);
    // The count has to fit both the array of the record and the statement's buffer; both are
    // tested before the first item is stored.
    if (!CountFits(record.count, std::size(record.items)) ||
        offsetof(sThemeWaveRewardRecord, items) + record.count * sizeof(I) > job.statement.GetRecordCapacity())
        return SQL_ERROR;
    static constexpr SQLField kAnswer[] = {SQL_COL(I, count), SQL_COL(I, useMark)};
    cSQLCall call(job.statement, job.record);
    // Only the first parameter, characterIdx, lies in the record itself. It is bound once and
    // holds for every item.
    SQLRETURN result = call.Bind(request.params.first(1));
    if (SQL_SUCCEEDED(result))
        result = PrepareOnce(call, request);
    for (std::uint32_t i = 0; i < record.count && SQL_SUCCEEDED(result); ++i)
    {
        char* item = reinterpret_cast<char*>(&record.items[i]);
        // The other parameters are offsets into an item row, so they are bound again for each
        // item, starting at parameter number 2.
        call.Bind(request.params.subspan(1), item, 2);
        result = call.Execute();
        if (!SQL_SUCCEEDED(result))
            return result;
        // A call that returns no row is accepted and leaves count and useMark as they were posted;
        // other failures end the request.
        const SQLRETURN row = call.FetchRow(kAnswer, item);
        if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
            return row;
        // Finishes the call before the next item is bound, and completes idx, which goes in and
        // comes back.
        result = call.Drain(result);
    }
    return result;
}

// Stores the wave result first and then one row for each member, linked by the index the first
// call returned.
SQLRETURN cSQLGameStmt::WaveResultInsert(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sWaveResultRecord*>(job.record);
    // count is signed here, so a negative value is refused before it is converted to unsigned for
    // the comparison.
    if (record.count < 0 || !CountFits(static_cast<std::uint32_t>(record.count), std::size(record.members)) ||
        offsetof(sWaveResultRecord, members) + std::size_t(record.count) * sizeof(WaveMemberEntry) >
            job.statement.GetRecordCapacity())
        return SQL_ERROR;
    // The new result index is an output: complete only once the call is drained.
    const SQLRETURN inserted = RunProcedure(job.statement, request.callText, job.record, request.params);
    // Without a valid new index the members would have nothing to belong to. The call itself may
    // have succeeded, so the poster has to look at resultIdx as well.
    if (!SQL_SUCCEEDED(inserted) || record.resultIdx < 1)
        return inserted;
    job.statement.ClearBindings();
    using M = sWaveMemberCall;
    static constexpr SQLField kMember[] = {SQL_IN(M, resultIdx),           SQL_IN(M, value8),
                                           SQL_IN(M, member.characterIdx), SQL_IN(M, member.name),
                                           SQL_IN(M, member.value38),      SQL_IN(M, member.value40)};
    // The number of parameters is taken from the field list, so the call text and the bindings
    // stay in step when a member is added.
    static const std::string kMemberText = SQLCallText("GP_WAVE_MEMBER_INSERT", std::size(kMember));
    sWaveMemberCall member{record.resultIdx, record.value8, {}};
    cSQLCall call(job.statement, job.record);
    call.Bind(kMember, reinterpret_cast<char*>(&member));
    SQLRETURN result = call.Prepare(kMemberText.c_str());
    for (std::int32_t i = 0; i < record.count && SQL_SUCCEEDED(result); ++i)
    {
        // Copied into the bound struct, whose address does not change, so the prepared call needs
        // no new binding.
        member.member = record.members[i];
        result = call.Execute();
        if (SQL_SUCCEEDED(result))
            result = call.Drain(result);
    }
    // The first failure ends the loop and is returned; members before it have already been sent.
    return result;
}

// Runs the declared call and then sets the length of the answer from the number of rows read.
SQLRETURN cSQLGameStmt::WaveResultSelectTop3(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN result = RunDeclared(request, job);
    std::uint32_t count = 0;
    std::memcpy(&count, job.record + offsetof(sWaveTopRecord, count), sizeof(count));
    // One row size more than the rows themselves is counted: three rows give a length of four row
    // sizes. After a failure the length stays as it was.
    if (SQL_SUCCEEDED(result))
        job.offset = (count + 1) * sizeof(WaveTopRow);
    return result;
}

std::vector<SQLRequest> RoomRequests()
{
    using Init = sGameInitRecord;
    using Create = sThemeCreateRecord;
    using Check = sThemeUserCheckRecord;
    using User = sThemeUserRecord;
    using Delete = sThemeUserDeleteRecord;
    using Save = sThemeUserSaveRecord;
    using Select = sThemeUserSelectRecord;
    using GM = sThemeGMUserSelectRecord;
    using Test = sUserTestCall;
    using Room = sPartyRoomCall;
    using Party = sPartyCall;
    using PartyRow = ThemePartyRow;
    using WaveRow = ThemePartyWaveRow;
    using Wave = sWaveResultRecord;
    using Top = sWaveTopRecord;
    // Used by both user inserts. The update has a list of its own, because there roomIdx is an
    // output. These arrays are static, since the entries refer to them after this function has
    // returned.
    static constexpr SQLField kUser[] = {SQL_IN(User, channelNo),    SQL_IN(User, mode),  SQL_IN(User, roomIdx),
                                         SQL_IN(User, characterIdx), SQL_IN(User, value), SQL_OUT(User, result)};
    // Offsets into sUserTestCall, not into the posted record, so an entry with this list needs the
    // handler that fills the struct. The same holds for kRoom and kParty with their structs.
    static constexpr SQLField kTest[] = {SQL_IN(Test, channelNo), SQL_IN(Test, mode), SQL_IN(Test, value),
                                         SQL_OUT(Test, result)};
    static constexpr SQLField kRoom[] = {SQL_IN(Room, candidate), SQL_IN(Room, channelNo), SQL_IN(Room, mode),
                                         SQL_OUT(Room, answer)};
    static constexpr SQLField kParty[] = {SQL_IN(Party, characterIdx), SQL_IN(Party, channelNo)};
    static constexpr SQLField kPartyColumns[] = {SQL_COL_LOW(PartyRow, value1), SQL_COL(PartyRow, value2),
                                                 SQL_COL(PartyRow, value3), SQL_COL(PartyRow, value4)};
    static constexpr SQLField kWaveColumns[] = {SQL_COL_LOW(WaveRow, value1), SQL_COL(WaveRow, value2),
                                                SQL_COL(WaveRow, value3), SQL_COL(WaveRow, value4),
                                                SQL_COL(WaveRow, value5)};
    static constexpr SQLField kTopColumns[] = {SQL_COL(WaveTopRow, value0), SQL_COL(WaveTopRow, value1),
                                               SQL_COL(WaveTopRow, value3), SQL_COL(WaveTopRow, value7),
                                               SQL_COL(WaveTopRow, value8)};
    using P = sThemePartySelectRecord;
    // The code for the room check names GP_THEME_USER_TEST, because its handler runs the room
    // check as the second step. The start and the stop of a channel share one record. In the
    // reward entry the first field belongs to the record and the rest to an item row, an order
    // that ThemeWaveRewardInsert relies on when it splits the list.
    return {
        {SQL_GAME_PROCESS_INIT, "GP_INIT", SQL_FIELDS(SQL_IN(Init, channelNo), SQL_OUT(Init, removedCooltimes))},
        {SQL_GAME_PROCESS_SHUTDOWN, "GP_SHUTDOWN",
         SQL_FIELDS(SQL_IN(Init, channelNo), SQL_OUT(Init, removedCooltimes))},
        {SQL_GAME_PROCESS_THEME_CREATE, "GP_THEME_CREATE",
         SQL_FIELDS(SQL_IN(Create, themeIdx), SQL_IN(Create, fixTime), SQL_IN(Create, varTime),
                    SQL_IN(Create, maxRoom), SQL_OUT(Create, lastDate), SQL_OUT(Create, validThru),
                    SQL_OUT(Create, result))},
        {SQL_GAME_PROCESS_THEME_ROOM_CHECK, "GP_THEME_USER_TEST", kTest, 0, {}, {}, cSQLGameStmt::ThemeUserTest},
        {SQL_GAME_PROCESS_THEME_USER_CHECK, "GP_THEME_USER_CHECK",
         SQL_FIELDS(SQL_IN(Check, channelNo), SQL_OUT(Check, roomIdx), SQL_OUT(Check, mode),
                    SQL_IN(Check, characterIdx))},
        {SQL_GAME_PROCESS_THEME_USER_INSERT, "GP_THEME_USER_INSERT", kUser},
        {SQL_GAME_PROCESS_THEME_USER_SELECT, "GP_THEME_USER_SELECT", SQL_FIELDS(SQL_IN(Select, characterIdx)), 0,
         SQL_ROWS(Select, count, offsetof(Select, rows), ThemeRoomRow, kRoomColumns)},
        {SQL_GAME_PROCESS_THEME_USER_UPDATE, "GP_THEME_USER_UPDATE",
         SQL_FIELDS(SQL_IN(User, channelNo), SQL_IN(User, mode), SQL_OUT(User, roomIdx), SQL_IN(User, characterIdx),
                    SQL_IN(User, value), SQL_OUT(User, result))},
        {SQL_GAME_PROCESS_THEME_USER_DELETE, "GP_THEME_USER_DELETE",
         SQL_FIELDS(SQL_IN(Delete, channelNo), SQL_IN(Delete, mode), SQL_IN(Delete, roomIdx),
                    SQL_IN(Delete, characterIdx), SQL_OUT(Delete, result))},
        {SQL_GAME_PROCESS_THEME_USER_SAVE, "GP_THEME_USER_SAVE",
         SQL_FIELDS(SQL_IN(Save, channelNo), SQL_OUT(Save, mode), SQL_IN(Save, roomIdx), SQL_OUT(Save, enterDate),
                    SQL_OUT(Save, leaveDate), SQL_IN(Save, characterIdx), SQL_OUT(Save, result))},
        {SQL_GAME_PROCESS_THEME_PARTY_SELECT, "GP_THEME_PARTY_SELECT", kParty, 0,
         SQL_ROWS(P, rowCount, sizeof(P), PartyRow, kPartyColumns), {},
         cSQLGameStmt::ThemePartySelect},
        {SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT, "GP_THEME_PARTYROOM_SELECT", kRoom, 0, {}, {},
         cSQLGameStmt::ThemePartyRoomSelect},
        {SQL_GAME_PROCESS_GM_THEME_USER_SELECT, "GP_THEME_GM_USER_SELECT",
         SQL_FIELDS(SQL_IN(GM, name), SQL_OUT(GM, characterIdx)), 0,
         SQL_ROWS(GM, count, sizeof(GM), ThemeRoomRow, kRoomColumns)},
        {SQL_GAME_PROCESS_THEME_WAVE_REWARD_INSERT, "GP_THEME_WAVE_REWARD_INSERT",
         SQL_FIELDS(SQL_IN(sThemeWaveRewardRecord, characterIdx), SQL_INOUT(TB_INVENTORY, idx),
                    SQL_IN(TB_INVENTORY, itemId), SQL_IN(TB_INVENTORY, count), SQL_IN(TB_INVENTORY, slot)),
         0, {}, {}, cSQLGameStmt::ThemeWaveRewardInsert},
        {SQL_GAME_PROCESS_THEME_PARTYWAVEROOM_SELECT, "GP_THEME_PARTYWAVEROOM_SELECT", kRoom, 0, {}, {},
         cSQLGameStmt::ThemePartyRoomSelect},
        {SQL_GAME_PROCESS_THEME_WAVEUSER_TEST, "GP_THEME_WAVEUSER_TEST", kTest, 0, {}, {},
         cSQLGameStmt::ThemeUserTest},
        {SQL_GAME_PROCESS_THEME_WAVEUSER_INSERT, "GP_THEME_WAVEUSER_INSERT", kUser},
        {SQL_GAME_PROCESS_THEME_WAVE_RESULT_INSERT, "GP_WAVE_RESULT_INSERT",
         SQL_FIELDS(SQL_IN(Wave, value8), SQL_IN(Wave, value4), SQL_IN(Wave, mode), SQL_IN(Wave, step),
                    SQL_IN(Wave, deaths), SQL_IN(Wave, time), SQL_IN(Wave, value20), SQL_IN(Wave, score),
                    SQL_OUT(Wave, resultIdx)),
         0, {}, {}, cSQLGameStmt::WaveResultInsert},
        {SQL_GAME_PROCESS_THEME_PARTY_WAVESELECT, "GP_THEME_PARTY_WAVESELECT", kParty, 0,
         SQL_ROWS(P, rowCount, sizeof(P), WaveRow, kWaveColumns), {},
         cSQLGameStmt::ThemePartySelect},
        // The third parameter lies inside the second's four bytes: it is written after the call has sent them.
        {SQL_GAME_PROCESS_WAVE_RESULT_SELECT_TOP3, "GP_WAVE_RESULT_SELECT_TOP3",
         SQL_FIELDS(SQL_IN(Top, key), SQL_IN(Top, mode), ::sqlrec::Out(offsetof(Top, key) + 2, ::sqlrec::i8)), 0,
         SQL_ROWS(Top, count, offsetof(Top, rows), WaveTopRow, kTopColumns), {}, cSQLGameStmt::WaveResultSelectTop3},
    };
}
