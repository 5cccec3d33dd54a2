// The learned skills' load handed to the dispatcher as the pool would: the list the client is shown, and the cool
// times the logout saves with their result ending the save step; a failed load gives the character no skills.
#include <cstring>
#include <map>
#include <memory>

#include "GameSrv/core/database/SkillResults.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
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
