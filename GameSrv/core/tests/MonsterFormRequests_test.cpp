// A player in a monster's form attacks through the dispatcher with his form's attacks: an accepted attack is
// answered with the attack number, shown to the others in sight and binds him until its blow, then its cool time
// holds the next one back; requests that do not fit the form are refused with their codes, and the form taken or
// left is shown to everyone in sight.
#include <cstring>
#include <memory>

#include "GameSrv/core/tests/SkillRequestFixture.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/MonsterFormProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// The sample forest troll: attack 0 a melee blow (reach 120, cool time 1,800 ms), attack 1 a cast blow.
constexpr std::uint32_t TROLL = 1004;
constexpr std::uint32_t MEADOW_RABBIT = 1001;
// The sample influence that gives the troll's form for a minute.
constexpr std::uint32_t TROLL_FORM = 16;

class MonsterFormRequestsTest : public SkillRequestTest
{
protected:
    // The player in the troll's form, with 100 mana.
    void Transform(Speaker& speaker)
    {
        {
            cCSLock lock(mGame->Lock());
            speaker.player->MonsterForm().SetChgMonsterIdx(0, TROLL);
            speaker.player->Vitals().SetMaxMP(100);
            speaker.player->Vitals().SetMP(100);
        }
        mGame->SocketManager(TickMs());
    }
    // A rabbit beside the players.
    cMonster& Rabbit(std::uint32_t id, float x)
    {
        cCSLock lock(mGame->Lock());
        cMonster* monster = mObjects->AddMonster(id, MEADOW_RABBIT, 0, 1, 0);
        EXPECT_NE(monster, nullptr);
        monster->InitSummoned(nullptr, 1, x, 6000.0f, 0, 0, 60000, 0, 0);
        return *monster;
    }
    MsgSkillRequestReply Ask(Speaker& caster, std::uint8_t protocol, std::uint32_t attack, const ObjectKey& target,
                             float x = 6000.0f)
    {
        Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, protocol}, attack, 0, 77, target, x, 6000.0f}));
        const auto reply = caster.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(protocol + 1));
        EXPECT_TRUE(reply);
        return reply ? As<MsgSkillRequestReply>(*reply) : MsgSkillRequestReply{};
    }
    bool Using(Speaker& caster)
    {
        cCSLock lock(mGame->Lock());
        return mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId());
    }
    void Frame(std::uint32_t elapsed)
    {
        cCSLock lock(mGame->Lock());
        mSkills->Process(elapsed, mSkills->GameClock() + elapsed);
    }

};

TEST_F(MonsterFormRequestsTest, TheFormComesAndGoesWithItsInfluenceAndIsShownToThoseInSight)
{
    Speaker& player = Join(811, 8011, u"Shifter");
    Speaker& watcher = Join(812, 8012, u"Watcher", 6100.0f);
    const ObjectKey key = player.player->GetObjectKey();
    {
        cCSLock lock(mGame->Lock());
        // Attacking, he takes no form.
        ASSERT_TRUE(player.player->States().ChangeState(eOBJECT_STATE_ATTACK));
        EXPECT_FALSE(mSkills->Influences().AddInfluence(key, key, TROLL_FORM, 0, 1));
        EXPECT_EQ(player.player->Character().GetExrInfo().chgMonsterIdx, 0u);
        ASSERT_TRUE(player.player->States().ChangeState(eOBJECT_STATE_IDLE));
        ASSERT_TRUE(mSkills->Influences().AddInfluence(key, key, TROLL_FORM, 0, 1));
        EXPECT_EQ(player.player->Character().GetExrInfo().chgMonsterIdx, TROLL);
        EXPECT_NE(player.player->MonsterForm().GetChgMonsterInfluence(), 0u);
    }
    mGame->SocketManager(TickMs());
    for (Speaker* seer : {&player, &watcher})
    {
        const auto taken = seer->client->ReadMessage(NM_PLAYER, NM_PLAYER_MONSTER_FORM);
        ASSERT_TRUE(taken);
        EXPECT_EQ(+As<MsgPlayerMonsterForm>(*taken).objectId, player.player->GetObjectId());
        EXPECT_EQ(+As<MsgPlayerMonsterForm>(*taken).monster, TROLL);
    }
    // The troll has no attacks 2 to 4: their cool times read all ones.
    {
        cCSLock lock(mGame->Lock());
        player.player->SendMonsterAttackCoolTime();
    }
    mGame->SocketManager(TickMs());
    const auto times = player.client->ReadMessage(NM_SKILL, NM_SKILL_FORM_COOL_TIMES);
    ASSERT_TRUE(times);
    const auto coolTimes = As<MsgMonsterFormCoolTimes>(*times);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(+coolTimes.left[i], UINT32_MAX) << i;
    {
        cCSLock lock(mGame->Lock());
        mSkills->Influences().EraseSkillInfluence(key, player.player->MonsterForm().GetChgMonsterInfluence());
        EXPECT_EQ(player.player->Character().GetExrInfo().chgMonsterIdx, 0u);
        EXPECT_EQ(player.player->MonsterForm().GetChgMonsterInfluence(), 0u);
    }
    mGame->SocketManager(TickMs());
    const auto left = watcher.client->ReadMessage(NM_PLAYER, NM_PLAYER_MONSTER_FORM);
    ASSERT_TRUE(left);
    EXPECT_EQ(+As<MsgPlayerMonsterForm>(*left).monster, 0u);
}

TEST_F(MonsterFormRequestsTest, AFormAttackIsAnsweredShownAndCoolsDown)
{
    Speaker& player = Join(821, 8021, u"Shifter");
    Speaker& watcher = Join(822, 8022, u"Watcher", 6100.0f);
    const ObjectKey rabbit = Rabbit(820001, 6050.0f).GetObjectKey();
    Transform(player);

    const MsgSkillRequestReply reply = Ask(player, NM_SKILL_FORM_ATTACK_REQ, 0, rabbit);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    EXPECT_EQ(+reply.skillIdx, 0u);
    EXPECT_NE(+reply.uniqueIdx, 0u);
    EXPECT_EQ(+reply.clientTag, 77u);
    EXPECT_EQ(+reply.mp, 100u);
    const auto seen = watcher.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_USED);
    ASSERT_TRUE(seen);
    const auto used = As<MsgSkillObjectUsed>(*seen);
    EXPECT_EQ(+used.uniqueIdx, +reply.uniqueIdx);
    EXPECT_EQ(ObjectKey(used.caster), player.player->GetObjectKey());
    EXPECT_EQ(ObjectKey(used.target), rabbit);

    // Attacking, he starts no other use until this one is over; then the attack's cool time, 1,700 ms from the
    // start, holds.
    EXPECT_EQ(+Ask(player, NM_SKILL_FORM_ATTACK_REQ, 0, rabbit).result, SKILL_REQ_STATE);
    std::uint32_t elapsed = 0;
    while (Using(player) && elapsed < 1600)
    {
        Frame(100);
        elapsed += 100;
    }
    ASSERT_FALSE(Using(player));
    {
        // What his frame does once no use binds him.
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(player.player->States().ChangeState(eOBJECT_STATE_IDLE));
    }
    EXPECT_EQ(+Ask(player, NM_SKILL_FORM_ATTACK_REQ, 0, rabbit).result, SKILL_REQ_COOL_TIME);
    Frame(1700 - elapsed);
    EXPECT_EQ(+Ask(player, NM_SKILL_FORM_ATTACK_REQ, 0, rabbit).result, SKILL_REQ_OK);
}

TEST_F(MonsterFormRequestsTest, RequestsThatDoNotFitTheFormAreRefused)
{
    Speaker& human = Join(831, 8031, u"Human");
    Speaker& player = Join(832, 8032, u"Shifter");
    const ObjectKey rabbit = Rabbit(830001, 6050.0f).GetObjectKey();
    Transform(player);
    struct Case
    {
        const char* name;
        Speaker* caster;
        std::uint8_t protocol;
        std::uint32_t attack;
        ObjectKey target;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"not in a form", &human, NM_SKILL_FORM_ATTACK_REQ, 0, rabbit, SKILL_REQ_INDEX},
        {"attack number 5", &player, NM_SKILL_FORM_ATTACK_REQ, 5, rabbit, SKILL_REQ_INDEX},
        {"an attack the form has not", &player, NM_SKILL_FORM_ATTACK_REQ, 3, rabbit, SKILL_REQ_DATA},
        {"a cast of an instant attack", &player, NM_SKILL_FORM_CAST_REQ, 0, rabbit, SKILL_REQ_DATA},
        {"an instant use of a cast attack", &player, NM_SKILL_FORM_ATTACK_REQ, 1, rabbit, SKILL_REQ_DATA},
        {"a player he may not attack", &player, NM_SKILL_FORM_ATTACK_REQ, 0, human.player->GetObjectKey(),
         SKILL_REQ_RELATION},
        {"nobody", &player, NM_SKILL_FORM_ATTACK_REQ, 0, ObjectKey{eOBJECTTYPE_MONSTER, 999},
         SKILL_REQ_TARGET},
    };
    for (const Case& c : cases)
    {
        const MsgSkillRequestReply reply = Ask(*c.caster, c.protocol, c.attack, c.target);
        EXPECT_EQ(+reply.result, c.code) << c.name;
        EXPECT_EQ(+reply.skillIdx, c.attack) << c.name;
        EXPECT_EQ(+reply.uniqueIdx, 0u) << c.name;
    }
    // A client too far is told where the server has him and his target.
    Say(player, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_FORM_ATTACK_REQ}, 0, 0, 77, rabbit, 6301.0f, 6000.0f}));
    const auto where = player.client->ReadMessage(NM_SKILL, NM_SKILL_WHERE);
    ASSERT_TRUE(where);
    EXPECT_FLOAT_EQ(+As<MsgSkillWhere>(*where).x, 6000.0f);
    EXPECT_EQ(ObjectKey(As<MsgSkillWhere>(*where).target), rabbit);
    const auto refused = player.client->ReadMessage(NM_SKILL, NM_SKILL_FORM_ATTACK_ACK);
    ASSERT_TRUE(refused);
    EXPECT_EQ(+As<MsgSkillRequestReply>(*refused).result, SKILL_REQ_POSITION);
    EXPECT_FALSE(Using(player));
}
TEST_F(MonsterFormRequestsTest, ANonStopFormAttackAnswersItsObjectsAndStartsTheCoolTime)
{
    Speaker& player = Join(841, 8041, u"Shifter");
    Speaker& watcher = Join(842, 8042, u"Watcher", 6100.0f);
    const ObjectKey rabbit = Rabbit(840001, 6050.0f).GetObjectKey();
    Transform(player);
    const auto nonStop = [&] {
        Say(player, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_FORM_NONSTOP_REQ}, 0, 0, 79, rabbit, 6000.0f,
                                                6000.0f}));
        return player.client->ReadMessage(NM_SKILL, NM_SKILL_FORM_NONSTOP_ACK);
    };
    // The troll's blow is aimed at one object: it lays its influence (none: refused) on the player himself.
    const auto reply = nonStop();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->payload.size(), sizeof(MsgSkillNonStopReply) + sizeof(SkillNonStopEntry));
    const auto head = As<MsgSkillNonStopReply>(*reply);
    EXPECT_EQ(+head.result, SKILL_REQ_OK);
    EXPECT_EQ(+head.clientTag, 79u);
    EXPECT_EQ(+head.count, 1u);
    SkillNonStopEntry entry{};
    std::memcpy(&entry, reply->payload.data() + sizeof(MsgSkillNonStopReply), sizeof(entry));
    EXPECT_EQ(ObjectKey(entry.key), player.player->GetObjectKey());
    EXPECT_EQ(+entry.refused, 1u);
    EXPECT_TRUE(watcher.client->ReadMessage(NM_SKILL, NM_SKILL_FORM_NONSTOP_USED));
    EXPECT_FALSE(Using(player));
    // No use runs, but the attack cools down.
    const auto again = nonStop();
    ASSERT_TRUE(again);
    EXPECT_EQ(+As<MsgSkillNonStopRefusal>(*again).result, SKILL_REQ_COOL_TIME);
}
} // namespace
