// The world server's member and game requests against the private instance, each run once through its
// catalogue declaration with its outputs checked; the item tables as the sample content fills them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"
#include "tools/testkit/ChannelLock.h"

namespace
{
// A request buffer as the pools hand it out: zeroed, of the pools' size.
struct Buffer
{
    // The initializer of bytes runs before this body although the member is declared further down,
    // so the pointer is already valid.
    Buffer() { std::memset(bytes.get(), 0, SQL_REQUEST_BUFFER); }
    // Views the same bytes as whatever record the request uses, without a size check: Record must
    // fit in SQL_REQUEST_BUFFER. A reference taken before a call shows the call's outputs
    // afterwards.
    template <class Record> Record& As() { return *reinterpret_cast<Record*>(bytes.get()); }
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
};

// Member and Game send a request code through the matching catalogue on the matching connection. A
// successful SQLRETURN only says that the call ran; a refusal comes in the record's own result
// field, so the tests check both.
class SQLRequestsTest : public ::testing::Test
{
protected:
    // Every request of a connection shares one statement, so it is reset first to drop what the
    // previous call bound. offset goes in as the place where rows may start and comes out as the
    // end of the data.
    SQLRETURN Run(cTestConnection& db, const cSQLCatalogue& catalogue, std::uint32_t code, Buffer& buffer,
                  std::uint32_t& offset)
    {
        db.Statement().Reset();
        db.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return catalogue.Run(db.Statement(), code, buffer.bytes.get(), offset);
    }
    // Starts at offset 0 and drops the final offset, which the member tests do not look at.
    SQLRETURN Member(std::uint32_t code, Buffer& buffer)
    {
        std::uint32_t offset = 0;
        return Run(mMember, AccountRequests(), code, buffer, offset);
    }
    // Keeps the final offset in mOffset, so a test can check how many bytes of rows were appended.
    // It is overwritten by the next Game call.
    SQLRETURN Game(std::uint32_t code, Buffer& buffer, std::uint32_t offset = 0)
    {
        mOffset = offset;
        return Run(mGame, GameRequests(), code, buffer, mOffset);
    }

    // Both connections are made for each test, but a test asserts Connected only for the one it
    // uses.
    cTestConnection mMember{"NYRA_MEMBERDB"};
    cTestConnection mGame{"NYRA_GAMEDB"};
    std::uint32_t mOffset = 0;
};

// Copies up to the terminating zero, so EXPECT_EQ compares texts and not addresses. The field
// passed in must be terminated.
std::u16string Wide(const char16_t* text)
{
    return std::u16string(text);
}
} // namespace

// The channel rows are shared with the end-to-end runs: registering channel 9 and marking it down would release the
// logins of a run on it and take its address away, so this test takes its turn on the channel as those runs do.
TEST_F(SQLRequestsTest, ChannelCheckAnswersTheServerNameAndADownMarkFollows)
{
    // Held until the end of the test, so the down mark at the bottom is still covered by the turn
    // on the channel.
    const cChannelLock channel{9};
    ASSERT_TRUE(channel.Held());
    ASSERT_TRUE(mMember.Connected());
    Buffer known;
    auto& check = known.As<sChannelCheckRecord>();
    check.serverNo = 1;
    check.channelNo = 9;
    std::strcpy(check.address, "192.168.10.200");
    // The first part of the address is the lowest byte: C0 is 192, A8 is 168, 0A is 10 and C8 is
    // 200. With C8 on top the signed field turns negative, and the request has to take that.
    check.addressNumber = static_cast<std::int32_t>(0xC80AA8C0u); // an address whose number passes 2^31
    check.port = 14600;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_CHANNEL_CHECK, known)));
    EXPECT_EQ(check.result, 0);
    EXPECT_EQ(check.channelNo, 9);
    EXPECT_EQ(Wide(check.channelName), u"Nyra");

    Buffer unknown;
    // A server number without a row is an answer, not an error: the call succeeds and result is 1.
    unknown.As<sChannelCheckRecord>().serverNo = 777;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_CHANNEL_CHECK, unknown)));
    EXPECT_EQ(unknown.As<sChannelCheckRecord>().result, 1);

    Buffer down;
    // Server 1, channel 9: takes back the registration made above.
    down.As<sServerDownRecord>() = {1, 9};
    EXPECT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_SERVERDOWN, down)));
}

// A starting channel releases the logins its previous run held (a killed process logged nobody out); a login being
// handed over to another channel keeps its row, and so do the logins of other channels.
TEST_F(SQLRequestsTest, AStartingChannelReleasesTheLoginsItsPreviousRunHeld)
{
    const cChannelLock channel37{37};
    // Channel 38 is needed too, as the target of the hand-over and as the home of the third login.
    const cChannelLock channel38{38};
    ASSERT_TRUE(channel37.Held() && channel38.Held());
    ASSERT_TRUE(mMember.Connected());
    constexpr const char* kClear = "DELETE FROM TB_LOGIN WHERE login_idx BETWEEN 2130771713 AND 2130771715";
    // Rows left by a run that stopped at an ASSERT, before its own clean-up, would disturb the
    // insert or the counts below.
    ASSERT_TRUE(mMember.Run(kClear));
    ASSERT_TRUE(mMember.Run("DELETE FROM TB_GAME_TO_GAME WHERE login_idx BETWEEN 2130771713 AND 2130771715"));
    // 0x7F010001 on 1/37; 0x7F010002 on 1/37, on its way to 1/38; 0x7F010003 on 1/38.
    ASSERT_TRUE(mMember.Run("INSERT INTO TB_LOGIN (login_idx, member_idx, server_num, channel_num) VALUES "
                            "(2130771713, 2130771729, 1, 37), (2130771714, 2130771730, 1, 37), "
                            "(2130771715, 2130771731, 1, 38)"));
    // The hand-over expires by the database's clock, 60 seconds ahead, so it is still live when
    // the channel starts.
    ASSERT_TRUE(mMember.Run("INSERT INTO TB_GAME_TO_GAME (login_idx, member_idx, server_num, channel_num, expires_at) "
                            "VALUES (2130771714, 2130771730, 1, 38, NOW(3) + INTERVAL 60 SECOND)"));
    Buffer start;
    auto& check = start.As<sChannelCheckRecord>();
    check.serverNo = 1;
    check.channelNo = 37;
    std::strcpy(check.address, "127.0.0.1");
    check.addressNumber = 0x0100007F;
    check.port = 14637;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_CHANNEL_CHECK, start)));
    EXPECT_EQ(check.result, 0);
    mMember.Statement().Reset(); // the call's parameters are bound no more
    // The three counts are the three cases: a plain login of the starting channel goes, one with a
    // live hand-over stays, and one on another channel is not touched.
    EXPECT_EQ(mMember.Scalar("SELECT COUNT(*) FROM TB_LOGIN WHERE login_idx = 2130771713"), 0);
    EXPECT_EQ(mMember.Scalar("SELECT COUNT(*) FROM TB_LOGIN WHERE login_idx = 2130771714"), 1);
    EXPECT_EQ(mMember.Scalar("SELECT COUNT(*) FROM TB_LOGIN WHERE login_idx = 2130771715"), 1);
    ASSERT_TRUE(mMember.Run(kClear));
    ASSERT_TRUE(mMember.Run("DELETE FROM TB_GAME_TO_GAME WHERE login_idx = 2130771714"));
    Buffer down;
    down.As<sServerDownRecord>() = {1, 37};
    EXPECT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_SERVERDOWN, down)));
}

TEST_F(SQLRequestsTest, MemberCheckWithoutAHandOverRefusesTheMemberButTheCallSucceeds)
{
    ASSERT_TRUE(mMember.Connected());
    Buffer buffer;
    // The ids from 0x7EEE0001 on belong to these tests; each test takes its own low digits so that
    // one test's rows do not answer another's request.
    buffer.As<sMemberCheckRecord>() = {0x7EEE0001, 0x7EEE0002, 1, 1, 5, 5, 1, 1, {}, 5, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_CHECK, buffer)));
    const auto& check = buffer.As<sMemberCheckRecord>();
    EXPECT_NE(check.result, 0);
    EXPECT_EQ(check.characterIdx, 0);
    EXPECT_EQ(check.slevel, 0);

    Buffer logout;
    logout.As<sMemberLogoutRecord>() = {0x7EEE0001, 0x7EEE0002, 9};
    // Logging out, and below it updating, a login that does not exist still counts as a successful
    // call.
    EXPECT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_OUT, logout)));
    EXPECT_EQ(logout.As<sMemberLogoutRecord>().result, 9); // the requester's code stays
    // The same buffer goes to a second request code, so both logout requests must accept this one
    // record layout.
    EXPECT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_LOGOUT, logout)));
    Buffer update;
    update.As<sLoginUpdateRecord>().loginIdx = 0x7EEE0001;
    EXPECT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_LOGIN_UPDATE, update)));
    Buffer move;
    move.As<sGameToGameRecord>() = {0x7EEE0001, 1, 2, 1, 0, 1, {}, -1, -1, {}, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_GAME_TO_GAME, move)));
    EXPECT_NE(move.As<sGameToGameRecord>().result, 0); // no live login to move
}

TEST_F(SQLRequestsTest, EmptyLinkedAccountTextsAreStoredAsNull)
{
    ASSERT_TRUE(mMember.Connected());
    Buffer buffer;
    // Only the member is filled in; the zeroed buffer makes both texts empty strings.
    buffer.As<sMemberTwitterRecord>().memberIdx = 0x7EEE0003;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TWITTER, buffer)));
    cSQLStatement& s = mMember.Statement();
    s.Reset();
    // The member is 0x7EEE0003 in decimal. The expression gives 1 only when both columns are NULL,
    // so one empty string stored as it is would give 0.
    const char query[] = "SELECT twitter_id IS NULL AND twitter_pw IS NULL FROM TB_MEMBER WHERE member_idx = 2129526787";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query, SQL_NTS)));
    // This also proves that the member has a row: without one the fetch returns SQL_NO_DATA, which
    // SQL_SUCCEEDED rejects.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s.GetHandle())));
    // Starts at 0 so that a failed SQLGetData shows up as a wrong value.
    SQLINTEGER bothNull = 0;
    SQLGetData(s.GetHandle(), 1, SQL_C_SLONG, &bothNull, 0, nullptr);
    EXPECT_EQ(bothNull, 1);
}

TEST_F(SQLRequestsTest, CaptchaRequestsWithoutARowLeaveAnswerImageAndSizeZero)
{
    ASSERT_TRUE(mMember.Connected());
    Buffer offset;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_CAPTCHA_OFFSET, offset)));
    Buffer select;
    auto& trial = select.As<sTrialCaptchaSelectRecord>();
    // A picture number near the top of the 32-bit range, for which no row is expected.
    trial.captchaNo = 0x7FFFFFF0;
    trial.trialIdx = 0x7EEE0004;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, select)));
    // A missing picture is not reported through result; the caller can tell it only by the zero
    // size and the empty answer.
    EXPECT_EQ(trial.result, 0);
    EXPECT_EQ(trial.imageSize, 0);
    EXPECT_EQ(trial.answer[0], 0);
    Buffer reload;
    reload.As<sCaptchaReloadRecord>().captchaNo = 0x7FFFFFF0;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, reload)));
    EXPECT_EQ(reload.As<sCaptchaReloadRecord>().imageSize, 0);
}

TEST_F(SQLRequestsTest, TrialCoolDownProtectionAndLoginLimit)
{
    ASSERT_TRUE(mMember.Connected());
    constexpr std::int32_t member = 0x7EEE0005;
    Buffer update;
    // Sets a wait of 120 seconds, and the reject update below a protection of 300. The select must
    // read the two back as separate values.
    update.As<sMemberTrialUpdateRecord>() = {member, 0, 120, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, update)));
    EXPECT_EQ(update.As<sMemberTrialUpdateRecord>().result, 0);
    Buffer reject;
    reject.As<sMemberTrialRejectRecord>() = {member, 300, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, reject)));
    Buffer select;
    select.As<sMemberTrialSelectRecord>().memberIdx = member;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT, select)));
    // The time runs on between the calls, so the bounds leave room: up to 20 seconds of the 120
    // and up to 100 of the 300 may have passed.
    EXPECT_GT(select.As<sMemberTrialSelectRecord>().cooldown, 100);
    EXPECT_GT(select.As<sMemberTrialSelectRecord>().protection, 200);
    Buffer check;
    check.As<sMemberTrialCheckRecord>().memberIdx = member;
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, check)));
    EXPECT_EQ(check.As<sMemberTrialCheckRecord>().result, 2); // waiting after its accusation

    Buffer count;
    // The leading 0 asks for the count, the 1 in the next record for the time call. Both share one
    // request code and answer through the same result field.
    count.As<sMemberLoginLimitRecord>() = {0, {}, member, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, count)));
    const std::int32_t before = count.As<sMemberLoginLimitRecord>().result;
    EXPECT_GE(before, 0);
    Buffer limit;
    limit.As<sMemberLoginLimitRecord>() = {1, {}, member, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, limit)));
    EXPECT_EQ(limit.As<sMemberLoginLimitRecord>().result, 0); // the time call's result
}

TEST_F(SQLRequestsTest, ChannelStartStopAndThemeSchedule)
{
    ASSERT_TRUE(mGame.Connected());
    // Start and stop use the same record, so one loop covers both; the code is printed to tell
    // which of them failed.
    for (std::uint32_t code : {SQL_GAME_PROCESS_INIT, SQL_GAME_PROCESS_SHUTDOWN})
    {
        Buffer buffer;
        buffer.As<sGameInitRecord>() = {9, -1};
        ASSERT_TRUE(SQL_SUCCEEDED(Game(code, buffer))) << code;
        EXPECT_GE(buffer.As<sGameInitRecord>().removedCooltimes, 0) << code;
    }
    Buffer theme;
    theme.As<sThemeCreateRecord>() = {203, 2, 1, 30, {}, {}, {}, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_CREATE, theme)));
    const auto& schedule = theme.As<sThemeCreateRecord>();
    EXPECT_EQ(schedule.result, 0);
    // The dates go in as zeros, so a plausible year shows that the request filled them.
    EXPECT_GE(schedule.lastDate.year, 2024);
    // Packs each date into one number that sorts by time: 2026-12-15 12:30 becomes 202612151230.
    // The LL keeps the product in 64 bits, as it does not fit in 32. Seconds are left out, so the
    // end must fall in a later minute than the start.
    EXPECT_GT(schedule.validThru.year * 100000000LL + schedule.validThru.month * 1000000 + schedule.validThru.day * 10000 +
                  schedule.validThru.hour * 100 + schedule.validThru.minute,
              schedule.lastDate.year * 100000000LL + schedule.lastDate.month * 1000000 + schedule.lastDate.day * 10000 +
                  schedule.lastDate.hour * 100 + schedule.lastDate.minute);
}

// The steps build on each other: the insert stores the row that the following requests find, the
// update changes it, and the delete takes it away so that the next run starts without it. Moving a
// step changes what the later ones expect.
TEST_F(SQLRequestsTest, ThemeUserRecordsFromInsertToDelete)
{
    ASSERT_TRUE(mGame.Connected());
    constexpr std::int32_t character = 0x7EEE0006;
    Buffer insert;
    // Channel 202, mode 3 and room 41; the check request below must give back the mode and the
    // room for this character.
    insert.As<sThemeUserRecord>() = {202, 3, 0, 41, {}, character, 5, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_USER_INSERT, insert)));
    EXPECT_EQ(insert.As<sThemeUserRecord>().result, 0);
    Buffer check;
    check.As<sThemeUserCheckRecord>() = {202, 0, 0, {}, character};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_USER_CHECK, check)));
    EXPECT_EQ(check.As<sThemeUserCheckRecord>().roomIdx, 41);
    EXPECT_EQ(check.As<sThemeUserCheckRecord>().mode, 3);
    Buffer select;
    select.As<sThemeUserSelectRecord>().characterIdx = character;
    // Rows are appended from byte 8, so one row ends at 8 plus its size.
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_USER_SELECT, select, 8)));
    ASSERT_EQ(select.As<sThemeUserSelectRecord>().count, 1u);
    EXPECT_EQ(mOffset, 8u + sizeof(ThemeRoomRow));
    EXPECT_EQ(select.As<sThemeUserSelectRecord>().rows[0].roomIdx, 41);
    Buffer update;
    // Mode 4 is sent with room 0, and the request answers with the stored room 41.
    update.As<sThemeUserRecord>() = {202, 4, 0, 0, {}, character, 6, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_USER_UPDATE, update)));
    EXPECT_EQ(update.As<sThemeUserRecord>().roomIdx, 41);
    Buffer save;
    // The mode goes in as -1 and must come back as 4, the value the update stored.
    save.As<sThemeUserSaveRecord>() = {202, -1, 0, 41, {}, {}, {}, character, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_USER_SAVE, save)));
    EXPECT_EQ(save.As<sThemeUserSaveRecord>().result, 0);
    EXPECT_EQ(save.As<sThemeUserSaveRecord>().mode, 4);
    Buffer test;
    test.As<sThemeUserTestRecord>() = {6, 202, 4, 0, 0, {}, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_ROOM_CHECK, test)));
    // Room 41 is in use, so a higher number must be offered.
    EXPECT_GT(test.As<sThemeUserTestRecord>().roomIdx, 41);
    EXPECT_EQ(test.As<sThemeUserTestRecord>().result, 0);
    Buffer room;
    auto& rooms = room.As<sThemePartyRoomRecord>();
    rooms.channelNo = 202;
    rooms.count = 2;
    rooms.candidates[0] = 0x7EEE0099; // holds no room
    // The holder stands second on purpose: the request has to go on past a candidate without a
    // room.
    rooms.candidates[1] = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT, room)));
    EXPECT_EQ(rooms.chosen, 41); // the only non-zero answer
    Buffer party;
    auto& list = party.As<sThemePartySelectRecord>();
    list.channelNo = 202;
    list.count = 2;
    list.characters[0] = 0x7EEE0099;
    list.characters[1] = character;
    // The record takes 80 bytes and the rows follow it. Two characters are asked for, but only the
    // one with a room gives a row.
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_PARTY_SELECT, party, 80)));
    ASSERT_EQ(list.rowCount, 1);
    EXPECT_EQ(mOffset, 80u + sizeof(ThemePartyRow));
    // The rows lie behind the record at a plain byte offset, so the row is copied out rather than
    // read through a cast pointer.
    ThemePartyRow row;
    std::memcpy(&row, party.bytes.get() + 80, sizeof(row));
    EXPECT_EQ(row.characterIdx, static_cast<std::uint32_t>(character));
    EXPECT_EQ(row.value4, 41);
    Buffer remove;
    remove.As<sThemeUserDeleteRecord>() = {202, 4, 0, 41, {}, character, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_USER_DELETE, remove)));
    EXPECT_EQ(remove.As<sThemeUserDeleteRecord>().result, 0);
}

// The count says how many list entries the request reads from the record, so a count beyond the
// array would run past it. Each list request must answer SQL_ERROR by itself, whatever the
// database would say.
TEST_F(SQLRequestsTest, ListCountsAboveWhatTheRecordHoldsAreRefusedBeforeAnyCall)
{
    ASSERT_TRUE(mGame.Connected());
    Buffer room;
    // One more than fits, the smallest count that must be refused.
    room.As<sThemePartyRoomRecord>().count = THEME_LIST_SIZE + 1;
    EXPECT_EQ(Game(SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT, room), SQL_ERROR);
    Buffer party;
    party.As<sThemePartySelectRecord>().count = 255;
    EXPECT_EQ(Game(SQL_GAME_PROCESS_THEME_PARTY_WAVESELECT, party, 80), SQL_ERROR);
    Buffer empty;
    // The caller passes offset 0 and still gets 80 back: the request sets the end of the record
    // itself and does not add to the offset it was given.
    EXPECT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_PARTY_SELECT, empty, 0)));
    EXPECT_EQ(mOffset, 80u); // an empty list: the record alone
    Buffer rewards;
    rewards.As<sThemeWaveRewardRecord>().count = 0xFFFF;
    EXPECT_EQ(Game(SQL_GAME_PROCESS_THEME_WAVE_REWARD_INSERT, rewards), SQL_ERROR);
}

TEST_F(SQLRequestsTest, WaveRewardResultAndTopRows)
{
    ASSERT_TRUE(mGame.Connected());
    Buffer reward;
    auto& items = reward.As<sThemeWaveRewardRecord>();
    items.characterIdx = 0x7EEE0007;
    items.count = 1;
    items.items[0].itemId = 20001;
    items.items[0].count = 3;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_WAVE_REWARD_INSERT, reward)));
    // idx was zero going in, so a positive value is the number the insert gave to the item.
    EXPECT_GT(items.items[0].idx, 0);
    EXPECT_EQ(items.items[0].count, 3);
    Buffer result;
    auto& wave = result.As<sWaveResultRecord>();
    wave.value8 = 11;
    wave.mode = 2;
    wave.score = 900;
    wave.count = 2;
    wave.members[0].characterIdx = 0x7EEE0007;
    wave.members[1].characterIdx = 0x7EEE0008;
    // Four letters and the terminating zero at two bytes each make 10 bytes. The first member
    // keeps an empty name.
    std::memcpy(wave.members[1].name, u"Ayla", 10);
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_THEME_WAVE_RESULT_INSERT, result)));
    EXPECT_GE(wave.resultIdx, 1);
    Buffer top;
    // The same mode as the result just inserted, so at least one row must come back even from an
    // empty table.
    top.As<sWaveTopRecord>().mode = 2;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_WAVE_RESULT_SELECT_TOP3, top, 12)));
    const std::uint32_t count = top.As<sWaveTopRecord>().count;
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 3u);
    // The rows start at byte 12, and the head counts as one more row length: two rows end at three
    // times the row size.
    EXPECT_EQ(mOffset, (count + 1) * sizeof(WaveTopRow));
}

TEST_F(SQLRequestsTest, ItemTablesVerifyAndReadTheContentsRows)
{
    ASSERT_TRUE(mGame.Connected());
    // Relies on the verify codes being consecutive from ITEM_DEFINE to ITEM_CHANGE; a code added
    // between them is tested here as well.
    for (std::uint32_t code = SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE; code <= SQL_GAME_PROCESS_VERIFY_ITEM_CHANGE; ++code)
    {
        Buffer verify;
        // Both outputs start at -1, so the result of 0 and a count of at least 0 can only come
        // from the call.
        verify.As<sVerifyRecord>() = {-1, -1};
        ASSERT_TRUE(SQL_SUCCEEDED(Game(code, verify))) << code;
        EXPECT_EQ(verify.As<sVerifyRecord>().result, 0) << code;
        EXPECT_GE(verify.As<sVerifyRecord>().count, 0) << code;
    }
    Buffer defaults;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_VERIFY_DEFAULT_ITEMS, defaults)));
    EXPECT_EQ(defaults.As<sVerifyRecord>().result, 0);
    EXPECT_GT(defaults.As<sVerifyRecord>().count, 0);

    Buffer define;
    define.As<sItemDefineSelect>().rowNo = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, define)));
    const ItemDefineRow& item = define.As<sItemDefineSelect>().row;
    EXPECT_EQ(item.mIdx, 1u);
    EXPECT_EQ(item.mItemId, 10001u);
    EXPECT_EQ(Wide(item.mName), u"Wooden Sword");
    EXPECT_GT(item.mAbilityIdx, 0u); // the ability row of its item id

    Buffer ability;
    // Follows the link the item row gave: its ability index is used as the row number, and the
    // ability row must name item 10001 in return.
    ability.As<sItemAbilitySelect>().rowNo = item.mAbilityIdx;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_ABILITY_SELECT, ability)));
    EXPECT_EQ(ability.As<sItemAbilitySelect>().row.mIdx, item.mAbilityIdx);
    EXPECT_EQ(ability.As<sItemAbilitySelect>().row.mValue4, 10001);

    Buffer cooltime;
    cooltime.As<sItemCooltimeSelect>().rowNo = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT, cooltime, ITEM_COOLTIME_SELECT_LENGTH)));
    EXPECT_EQ(cooltime.As<sItemCooltimeSelect>().count, 0u);
    EXPECT_EQ(mOffset, ITEM_COOLTIME_SELECT_LENGTH); // no row: the offset stays

    // These selects share their start: the row number asked for at +0 and the number of the row
    // found at +4. That is why one record type can fill in the request for all five, and the
    // answer is read by its byte offset.
    const struct
    {
        std::uint32_t code;
    } rowCodes[] = {{SQL_GAME_PROCESS_ITEM_LIMIT_SELECT}, {SQL_GAME_PROCESS_ITEM_CARD_SELECT},
                    {SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT}, {SQL_GAME_PROCESS_ITEM_TAROT_SELECT},
                    {SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT}};
    for (const auto& c : rowCodes)
    {
        Buffer buffer;
        buffer.As<sItemLimitSelect>().rowNo = 1;
        ASSERT_TRUE(SQL_SUCCEEDED(Game(c.code, buffer))) << c.code;
        std::uint32_t number = 0;
        std::memcpy(&number, buffer.bytes.get() + 4, sizeof(number));
        EXPECT_EQ(number, 1u) << c.code; // the row's own number
    }
    Buffer missing;
    missing.As<sItemLimitSelect>().rowNo = 100000;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_LIMIT_SELECT, missing)));
    // The call succeeds without a row as well, so a caller has to look at mIdx to notice that
    // nothing was found.
    EXPECT_EQ(missing.As<sItemLimitSelect>().row.mIdx, 0u); // no row: the row stays zero
}

TEST_F(SQLRequestsTest, EnhancementRatesAndChangeRowsWithTheirDetailRows)
{
    ASSERT_TRUE(mGame.Connected());
    Buffer enhanced;
    enhanced.As<sItemEnhancedSelect>().rowNo = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT, enhanced)));
    const ItemEnhancedRow& values = enhanced.As<sItemEnhancedSelect>().row;
    EXPECT_EQ(values.mIdx, 1u);
    // An ASSERT, because the lines below index into the rows this count covers. The exact values
    // are those of the sample content and change with it.
    ASSERT_EQ(values.mValueCount, 3u);
    EXPECT_EQ(values.mValueRows[2].mFirst, 3);
    EXPECT_EQ(values.mValueRows[2].mSecond, 30);
    EXPECT_FLOAT_EQ(values.mValueRows[1].mValues[0], 4.0f);

    Buffer rates;
    rates.As<sItemEnhancedRateSelect>().rowNo = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT, rates)));
    const ItemEnhancedRateRow& rate = rates.As<sItemEnhancedRateSelect>().row;
    // The grades lie in order from 1, so grade n is found at index n - 1.
    EXPECT_EQ(rate.mGrades[0].mGrade, 1);
    EXPECT_EQ(rate.mGrades[1].mGrade, 2);
    EXPECT_EQ(rate.mGrades[0].mSuccess[0], 900000);
    EXPECT_EQ(rate.mGrades[1].mDestruct[9], 150000);

    Buffer change;
    change.As<sItemChangeSelect>().rowNo = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_CHANGE_SELECT, change)));
    const ItemChangeRow& items = change.As<sItemChangeSelect>().row;
    EXPECT_EQ(items.mIdx, 1u);
    EXPECT_EQ(items.mMoney1, 100);
    // The arrays of a change row run in parallel: index 1 of the ids, the counts and the rates is
    // the same second item.
    ASSERT_EQ(items.mItemCount, 2u);
    EXPECT_EQ(items.mItemIds[0], 30006);
    EXPECT_EQ(items.mCounts[1], 2);
    EXPECT_EQ(items.mChangeRates[1], 500000);
}

TEST_F(SQLRequestsTest, StartReadsOfGuildsEventsAndDropLimits)
{
    ASSERT_TRUE(mGame.Connected());
    Buffer guilds;
    // No field goes in as 0, so the result of 0 must have been written by the request.
    guilds.As<sVerifyGuildRecord>() = {9, -1, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_VERIFY_GUILD, guilds)));
    EXPECT_EQ(guilds.As<sVerifyGuildRecord>().result, 0);
    EXPECT_GE(guilds.As<sVerifyGuildRecord>().rows, 0);
    Buffer events;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_VERIFY_GM_EVENT, events, 4)));
    // Holds for any number of rows, so the test does not depend on the events stored: without one
    // the offset stays at 4, right behind the count. The drop limits below are checked the same
    // way.
    EXPECT_EQ(mOffset, 4 + events.As<sVerifyGMEventRecord>().count * sizeof(GMEventRow));
    Buffer drops;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT, drops, 4)));
    EXPECT_EQ(mOffset, 4 + drops.As<sDropLimitSelectRecord>().count * sizeof(DropLimitRow));
}

TEST_F(SQLRequestsTest, ADropWindowReadsWholeAndADropMovesIt)
{
    ASSERT_TRUE(mGame.Connected());
    const char* cleanUp = "DELETE FROM TB_ITEM_DROPLIMIT WHERE drop_key = 987001";
    // Clears the test's own key first, so a row left by an aborted run cannot stand in for the one
    // inserted next.
    ASSERT_TRUE(mGame.Run(cleanUp));
    ASSERT_TRUE(mGame.Run("INSERT INTO TB_ITEM_DROPLIMIT (drop_key, limit_count, delay_min, delay_max, delay_ms, "
                          "day_factor, night_factor, window_end, dropped, window_start) VALUES (987001, 3600000, "
                          "1800000, 2700000, 2000000, 1.0, 1.5, '2026-12-15 12:00:00', 0, '2026-12-15 12:30:00')"));
    // The select returns the whole table, so the test's row is searched by its key. The pointer
    // leads into the given buffer and is valid only as long as that buffer lives; it is null when
    // the key is absent.
    auto find = [&](Buffer& drops) -> const DropLimitRow* {
        const auto& record = drops.As<sDropLimitSelectRecord>();
        for (std::uint32_t i = 0; i < record.count; ++i)
            if (record.rows[i].key == 987001)
                return &record.rows[i];
        return nullptr;
    };
    Buffer before;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT, before, 4)));
    const DropLimitRow* row = find(before);
    ASSERT_NE(row, nullptr);
    // The field names differ from the columns: limit_count arrives as period and delay_ms as
    // delay.
    EXPECT_EQ(row->period, 3600000u);
    EXPECT_EQ(row->windowEnd.day, 15);
    EXPECT_EQ(row->windowEnd.hour, 12);
    EXPECT_EQ(row->dropped, 0);
    EXPECT_EQ(row->delayMax, 2700000u);
    EXPECT_EQ(row->delay, 2000000u);
    EXPECT_EQ(row->windowStart.minute, 30);
    EXPECT_FLOAT_EQ(row->nightFactor, 1.5f);

    Buffer update;
    auto& moved = update.As<sDropLimitUpdateRecord>();
    // The record's item field carries the drop key.
    moved.item = 987001;
    moved.windowEnd = {2026, 12, 16, 12, 0, 0, 0};
    moved.delay = 1900000;
    // Differs from the stored 12:30:00 in minute and second, so both parts are seen to move.
    moved.windowStart = {2026, 12, 16, 12, 31, 40, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_DROPLIMIT_UPDATE, update)));
    Buffer after;
    ASSERT_TRUE(SQL_SUCCEEDED(Game(SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT, after, 4)));
    row = find(after);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->windowEnd.day, 16);
    // No drop count was sent; the request itself raised the stored 0 to 1.
    EXPECT_EQ(row->dropped, 1);
    EXPECT_EQ(row->delay, 1900000u);
    EXPECT_EQ(row->windowStart.minute, 31);
    EXPECT_EQ(row->windowStart.second, 40);
    EXPECT_TRUE(mGame.Run(cleanUp));
}

TEST_F(SQLRequestsTest, OnlyTheAccusersOwnWaitHoldsBackHisNextAccusation)
{
    ASSERT_TRUE(mMember.Connected());
    std::random_device random;
    // Gives 0x60000000 to 0x6FFFFFFE, positive and below the fixed ids of the other tests. A
    // random member is needed because the test starts from one that never tried: with a fixed id,
    // the wait of a run shortly before would still be going.
    const auto member = 0x60000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
    // Asks afresh with a new buffer each time and returns the result with the seconds left to
    // wait.
    auto check = [&] {
        Buffer buffer;
        buffer.As<sMemberTrialCheckRecord>() = {member, 0, -1, -1};
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function with a
        // result cannot do.
        EXPECT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, buffer)));
        return std::pair{buffer.As<sMemberTrialCheckRecord>().result, buffer.As<sMemberTrialCheckRecord>().value};
    };
    EXPECT_EQ(check(), std::pair(0, 0)); // never tried
    // Being immune to accusations does not hold back one's own.
    Buffer reject;
    // 300 seconds of protection are running now, and the check still has to answer 0.
    reject.As<sMemberTrialRejectRecord>() = {member, 300, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, reject)));
    EXPECT_EQ(check().first, 0);
    // A picture shown for his accusation makes him wait.
    Buffer select;
    select.As<sTrialCaptchaSelectRecord>().trialIdx = member;
    select.As<sTrialCaptchaSelectRecord>().captchaNo = 1;
    // Besides fetching the picture, this request starts the wait of the member in trialIdx, which
    // the next check finds.
    ASSERT_TRUE(SQL_SUCCEEDED(Member(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, select)));
    const auto [result, seconds] = check();
    EXPECT_EQ(result, 2);
    // The wait is 180 seconds; the lower bound lets up to 9 of them pass between the two calls.
    EXPECT_GT(seconds, 170);
    EXPECT_LE(seconds, 180);
}
