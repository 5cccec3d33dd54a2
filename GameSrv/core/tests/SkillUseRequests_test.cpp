// The caster's own cancel of its cast through the dispatcher: the key in the request names nobody else's use.
#include <memory>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/tests/SkillUseFixture.h"

namespace
{
class SkillUseRequestsTest : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        if (!SKILLMANAGER)
            mOwnSkills = std::make_unique<cSkillManager>();
        mSkills = SKILLMANAGER;
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mSkills->Uses().ReleaseAll();
        }
        mOwnSkills.reset();
        ChatTalkTest::TearDown();
    }
    std::unique_ptr<cSkillManager> mOwnSkills; // when the world has none
    cSkillManager* mSkills = nullptr;
};

TEST_F(SkillUseRequestsTest, AClientCancelsItsOwnCastOnlyWhateverKeyItSends)
{
    Speaker& caster = Join(711, 7011, u"Caster");
    Speaker& other = Join(712, 7012, u"Other", 6010.0f);
    int released = 0;
    std::uint32_t uniqueIdx = 0;
    {
        cCSLock lock(mGame->Lock());
        auto* use = new skilluse_test::cUse(mSkills->Uses(), {.attacker = caster.player->GetObjectKey(), .cast = 100000},
                                            released);
        uniqueIdx = use->GetUniqueIdx();
        mSkills->Uses().AddPlayerSkillObject(caster.player->GetObjectId(), use);
    }

    // The other names the caster: he has no use of his own, so the answer names none and the cast runs on.
    Say(other, Bytes(MsgSkillCancelRequest{{NM_SKILL, NM_SKILL_CAST_CANCEL_REQ}, caster.player->GetObjectKey()}));
    const auto none = other.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCEL_ACK);
    ASSERT_TRUE(none);
    EXPECT_EQ(0u, As<MsgSkillUseUnique>(*none).uniqueIdx);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    }

    Say(caster, Bytes(MsgSkillCancelRequest{{NM_SKILL, NM_SKILL_CAST_CANCEL_REQ}, other.player->GetObjectKey()}));
    const auto own = caster.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCEL_ACK);
    ASSERT_TRUE(own);
    EXPECT_EQ(uniqueIdx, As<MsgSkillUseUnique>(*own).uniqueIdx);
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCELLED);
    ASSERT_TRUE(seen);
    EXPECT_EQ(uniqueIdx, As<MsgSkillUseUnique>(*seen).uniqueIdx);
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    EXPECT_EQ(1, released);
}
} // namespace
