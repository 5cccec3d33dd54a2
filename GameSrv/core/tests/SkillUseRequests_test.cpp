// The skill requests through the dispatcher: protocol 5 chooses a normal attack or an object skill by the skill
// index, an accepted skill is paid once, answered and shown, a caster too far from where the server has him is told
// where that is, the caster's own cancel of his cast names nobody else's use, and a use fires the caster's
// action-triggered influences.
#include <memory>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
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
    // The answer to one request of the caster.
    MsgSkillRequestReply Ask(Speaker& caster, std::uint8_t protocol, std::uint32_t skillIdx, const ObjectKey& target,
                             float x, float y)
    {
        Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, protocol}, skillIdx, 0, 77, target, x, y}));
        const auto reply = caster.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(protocol + 1));
        EXPECT_TRUE(reply);
        return reply ? As<MsgSkillRequestReply>(*reply) : MsgSkillRequestReply{};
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
    EXPECT_EQ(0u, +As<MsgSkillUseUnique>(*none).uniqueIdx);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    }

    Say(caster, Bytes(MsgSkillCancelRequest{{NM_SKILL, NM_SKILL_CAST_CANCEL_REQ}, other.player->GetObjectKey()}));
    const auto own = caster.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCEL_ACK);
    ASSERT_TRUE(own);
    EXPECT_EQ(uniqueIdx, +As<MsgSkillUseUnique>(*own).uniqueIdx);
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCELLED);
    ASSERT_TRUE(seen);
    EXPECT_EQ(uniqueIdx, +As<MsgSkillUseUnique>(*seen).uniqueIdx);
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    EXPECT_EQ(1, released);
}

TEST_F(SkillUseRequestsTest, TheSkillIndexChoosesTheRequestAndItsChecks)
{
    Speaker& caster = Join(721, 7021, u"Caster");
    Speaker& other = Join(722, 7022, u"Other", 6050.0f);
    const ObjectKey target = other.player->GetObjectKey();
    const ObjectKey typeOne{1, target.id}; // type 1 names a player
    struct Case
    {
        const char* name;
        std::uint8_t protocol;
        std::uint32_t skillIdx;
        ObjectKey target;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"99 is a normal attack: it has no row", NM_SKILL_OBJECT_REQ, 99, target, SKILL_REQ_NO_USE},
        {"a normal attack on a type-1 key: skill 1 is not learned", NM_SKILL_OBJECT_REQ, 1, typeOne,
         SKILL_REQ_LEARNED},
        {"a normal attack on nobody", NM_SKILL_OBJECT_REQ, 1, ObjectKey{2, 999}, SKILL_REQ_TARGET},
        {"100 is an object skill: it has no row", NM_SKILL_OBJECT_REQ, 100, target, SKILL_REQ_DATA},
        {"a cast of index 99", NM_SKILL_CAST_REQ, 99, target, SKILL_REQ_INDEX},
    };
    for (const Case& c : cases)
    {
        const MsgSkillRequestReply reply = Ask(caster, c.protocol, c.skillIdx, c.target, 6000.0f, 6000.0f);
        EXPECT_EQ(+reply.result, c.code) << c.name;
        EXPECT_EQ(+reply.skillIdx, c.skillIdx) << c.name;
        EXPECT_EQ(+reply.clientTag, 77u) << c.name;
        EXPECT_EQ(+reply.uniqueIdx, 0u) << c.name;
    }
}

TEST_F(SkillUseRequestsTest, AHealWithManaEqualToItsCostIsPaidOnceAnsweredAndShown)
{
    constexpr std::uint32_t HEAL = 203; // the sample heal: 10 mana, reach 500, on a player
    Speaker& caster = Join(741, 7041, u"Healer");
    Speaker& other = Join(742, 7042, u"Friend", 6050.0f);
    {
        cCSLock lock(mGame->Lock());
        const SkillCoolTimeEntry learned[] = {{HEAL, 0, 0}};
        ASSERT_TRUE(mSkills->RestorePlayerSkill(caster.player->GetCharacterIdx(), learned, false));
        caster.player->SetMaxHP(100);
        caster.player->SetHP(100);
        caster.player->SetMaxMP(100);
        caster.player->SetMP(10);
    }
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, HEAL, other.player->GetObjectKey(), 6000.0f,
                                           6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    EXPECT_NE(+reply.uniqueIdx, 0u);
    EXPECT_EQ(+reply.mp, 0u);
    EXPECT_EQ(+reply.maxMp, 100u);
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_USED);
    ASSERT_TRUE(seen);
    const auto used = As<MsgSkillObjectUsed>(*seen);
    EXPECT_EQ(+used.skillIdx, HEAL);
    EXPECT_EQ(+used.uniqueIdx, +reply.uniqueIdx);
    EXPECT_EQ(ObjectKey(used.caster), caster.player->GetObjectKey());
    EXPECT_EQ(ObjectKey(used.target), other.player->GetObjectKey());
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    EXPECT_EQ(caster.player->GetMP(), 0u);
}

TEST_F(SkillUseRequestsTest, ACasterTooFarFromTheServersPlaceIsToldWhereHeIs)
{
    Speaker& caster = Join(731, 7031, u"Caster");
    Speaker& other = Join(732, 7032, u"Other", 6050.0f);
    // 300 away passes the position check (and stops at the unlearned skill 1); 301 does not.
    EXPECT_EQ(Ask(caster, NM_SKILL_OBJECT_REQ, 1, other.player->GetObjectKey(), 6180.0f, 6240.0f).result,
              SKILL_REQ_LEARNED);
    Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, 1, 0, 5, other.player->GetObjectKey(),
                                            6301.0f, 6000.0f}));
    const auto where = caster.client->ReadMessage(NM_SKILL, NM_SKILL_WHERE);
    ASSERT_TRUE(where);
    const auto notice = As<MsgSkillWhere>(*where);
    EXPECT_EQ(ObjectKey(notice.caster), caster.player->GetObjectKey());
    EXPECT_FLOAT_EQ(+notice.x, 6000.0f);
    EXPECT_EQ(ObjectKey(notice.target), other.player->GetObjectKey());
    EXPECT_FLOAT_EQ(+notice.targetX, 6050.0f);
    const auto reply = caster.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(reply);
    EXPECT_EQ(+As<MsgSkillRequestReply>(*reply).result, SKILL_REQ_POSITION);
}
// A heal tries the caster's entries of the heal trigger: the sample's mending entry (always, on himself) gives him
// its blessing and is shown around him.
TEST_F(SkillUseRequestsTest, AHealFiresTheCastersHealTriggeredInfluence)
{
    constexpr std::uint32_t HEAL = 203;
    constexpr std::uint32_t MENDING = 4; // trigger 2, chance 1,000,000, self, influence 13
    Speaker& caster = Join(751, 7051, u"Mender");
    Speaker& other = Join(752, 7052, u"Friend", 6050.0f);
    {
        cCSLock lock(mGame->Lock());
        const SkillCoolTimeEntry learned[] = {{HEAL, 0, 0}};
        ASSERT_TRUE(mSkills->RestorePlayerSkill(caster.player->GetCharacterIdx(), learned, false));
        caster.player->SetMaxHP(100);
        caster.player->SetHP(100);
        caster.player->SetMaxMP(100);
        caster.player->SetMP(100);
        mSkills->ActInfluences().AddActInfluence(caster.player->GetCharacterIdx(), MENDING);
    }
    ASSERT_EQ(+Ask(caster, NM_SKILL_OBJECT_REQ, HEAL, other.player->GetObjectKey(), 6000.0f, 6000.0f).result,
              SKILL_REQ_OK);
    const auto fired = other.client->ReadMessage(NM_SKILL, NM_SKILL_ACT_INFLUENCE);
    ASSERT_TRUE(fired);
    const auto notice = As<MsgActInfluence>(*fired);
    EXPECT_EQ(ObjectKey(notice.player), caster.player->GetObjectKey());
    EXPECT_EQ(+notice.activeIdx, MENDING);
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(caster.player->IsInfluenceHave(13));
}
} // namespace
