// The anti-macro trial through real connections: the accusation's refusals, the check's and the picture's answers,
// the accused's answers with their tries and deadline, new pictures, and the verdict with its member-database
// posts; the member database's answers are handed to the dispatcher as the pool would hand them.
#include <cstring>
#include <ctime>

#include "GameSrv/core/requests/PlayerTrial.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
constexpr std::uint32_t ACCUSER_MEMBER = 501;
constexpr std::uint32_t ACCUSER = 5001;
constexpr std::uint32_t SUSPECT_MEMBER = 502;
constexpr std::uint32_t SUSPECT = 5002;

// The accuser and the suspect start out fit for an accusation that is accepted, and the tests
// depart from there. A trial goes through Accuse, CheckAnswered and the picture's answer, which
// Running strings together, and Reply then speaks for the accused. The database is played by
// taking the last posted record, filling in its result and handing it back. Hunting and the
// answer's deadline run on mNow in milliseconds, while the accuser's wait and the accused's
// immunity are kept in seconds of the system clock.
class PlayerTrialTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        // The clock is replaced before the joins, so the times the players record are in terms of
        // mNow. The lambda reads the fixture's member, so TearDown must put the old clock back
        // while the fixture still exists.
        mPreviousClock = SetPlayerClock([this] { return mNow; });
        mAccuser = &Join(ACCUSER_MEMBER, ACCUSER, u"Accuser", 6000.0f, 6000.0f, false);
        mSuspect = &Join(SUSPECT_MEMBER, SUSPECT, u"Suspect", 6100.0f, 6000.0f, false);
        cCSLock lock(mGame->Lock());
        // Level 10, map 2 and a fresh hunting action are enough to be accepted. The first test
        // shows level 9, the maps 1 and 23 and a longer idle time being refused.
        mAccuser->player->Character().SetLevel(10);
        mAccuser->player->Character().SetLoginPosition(2, 6000.0f, 6000.0f);
        mSuspect->player->Character().SetLoginPosition(2, 6000.0f, 6000.0f);
        mSuspect->player->Trial().NoteHuntingAction();
        // The first picture asked for is number 4, and every request moves the offset on by one:
        // two requests leave it at 6 in the picture test.
        mGame->SetCaptchaOffset(4, 9);
    }
    void TearDown() override
    {
        SetPlayerClock(std::move(mPreviousClock));
        PlayerResultTest::TearDown();
    }

    // NM_PLAYER 115 from the accuser against `target`.
    void Accuse(std::uint32_t target = SUSPECT)
    {
        Say(*mAccuser, Bytes(MsgTrialReq{{NM_PLAYER, NM_PLAYER_TRIAL_REQ}, target}));
    }
    // The u32 code and u32 ms of the accuser's next NM_PLAYER 116.
    std::pair<std::int64_t, std::uint32_t> Refusal()
    {
        // In spite of the method's name this also reads the acceptance, which is code 0 on the
        // same protocol. The code -99 stands for no frame or one of the wrong size.
        const auto frame = mAccuser->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_REQ_RESULT);
        if (!frame || frame->payload.size() != sizeof(MsgTrialReqResult))
            return {-99, 0};
        const auto reply = As<MsgTrialReqResult>(*frame);
        // The fields are copied to locals first, because the pair would take them by reference and
        // packed fields cannot be bound that way.
        const std::int64_t code = reply.code;
        const std::uint32_t remaining = reply.remainingMs;
        return {code, remaining};
    }
    // The check answered with `result`: for 0 the picture is asked for.
    void CheckAnswered(std::int32_t result, std::uint32_t requestResult = 0)
    {
        // The last posted check comes back as its own answer with only the result changed, so the
        // indexes in it stay those the server wrote. There must be a post, hence an accepted
        // accusation before this call.
        auto check = RecordOf<sMemberTrialCheckRecord>(PostsOf(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK).back());
        check.result = result;
        Answer(*mAccuser, SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, check, requestResult);
    }
    // A running trial of the suspect with the answer "WXYZ" and a three-byte picture.
    void Running()
    {
        Accuse();
        CheckAnswered(0);
        // A failing ASSERT returns from Running only. The picture would then never be handed in,
        // and the test would go on without a trial.
        ASSERT_EQ(Refusal().first, 0);
        auto select = RecordOf<sTrialCaptchaSelectRecord>(PostsOf(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT).back());
        const char16_t answer[5] = u"WXYZ";
        // Ten bytes are copied, four letters and the closing zero. This is the text that Reply
        // must send to be right.
        std::memcpy(select.answer, answer, sizeof(answer));
        // The size decides whether there is a picture at all: with 0 the accused is released, as
        // the picture test shows.
        select.imageSize = 3;
        select.image[0] = 'p';
        select.image[1] = 'n';
        select.image[2] = 'g';
        Answer(*mAccuser, SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, select);
    }
    // NM_PLAYER 118 from the suspect; the code and the tries left of the reply.
    std::pair<std::int64_t, int> Reply(const std::u16string& text)
    {
        MsgTrialAnswer answer{{NM_PLAYER, NM_PLAYER_TRIAL_ANSWER}, {}};
        // At most five characters are copied, two bytes each, and what is left stays zero. "WXY"
        // arrives with zeros behind it, while "WXYZA" uses all five places, so the two can be told
        // from a text of four.
        std::memcpy(answer.answer, text.data(), std::min(text.size(), std::size_t{5}) * 2);
        Say(*mSuspect, Bytes(answer));
        const auto frame = mSuspect->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_ANSWER_RESULT);
        if (!frame || frame->payload.size() != sizeof(MsgTrialAnswerResult))
            return {-99, -1};
        const auto reply = As<MsgTrialAnswerResult>(*frame);
        const std::int64_t code = reply.code;
        const std::int32_t attempts = reply.attempts;
        return {code, attempts};
    }
    // This is true from the moment an accusation is accepted, not only once the picture is out.
    bool InTrial()
    {
        cCSLock lock(mGame->Lock());
        return mSuspect->player->Trial().IsAutoTrial();
    }

    std::uint32_t mNow = 50'000;
    PlayerClock mPreviousClock;
    Speaker* mAccuser = nullptr;
    Speaker* mSuspect = nullptr;
};
} // namespace

TEST_F(PlayerTrialTest, AccusationsAreRefusedWithTheirCodes)
{
    const struct
    {
        const char* name;
        std::function<void()> setUp;
        std::uint32_t target;
        std::uint32_t code;
    } cases[] = {
        {"no such player", {}, 4242, 1},
        {"oneself", {}, ACCUSER, 1},
        {"a game master", [this] { GetClientInfo(mSuspect->connection).slevel = 1; }, SUSPECT, 8},
        {"level 9", [this] { mAccuser->player->Character().SetLevel(9); }, SUSPECT, 4},
        {"map 1", [this] { mAccuser->player->Character().SetLoginPosition(1, 6000.0f, 6000.0f); }, SUSPECT, 2},
        {"map 23", [this] { mAccuser->player->Character().SetLoginPosition(23, 6000.0f, 6000.0f); }, SUSPECT, 2},
        {"accuser waits", [this] { mAccuser->player->Trial().SetTrialWait(60); }, SUSPECT, 3},
        {"target stopped", [this] { mSuspect->player->States().ChangeState(eOBJECT_STATE_STOP); }, SUSPECT, 1},
        {"target immune", [this] { mSuspect->player->Trial().SetTrialImmunity(60); }, SUSPECT, 7},
        {"target idle 10,001 ms", [this] { mNow += 10'001; }, SUSPECT, 1},
        {"a trial in flight", [this] { GetClientInfo(mAccuser->connection).commonDb.trial = 1; },
         SUSPECT, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // Everything a case may have changed is put back, so that a refusal has a single
            // cause. Only mNow keeps its advance, which is why the hunting action is noted anew.
            cCSLock lock(mGame->Lock());
            mAccuser->player->Character().SetLevel(10);
            mAccuser->player->Character().SetLoginPosition(2, 6000.0f, 6000.0f);
            mAccuser->player->Trial().SetTrialWait(0);
            mSuspect->player->States().ChangeState(eOBJECT_STATE_IDLE);
            mSuspect->player->Trial().SetTrialImmunity(0);
            mSuspect->player->Trial().NoteHuntingAction();
            GetClientInfo(mSuspect->connection).slevel = 0;
            GetClientInfo(mAccuser->connection).commonDb.trial = 0;
            // The first two cases have no function, and calling an empty std::function would
            // throw.
            if (c.setUp)
                c.setUp();
        }
        Accuse(c.target);
        const auto [code, remaining] = Refusal();
        EXPECT_EQ(code, c.code);
        // Codes 3 and 7 stand for the accuser's wait and the target's immunity, which run out, so
        // only these two carry a remaining time.
        if (c.code == 3 || c.code == 7)
            EXPECT_GT(remaining, 0u);
        else
            EXPECT_EQ(remaining, 0u);
        // A refusal must neither ask the member database nor reserve the target, or later accusers
        // would be told that the suspect is taken.
        EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK).empty());
        EXPECT_FALSE(InTrial());
    }
}

TEST_F(PlayerTrialTest, AnAcceptedAccusationReservesTheTargetUntilTheCheckAnswers)
{
    // The refused case above lies at 10,001 ms, so the two tests together fix the limit from both
    // sides.
    mNow += 10'000; // the last hunt exactly 10,000 ms ago still counts
    Accuse();
    const auto checks = PostsOf(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].flags, static_cast<std::uint32_t>(COMMONDB_TRIAL));
    const auto check = RecordOf<sMemberTrialCheckRecord>(checks[0]);
    EXPECT_EQ(check.memberIdx, static_cast<std::int32_t>(ACCUSER_MEMBER));
    EXPECT_EQ(check.suspectIdx, static_cast<std::int32_t>(SUSPECT));
    EXPECT_TRUE(InTrial());

    // A second accuser is told the target is taken; the first one's reservation stays.
    Speaker& other = Join(503, 5003, u"Other", 6200.0f, 6000.0f, false);
    {
        cCSLock lock(mGame->Lock());
        // The second accuser meets the conditions on level and map, which leaves the suspect's
        // reservation as the reason for code 5.
        other.player->Character().SetLevel(20);
        other.player->Character().SetLoginPosition(3, 6000.0f, 6000.0f);
    }
    Say(other, Bytes(MsgTrialReq{{NM_PLAYER, NM_PLAYER_TRIAL_REQ}, SUSPECT}));
    const auto busy = other.client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_REQ_RESULT);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(As<MsgTrialReqResult>(*busy).code, 5u);
    EXPECT_TRUE(InTrial());

    // The accuser must still wait: code 3, the reservation goes.
    CheckAnswered(2);
    // The check's result and the accuser's code are different scales: result 2 reaches the accuser
    // as 3. A check that failed to run gives 1, even though its record says 0.
    EXPECT_EQ(Refusal().first, 3);
    EXPECT_FALSE(InTrial());
    EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT).empty());

    // A check the database could not run refuses too.
    Accuse();
    CheckAnswered(0, 1);
    EXPECT_EQ(Refusal().first, 1);
    EXPECT_FALSE(InTrial());
}

TEST_F(PlayerTrialTest, ThePictureGoesToTheAccusedAndHisTrialRuns)
{
    Accuse();
    CheckAnswered(0);
    EXPECT_EQ(Refusal().first, 0);
    const auto selects = PostsOf(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT);
    ASSERT_EQ(selects.size(), 1u);
    // RecordOf copies no more than was posted and leaves the rest zero, so a record cut short
    // would go unnoticed without this check.
    EXPECT_EQ(selects[0].record.size(), sizeof(sTrialCaptchaSelectRecord));
    const auto select = RecordOf<sTrialCaptchaSelectRecord>(selects[0]);
    EXPECT_EQ(select.captchaNo, 4u);
    // The two indexes do not count the same thing: trialIdx is the accuser's member index, 501,
    // while autoIdx is the accused's character index, 5002.
    EXPECT_EQ(select.trialIdx, static_cast<std::int32_t>(ACCUSER_MEMBER));
    EXPECT_EQ(select.autoIdx, static_cast<std::int32_t>(SUSPECT));

    auto answered = select;
    // The request itself succeeds here, and the missing picture alone makes it a failure.
    answered.imageSize = 0; // no picture: the accused is released, not tried
    Answer(*mAccuser, SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, answered);
    EXPECT_FALSE(InTrial());
    EXPECT_TRUE(Logged("FAIL - SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, heroIdx=5001, trialIdx=501, autoIdx=5002, "
                       "offset=4,size=0,retval=0"));

    {
        cCSLock lock(mGame->Lock());
        // A waiting accuser is refused with code 3, and a trial puts its accuser under a wait, as
        // the check further down shows. Clearing it lets Running accuse again.
        mAccuser->player->Trial().SetTrialWait(0);
    }
    Running();
    const auto picture = mSuspect->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_PICTURE);
    ASSERT_TRUE(picture.has_value());
    // The bytes are category 3, protocol 0x75 = 117, the size 3 as a 2-byte number with the low
    // byte first, and the picture: 2 + 2 + 3 = 7. The length is given because the text holds a
    // zero byte, where it would otherwise end.
    EXPECT_EQ(std::string(picture->payload.begin(), picture->payload.end()), std::string("\x03\x75\x03\x00png", 7));
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(mSuspect->player->Trial().IsTrialRunning());
    // The trial begins with 3 tries and 5 new pictures, and it remembers the accuser by member
    // index, 501, not by character index, 5001.
    EXPECT_EQ(mSuspect->player->Trial().GetTrialAttempts(), 3);
    EXPECT_EQ(mSuspect->player->Trial().GetTrialReloads(), 5);
    EXPECT_EQ(mSuspect->player->Trial().GetTrialAccuser(), ACCUSER_MEMBER);
    EXPECT_GT(mAccuser->player->Trial().GetTrialWaitEnd(), static_cast<std::int64_t>(std::time(nullptr)) + 170);
    EXPECT_EQ(mGame->GetCaptchaOffset(), 6u); // one step per picture asked for
}

TEST_F(PlayerTrialTest, AnswersTakeTriesUntilTheTrialFails)
{
    Running();
    EXPECT_EQ(Reply(u"WXY"), std::make_pair(std::int64_t{4}, 3)); // three characters: no try taken
    EXPECT_EQ(Reply(u"WXYZA"), std::make_pair(std::int64_t{4}, 3));
    // A wrong text of the right length costs a try, so the count after it goes 2, 1, 0.
    EXPECT_EQ(Reply(u"AAAA"), std::make_pair(std::int64_t{2}, 2));
    EXPECT_EQ(Reply(u"BBBB"), std::make_pair(std::int64_t{2}, 1));
    EXPECT_EQ(Reply(u"CCCC"), std::make_pair(std::int64_t{2}, 0));
    {
        cCSLock lock(mGame->Lock());
        // Being over is not yet being ended: the trial takes no more answers, not even the right
        // one, but the verdict is still to come through TrialReject.
        EXPECT_TRUE(mSuspect->player->Trial().IsTrialOver());
    }
    EXPECT_EQ(Reply(u"WXYZ").first, 1); // failed: no trial to answer any more

    // The update ends it with the penalty: the login limit for the accused, the verdict to the accuser.
    {
        cCSLock lock(mGame->Lock());
        // The test makes the update's call itself, and the post and the message checked below come
        // from this one call.
        mSuspect->player->Trial().TrialReject(1);
    }
    const auto limits = PostsOf(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT);
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits[0].connection, mSuspect->connection);
    const auto limit = RecordOf<sMemberLoginLimitRecord>(limits[0]);
    EXPECT_EQ(limit.flag, 1);
    // The limit falls on the member, 502, and not on the character, 5002.
    EXPECT_EQ(limit.memberIdx, static_cast<std::int32_t>(SUSPECT_MEMBER));
    const auto outcome = mAccuser->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_OUTCOME);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->payload.size(), sizeof(MsgTrialOutcome));
    // Outcome 0 tells the accuser that the accused failed. An accused who answers correctly gives
    // outcome 1, as a later test checks.
    EXPECT_EQ(As<MsgTrialOutcome>(*outcome).outcome, 0u);
    EXPECT_FALSE(InTrial());

    // The login limit's answer ends the accused's session, a failed one with its line.
    Answer(*mSuspect, SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, limit, 1);
    // The number labelled heroIdx in this line is the member index.
    EXPECT_TRUE(Logged("FAIL - SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, heroIdx(502) count(1) retvalue(=0)"));
    // The session closes although the request failed, so a limit that could not be saved does not
    // keep the accused in the game.
    EXPECT_TRUE(IsClosing(mSuspect->connection));
}

TEST_F(PlayerTrialTest, AnAnswerAfterTheDeadlineIsLate)
{
    Running();
    // The answer is allowed 190,000 ms, and the next test is in time at exactly that. One
    // millisecond more gives code 3 for the right text, takes no try and still ends the trial.
    mNow += 190'001;
    EXPECT_EQ(Reply(u"WXYZ"), std::make_pair(std::int64_t{3}, 3));
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(mSuspect->player->Trial().IsTrialOver());
}

TEST_F(PlayerTrialTest, TheRightAnswerClearsTheAccusedAndMakesTheAccuserWait)
{
    Running();
    mNow += 190'000;
    EXPECT_EQ(Reply(u"WXYZ").first, 0);
    // There are two posts on two connections: 3,600 seconds of wait for the accuser and 300
    // seconds of immunity for the accused. Each has to go out on the connection of the player it
    // concerns, since its answer is applied there.
    const auto updates = PostsOf(SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].connection, mAccuser->connection);
    EXPECT_EQ(updates[0].flags, static_cast<std::uint32_t>(COMMONDB_TRIAL));
    const auto update = RecordOf<sMemberTrialUpdateRecord>(updates[0]);
    EXPECT_EQ(update.memberIdx, static_cast<std::int32_t>(ACCUSER_MEMBER));
    EXPECT_EQ(update.seconds, 3600);
    const auto rejects = PostsOf(SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE);
    ASSERT_EQ(rejects.size(), 1u);
    EXPECT_EQ(rejects[0].connection, mSuspect->connection);
    const auto reject = RecordOf<sMemberTrialRejectRecord>(rejects[0]);
    EXPECT_EQ(reject.memberIdx, static_cast<std::int32_t>(SUSPECT_MEMBER));
    EXPECT_EQ(reject.seconds, 300);
    EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT).empty());
    const auto outcome = mAccuser->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_OUTCOME);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(As<MsgTrialOutcome>(*outcome).outcome, 1u);
    // The outcome also names the accused, here by the S of Suspect.
    EXPECT_EQ(As<MsgTrialOutcome>(*outcome).name[0], u'S');
    EXPECT_FALSE(InTrial());

    // Their answers set the accuser's wait and the accused's immunity.
    Answer(*mAccuser, SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, update);
    Answer(*mSuspect, SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, reject);
    cCSLock lock(mGame->Lock());
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // The ends were set a moment before now was read, so they may lie slightly less than 3,600 and
    // 300 seconds ahead. The bounds leave 10 seconds for that.
    EXPECT_GE(mAccuser->player->Trial().GetTrialWaitEnd(), now + 3590);
    EXPECT_GE(mSuspect->player->Trial().GetTrialImmunityEnd(), now + 290);
}

TEST_F(PlayerTrialTest, NewPicturesUntilNoReloadIsLeft)
{
    Say(*mSuspect, Bytes(MsgHead{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD}));
    auto frame = mSuspect->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(As<MsgTrialReload>(*frame).code, 3u); // no trial
    // A refusal also has the full fixed part, only without picture bytes behind it.
    EXPECT_EQ(frame->payload.size(), sizeof(MsgTrialReload));

    Running();
    // The reply names what is left after the request, so the trial's 5 new pictures count down as
    // 4, 3, 2, 1, 0.
    for (int reload = 4; reload >= 0; --reload)
    {
        Say(*mSuspect, Bytes(MsgHead{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD}));
        // Earlier requests stay in the list, so the last one is this round's. The count of 5 at
        // the end relies on the same.
        auto record = RecordOf<sCaptchaReloadRecord>(PostsOf(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD).back());
        const char16_t answer[5] = u"QRST";
        std::memcpy(record.answer, answer, sizeof(answer));
        record.imageSize = 2;
        record.image[0] = 'o';
        record.image[1] = 'k';
        // This answer goes to the accused's connection, whereas the first picture came in through
        // the accuser's.
        Answer(*mSuspect, SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, record);
        frame = mSuspect->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(As<MsgTrialReload>(*frame).code, 0u);
        EXPECT_EQ(As<MsgTrialReload>(*frame).reloads, reload);
        EXPECT_EQ(std::string(frame->payload.begin() + sizeof(MsgTrialReload), frame->payload.end()), "ok");
    }
    Say(*mSuspect, Bytes(MsgHead{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD}));
    frame = mSuspect->client->ReadMessage(NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT);
    ASSERT_TRUE(frame.has_value());
    // The sixth request is refused with code 2 before anything is posted, so the count stays at 5.
    EXPECT_EQ(As<MsgTrialReload>(*frame).code, 2u);
    EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD).size(), 5u);
    // The new answer counts, the first no longer.
    EXPECT_EQ(Reply(u"WXYZ").first, 2);
    // The outdated text was an ordinary wrong answer that cost one try, so the trial is still
    // running and the new text can win it.
    EXPECT_EQ(Reply(u"QRST").first, 0);
}

TEST_F(PlayerTrialTest, TheStateLoadedAtEntrySetsWaitAndImmunity)
{
    {
        cCSLock lock(mGame->Lock());
        // The flag marks the load as under way. The answer has to clear it, which the last check
        // looks at.
        GetClientInfo(mSuspect->connection).gameInDb.memberTrial = 1;
    }
    Answer(*mSuspect, SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT,
           sMemberTrialSelectRecord{static_cast<std::int32_t>(SUSPECT_MEMBER), 100, 0});
    cCSLock lock(mGame->Lock());
    // The record gives 100 seconds of wait and no immunity. The wait becomes a time about 100
    // seconds ahead, while an immunity of 0 stays 0 and is not turned into the present time.
    EXPECT_GT(mSuspect->player->Trial().GetTrialWaitEnd(), static_cast<std::int64_t>(std::time(nullptr)) + 90);
    EXPECT_EQ(mSuspect->player->Trial().GetTrialImmunityEnd(), 0);
    EXPECT_FALSE(GetClientInfo(mSuspect->connection).gameInDb.memberTrial);
}
