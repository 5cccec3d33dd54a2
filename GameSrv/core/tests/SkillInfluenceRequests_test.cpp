// The NM_SKILL requests that end what a player bears and his revival by a skill, through real connections: a client
// ends one of his own influences or turns his aura off and those in sight see it end, and nobody else's is touched;
// a dead player takes the revival a skill offered him; the statistics of his skill requests count the uses refused
// while a cool time runs.

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/core/tests/SkillRequestFixture.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"

namespace
{
// The sample content's influences: a buff, a debuff, and the switch that the skill STEADFAST lays on its caster.
constexpr std::uint32_t BLESSING = 13;
constexpr std::uint32_t FROST_SLOW = 12;
constexpr std::uint32_t BATTLE_CRY = 11;
constexpr std::uint32_t STEADFAST = 138;

class SkillInfluenceRequests : public SkillRequestTest
{
protected:
    // The unique index of a new influence on the player; 0 when it was not added.
    std::uint32_t Give(Speaker& bearer, std::uint32_t influenceIdx)
    {
        cCSLock lock(mGame->Lock());
        return mSkills->AddInfluence(bearer.player, influenceIdx) ? Newest(bearer) : 0;
    }
    // The switch of the skill on the player; its unique index.
    std::uint32_t Aura(Speaker& bearer)
    {
        cCSLock lock(mGame->Lock());
        const ObjectKey key = bearer.player->GetObjectKey();
        return mSkills->Influences().AddInfSwitch(key, key, BATTLE_CRY, STEADFAST, 1);
    }
    // The caster has learned the skill (step 0) and has 100 hit points and mana.
    void Ready(Speaker& caster, std::uint32_t skillIdx)
    {
        cCSLock lock(mGame->Lock());
        const SkillCoolTimeEntry learned[] = {{skillIdx, 0, 0}};
        ASSERT_TRUE(mSkills->RestorePlayerSkill(caster.player->GetCharacterIdx(), learned, false));
        cPlayer& player = *caster.player;
        player.Vitals().SetMaxHP(100);
        player.Vitals().SetHP(100);
        player.Vitals().SetMaxMP(100);
        player.Vitals().SetMP(100);
    }
    static std::uint32_t Newest(Speaker& bearer)
    {
        const std::vector<std::uint32_t>& borne = bearer.player->GetInfluenceList()->Indexes();
        return borne.empty() ? 0 : borne.back();
    }
    bool Bears(Speaker& bearer, std::uint32_t influenceIdx)
    {
        cCSLock lock(mGame->Lock());
        return bearer.player->Influences().IsInfluenceHave(influenceIdx);
    }
    // The unique index of the next influence-end notice the speaker gets; 0 when none came.
    static std::uint32_t EndSeen(Speaker& speaker)
    {
        const auto notice = speaker.client->ReadMessage(NM_SKILL, NM_SKILL_INFLUENCE_END);
        return notice ? As<MsgInfluenceUnique>(*notice).uniqueIdx : 0;
    }
};
} // namespace

TEST_F(SkillInfluenceRequests, AClientEndsHisOwnBuffAndThoseInSightSeeItEnd)
{
    Speaker& bearer = Join(901, 7201, u"Blessed");
    Speaker& other = Join(902, 7202, u"Onlooker", 6050.0f);
    const std::uint32_t unique = Give(bearer, BLESSING);
    ASSERT_NE(unique, 0u);
    Say(bearer, Bytes(MsgInfluenceUnique{{NM_SKILL, NM_SKILL_INFLUENCE_DELETE}, unique}));
    EXPECT_EQ(EndSeen(other), unique);
    EXPECT_EQ(EndSeen(bearer), unique);
    EXPECT_FALSE(Bears(bearer, BLESSING));
}

TEST_F(SkillInfluenceRequests, AClientEndsNeitherAnotherPlayersInfluenceNorHisOwnDebuff)
{
    Speaker& bearer = Join(911, 7211, u"Slowed");
    Speaker& other = Join(912, 7212, u"Buffed", 6050.0f);
    const std::uint32_t othersBuff = Give(other, BLESSING);
    const std::uint32_t ownDebuff = Give(bearer, FROST_SLOW);
    ASSERT_NE(othersBuff, 0u);
    ASSERT_NE(ownDebuff, 0u);
    struct Case
    {
        const char* name;
        std::uint32_t unique;
        Speaker* holder;
        std::uint32_t influenceIdx;
        bool hackLogged;
    };
    const Case cases[] = {
        {"another player's buff", othersBuff, &other, BLESSING, true},
        {"his own debuff", ownDebuff, &bearer, FROST_SLOW, false},
        {"an index nobody bears", 987'654, &bearer, FROST_SLOW, false},
    };
    for (const Case& c : cases)
    {
        cLogCapture log;
        Say(bearer, Bytes(MsgInfluenceUnique{{NM_SKILL, NM_SKILL_INFLUENCE_DELETE}, c.unique}));
        EXPECT_TRUE(Bears(*c.holder, c.influenceIdx)) << c.name;
        EXPECT_EQ(log.Has("ClientDeleteInfluenceObject Hack"), c.hackLogged) << c.name;
    }
}

TEST_F(SkillInfluenceRequests, AClientTurnsOffTheAuraHisSkillLaidAndThoseInSightSeeItEnd)
{
    Speaker& caster = Join(921, 7221, u"Steady");
    Speaker& other = Join(922, 7222, u"Watcher", 6050.0f);
    Ready(caster, STEADFAST);
    Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, STEADFAST, 0, 77,
                                            caster.player->GetObjectKey(), 6000.0f, 6000.0f}));
    const auto reply = caster.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(reply);
    ASSERT_EQ(+As<MsgSkillRequestReply>(*reply).result, SKILL_REQ_OK);
    {
        cCSLock lock(mGame->Lock());
        mSkills->Process(300, mSkills->GameClock() + 300);
    }
    const auto added = other.client->ReadMessage(NM_SKILL, NM_SKILL_INFLUENCE_ADD);
    ASSERT_TRUE(added);
    const InfluenceApplyEntry entry = As<MsgInfluenceApply>(*added).entry;
    ASSERT_EQ(+entry.skillIdx, STEADFAST);
    Say(caster, Bytes(MsgAuraOff{{NM_SKILL, NM_SKILL_AURA_OFF}, entry.uniqueIdx, STEADFAST}));
    EXPECT_EQ(EndSeen(other), entry.uniqueIdx);
    EXPECT_FALSE(Bears(caster, BATTLE_CRY));
}

// An aura is named by its unique index and its skill; a client whose index is stale still ends his aura by the
// skill, and one that names another player's aura ends nothing of it.
TEST_F(SkillInfluenceRequests, AnAuraOffRequestEndsTheClientsOwnAuraOfThatSkillOnly)
{
    Speaker& caster = Join(931, 7231, u"Aura");
    Speaker& other = Join(932, 7232, u"Neighbour", 6050.0f);
    struct Case
    {
        const char* name;
        bool ownAura;
        bool othersAura;
        bool staleIndex;  // the request names an index nobody bears
        bool namesOthers; // the request names the other player's aura
        std::uint32_t skillIdx;
        bool ownEnds;
        const char* logged;
    };
    const Case cases[] = {
        {"his aura by its index and skill", true, false, false, false, STEADFAST, true, nullptr},
        {"his aura by a stale index and its skill", true, false, true, false, STEADFAST, true, nullptr},
        {"his aura by its index and another skill", true, false, false, false, STEADFAST + 1, false,
         "ClientAuraInfluenceOff skillClassIdx ERROR [7231,"},
        {"the other's aura", false, true, false, true, STEADFAST, false, "ClientAuraInfluenceOff Hack? player[7231,"},
    };
    for (const Case& c : cases)
    {
        const std::uint32_t own = c.ownAura ? Aura(caster) : 0;
        const std::uint32_t others = c.othersAura ? Aura(other) : 0;
        ASSERT_EQ(own != 0, c.ownAura) << c.name;
        ASSERT_EQ(others != 0, c.othersAura) << c.name;
        const std::uint32_t named = c.staleIndex ? 987'654 : c.namesOthers ? others : own;
        cLogCapture log;
        Say(caster, Bytes(MsgAuraOff{{NM_SKILL, NM_SKILL_AURA_OFF}, named, c.skillIdx}));
        EXPECT_EQ(Bears(caster, BATTLE_CRY), c.ownAura && !c.ownEnds) << c.name;
        EXPECT_EQ(Bears(other, BATTLE_CRY), c.othersAura) << c.name;
        if (c.logged != nullptr)
            EXPECT_TRUE(log.Has(c.logged)) << c.name;
        else
            EXPECT_TRUE(log.lines.empty()) << c.name;
        cCSLock lock(mGame->Lock());
        for (Speaker* speaker : {&caster, &other})
            mSkills->Influences().AuraInfluenceOff(speaker->player->GetObjectId(), STEADFAST);
    }
}

TEST_F(SkillInfluenceRequests, ADeadPlayerTakesTheRevivalASkillOfferedAndIsSeenStandingUp)
{
    Speaker& dead = Join(941, 7241, u"Fallen");
    Speaker& other = Join(942, 7242, u"Healer", 6050.0f);
    struct Case
    {
        const char* name;
        bool offered;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"no offer: refused, still dead", false, 1},
        {"an offer of 120 hit points and 60 mana", true, 0},
    };
    {
        cCSLock lock(mGame->Lock());
        cPlayer& player = *dead.player;
        player.Vitals().SetMaxHP(100);
        player.Vitals().SetHP(100);
        player.Vitals().SetMaxMP(100);
        bool died = false;
        player.Death().Die(other.player->GetObjectKey(), 100, died, false);
        ASSERT_TRUE(died);
    }
    for (const Case& c : cases)
    {
        if (c.offered)
        {
            cCSLock lock(mGame->Lock());
            dead.player->States().SetResurrectionInfluence(1, 120);
            dead.player->States().SetResurrectionInfluenceValue(60);
        }
        Say(dead, Bytes(MsgHead{NM_SKILL, NM_SKILL_REVIVAL}));
        const auto answer = dead.client->ReadMessage(NM_PLAYER, NM_PLAYER_RESURRECTION_RESULT);
        ASSERT_TRUE(answer) << c.name;
        const auto revival = As<MsgResurrection>(*answer);
        EXPECT_EQ(+revival.result, c.result) << c.name;
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(dead.player->GetStateDie(), !c.offered) << c.name;
        if (!c.offered)
            continue;
        EXPECT_EQ(+revival.hp, 120u);
        EXPECT_EQ(+revival.maxHp, 120u); // raised to the offer
        EXPECT_EQ(+revival.mp, 60u);
        EXPECT_EQ(+revival.expLost, 0u); // below level 10
        EXPECT_EQ(dead.player->States().GetResurrectionInfluence(), 0u);
    }
    const auto seen = other.client->ReadMessage(NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE);
    ASSERT_TRUE(seen);
    EXPECT_EQ(+As<MsgResurrectionNotice>(*seen).objectId, dead.player->GetObjectId());
}

// SECOND_WIND cools down for 60 s once used: each later request is refused and counted.
TEST_F(SkillInfluenceRequests, TheUsesRefusedWhileTheCoolTimeRunsAreCounted)
{
    constexpr std::uint32_t SECOND_WIND = 134;
    Speaker& caster = Join(951, 7251, u"Eager");
    Ready(caster, SECOND_WIND);
    const auto ask = [&] {
        Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, SECOND_WIND, 0, 77,
                                                caster.player->GetObjectKey(), 6000.0f, 6000.0f}));
        const auto reply = caster.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_ACK);
        return reply ? As<MsgSkillRequestReply>(*reply).result : ~0u;
    };
    ASSERT_EQ(ask(), SKILL_REQ_OK);
    {
        cCSLock lock(mGame->Lock());
        for (int frame = 0; frame < 20; ++frame)
            mSkills->Process(300, mSkills->GameClock() + 300);
        // The frames moved the skills' clock only: the use's motion is over on the player's too, and he stands.
        caster.player->States().SetBusyUntil(0);
        ASSERT_TRUE(caster.player->States().ChangeState(eOBJECT_STATE_IDLE, 0));
    }
    for (int refused = 0; refused < 11; ++refused)
        ASSERT_EQ(ask(), SKILL_REQ_COOL_TIME);
    cCSLock lock(mGame->Lock());
    const SkillUseTally& human = caster.player->SkillUseCounts().Human();
    EXPECT_EQ(human.requests, 12u);
    EXPECT_EQ(human.successes, 1u);
    EXPECT_EQ(human.refusals, 11u);
    EXPECT_EQ(caster.player->SkillUseCounts().MonsterForm().requests, 0u);
}
