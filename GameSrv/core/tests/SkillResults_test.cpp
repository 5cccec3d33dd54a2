// The learned skills' load handed to the dispatcher as the pool would: the list the client is shown, and the cool
// times the logout saves with their result ending the save step; a failed load gives the character no skills. A
// skill's step of the sample content learned with skill points, saved or undone by the save's answer; a game
// master's grant of any step, saved or put back as it was held.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "GameSrv/core/database/SkillResults.h"
#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
constexpr std::uint32_t MEMBER = 601;
constexpr std::uint32_t CHARACTER = 6001;

class SkillResultsTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        if (!SKILLMANAGER)
            mOwnSkills = std::make_unique<cSkillManager>();
        mSkills = SKILLMANAGER;
        mSpeaker = &Join(MEMBER, CHARACTER, u"Learner");
        cCSLock lock(mGame->Lock());
        GetClientInfo(mSpeaker->connection).gameInDb.skill = 1;
    }
    // The load's answer with these rows.
    void Loaded(const std::vector<SkillCoolTimeEntry>& rows, std::uint32_t requestResult = 0)
    {
        const sCharacterLoadRecord record{static_cast<std::int32_t>(CHARACTER), static_cast<std::uint32_t>(rows.size())};
        Answer(*mSpeaker, SQL_GAME_PROCESS_SKILL_SELECT, record, requestResult,
               std::string(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(SkillCoolTimeEntry)));
    }
    std::unique_ptr<cSkillManager> mOwnSkills; // when the world has none
    cSkillManager* mSkills = nullptr;
    Speaker* mSpeaker = nullptr;
};
} // namespace

TEST_F(SkillResultsTest, LoadedSkillsAreListedAndTheirCoolTimesSavedAtLogout)
{
    Loaded({{700, 1, 7'000}, {701, 0, -5}, {702, 3, 5'000}});
    const auto frame = mSpeaker->client->ReadMessage(NM_SKILL, NM_SKILL_HAVE_LIST);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->payload.size(), sizeof(MsgHead) + 1 + 4 * sizeof(SkillHaveEntry));
    EXPECT_EQ(static_cast<std::uint8_t>(frame->payload[sizeof(MsgHead)]), 4);
    std::map<std::uint32_t, std::pair<int, std::uint32_t>> listed;
    for (int i = 0; i < 4; ++i)
    {
        SkillHaveEntry entry;
        std::memcpy(&entry, frame->payload.data() + sizeof(MsgHead) + 1 + i * sizeof(entry), sizeof(entry));
        listed[std::uint32_t{entry.skillIdx}] = {entry.step, std::uint32_t{entry.remainingMs}};
    }
    const std::map<std::uint32_t, std::pair<int, std::uint32_t>> expected{
        {1, {0, 0}}, {700, {1, 7'000}}, {701, {0, 0}}, {702, {3, 5'000}}};
    EXPECT_EQ(listed, expected);

    clientInfo& session = GetClientInfo(mSpeaker->connection);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(session.complete.skillRelease, 1u);
        session.complete.skillCoolTime = 1;
        EXPECT_EQ(mSkills->SaveSkillCoolTime(CHARACTER).size(), 1u); // 700 with 7 s left
        ASSERT_TRUE(SaveSkillCoolTimes(*mGame, mSpeaker->connection, *mSpeaker->player));
    }
    // What the save holds is the learned skills' own (their unit tests) and the builder's (its tests).
    const sSkillCoolTimeRecord header{static_cast<std::int32_t>(CHARACTER), 1, 0};
    Answer(*mSpeaker, SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME, header);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(session.complete.skillCoolTime, 0u);

    mSkills->DeletePlayerHaveSkill(CHARACTER);
    EXPECT_FALSE(SaveSkillCoolTimes(*mGame, mSpeaker->connection, *mSpeaker->player));
}

TEST_F(SkillResultsTest, AFailedLoadGivesNoSkills)
{
    Loaded({{700, 1, 0}}, 1);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mSkills->GetPlayerHaveSkill(CHARACTER, 1), nullptr);
    EXPECT_EQ(GetClientInfo(mSpeaker->connection).complete.skillRelease, 0u);
}

TEST_F(SkillResultsTest, LearnedPassiveStepsAddToTheStatusOfTheirStep)
{
    // The sample content's passive skills: 104 at step 2 adds 9 physical defence, 111 10 more and 50 maximum HP,
    // 204 at step 1 adds 4 mana regeneration; the normal attack (skill 1) is no passive skill.
    Loaded({{104, 2, 0}, {111, 0, 0}, {204, 1, 0}});
    cCSLock lock(mGame->Lock());
    mSpeaker->player->Combat().RecalcPlayerStatus();
    const cPlayerStatus& status = mSpeaker->player->Combat().Status();
    EXPECT_FLOAT_EQ(status.FlatAdd(2), 19.0f);
    EXPECT_FLOAT_EQ(status.FlatAdd(7), 50.0f);
    EXPECT_FLOAT_EQ(status.FlatAdd(10), 4.0f);
    // Forgotten at a reset: they add nothing any more.
    mSkills->ResetPlayerHaveSkill(CHARACTER);
    mSpeaker->player->Combat().RecalcPlayerStatus();
    EXPECT_FLOAT_EQ(mSpeaker->player->Combat().Status().FlatAdd(2), 0.0f);
}

namespace
{
// The sample content's skill 104, learned by job 1000 from level 0; its steps cost 4, 9 and 14 points.
constexpr std::uint32_t SKILL = 104;

class SkillLearnTest : public SkillResultsTest
{
protected:
    void SetUp() override
    {
        SkillResultsTest::SetUp();
        ASSERT_NE(SKILLSCRIPT, nullptr);
        ASSERT_NE(SKILLSCRIPT->GetPlayerSkill(SKILL), nullptr);
        Loaded({});
        ASSERT_TRUE(mSpeaker->client->ReadMessage(NM_SKILL, NM_SKILL_HAVE_LIST));
        cCSLock lock(mGame->Lock());
        mSpeaker->player->Experience().SetJob(1000);
        SetPoints(5);
    }
    void SetPoints(std::uint16_t points)
    {
        PlayerProgress progress = mSpeaker->player->Character().GetProgress();
        progress.skillPoints = points;
        progress.totalSkillPoints = 20;
        mSpeaker->player->Character().SetProgress(progress);
    }
    void Learn(std::uint8_t step, std::uint32_t skillIdx = SKILL)
    {
        Say(*mSpeaker, Bytes(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, skillIdx, step}));
    }
    // The record of the i-th posted request of the code; a zeroed record when there is none.
    template <class Record>
    Record PostedRecord(std::uint32_t code, std::size_t i = 0)
    {
        Record record{};
        const std::vector<PerIoContext*> posts = Posted(code);
        EXPECT_GT(posts.size(), i);
        if (i < posts.size())
            std::memcpy(&record, posts[i]->buffer, sizeof(record));
        return record;
    }
    // The answer to the code's i-th post, delivered as the pool would: the member's next request may then go.
    template <class Record>
    void Reply(std::uint32_t code, const Record& record, std::size_t i = 0)
    {
        Answer(*mSpeaker, code, record);
        const std::vector<PerIoContext*> posts = Posted(code);
        ASSERT_GT(posts.size(), i);
        mGamePool.Ran(posts[i]);
    }
    std::uint16_t Points()
    {
        cCSLock lock(mGame->Lock());
        return mSpeaker->player->Character().GetProgress().skillPoints;
    }
    int Step()
    {
        cCSLock lock(mGame->Lock());
        const cHaveSkillObject* held = mSkills->GetPlayerHaveSkill(CHARACTER, SKILL);
        return held ? held->GetStep() : -1;
    }
};
} // namespace

TEST_F(SkillLearnTest, ASkillIsLearnedWithItsPointsAndSaved)
{
    Learn(0);
    ASSERT_EQ(Posted(SQL_GAME_PROCESS_SKILL_INSERT).size(), 1u);
    auto insert = PostedRecord<sSkillInsertRecord>(SQL_GAME_PROCESS_SKILL_INSERT);
    EXPECT_EQ(insert.characterIdx, CHARACTER);
    EXPECT_EQ(insert.skillIdx, SKILL);
    EXPECT_EQ(insert.points, 4);
    EXPECT_EQ(insert.value12, 1u); // the points left
    EXPECT_EQ(insert.result, -1);
    EXPECT_EQ(Points(), 1);
    EXPECT_EQ(Step(), 0);

    // While the save runs no other learn is taken.
    Learn(1);
    EXPECT_EQ(ResultOf(*mSpeaker, NM_SKILL, NM_SKILL_ADD_FAIL), 1);
    EXPECT_EQ(Points(), 1);

    insert.result = 0;
    Reply(SQL_GAME_PROCESS_SKILL_INSERT, insert);
    const auto added = mSpeaker->client->ReadMessage(NM_SKILL, NM_SKILL_ADD_ACK);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->payload.size(), sizeof(MsgSkillAdded));
    EXPECT_EQ(As<MsgSkillAdded>(*added).skillIdx, SKILL);
    const auto points = mSpeaker->client->ReadMessage(NM_PLAYER, NM_PLAYER_SKILL_POINT);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->payload.size(), sizeof(MsgSkillPoint));
    EXPECT_EQ(As<MsgSkillPoint>(*points).skillPoints, 1);
    EXPECT_EQ(As<MsgSkillPoint>(*points).totalSkillPoints, 20);
    EXPECT_EQ(As<MsgSkillPoint>(*points).treeCount, 5);
}

TEST_F(SkillLearnTest, AStepTheDatabaseRefusesIsUndoneAndItsPointsComeBack)
{
    {
        cCSLock lock(mGame->Lock());
        SetPoints(13);
    }
    Learn(0);
    auto insert = PostedRecord<sSkillInsertRecord>(SQL_GAME_PROCESS_SKILL_INSERT);
    insert.result = 0;
    Reply(SQL_GAME_PROCESS_SKILL_INSERT, insert);
    ASSERT_TRUE(mSpeaker->client->ReadMessage(NM_SKILL, NM_SKILL_ADD_ACK));

    Learn(1);
    EXPECT_EQ(Points(), 0);
    EXPECT_EQ(Step(), 1);
    auto update = PostedRecord<sSkillUpdateRecord>(SQL_GAME_PROCESS_SKILL_UPDATE);
    EXPECT_EQ(update.level, 1);
    EXPECT_EQ(update.points, 9);
    EXPECT_EQ(update.value16, 0u);

    cLogCapture log;
    update.result = 1;
    Reply(SQL_GAME_PROCESS_SKILL_UPDATE, update);
    EXPECT_EQ(ResultOf(*mSpeaker, NM_SKILL, NM_SKILL_ADD_FAIL), 1);
    EXPECT_TRUE(log.Has("SQL_GAME_PROCESS_SKILL_UPDATE ERROR[1]"));
    EXPECT_EQ(Points(), 9);
    EXPECT_EQ(Step(), 0);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(GetClientInfo(mSpeaker->connection).requestDb1.skill, 0u);
}

TEST_F(SkillLearnTest, RefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        std::uint32_t skillIdx;
        std::uint8_t step;
        std::int64_t code;
    } cases[] = {
        {"no such skill", 990, 0, 3},
        {"a step past the last", SKILL, 3, 3},
        {"a step before the skill", SKILL, 1, 103}, // costs 9
        {"another job", SKILL, 0, 107},
        {"too few points", SKILL, 0, 102},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            cCSLock lock(mGame->Lock());
            mSpeaker->player->Experience().SetJob(c.code == 107 ? 2000 : 1000);
            SetPoints(c.code == 102 ? 3 : 10);
        }
        const std::uint16_t before = Points();
        Learn(c.step, c.skillIdx);
        EXPECT_EQ(ResultOf(*mSpeaker, NM_SKILL, NM_SKILL_ADD_FAIL), c.code);
        EXPECT_EQ(Points(), before);
        EXPECT_EQ(Step(), -1);
    }
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_SKILL_INSERT).empty());
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_SKILL_UPDATE).empty());
}

namespace
{
class SkillGrantTest : public SkillLearnTest
{
protected:
    void SetUp() override
    {
        SkillLearnTest::SetUp();
        cCSLock lock(mGame->Lock());
        GetClientInfo(mSpeaker->connection).slevel = 1;
    }
    void Grant(std::uint32_t skillIdx, std::uint8_t step, std::uint8_t mode)
    {
        Say(*mSpeaker, Bytes(MsgCheatSkillReq{{NM_CHEAT, NM_CHEAT_SKILL}, skillIdx, step, mode}));
    }
};
} // namespace

// A grant sets any step without points and is confirmed once stored; a grant the database refuses puts the skill
// back as it was held, or takes it away when it was not.
TEST_F(SkillGrantTest, AnyStepIsGrantedStoredOrPutBack)
{
    Grant(SKILL, 2, 0);
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Points(), 5);
    auto insert = PostedRecord<sSkillCheatRecord>(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT);
    EXPECT_EQ(insert.characterIdx, CHARACTER);
    EXPECT_EQ(insert.level, 2);
    EXPECT_EQ(insert.heldLevel, 0);
    EXPECT_EQ(insert.result, -1);
    // While the write runs neither a grant nor a learn is taken.
    Grant(SKILL, 1, 1);
    EXPECT_EQ(ResultOf(*mSpeaker, NM_CHEAT, NM_CHEAT_SKILL_FAIL), 1);
    Learn(0);
    EXPECT_EQ(ResultOf(*mSpeaker, NM_SKILL, NM_SKILL_ADD_FAIL), 1);
    insert.result = 0;
    Reply(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, insert);
    const auto done = mSpeaker->client->ReadMessage(NM_CHEAT, NM_CHEAT_SKILL_DONE);
    ASSERT_TRUE(done);
    EXPECT_EQ(+As<MsgSkillAdded>(*done).skillIdx, SKILL);
    EXPECT_EQ(+As<MsgSkillAdded>(*done).level, 2);

    // Held at step 2, set to step 0; refused by the database, it is back at step 2.
    Grant(SKILL, 0, 1);
    EXPECT_EQ(Step(), 0);
    auto update = PostedRecord<sSkillCheatRecord>(SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE);
    EXPECT_EQ(update.heldLevel, 3);
    cLogCapture log;
    update.result = 1;
    Reply(SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, update);
    EXPECT_EQ(ResultOf(*mSpeaker, NM_CHEAT, NM_CHEAT_SKILL_FAIL), 1);
    EXPECT_TRUE(log.Has("SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE ERROR[1][6001,104,0]"));
    EXPECT_EQ(Step(), 2);

    // Not held before: a refused grant takes it away.
    {
        cCSLock lock(mGame->Lock());
        mSkills->DeletePlayerHaveSkill(CHARACTER);
    }
    Grant(SKILL, 1, 0);
    EXPECT_EQ(Step(), 1);
    insert = PostedRecord<sSkillCheatRecord>(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, 1);
    insert.result = 1;
    Reply(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, insert, 1);
    EXPECT_EQ(ResultOf(*mSpeaker, NM_CHEAT, NM_CHEAT_SKILL_FAIL), 1);
    EXPECT_EQ(Step(), -1);
}

TEST_F(SkillGrantTest, RefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        std::uint32_t skillIdx;
        std::uint8_t step;
        std::uint32_t job;
        std::int64_t code;
    } cases[] = {
        {"no such skill", 990, 0, 1000, 3},
        {"a step past the last", SKILL, 3, 1000, 4},
        {"another job", SKILL, 0, 2000, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            cCSLock lock(mGame->Lock());
            mSpeaker->player->Experience().SetJob(c.job);
        }
        Grant(c.skillIdx, c.step, 0);
        EXPECT_EQ(ResultOf(*mSpeaker, NM_CHEAT, NM_CHEAT_SKILL_FAIL), c.code);
        EXPECT_EQ(Step(), -1);
    }
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT).empty());
    // Without the game master's level the command is not his to give.
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(mSpeaker->connection).slevel = 0;
        mSpeaker->player->Experience().SetJob(1000);
    }
    Grant(SKILL, 0, 0);
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_SKILL_CHEAT_INSERT).empty());
    EXPECT_EQ(Step(), -1);
}
