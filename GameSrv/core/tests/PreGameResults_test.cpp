// The member and character results of the character screen, handed to the dispatcher as the pools would: the
// member check's errors and the double login, the character list with an expired deletion, creation, and the
// selection's refusals and placement.
#include <cmath>

#include "GameSrv/core/tests/PreGameFixture.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
using PreGameResults = PreGameTest;

// Sets the bit that marks a member check in flight. A member check result is taken only while this
// bit is set, so tests that want one handled open their connection with this step.
void Checking(clientInfo& client)
{
    client.commonDb.memberCheck = 1;
}

// Builds the answer of a member check that passes: result stays zero from the value
// initialization. The login index 9001 is the one the log lines and logout records below are
// compared with.
sMemberCheckRecord Admitted(std::int32_t memberIdx, std::int32_t characterIdx = 0)
{
    sMemberCheckRecord record{};
    record.loginIdx = 9001;
    record.memberIdx = memberIdx;
    record.serverNo = 1;
    record.channelNo = 1;
    record.characterIdx = characterIdx;
    return record;
}

sCharacterListRow Row(std::int32_t characterIdx, const char* name, std::int8_t slot)
{
    sCharacterListRow row{};
    row.characterIdx = characterIdx;
    SetName(row.name, name);
    row.slot = slot;
    row.level = 7;
    row.job = 2000;
    // Each slot holds 100 plus its own index, so a value in the reply tells which slot it was
    // taken from: 113 can only come from slot 13.
    for (int i = 0; i < static_cast<int>(EQUIP_SLOTS); ++i)
        row.equipItem[i] = 100 + i;
    return row;
}
// Member 77's character 42 chosen, its select in flight.
void Selecting(clientInfo& client)
{
    Member(client);
    client.characterIdx = 42;
    client.commonDb.characterSelect = 1;
}
// A select answer that is accepted as it stands, matching what Selecting put on the connection.
// Tests spoil or fill in single fields before handing it over.
sCharacterSelectRecord Chosen()
{
    sCharacterSelectRecord record{};
    record.requestedIdx = 42;
    record.memberIdx = 77;
    record.characterIdx = 42;
    SetName(record.name, "Alden");
    return record;
}
} // namespace

TEST_F(PreGameResults, RefusedMemberChecksGoOutWithoutAReplyAndClose)
{
    // Three sources of the error: a failed request gives -1 whatever the record holds, a record
    // without a member gives -2, and a nonzero result in the record is passed on as it is, here 2.
    const struct
    {
        std::uint32_t requestResult;
        sMemberCheckRecord record;
        std::int32_t error;
    } cases[] = {
        {1, Admitted(77), -1},
        {0, Admitted(0), -2},
        {0, [] {
             auto r = Admitted(77);
             r.result = 2; // the hand-over expired or was used already
             return r;
         }(),
         2},
    };
    for (const auto& c : cases)
    {
        Peer peer = Open(Checking);
        Answer(peer, SQL_GAME_PROCESS_MEMBER_CHECK, c.record, c.requestResult);
        // The last post is read, so that one from an earlier case is not taken for this case's.
        const auto out = PostsOf(SQL_GAME_PROCESS_MEMBER_OUT).back();
        const auto record = As<sMemberLogoutRecord>(out);
        EXPECT_EQ(record.loginIdx, 9001);
        EXPECT_EQ(record.memberIdx, c.record.memberIdx);
        EXPECT_EQ(record.result, c.error);
        // A refusal does not close the connection at once: it first posts the logout, and only
        // that logout's answer closes it. The posted record is handed back as its own answer in
        // the next step.
        EXPECT_TRUE(StillOpen(peer));
        Answer(peer, SQL_GAME_PROCESS_MEMBER_OUT, record);
        EXPECT_TRUE(ClosedSilently(peer));
        char line[160];
        std::snprintf(line, sizeof(line),
                      "CriticalError - SQL_GAME_PROCESS_MEMBER_OUT Exists LOGIN_IDX(=9001), MEMBER_IDX(=%d), ERROR(=%d)",
                      c.record.memberIdx, c.error);
        EXPECT_TRUE(Logged(line)) << line;
    }
}

// Both connections present the same member and the same login index, so only the order decides:
// the first is answered completely and holds the key before the second's result arrives, which
// then gets error 3.
TEST_F(PreGameResults, ASecondConnectionOfOneMemberIsRefusedAndTheFirstKeepsItsKey)
{
    Peer first = Open(Checking);
    Answer(first, SQL_GAME_PROCESS_MEMBER_CHECK, Admitted(77));
    EXPECT_EQ(ReplyResult(first, NM_USER_MEMBER_CHECK), 0);

    Peer second = Open(Checking);
    Answer(second, SQL_GAME_PROCESS_MEMBER_CHECK, Admitted(77));
    const auto out = As<sMemberLogoutRecord>(PostsOf(SQL_GAME_PROCESS_MEMBER_OUT).back());
    EXPECT_EQ(out.result, 3);
    Answer(second, SQL_GAME_PROCESS_MEMBER_OUT, out);
    EXPECT_TRUE(ClosedSilently(second));
    EXPECT_TRUE(
        Logged("CriticalError - SQL_GAME_PROCESS_MEMBER_OUT Exists LOGIN_IDX(=9001), MEMBER_IDX(=77), ERROR(=3)"));

    EXPECT_TRUE(StillOpen(first));
    // The second's logout carries member 77 as well. Cleaning up by member index alone would take
    // away the first connection's key, so the lookup must still lead to the first.
    EXPECT_EQ(mGame->SocketContextPool().FindSocketContext(77), first.connection);
    cCSLock lock(mGame->Lock());
    const clientInfo& client = GetClientInfo(first.connection);
    EXPECT_TRUE(client.complete.member);
    EXPECT_EQ(client.memberIdx, 77u);
    EXPECT_EQ(client.loginIdx, 9001u);
}

namespace
{
class AdmissionResults : public PreGameTest
{
protected:
    void SetUp() override
    {
        // Assigned before the base set-up runs, so that the admission window is already in place
        // while the fixture is being built.
        mAdmissionMs = kAdmissionMs;
        PreGameTest::SetUp();
    }
};
} // namespace

// A connection whose member check has not passed within the hand-over's window is closed, keep-alives or not; the
// member check admits a connection, which then lives on its keep-alives.
TEST_F(AdmissionResults, OnlyAConnectionThatPassedTheMemberCheckOutlivesTheWindow)
{
    // The clock stands still unless advanced, and it exists before either connection opens, so
    // both windows start at the same moment. The member passes 1 ms before the window ends.
    cManualClock clock;
    Peer waiting = Open();
    Peer member = Open(Checking);
    clock.Advance(kAdmissionMs - 1);
    Answer(member, SQL_GAME_PROCESS_MEMBER_CHECK, Admitted(77));
    EXPECT_EQ(ReplyResult(member, NM_USER_MEMBER_CHECK), 0);
    ASSERT_TRUE(waiting.client->KeepAlive());
    // The keep-alive has to be counted before the clock moves on. Otherwise the close could be put
    // down to a keep-alive that had not arrived, and the test would not show that keep-alives fail
    // to extend the window.
    ASSERT_TRUE(WaitUntil([&] {
        cCSLock lock(mGame->NetLock());
        return waiting.connection->recvSeq == 1;
    }));
    // Now kAdmissionMs + 1 after opening: the waiting connection is past its window, while the
    // member, 2 ms after its check, is no longer bound by it.
    clock.Advance(2);
    mGame->SocketManager(TickMs());
    EXPECT_TRUE(ClosedSilently(waiting));
    EXPECT_TRUE(StillOpen(member));
    // With the 2 ms already gone, this makes exactly kKeepAliveMs since the member check. The
    // member sent no keep-alive, so it is still open only if the period counts from the check and
    // not from the opening.
    clock.Advance(kKeepAliveMs - 2);
    mGame->SocketManager(TickMs());
    EXPECT_TRUE(StillOpen(member)) << "a full keep-alive period from the member check";
}

TEST_F(PreGameResults, AMemberCheckNamingACharacterAsksForItsSelection)
{
    const struct
    {
        std::int32_t characterIdx;
        bool select;
    } cases[] = {{0, false}, {42, true}};
    // Raised before each use, giving members 81 and 82. Using one member twice could meet the key
    // of the earlier case's connection and be refused as a double login.
    std::int32_t member = 80;
    for (const auto& c : cases)
    {
        Peer peer = Open(Checking);
        Answer(peer, SQL_GAME_PROCESS_MEMBER_CHECK, Admitted(++member, c.characterIdx));
        EXPECT_EQ(ReplyResult(peer, NM_USER_MEMBER_CHECK), 0);
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(GetClientInfo(peer.connection).request.characterSelect, c.select ? 1u : 0u);
    }
}

// The connection is opened without Checking, so an otherwise valid result finds no request in
// flight. It must neither admit the member nor be treated as a refusal, which would post a logout.
TEST_F(PreGameResults, AResultWhoseBitIsClearIsDropped)
{
    Peer peer = Open();
    Answer(peer, SQL_GAME_PROCESS_MEMBER_CHECK, Admitted(77));
    EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_MEMBER_OUT).empty());
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(GetClientInfo(peer.connection).complete.member);
}

TEST_F(PreGameResults, AnExpiredDeletionIsNotListedButDeleted)
{
    Peer peer = Open([](clientInfo& client) {
        Member(client);
        client.commonDb.characterList = 1;
    });
    sCharacterListRow expired = Row(11, "Gone", 0);
    expired.deleteState = 2;
    // A negative wait means the deletion's time has passed. The other row's 30 is still to come
    // and is listed as 30000 ms.
    expired.deleteWait = -5;
    sCharacterListRow waiting = Row(12, "Waiting", 1);
    waiting.deleteState = 2;
    waiting.deleteWait = 30;
    waiting.flag = 1;
    waiting.activeWeapon = 1;
    // The rows travel as plain bytes behind the record, one struct directly after the other, in
    // the order the list was read.
    std::string rows(reinterpret_cast<const char*>(&expired), sizeof(expired));
    rows.append(reinterpret_cast<const char*>(&waiting), sizeof(waiting));
    const sCharacterListRecord record{77, 0, 2};
    Answer(peer, SQL_GAME_PROCESS_CHARACTER_LIST, record, 0, rows);

    const auto deletes = PostsOf(SQL_GAME_PROCESS_CHARACTER_DELETE);
    ASSERT_EQ(deletes.size(), 1u);
    const auto remove = As<sCharacterDeleteRecord>(deletes[0]);
    EXPECT_EQ(remove.row.characterIdx, 11);
    EXPECT_EQ(remove.memberIdx, 77);
    // No client message asked for this deletion, it comes from handling the list, and the record
    // says so with 0.
    EXPECT_EQ(remove.requested, 0);

    const auto frame = peer.client->Read();
    ASSERT_TRUE(frame.has_value());
    // The size alone proves that one entry was sent: 8 bytes of head and a single entry of 151. It
    // must hold before the copies below, which read that far into the payload.
    ASSERT_EQ(frame->payload.size(), 8u + 151u);
    MsgCharacterListHead head;
    std::memcpy(&head, frame->payload.data(), sizeof(head));
    EXPECT_EQ(head.head.protocol, NM_USER_CHARACTER_LIST);
    EXPECT_EQ(head.result, 0u);
    EXPECT_EQ(head.count, 1);
    EXPECT_EQ(head.defaultSlot, 0); // the first row's slot, gone with it
    MsgCharacterListEntry entry;
    std::memcpy(&entry, frame->payload.data() + sizeof(head), sizeof(entry));
    EXPECT_EQ(entry.characterIdx, 12);
    EXPECT_EQ(entry.slot, 1);
    EXPECT_EQ(entry.flag, 1);
    EXPECT_EQ(entry.deleteWaitMs, 30000u);
    EXPECT_EQ(entry.weapons[0], 113); // set 1 shows slots 13 and 14
    EXPECT_EQ(entry.weapons[1], 114);
    // Traced back through Row's numbering, 100 is slot 0 and 124 is slot 24, so the wear arrays do
    // not follow the slot order.
    EXPECT_EQ(entry.wear1[4], 100);
    EXPECT_EQ(entry.wear3[2], 124);
}

TEST_F(PreGameResults, CreationAnswersTheInsertsOwnResult)
{
    const struct
    {
        std::uint32_t requestResult;
        std::int32_t result;
        std::uint8_t mailFailed;
        std::int64_t reply;
        // A failed mail leaves the reply at 0 and shows only in the log, since the character
        // exists all the same. A failed request answers -1 even though the record's own result is
        // 0.
        bool mailLine;
    } cases[] = {{0, 0, 0, 0, false}, {0, 0, 1, 0, true}, {0, 1, 0, 1, false}, {1, 0, 0, -1, false}};
    for (const auto& c : cases)
    {
        Peer peer = Open([](clientInfo& client) {
            Member(client);
            client.commonDb.characterInsert = 1;
        });
        sCharacterInsertRecord record{};
        record.characterIdx = 501;
        record.result = c.result;
        record.mailFailed = c.mailFailed;
        // The log keeps the lines of earlier cases, so the search starts here. Without it, the
        // mail line of the second case would be found again in the third and fourth.
        const std::size_t before = Log().size();
        Answer(peer, SQL_GAME_PROCESS_CHARACTER_INSERT, record, c.requestResult);
        EXPECT_EQ(ReplyResult(peer, NM_USER_CHARACTER_INSERT), c.reply);
        bool mailLine = false;
        const auto log = Log();
        for (std::size_t i = before; i < log.size(); ++i)
            mailLine |= log[i].find("level-up mail failed") != std::string::npos;
        EXPECT_EQ(mailLine, c.mailLine);
    }
}

TEST_F(PreGameResults, SelectionRefusalsAnswerOneAndClose)
{
    // Each lambda has a type of its own, and a braced list deduced with auto needs one common
    // type, hence the std::function wrapped around both.
    const auto refusals = {
        std::function<void(sCharacterSelectRecord&)>([](sCharacterSelectRecord& r) { r.characterIdx = 0; }),
        std::function<void(sCharacterSelectRecord&)>([](sCharacterSelectRecord& r) { r.mCombineRename = 1; }),
    };
    for (const auto& refuse : refusals)
    {
        Peer peer = Open(Selecting);
        sCharacterSelectRecord record = Chosen();
        refuse(record);
        Answer(peer, SQL_GAME_PROCESS_CHARACTER_SELECT, record);
        // Unlike a refused member check, a refused selection does send a reply, so it is read
        // first and the close is checked after it.
        EXPECT_EQ(ReplyResult(peer, NM_USER_CHARACTER_INFO), 1) << peer.client->LastError();
        EXPECT_TRUE(IsClosed(peer));
        EXPECT_EQ(OBJECTMANAGER->GetPlayer(42), nullptr);
    }
    EXPECT_TRUE(Logged("ERROR - SQL_GAME_PROCESS_CHARACTER_SELECT - WARNING CHARACTER_IDX(=42) MEMBER_IDX=(77)"));
    EXPECT_TRUE(Logged("WARNING - SQL_GAME_PROCESS_CHARACTER_SELECT character->mCombineRename == 1[42]"));
}

TEST_F(PreGameResults, ANewCharacterStartsAtTheNewCharactersPlace)
{
    Peer peer = Open(Selecting);
    sCharacterSelectRecord record = Chosen();
    record.mapIdx = 0;
    // Not a number makes every ordered comparison false, so a range check can miss it. If it
    // reached the player, the distance checks below would fail as well.
    record.posX = std::nanf("");
    Answer(peer, SQL_GAME_PROCESS_CHARACTER_SELECT, record);
    EXPECT_TRUE(StillOpen(peer));
    cCSLock lock(mGame->Lock());
    const cPlayer* player = OBJECTMANAGER->GetPlayer(42);
    ASSERT_NE(player, nullptr);
    // The place is 6000, 6000 with a scatter of up to 200 on each axis, so 5800 to 6200 passes.
    EXPECT_LE(std::fabs(player->GetX() - 6000.0f), 200.0f);
    EXPECT_LE(std::fabs(player->GetY() - 6000.0f), 200.0f);
    const clientInfo& client = GetClientInfo(peer.connection);
    EXPECT_TRUE(client.complete.character);
    EXPECT_TRUE(client.statusPending);
    EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT).size(), 1u);
}

TEST_F(PreGameResults, AStoredPositionOffTheGroundMovesToTheNearestStartOrTheNewCharactersPlace)
{
    // Map 1's sample field has a ridge along x = 30,000 from y = 4,000 to 42,000; map 7 has no field.
    const struct
    {
        std::int16_t map;
        float x, y;
        std::uint16_t wantMap;
        // The spread is the distance allowed on each axis. Zero demands the stored position
        // unchanged, while a start position may scatter by 100, so x from 18700 to 18900 passes
        // for 18800.
        float wantX, wantY, spread;
    } cases[] = {
        {1, 10000.0f, 10000.0f, 1, 10000.0f, 10000.0f, 0.0f},  // walkable: kept
        {1, 30000.0f, 9000.0f, 1, 18800.0f, 9000.0f, 100.0f},  // on the ridge: the nearest start position
        {1, 60000.0f, 9000.0f, 1, 18800.0f, 9000.0f, 100.0f},  // beyond the field: the same
        {7, 10000.0f, 10000.0f, 1, 6000.0f, 6000.0f, 200.0f},  // no field, no start: the new characters' place
    };
    // A character of its own per case: the game thread's close of an earlier case's connection takes that
    // connection's character out of the world whenever it comes to it.
    std::int32_t characterIdx = 42;
    for (const auto& c : cases)
    {
        ++characterIdx;
        Peer peer = Open([&](clientInfo& client) {
            Selecting(client);
            // Replaces the 42 that Selecting set, so that the connection and the record below name
            // the same character.
            client.characterIdx = characterIdx;
        });
        sCharacterSelectRecord record = Chosen();
        record.requestedIdx = record.characterIdx = characterIdx;
        record.mapIdx = c.map;
        record.posX = c.x;
        record.posY = c.y;
        Answer(peer, SQL_GAME_PROCESS_CHARACTER_SELECT, record);
        cCSLock lock(mGame->Lock());
        cPlayer* player = OBJECTMANAGER->GetPlayer(characterIdx);
        ASSERT_NE(player, nullptr) << c.map << " " << c.x;
        EXPECT_EQ(player->GetMapIndex(), c.wantMap) << c.map << " " << c.x;
        EXPECT_LE(std::fabs(player->GetX() - c.wantX), c.spread) << c.map << " " << c.x;
        EXPECT_LE(std::fabs(player->GetY() - c.wantY), c.spread) << c.map << " " << c.x;
        // Removed while the lock is still held, so this case leaves no character standing in the
        // world for the next one.
        OBJECTMANAGER->RemovePlayer(characterIdx);
    }
}

TEST_F(PreGameResults, TheSelectionCarriesTheGuildAndStartsTheCafeBilling)
{
    Peer peer = Open([](clientInfo& client) {
        Selecting(client);
        // Marks the connection as one that has billing to start. The start is attempted during the
        // selection and, being refused, leaves only a log line: the player enters the world
        // regardless.
        client.pc = 1;
    });
    sCharacterSelectRecord record = Chosen();
    record.mapIdx = 1;
    record.posX = record.posY = 10000.0f;
    // Any nonzero word would do: it lets the check for 0 below show that the options were not
    // applied yet.
    record.optionWord = 0x1234;
    record.guildIdx = 5;
    record.guildGrade = 2;
    Answer(peer, SQL_GAME_PROCESS_CHARACTER_SELECT, record);
    {
        cCSLock lock(mGame->Lock());
        const clientInfo& client = GetClientInfo(peer.connection);
        // Without a database no load is posted, and the options wait for the loads.
        ASSERT_EQ(Word(client.gameInDb), 0u);
        EXPECT_EQ(client.playerOption, 0u);
        EXPECT_FALSE(client.request.option);
        EXPECT_FALSE(client.complete.option);
        // No billing link: the start is refused, and so no game end will follow.
        EXPECT_FALSE(client.complete.billing);
        const cPlayer* player = OBJECTMANAGER->GetPlayer(42);
        ASSERT_NE(player, nullptr);
        // Index and grade are taken from the record even though the guild itself is not found, as
        // the log line at the end shows.
        EXPECT_EQ(player->Character().GetExrInfo().guildIdx, 5u);
        EXPECT_EQ(player->Character().GetExrInfo().guildGrade, 2u);
    }
    EXPECT_TRUE(Logged("PC BILL CHECK : PGBILLING->GameStart Request FAIL!! [memberIdx:77]"));
    // The guild is not held here: it is asked for.
    EXPECT_TRUE(Logged("FAIL - SQL_GAME_PROCESS_CHARACTER_SELECT find guild [1,5,42]"));
}

TEST_F(PreGameResults, TheSavesAnswerLetsTheStagedSaveGoOnAndLogsAFailure)
{
    const struct
    {
        std::uint32_t requestResult;
        std::int32_t result;
        const char* line; // null: none
    } cases[] = {{0, 0, nullptr},
                 {0, 1, "SQL_GAME_PROCESS_CHARACTER_UPDATE[42] ERROR[1]"},
                 {1, 0, "SQL_GAME_PROCESS_CHARACTER_UPDATE[42] ERROR[-1]"}};
    for (const auto& c : cases)
    {
        Peer peer = Open([](clientInfo& client) {
            Member(client);
            client.characterIdx = 42;
            client.commonDb.characterUpdate = 1;
            // Both bits are set beforehand so that the test can see them cleared. That must happen
            // after a failed save too, or the staged save would stay stuck waiting for its answer.
            client.complete.characterUpdate = 1;
        });
        sCharacterUpdateRecord record{};
        record.memberIdx = 77;
        record.characterIdx = 42;
        record.reason = 9;
        record.result = c.result;
        const std::size_t before = Log().size();
        Answer(peer, SQL_GAME_PROCESS_CHARACTER_UPDATE, record, c.requestResult);
        {
            cCSLock lock(mGame->Lock());
            const clientInfo& client = GetClientInfo(peer.connection);
            EXPECT_FALSE(client.commonDb.characterUpdate);
            EXPECT_FALSE(client.complete.characterUpdate);
        }
        const auto log = Log();
        // Counts just this case's lines: success must stay quiet and a failure writes exactly one.
        // A failed request is logged as -1, although its record carries 0.
        EXPECT_EQ(log.size() - before, c.line ? 1u : 0u);
        if (c.line)
        {
            EXPECT_EQ(log.back(), c.line);
        }
    }
}
