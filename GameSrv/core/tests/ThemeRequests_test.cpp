// A theme server's requests through the dispatcher: a dead character may not stand up where he lies and stays dead;
// the way back to the field is open to a player whose room is gone and closed to a member of a room. The theme
// records loaded with a character, and the answers when his still valid record's room is asked again.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "GameSrv/db/GameRecords.h"

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/ThemeProtocol.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/social/ThemeObject.h"

namespace
{
// Drives a cThemeManager through the message and database paths of PlayerResultTest. Each test
// joins Speakers, sets their state by hand under the game lock, then feeds in either a client
// request with Say or a database answer with Answer. What comes of it is read from the client's
// reply, from the requests posted to the database, or from the connection's and player's state.
// The lock is held in short scopes that end before Say, Answer or a reply read, and is taken again
// to look at shared state.
class ThemeRequestsTest : public PlayerResultTest
{
protected:
    // The same channel number goes to the manager's Init and into the theme records below, so the
    // records belong to this channel.
    ThemeRequestsTest() { mChannel = 200; }
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        // The base set-up runs first, because the manager is built under mGame's lock.
        cCSLock lock(mGame->Lock());
        mThemes = std::make_unique<cThemeManager>();
        ASSERT_TRUE(mThemes->Init(_E_ST_ID_THEME_, 200)) << mThemes->GetLoadError();
    }
    void TearDown() override
    {
        {
            // The inner scope destroys the manager under the lock and releases the lock before the
            // base tear-down runs.
            cCSLock lock(mGame->Lock());
            mThemes.reset();
        }
        PlayerResultTest::TearDown();
    }

    std::unique_ptr<cThemeManager> mThemes;
};

TEST_F(ThemeRequestsTest, AStandUpIsRefusedAndTheCharacterStaysDead)
{
    Speaker& fallen = Join(801, 1, u"Fallen");
    {
        cCSLock lock(mGame->Lock());
        fallen.player->Character().SetLevel(20);
        bool died = false;
        // The blow is given the character's whole current HP, and died must come back true, or the
        // refusal below would prove nothing about a dead character.
        fallen.player->Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, fallen.player->GetHP(), died, false);
        ASSERT_TRUE(died);
    }
    Say(fallen, Bytes(MsgPlayerByte{{NM_PLAYER, NM_PLAYER_RESURRECTION}, REVIVE_STAND}));
    const auto answer = fallen.client->ReadMessage(NM_PLAYER, NM_PLAYER_RESURRECTION_RESULT);
    ASSERT_TRUE(answer);
    EXPECT_EQ(RecordAt<MsgResurrection>(*answer)->result, 1u);
    // The state is checked as well as the reply, since a refusal sent to a character who was
    // revived anyway would pass on the reply alone.
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(fallen.player->GetStateDie());
    EXPECT_EQ(fallen.player->GetHP(), 0u);
}

TEST_F(ThemeRequestsTest, OnlyAPlayerWhoseRoomIsGoneIsSentBackToTheField)
{
    Speaker& member = Join(802, 2, u"Member");
    Speaker& left = Join(803, 3, u"Left");
    {
        cCSLock lock(mGame->Lock());
        float x = 0.0f;
        float y = 0.0f;
        // Both players carry a room number on their connection, but only room 7 is entered through
        // the manager. Number 9 is written to the connection alone, so the two differ in whether
        // the manager knows the room.
        ASSERT_NE(mThemes->ThemeJoin(member.player, 7, 0, &x, &y), nullptr);
        GetClientInfo(member.connection).themeRoomIdx = 7;
        GetClientInfo(left.connection).themeRoomIdx = 9; // a room since closed
    }
    for (Speaker* speaker : {&member, &left})
        Say(*speaker, Bytes(MsgHead{NM_THEME, NM_THEME_LEAVE_REQ}));
    // The flags are read straight after Say, so the test relies on the request being handled by
    // the time Say returns.
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(GetClientInfo(member.connection).request.returnChannel);
    EXPECT_TRUE(GetClientInfo(left.connection).request.returnChannel);
}

TEST_F(ThemeRequestsTest, TheRecordsLoadedWithACharacterAreHeldAndTheRoomAskedAgainIsAnswered)
{
    Speaker& returner = Join(804, 4, u"Returner");
    ThemeRoomRow row{};
    row.channelNo = 200;
    row.roomIdx = 5;
    // One hour ahead, so the record is still valid when the room is asked again.
    row.validThru = LocalTimestamp(std::time(nullptr) + 3'600);
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(returner.connection).gameInDb.themeUser = 1;
    }
    // The row travels as raw bytes behind the load record, so its length must be exactly
    // sizeof(row).
    Answer(returner, SQL_GAME_PROCESS_THEME_USER_SELECT, sCharacterLoadRecord{4, 1}, 0,
           std::string(reinterpret_cast<const char*>(&row), sizeof(row)));
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(GetClientInfo(returner.connection).complete.themeUser) << "saved at his logout";
        returner.player->Character().SetLevel(20);
        EXPECT_EQ(mThemes->ThemeReadyAccept(*returner.player, 200, 0, THEME_STATUS_OPEN), eThemeReadyResult::Done);
    }
    const auto asked = Posted(SQL_GAME_PROCESS_THEME_USER_UPDATE);
    ASSERT_EQ(asked.size(), 1u) << "the held record's room, not a new one";
    sThemeUserRecord update{};
    std::memcpy(&update, asked.front()->buffer, sizeof(update));
    EXPECT_EQ(update.characterIdx, 4);

    // The room number counts as well as the result: room 5 with result 1 is refused and with
    // result 2 is taken, while room 0 with result 0 is answered Down, so a zero result alone is no
    // success.
    struct Case
    {
        std::int16_t room;
        std::int32_t result;
        eThemeReadyResult answer;
    } cases[] = {
        {5, 1, eThemeReadyResult::UpdateRefused}, {5, 2, eThemeReadyResult::Taken}, {0, 0, eThemeReadyResult::Down}};
    for (const Case& c : cases)
    {
        sThemeUserRecord answer{};
        answer.channelNo = 200;
        answer.roomIdx = c.room;
        answer.characterIdx = 4;
        answer.result = c.result;
        {
            cCSLock lock(mGame->Lock());
            returner.player->States().StartRequestRejection(eREJECTION_THEME); // each answer ends the wait
        }
        Answer(returner, SQL_GAME_PROCESS_THEME_USER_UPDATE, answer);
        EXPECT_EQ(ResultOf(returner, NM_THEME, NM_THEME_READY_RESULT), static_cast<std::int64_t>(c.answer))
            << c.room << " " << c.result;
    }
}

// Each of the four steps runs twice, first cancelled and then still waiting, with the same
// database answer, so the cancellation alone accounts for the difference.
TEST_F(ThemeRequestsTest, ACancelledEntryIsAnsweredAndTheDatabaseAnswersStillOnTheirWayGoNoFurther)
{
    Speaker& seeker = Join(805, 5, u"Seeker");
    {
        cCSLock lock(mGame->Lock());
        seeker.player->Character().SetLevel(20);
        mGame->Link().GetThemeChannelSlot(200)->originId = 77; // the theme server is known: an entry would move
    }
    // The three records agree on channel 200 and room 3, and their result fields stay zero where
    // they have one.
    sThemeUserTestRecord checked{};
    checked.value = 5;
    checked.channelNo = 200;
    checked.roomIdx = 3;
    sThemePartyRoomRecord chosen{};
    chosen.channelNo = 200;
    chosen.chosen = 3;
    sThemeUserRecord entered{};
    entered.channelNo = 200;
    entered.roomIdx = 3;
    entered.characterIdx = 5;
    struct Case
    {
        const char* step;
        std::function<void()> answer;
        std::uint32_t nextPost; // the request the step goes on with, 0 when it moves the player
    };
    const Case cases[] = {
        {"a new room checked", [&] { Answer(seeker, SQL_GAME_PROCESS_THEME_ROOM_CHECK, checked); },
         SQL_GAME_PROCESS_THEME_USER_INSERT},
        {"the party's room chosen", [&] { Answer(seeker, SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT, chosen); },
         SQL_GAME_PROCESS_THEME_USER_INSERT},
        {"entered in the room", [&] { Answer(seeker, SQL_GAME_PROCESS_THEME_USER_INSERT, entered); }, 0},
        {"the held room taken again", [&] { Answer(seeker, SQL_GAME_PROCESS_THEME_USER_UPDATE, entered); }, 0},
    };
    // The journal keeps growing over the runs and two steps post the same insert code, so only the
    // difference between two counts tells what one step posted.
    const auto posts = [&](std::uint32_t code) {
        const auto codes = mJournal->Codes();
        return std::count(codes.begin(), codes.end(), code);
    };
    for (const Case& c : cases)
        for (const bool cancelled : {true, false})
        {
            SCOPED_TRACE(std::string(c.step) + (cancelled ? ", cancelled" : ", still waiting"));
            {
                cCSLock lock(mGame->Lock());
                // A run that moved the player leaves this at 1. Without the reset, the cancelled
                // run of the fourth step would find the 1 left by the third step and fail.
                GetClientInfo(seeker.connection).request.gameToGame = 0;
                ASSERT_EQ(mThemes->ThemeReadyAccept(*seeker.player, 200, 0, THEME_STATUS_OPEN),
                          eThemeReadyResult::Done);
                // Makes sure the wait really began, otherwise a cancelled run could pass with
                // nothing to cancel.
                ASSERT_EQ(seeker.player->States().GetRequestRejection(), std::uint32_t{eREJECTION_THEME});
                if (cancelled)
                    seeker.player->CancelRequest();
            }
            if (cancelled)
            {
                // The cancellation brings its own Busy reply, which is read here before the late
                // database answer is fed in.
                EXPECT_EQ(ResultOf(seeker, NM_THEME, NM_THEME_READY_RESULT),
                          static_cast<std::int64_t>(eThemeReadyResult::Busy));
                cCSLock lock(mGame->Lock());
                EXPECT_EQ(seeker.player->States().GetRequestRejection(), std::uint32_t{eREJECTION_NONE});
                // The wait is held in two places, the player's request state and the manager's own
                // list, and the cancellation must clear both.
                EXPECT_FALSE(mThemes->IsWaiting(seeker.player->GetObjectId()));
            }
            // Counted after ThemeReadyAccept, so requests posted by the entry itself are left out
            // and a waiting step adds exactly 1, a cancelled one 0.
            const auto postsBefore = posts(c.nextPost);
            c.answer();
            cCSLock lock(mGame->Lock());
            if (c.nextPost != 0)
                EXPECT_EQ(posts(c.nextPost), postsBefore + (cancelled ? 0 : 1));
            else
                EXPECT_EQ(static_cast<int>(GetClientInfo(seeker.connection).request.gameToGame), cancelled ? 0 : 1);
            seeker.player->States().ClearRequestRejection(); // a step that went on still waits for its next answer
        }
}
} // namespace
