// The skill requests through the dispatcher: protocol 5 chooses a normal attack or an object skill by the skill
// index, an accepted skill is paid once, answered and shown, a caster too far from where the server has him is told
// where that is, and the caster's own cancel of his cast names nobody else's use; a blink lands within its reach and
// moves the caster when its use comes; a rush answers its follow-up, which alone may follow; a non-stop skill lays
// its influence at once; a use fires the caster's action-triggered influences; a skill that readies the others
// ends their cool times; a map change by item and a paid move answer on their own protocols and move the caster
// when their use applies, the map change with one unit of its item; a vehicle skill mounts him until he gets off;
// a switch lays its influence on the caster under its skill; a target drop on enemies takes the monsters after the
// caster; a gate opens its caster's portal, one at a time, and a portal item opens one with a unit of it used up; a
// party apply lays its influence on the caster's party around him.
#include <cmath>
#include <cstring>
#include <memory>

#include "GameSrv/core/tests/SkillRequestFixture.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/protocol/UserPortalProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/skill/tests/SkillUseFixture.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// Joins players to a test world, sends requests as a client's bytes would come, and checks both
// the answer to the asker and the message a player near him gets. A request is checked and
// answered at once, while what the skill does often comes later, when Frame has moved the skill
// manager's time on by the skill's delay; so the tests look at the world before and after a Frame.
// Ready, Hold and DefineItem set up the learned skill, the bag and the item row before the
// request, since a request that lacks one of them is refused. The world is changed under the game
// lock, in blocks that end before the next message or Frame, which takes the lock itself.
class SkillUseRequestsTest : public SkillRequestTest
{
protected:
    // The answer to one request of the caster.
    MsgSkillRequestReply Ask(Speaker& caster, std::uint8_t protocol, std::uint32_t skillIdx, const ObjectKey& target,
                             float x, float y)
    {
        // After the skill index come the step, here 0, and the client's tag 77, which the answer
        // carries back. The x and y are where the client says the caster stands, not a point aimed
        // at.
        Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, protocol}, skillIdx, 0, 77, target, x, y}));
        // An answer's protocol is its request's plus one. Ask fits the requests answered with a
        // plain MsgSkillRequestReply; a rush or a non-stop skill answers with a type of its own
        // and is read by hand.
        const auto reply = caster.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(protocol + 1));
        EXPECT_TRUE(reply);
        // A method that returns a value cannot use ASSERT, which leaves with a bare return. When
        // no answer came, the expectation above has failed the test already and the caller goes on
        // with a default reply.
        return reply ? As<MsgSkillRequestReply>(*reply) : MsgSkillRequestReply{};
    }

    // The caster has learned the skill (step 0) and has 100 hit points and mana.
    void Ready(Speaker& caster, std::uint32_t skillIdx)
    {
        cCSLock lock(mGame->Lock());
        // The entry holds the skill, its step and the milliseconds left of its cool time; with 0
        // left the skill can be used straight away.
        const SkillCoolTimeEntry learned[] = {{skillIdx, 0, 0}};
        // A failed ASSERT here leaves Ready only: the test is marked as failed but its body runs
        // on.
        ASSERT_TRUE(mSkills->RestorePlayerSkill(caster.player->GetCharacterIdx(), learned, false));
        // The maximum is set before the value, so that 100 is within range when the hit points and
        // the mana are set.
        caster.player->Vitals().SetMaxHP(100);
        caster.player->Vitals().SetHP(100);
        // With 100 mana a skill's cost can be read off what is left: a blink of 5 leaves 95, a cry
        // of 15 leaves 85, and 100 means that nothing was paid.
        caster.player->Vitals().SetMaxMP(100);
        caster.player->Vitals().SetMP(100);
    }
    MsgSkillBlinkReply Blink(Speaker& caster, std::uint32_t skillIdx, float x, float y)
    {
        // Unlike in Ask, the x and y here are the point aimed at. The tag is 78, so an answer
        // cannot be taken for one to Ask's 77.
        Say(caster, Bytes(MsgSkillBlinkRequest{{NM_SKILL, NM_SKILL_BLINK_REQ}, skillIdx, 0, 78, x, y, {}, 0, {}, 0,
                                               0.0f, 0.0f}));
        const auto reply = caster.client->ReadMessage(NM_SKILL, NM_SKILL_BLINK_ACK);
        EXPECT_TRUE(reply);
        return reply ? As<MsgSkillBlinkReply>(*reply) : MsgSkillBlinkReply{};
    }
    // The one item the test's item tables hold: a define of that kind whose ability names the skill.
    static ItemDefineRow DefineItem(cItemManager& items, std::int32_t itemId, std::int8_t type, std::int8_t subType,
                                    std::uint32_t skillIdx)
    {
        ItemDefineRow define{};
        define.mIdx = 1;
        define.mItemId = itemId;
        define.mType = type;
        define.mSubType = subType;
        // Names the ability row below, whose mIdx is 1 as well. The skill is not in the define
        // itself: it is found through this link, in the ability's mValue4.
        define.mAbilityIdx = 1;
        // Lets Hold put two units into one slot, which the tests of used-up items need.
        define.mStackLimit = 10;
        ItemAbilityRow ability{};
        ability.mIdx = 1;
        ability.mValue4 = static_cast<std::int32_t>(skillIdx);
        // Alloc has to come before Insert, and the && skips the insert when it fails. The tables
        // are given one row each, so a test that needs another item makes another cItemManager.
        EXPECT_TRUE(items.AllocItemDefine(1) && items.InsertItemDefine(define));
        EXPECT_TRUE(items.AllocItemAbility(1) && items.InsertItemAbility(ability));
        return define;
    }
    // A stack of the item in bag slot 40 (record 4712).
    void Hold(Speaker& speaker, const ItemDefineRow& define, std::int16_t count)
    {
        cCSLock lock(mGame->Lock());
        PlayerProgress progress = speaker.player->Character().GetProgress();
        // The bag's end is set before the stack is put in, because slot 40 has to lie within the
        // bag for Put to take it.
        progress.backEnd = inventory::BAG_END_FIRST;
        speaker.player->Character().SetProgress(progress);
        std::int32_t placed = 0;
        TB_INVENTORY* record = speaker.player->Inventory().Put(define, 40, count, placed);
        // Put gives null when the stack was not placed, and the record is written to on the next
        // line. As in Ready, the ASSERT ends this method and not the test.
        ASSERT_NE(record, nullptr);
        record->idx = 4712;
    }
    // One frame of the skill uses, `elapsed` ms after the last.
    void Frame(std::uint32_t elapsed)
    {
        cCSLock lock(mGame->Lock());
        // Process takes the step and the time at its end. That time is counted from the manager's
        // own clock and not from the real one, so a cast or a cool time of seconds passes without
        // waiting.
        mSkills->Process(elapsed, mSkills->GameClock() + elapsed);
    }

};

// The cast is put among the uses by hand, so nothing but the cancel is tried here. Both cancels
// carry the other player's key: which use ends has to follow from the connection that sent the
// request, not from the key in it.
TEST_F(SkillUseRequestsTest, AClientCancelsItsOwnCastOnlyWhateverKeyItSends)
{
    Speaker& caster = Join(711, 7011, u"Caster");
    Speaker& other = Join(712, 7012, u"Other", 6010.0f);
    int released = 0;
    std::uint32_t uniqueIdx = 0;
    {
        cCSLock lock(mGame->Lock());
        // A cast of 100,000 ms cannot end by itself during the test, so a use that is gone was
        // cancelled. The use counts its release in `released`.
        auto* use = new skilluse_test::cUse(mSkills->Uses(), {.attacker = caster.player->GetObjectKey(), .cast = 100000},
                                            released);
        // Read before the use is handed over: from then on the manager decides when it is
        // released, and the pointer is not used again.
        uniqueIdx = use->GetUniqueIdx();
        mSkills->Uses().AddPlayerSkillObject(caster.player->GetObjectId(), use);
    }

    // The other names the caster: he has no use of his own, so the answer names none and the cast runs on.
    Say(other, Bytes(MsgSkillCancelRequest{{NM_SKILL, NM_SKILL_CAST_CANCEL_REQ}, caster.player->GetObjectKey()}));
    const auto none = other.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCEL_ACK);
    ASSERT_TRUE(none);
    // 0 stands for no use. An answer with the caster's index here would mean that the key, and not
    // the sender, had been looked up.
    EXPECT_EQ(0u, +As<MsgSkillUseUnique>(*none).uniqueIdx);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    }

    Say(caster, Bytes(MsgSkillCancelRequest{{NM_SKILL, NM_SKILL_CAST_CANCEL_REQ}, other.player->GetObjectKey()}));
    const auto own = caster.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCEL_ACK);
    ASSERT_TRUE(own);
    EXPECT_EQ(uniqueIdx, +As<MsgSkillUseUnique>(*own).uniqueIdx);
    // The player near by hears of it on a protocol of its own, with the same unique index as the
    // answer to the caster.
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_CAST_CANCELLED);
    ASSERT_TRUE(seen);
    EXPECT_EQ(uniqueIdx, +As<MsgSkillUseUnique>(*seen).uniqueIdx);
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    // Exactly one release: 0 would be a use taken off the list but never let go, 2 a use let go
    // twice.
    EXPECT_EQ(1, released);
}

// The caster has learned nothing, so none of the requests can succeed; the refusal code tells
// which way a request went and at which check it stopped.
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
    // 99 and 100 stand on either side of the limit and both lack a row, yet the first answers
    // NO_USE as a normal attack and the second DATA as an object skill. Sent as a cast, 99 is
    // refused for its index.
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
        // Asked from 6000, 6000, where the server has the caster, so that no case ends at the
        // position check instead of the one it is meant for.
        const MsgSkillRequestReply reply = Ask(caster, c.protocol, c.skillIdx, c.target, 6000.0f, 6000.0f);
        EXPECT_EQ(+reply.result, c.code) << c.name;
        EXPECT_EQ(+reply.skillIdx, c.skillIdx) << c.name;
        EXPECT_EQ(+reply.clientTag, 77u) << c.name;
        // A refusal makes no use and so names none. That is also why one caster can serve for all
        // the cases in turn.
        EXPECT_EQ(+reply.uniqueIdx, 0u) << c.name;
    }
}

TEST_F(SkillUseRequestsTest, AHealWithManaEqualToItsCostIsPaidOnceAnsweredAndShown)
{
    constexpr std::uint32_t HEAL = 203; // the sample heal: 10 mana, reach 500, on a player
    Speaker& caster = Join(741, 7041, u"Healer");
    Speaker& other = Join(742, 7042, u"Friend", 6050.0f);
    {
        // Set up by hand because Ready would give 100 mana: the point of the test is a caster who
        // has just the 10 that the heal costs.
        cCSLock lock(mGame->Lock());
        const SkillCoolTimeEntry learned[] = {{HEAL, 0, 0}};
        ASSERT_TRUE(mSkills->RestorePlayerSkill(caster.player->GetCharacterIdx(), learned, false));
        caster.player->Vitals().SetMaxHP(100);
        caster.player->Vitals().SetHP(100);
        caster.player->Vitals().SetMaxMP(100);
        caster.player->Vitals().SetMP(10);
    }
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, HEAL, other.player->GetObjectKey(), 6000.0f,
                                           6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    EXPECT_NE(+reply.uniqueIdx, 0u);
    // Paid when the request is taken: 10 - 10 = 0. A check that asked for more mana than the cost
    // would have refused him.
    EXPECT_EQ(+reply.mp, 0u);
    EXPECT_EQ(+reply.maxMp, 100u);
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_USED);
    ASSERT_TRUE(seen);
    const auto used = As<MsgSkillObjectUsed>(*seen);
    EXPECT_EQ(+used.skillIdx, HEAL);
    // The caster and the watcher are given the same unique index, by which later messages name
    // this use.
    EXPECT_EQ(+used.uniqueIdx, +reply.uniqueIdx);
    EXPECT_EQ(ObjectKey(used.caster), caster.player->GetObjectKey());
    EXPECT_EQ(ObjectKey(used.target), other.player->GetObjectKey());
    cCSLock lock(mGame->Lock());
    // No Frame has run, so the use is still waiting to land although its mana is gone.
    EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    EXPECT_EQ(caster.player->GetMP(), 0u);
}

// The limit is a straight distance and includes its end: 180 along x and 240 along y make the root
// of 32,400 + 57,600, which is 300, while 301 along x alone is too far.
TEST_F(SkillUseRequestsTest, ACasterTooFarFromTheServersPlaceIsToldWhereHeIs)
{
    Speaker& caster = Join(731, 7031, u"Caster");
    Speaker& other = Join(732, 7032, u"Other", 6050.0f);
    // 300 away passes the position check (and stops at the unlearned skill 1); 301 does not.
    EXPECT_EQ(Ask(caster, NM_SKILL_OBJECT_REQ, 1, other.player->GetObjectKey(), 6180.0f, 6240.0f).result,
              SKILL_REQ_LEARNED);
    // Sent by hand because Ask reads nothing but the answer, and here the notice that goes with it
    // is to be checked too.
    Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, 1, 0, 5, other.player->GetObjectKey(),
                                            6301.0f, 6000.0f}));
    const auto where = caster.client->ReadMessage(NM_SKILL, NM_SKILL_WHERE);
    ASSERT_TRUE(where);
    const auto notice = As<MsgSkillWhere>(*where);
    EXPECT_EQ(ObjectKey(notice.caster), caster.player->GetObjectKey());
    // The server's place for him, not the 6301 he sent; the target's place is the server's as
    // well.
    EXPECT_FLOAT_EQ(+notice.x, 6000.0f);
    EXPECT_EQ(ObjectKey(notice.target), other.player->GetObjectKey());
    EXPECT_FLOAT_EQ(+notice.targetX, 6050.0f);
    const auto reply = caster.client->ReadMessage(NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(reply);
    // The notice does not replace the answer: the request is still refused, with its own code.
    EXPECT_EQ(+As<MsgSkillRequestReply>(*reply).result, SKILL_REQ_POSITION);
}

TEST_F(SkillUseRequestsTest, ABlinkLandsAtItsReachAndMovesTheCasterWhenItsUseComes)
{
    constexpr std::uint32_t BLINK = 131; // the sample blink: reach 200, 5 mana, lands 200 ms after
    Speaker& caster = Join(751, 7051, u"Blinker");
    Speaker& other = Join(752, 7052, u"Seer", 6050.0f);
    // Teaches the blink and gives 100 mana; without the learned skill the request would end at its
    // setup, as the next test shows.
    Ready(caster, BLINK);
    // Aimed 1,000 away on open ground: it goes the reach and the slack, 500.
    const MsgSkillBlinkReply reply = Blink(caster, BLINK, 7000.0f, 6000.0f);
    ASSERT_EQ(+reply.reply.result, SKILL_REQ_OK);
    EXPECT_EQ(+reply.reply.clientTag, 78u);
    EXPECT_NE(+reply.reply.uniqueIdx, 0u);
    // Paid at the request, 100 - 5 = 95, although the caster has not moved yet.
    EXPECT_EQ(+reply.reply.mp, 95u);
    // The way is cut to 500 along the line to the point aimed at: 6000 + 200 reach + 300 slack =
    // 6500. He aimed straight along x, so y stays as it was.
    EXPECT_FLOAT_EQ(+reply.x, 6500.0f);
    EXPECT_FLOAT_EQ(+reply.y, 6000.0f);
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_BLINK_USED);
    ASSERT_TRUE(seen);
    const auto used = As<MsgSkillBlinkUsed>(*seen);
    EXPECT_EQ(ObjectKey(used.caster), caster.player->GetObjectKey());
    EXPECT_EQ(+used.uniqueIdx, +reply.reply.uniqueIdx);
    // The watcher learns the landing point with the request, ahead of the move itself.
    EXPECT_FLOAT_EQ(+used.x, 6500.0f);
    EXPECT_EQ(+used.mp, 95u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_FLOAT_EQ(caster.player->GetX(), 6000.0f); // not before its use comes
    }
    // Half of the 200 ms: the use has to be alive still and the caster where he was. A move made
    // at the request or at the first frame would show here.
    Frame(100);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_FLOAT_EQ(caster.player->GetX(), 6000.0f);
        EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    }
    // The second 100 ms complete the 200: the move is made and the use ends in the same frame.
    Frame(100);
    cCSLock lock(mGame->Lock());
    EXPECT_FLOAT_EQ(caster.player->GetX(), 6500.0f);
    EXPECT_FLOAT_EQ(caster.player->GetY(), 6000.0f);
    EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
}

TEST_F(SkillUseRequestsTest, ARefusedBlinkAnswersWhereTheCasterStands)
{
    Speaker& caster = Join(761, 7061, u"Blinker");
    // He learns 101, which is no blink, and not 131, so the last two cases differ in what is
    // wrong: the kind of the skill or the missing learning.
    Ready(caster, 101);
    struct Case
    {
        const char* name;
        std::uint32_t skillIdx;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"no skill row", 999, SKILL_REQ_DATA},
        {"not a blink", 101, SKILL_REQ_DATA},
        {"a blink not learned does not set up", 131, SKILL_REQ_SETUP},
    };
    for (const Case& c : cases)
    {
        const MsgSkillBlinkReply reply = Blink(caster, c.skillIdx, 6100.0f, 6000.0f);
        EXPECT_EQ(+reply.reply.result, c.code) << c.name;
        EXPECT_EQ(+reply.reply.uniqueIdx, 0u) << c.name;
        // A refusal leaves the mana in the answer at 0, which says nothing of the caster's own: he
        // still has his 100, as the end of the test checks.
        EXPECT_EQ(+reply.reply.mp, 0u) << c.name;
        // His own place and not the 6100 aimed at, so the answer tells the client that he has not
        // moved.
        EXPECT_FLOAT_EQ(+reply.x, 6000.0f) << c.name;
        EXPECT_FLOAT_EQ(+reply.y, 6000.0f) << c.name;
    }
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(caster.player->GetMP(), 100u);
}

// Two learned skills are needed, one cooling and one that readies the others. The cool times have
// to survive the request and end when the use lands.
TEST_F(SkillUseRequestsTest, ASkillThatReadiesTheOthersEndsTheirCoolTimesButItsOwnAndTellsItsUser)
{
    constexpr std::uint32_t SECOND_WIND = 134; // on the caster, apply code 440, cool time 60 s, lands after 300 ms
    constexpr std::uint32_t BATTLE_CRY = 103;
    Speaker& caster = Join(831, 7131, u"Winded");
    Ready(caster, SECOND_WIND);
    {
        cCSLock lock(mGame->Lock());
        const SkillCoolTimeEntry cooling[] = {{BATTLE_CRY, 0, 30'000}};
        // The second restore for this character, now with true: the skill Ready gave has to stay
        // beside the new one, since the test goes on to use it and reads both at the end.
        ASSERT_TRUE(mSkills->RestorePlayerSkill(caster.player->GetCharacterIdx(), cooling, true));
    }
    // Learned skills are looked up by the character's index, while uses and the reset message go
    // by the player's object id.
    const std::uint32_t id = caster.player->GetCharacterIdx();
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, SECOND_WIND, caster.player->GetObjectKey(),
                                           6000.0f, 6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    {
        cCSLock lock(mGame->Lock());
        // The request alone must not ready anything. Of the 30,000 ms set, 29,000 are asked for,
        // which leaves a second for the clock to move between the two.
        EXPECT_GT(mSkills->GetPlayerHaveSkill(id, BATTLE_CRY)->GetCoolTimeEnd(), mSkills->GameClock() + 29'000);
    }
    Frame(300);
    const auto frame = caster.client->ReadMessage(NM_SKILL, NM_SKILL_COOL_TIMES_RESET);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->payload.size(), sizeof(MsgSkillCoolTimesReset));
    const auto reset = As<MsgSkillCoolTimesReset>(*frame);
    EXPECT_EQ(+reset.playerId, caster.player->GetObjectId());
    EXPECT_EQ(+reset.skillIdx, SECOND_WIND);
    cCSLock lock(mGame->Lock());
    const std::uint32_t now = mSkills->GameClock();
    // A cool time is over when its end is not later than the clock; it need not be 0.
    EXPECT_LE(mSkills->GetPlayerHaveSkill(id, BATTLE_CRY)->GetCoolTimeEnd(), now);
    // Its own 60 s are left alone: after the 300 ms frame about 59,700 ms remain, well over the
    // 50,000 asked for.
    EXPECT_GT(mSkills->GetPlayerHaveSkill(id, SECOND_WIND)->GetCoolTimeEnd(), now + 50'000);
}

TEST_F(SkillUseRequestsTest, AnItemSkillIsAnsweredOnItsOwnProtocolAndNeedsTheItemOfItsSlot)
{
    Speaker& caster = Join(821, 7121, u"Traveller");
    Ready(caster, 131);
    struct Case
    {
        const char* name;
        std::uint8_t protocol;
        std::uint32_t skillIdx;
        std::uint32_t code;
    };
    // 999 has no row and stops there. 131 has a row and is learned, so what stops it is slot 40,
    // which is empty because this test never calls Hold.
    const Case cases[] = {
        {"a map change without a skill row", NM_SKILL_MAP_CHANGE_REQ, 999, SKILL_REQ_DATA},
        {"a map change with an empty slot", NM_SKILL_MAP_CHANGE_REQ, 131, SKILL_REQ_COST},
        {"a paid move without a skill row", NM_SKILL_PAID_MOVE_REQ, 999, SKILL_REQ_DATA},
        {"a paid move with an empty slot", NM_SKILL_PAID_MOVE_REQ, 131, SKILL_REQ_COST},
        {"a vehicle without a skill row", NM_SKILL_VEHICLE_REQ, 999, SKILL_REQ_DATA},
        {"a vehicle with an empty slot", NM_SKILL_VEHICLE_REQ, 131, SKILL_REQ_COST},
    };
    for (const Case& c : cases)
    {
        // 40 is the bag slot and 22 the map; the tag 84 has to come back in the answer whatever
        // the refusal.
        Say(caster, Bytes(MsgSkillItemMoveRequest{{NM_SKILL, c.protocol}, c.skillIdx, 0, 84,
                                                  caster.player->GetObjectKey(), {}, 40, {}, 22, 6000.0f, 6000.0f}));
        const auto frame = caster.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(c.protocol + 1));
        ASSERT_TRUE(frame) << c.name;
        const auto reply = As<MsgSkillRequestReply>(*frame);
        EXPECT_EQ(+reply.result, c.code) << c.name;
        EXPECT_EQ(+reply.skillIdx, c.skillIdx) << c.name;
        EXPECT_EQ(+reply.clientTag, 84u) << c.name;
        EXPECT_EQ(+reply.uniqueIdx, 0u) << c.name;
    }
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    // A refusal must not leave him in a skill's state, or his next request would start from there.
    EXPECT_EQ(caster.player->States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(SkillUseRequestsTest, AMoveByItemIsShownAndMovesTheCasterWhenItsUseApplies)
{
    struct Request
    {
        std::uint16_t slot;
        std::uint16_t map;
    };
    struct Case
    {
        const char* name;
        std::uint8_t protocol;
        std::uint32_t skillIdx; // 135: stage position 200202 (map 2, 10000, 10000, spread 150); 136: a paid move
        std::int32_t itemId;
        std::int8_t type;
        std::int8_t subType;
        Request refused; // answered first with `code`
        std::uint32_t code;
        float spread;
        std::int16_t used; // units of the item the move uses up
    };
    // The refused requests differ: slot 41 holds nothing, so the cost is not met, while the paid
    // move has its item in slot 40 but names map 23. The map change lands anywhere within 150 of
    // the point and uses a unit up; the paid move lands on the point and keeps its item.
    const Case cases[] = {
        {"a map change by item", NM_SKILL_MAP_CHANGE_REQ, 135, 60011, 4, 6, {41, 2}, SKILL_REQ_COST, 150.0f, 1},
        {"a paid move", NM_SKILL_PAID_MOVE_REQ, 136, 60012, 3, 8, {40, 23}, SKILL_REQ_MAP_CHANGE, 0.0f, 0},
    };
    // The cases share one world, so each takes two new players: 841 and 842 with characters 7141
    // and 7142, then 843 and 844 with 7143 and 7144.
    std::uint32_t member = 841;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Tables of the case's own, so that its item can be row 1 again. They are declared ahead
        // of the players' requests and last until the case is over.
        cItemManager items;
        const ItemDefineRow define = DefineItem(items, c.itemId, c.type, c.subType, c.skillIdx);
        Speaker& caster = Join(member, member + 6300, u"Traveller");
        Speaker& other = Join(member + 1, member + 6301, u"Seer", 6050.0f);
        member += 2;
        Ready(caster, c.skillIdx);
        Hold(caster, define, 2);
        // Posts of the case before stay in the list, so the uses are counted as a difference.
        const std::size_t usesBefore = Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).size();
        const auto move = [&](Request request) {
            Say(caster, Bytes(MsgSkillItemMoveRequest{{NM_SKILL, c.protocol}, c.skillIdx, 0, 85,
                                                      other.player->GetObjectKey(), {}, request.slot, {},
                                                      request.map, 10000.0f, 10000.0f}));
            const auto frame = caster.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(c.protocol + 1));
            EXPECT_TRUE(frame);
            return frame ? As<MsgSkillRequestReply>(*frame) : MsgSkillRequestReply{};
        };
        // The refusal comes first on purpose: the accepted request after it shows that a refused
        // one starts no use and takes nothing from the stack.
        EXPECT_EQ(+move(c.refused).result, c.code);
        const MsgSkillRequestReply reply = move({40, 2});
        ASSERT_EQ(+reply.result, SKILL_REQ_OK);
        EXPECT_NE(+reply.uniqueIdx, 0u);
        EXPECT_EQ(+reply.mp, 100u); // nothing paid
        // The three protocols follow each other: the request, its answer at plus one and what the
        // others see at plus two.
        const auto seen = other.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(c.protocol + 2));
        ASSERT_TRUE(seen);
        const auto used = As<MsgSkillObjectUsed>(*seen);
        EXPECT_EQ(+used.uniqueIdx, +reply.uniqueIdx);
        EXPECT_EQ(ObjectKey(used.caster), caster.player->GetObjectKey());
        EXPECT_EQ(ObjectKey(used.target), other.player->GetObjectKey()); // the request's, echoed
        EXPECT_FLOAT_EQ(+used.targetX, 6000.0f);                        // at the caster's place
        {
            cCSLock lock(mGame->Lock());
            // The request only starts the use. A map change set at once would take him away before
            // the others had seen the skill land.
            EXPECT_FALSE(caster.player->MapChange().IsMapChange()) << "not before its use applies";
        }
        // Both skills land within 300 ms, and it is then that the move is set up and the item is
        // charged.
        Frame(300);
        {
            cCSLock lock(mGame->Lock());
            ASSERT_TRUE(caster.player->MapChange().IsMapChange());
            const MapChangeTarget target = caster.player->MapChange().GetMapChangeTarget();
            EXPECT_EQ(target.map, 2);
            // With a spread of 0 this asks for the exact point; with 150 it allows 9,850 to
            // 10,150.
            EXPECT_LE(std::fabs(target.x - 10000.0f), c.spread);
            EXPECT_LE(std::fabs(target.y - 10000.0f), c.spread);
            // Of the two units held, the map change leaves 1 and the paid move 2.
            EXPECT_EQ(caster.player->Inventory().Records()[40].count, 2 - c.used);
            // The used item's cool time goes back to its pool: the test's players never log out.
            caster.player->ItemTimers().Reset();
        }
        // The database hears of an item use only when a unit was used up: one post for the map
        // change, none for the paid move.
        EXPECT_EQ(Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).size() - usesBefore, static_cast<std::size_t>(c.used));
    }
}

TEST_F(SkillUseRequestsTest, AVehicleSkillMountsItsCasterWhenItsUseAppliesAndGettingOffEndsTheRide)
{
    constexpr std::uint32_t RIDE = 137; // needs item 60013; its influence 17 rides vehicle 1
    cItemManager items;
    const ItemDefineRow define = DefineItem(items, 60013, 4, 7, RIDE);
    Speaker& rider = Join(861, 7161, u"Rider");
    Speaker& other = Join(862, 7162, u"Groom", 6050.0f);
    Ready(rider, RIDE);
    const auto ride = [&](std::uint16_t slot) {
        // The map and the place are left at 0, as a ride goes nowhere; the slot is what counts,
        // because it names the item that carries the skill.
        Say(rider, Bytes(MsgSkillItemMoveRequest{{NM_SKILL, NM_SKILL_VEHICLE_REQ}, RIDE, 0, 86,
                                                 rider.player->GetObjectKey(), {}, slot, {}, 0, 0.0f, 0.0f}));
        const auto frame = rider.client->ReadMessage(NM_SKILL, NM_SKILL_VEHICLE_ACK);
        EXPECT_TRUE(frame);
        return frame ? As<MsgSkillRequestReply>(*frame) : MsgSkillRequestReply{};
    };
    // The skill is learned already, so the missing item alone refuses him. The same request passes
    // once Hold has filled the slot.
    EXPECT_EQ(+ride(40).result, SKILL_REQ_COST); // nothing in the slot
    Hold(rider, define, 1);
    const MsgSkillRequestReply reply = ride(40);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_VEHICLE_USED);
    ASSERT_TRUE(seen);
    EXPECT_EQ(+As<MsgSkillObjectUsed>(*seen).uniqueIdx, +reply.uniqueIdx);
    Frame(300);
    // Mounting and getting off are told on one protocol: the value is the vehicle's index, 1 here,
    // and 0 once he is off.
    const auto mounted = other.client->ReadMessage(NM_PLAYER, NM_PLAYER_VEHICLE);
    ASSERT_TRUE(mounted);
    EXPECT_EQ(+As<MsgPlayerWordPair>(*mounted).word, rider.player->GetObjectId());
    EXPECT_EQ(+As<MsgPlayerWordPair>(*mounted).value, 1u);
    {
        cCSLock lock(mGame->Lock());
        // The vehicle and its influence belong together: both are there while he rides, and both
        // have to be gone after he gets off.
        EXPECT_EQ(rider.player->Character().GetExrInfo().vehicleIdx, 1u);
        EXPECT_TRUE(rider.player->Influences().IsInfluenceHave(17));
        EXPECT_EQ(rider.player->Inventory().Records()[40].count, 1); // a vehicle item is kept
    }
    // Carries nothing but its head: who gets off follows from the connection.
    Say(rider, Bytes(MsgPlayerPlain{{NM_PLAYER, NM_PLAYER_VEHICLE_OFF}}));
    const auto off = other.client->ReadMessage(NM_PLAYER, NM_PLAYER_VEHICLE);
    ASSERT_TRUE(off);
    EXPECT_EQ(+As<MsgPlayerWordPair>(*off).value, 0u);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(rider.player->Character().GetExrInfo().vehicleIdx, 0u);
    EXPECT_FALSE(rider.player->Influences().IsInfluenceHave(17));
}

// Checked from the watcher's side, because the message that adds the influence is what tells the
// others which skill it came from; the bearer himself is then looked at in the world.
TEST_F(SkillUseRequestsTest, ASwitchLaysItsInfluenceOnTheCasterUnderItsSkill)
{
    constexpr std::uint32_t STEADFAST = 138; // a switch on the caster: influence 11, lands after 300 ms
    Speaker& caster = Join(871, 7171, u"Steady");
    Speaker& other = Join(872, 7172, u"Watcher", 6050.0f);
    Ready(caster, STEADFAST);
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, STEADFAST, caster.player->GetObjectKey(),
                                           6000.0f, 6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    Frame(300);
    const auto added = other.client->ReadMessage(NM_SKILL, NM_SKILL_INFLUENCE_ADD);
    ASSERT_TRUE(added);
    const InfluenceApplyEntry entry = As<MsgInfluenceApply>(*added).entry;
    EXPECT_EQ(+entry.influenceIdx, 11u);
    EXPECT_EQ(+entry.skillIdx, STEADFAST); // a switch names its skill
    EXPECT_EQ(ObjectKey(entry.bearer), caster.player->GetObjectKey());
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(caster.player->Influences().IsInfluenceHave(11));
}

// The three monsters vary the two conditions, whom they are after and how far off they stand, so a
// skill that forgot either of them would name one too many.
TEST_F(SkillUseRequestsTest, ATargetDropOnEnemiesMakesTheMonstersAfterTheCasterDropHimAndNoOthers)
{
    constexpr std::uint32_t VANISH = 139; // apply code 413 at full chance on the enemies within 300 of the caster
    constexpr std::uint32_t MEADOW_RABBIT = 1001;
    Speaker& caster = Join(881, 7181, u"Hunted");
    Speaker& other = Join(882, 7182, u"Bystander", 6050.0f);
    Ready(caster, VANISH);
    struct Placed
    {
        std::uint32_t id;
        float x;
        bool aimsAtCaster;
        bool taken;
    };
    // The caster stands at 6000. The first two monsters are 100 off, within the 300 of the area,
    // and the third is 1,000 off.
    const Placed placed[] = {
        {900101, 6100.0f, true, true},   // after the caster, within the area
        {900102, 6100.0f, false, false}, // after the other player
        {900103, 7000.0f, true, false},  // after the caster, out of the area
    };
    {
        cCSLock lock(mGame->Lock());
        for (const Placed& p : placed)
        {
            cMonster* monster = mObjects->AddMonster(p.id, MEADOW_RABBIT, 0, 1, 0);
            ASSERT_NE(monster, nullptr);
            monster->InitSummoned(nullptr, 1, p.x, 6000.0f, 0, 0, 600000, 0, 0);
            cPlayer& aimed = p.aimsAtCaster ? *caster.player : *other.player;
            // The chase is kept on both sides, as the monster's target and in the player's list of
            // the monsters after him, and both are set here by hand.
            ASSERT_TRUE(monster->SetTarget(eOBJECTTYPE_PLAYER, aimed.GetObjectId()));
            aimed.Threats().AddThreatMonster(p.id);
        }
    }
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, VANISH, caster.player->GetObjectKey(),
                                           6000.0f, 6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    Frame(300);
    const auto frame = caster.client->ReadMessage(NM_SKILL, NM_SKILL_DEL_TARGET);
    ASSERT_TRUE(frame);
    std::vector<std::uint32_t> taken;
    const auto head = As<SkillDelTargetHead>(*frame);
    // The size is checked against the count before the entries are copied, so a wrong count cannot
    // make the loop read past the frame.
    ASSERT_EQ(frame->payload.size(), sizeof(SkillDelTargetHead) + head.count * sizeof(SkillUseApplyEntry));
    for (std::uint8_t i = 0; i < head.count; ++i)
    {
        SkillUseApplyEntry entry{};
        // Copied out byte by byte, as the entries follow a packed head and need not be aligned for
        // direct access.
        std::memcpy(&entry, frame->payload.data() + sizeof(SkillDelTargetHead) + i * sizeof(entry), sizeof(entry));
        EXPECT_EQ(+entry.flag, 0); // dropped, not resisted
        const std::uint32_t id = ObjectKey(entry.target).id; // packed: copied before it is bound
        taken.push_back(id);
    }
    std::vector<std::uint32_t> expected;
    for (const Placed& p : placed)
        if (p.taken)
            expected.push_back(p.id);
    // The whole list is compared, so a monster too many fails the test as surely as one that is
    // missing.
    EXPECT_EQ(taken, expected);
}

TEST_F(SkillUseRequestsTest, ARushLeavesItsFollowUpWhichAloneMayFollow)
{
    constexpr std::uint32_t CHARGE = 132; // the sample rush to a player: reach 300, 5 mana, follow-up 101
    Speaker& caster = Join(771, 7071, u"Rusher");
    Speaker& other = Join(772, 7072, u"Rushed", 6050.0f);
    Ready(caster, CHARGE);
    // Sent by hand because a rush answers with its own reply, which also names the follow-up and
    // the point he runs to.
    Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_RUSH_REQ}, CHARGE, 0, 79, other.player->GetObjectKey(),
                                            6000.0f, 6000.0f}));
    const auto answer = caster.client->ReadMessage(NM_SKILL, NM_SKILL_RUSH_ACK);
    ASSERT_TRUE(answer);
    const auto reply = As<MsgSkillRushReply>(*answer);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    EXPECT_EQ(+reply.clientTag, 79u);
    EXPECT_EQ(+reply.mp, 95u);
    EXPECT_EQ(+reply.afterSkillIdx, 101u);
    EXPECT_EQ(+reply.kind, 0);
    EXPECT_EQ(ObjectKey(reply.target), other.player->GetObjectKey());
    // The target's place, 50 away and so within the reach of 300.
    EXPECT_FLOAT_EQ(+reply.x, 6050.0f); // runs to the target
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_RUSH_USED);
    ASSERT_TRUE(seen);
    EXPECT_EQ(ObjectKey(As<MsgSkillRushUsed>(*seen).caster), caster.player->GetObjectKey());
    {
        cCSLock lock(mGame->Lock());
        // The rush lives in the player's state and not among the skill uses, so no Frame is needed
        // before the follow-up may be asked for.
        EXPECT_EQ(caster.player->States().GetState(), ePLAYER_STATE_RUSH);
        EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId())); // no use is made
    }
    // Its cool time runs from the request: a second rush is refused, and costs nothing.
    Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_RUSH_REQ}, CHARGE, 0, 80, other.player->GetObjectKey(),
                                            6000.0f, 6000.0f}));
    const auto again = caster.client->ReadMessage(NM_SKILL, NM_SKILL_RUSH_ACK);
    ASSERT_TRUE(again);
    // The first request was accepted at the same place and target, so the cool time is the one
    // thing that has changed.
    EXPECT_EQ(+As<MsgSkillRushReply>(*again).result, SKILL_REQ_COOL_TIME);

    // The follow-up: another step is refused as not pending; the pending one passes that gate and meets the next
    // (a player is no enemy here).
    const MsgSkillRequestReply wrongStep = [&] {
        // By hand because Ask sends step 0 and this one needs step 1. The pending follow-up is 101
        // at step 0, so skill and step both have to match.
        Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_RUSH_AFTER_REQ}, 101, 1, 81,
                                                other.player->GetObjectKey(), 6000.0f, 6000.0f}));
        const auto frame = caster.client->ReadMessage(NM_SKILL, NM_SKILL_RUSH_AFTER_ACK);
        EXPECT_TRUE(frame);
        return frame ? As<MsgSkillRequestReply>(*frame) : MsgSkillRequestReply{};
    }();
    EXPECT_EQ(+wrongStep.result, SKILL_REQ_LEARNED);
    // 101 was never learned here: what lets it past that check is the rush before it. The wrong
    // step just refused has not used the follow-up up either.
    EXPECT_EQ(Ask(caster, NM_SKILL_RUSH_AFTER_REQ, 101, other.player->GetObjectKey(), 6000.0f, 6000.0f).result,
              SKILL_REQ_RELATION);
    cCSLock lock(mGame->Lock());
    // 100 - 5 for the one accepted rush; the second rush and the two follow-ups, all refused, cost
    // nothing.
    EXPECT_EQ(caster.player->GetMP(), 95u);
}

TEST_F(SkillUseRequestsTest, AnApplyOnTheCasterLaysItsInfluenceAndTellsEveryWatcher)
{
    constexpr std::uint32_t BATTLE_CRY = 103; // an apply on the caster, 15 mana, influence 11, lands after 300 ms
    Speaker& caster = Join(791, 7091, u"Crier");
    Speaker& other = Join(792, 7092, u"Hearer", 6050.0f);
    Ready(caster, BATTLE_CRY);
    // The request names the other player, yet the influence lands on the caster: the skill's own
    // row decides whom an apply on the caster reaches, not the key sent.
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, BATTLE_CRY, other.player->GetObjectKey(),
                                           6000.0f, 6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    Frame(300);
    for (Speaker* watcher : {&caster, &other})
    {
        const auto frame = watcher->client->ReadMessage(NM_SKILL, NM_SKILL_USE_APPLY);
        ASSERT_TRUE(frame);
        // Room for exactly one entry, so the player named in the request is not listed beside the
        // caster.
        ASSERT_EQ(frame->payload.size(), sizeof(SkillUseResultHead) + sizeof(SkillUseApplyEntry));
        const auto head = As<SkillUseResultHead>(*frame);
        // The unique index from the answer comes back 300 ms later, which ties the result to its
        // request.
        EXPECT_EQ(+head.uniqueIdx, +reply.uniqueIdx);
        EXPECT_EQ(+head.skillIdx, BATTLE_CRY);
        EXPECT_EQ(+head.count, 1);
        SkillUseApplyEntry entry{};
        std::memcpy(&entry, frame->payload.data() + sizeof(SkillUseResultHead), sizeof(entry));
        EXPECT_EQ(ObjectKey(entry.target), caster.player->GetObjectKey());
        EXPECT_EQ(+entry.flag, 0); // the influence was added
    }
}

// The outsider stands 50 from the caster and the party member 100, both well within 500, so
// distance alone would take the outsider first; it has to be the party that chooses.
TEST_F(SkillUseRequestsTest, APartyApplyLaysItsInfluenceOnTheCastersPartyAroundHimAndNoOneElse)
{
    constexpr std::uint32_t RALLY = 145; // a party apply: influence 11 on the party within 500 of the caster
    Speaker& caster = Join(811, 7111, u"Rallier");
    Speaker& member = Join(812, 7112, u"Member", 6100.0f);
    Speaker& outsider = Join(813, 7113, u"Outsider", 6050.0f);
    {
        cCSLock lock(mGame->Lock());
        PartyUserInfo leader{};
        leader.characterIdx = caster.player->GetCharacterIdx();
        PartyUserInfo joined{};
        joined.characterIdx = member.player->GetCharacterIdx();
        cPartyManager::GetInstance()->PartyCreated(4711, ePARTY_TYPE_NORMAL, leader, joined);
        // Makes sure the party has reached the player before the skill is asked for: without one
        // there would be no second bearer to look for.
        ASSERT_NE(caster.player->GetPartyIdx(), 0u);
    }
    Ready(caster, RALLY);
    ASSERT_EQ(+Ask(caster, NM_SKILL_OBJECT_REQ, RALLY, caster.player->GetObjectKey(), 6000.0f, 6000.0f).result,
              SKILL_REQ_OK);
    Frame(300);
    // Each member's influence is announced, then the apply names the two.
    const Speaker* bearers[] = {&caster, &member};
    for (const Speaker* bearer : bearers)
    {
        // Read by the outsider, who sees all of it and bears none of it. The messages come in the
        // order of `bearers`, the caster ahead of his member.
        const auto added = outsider.client->ReadMessage(NM_SKILL, NM_SKILL_INFLUENCE_ADD);
        ASSERT_TRUE(added);
        const InfluenceApplyEntry entry = As<MsgInfluenceApply>(*added).entry;
        EXPECT_EQ(+entry.influenceIdx, 11u);
        EXPECT_EQ(ObjectKey(entry.bearer), bearer->player->GetObjectKey());
    }
    const auto frame = outsider.client->ReadMessage(NM_SKILL, NM_SKILL_USE_APPLY);
    ASSERT_TRUE(frame);
    // The size of two entries, so there is no place left in which the outsider could be listed.
    ASSERT_EQ(frame->payload.size(), sizeof(SkillUseResultHead) + 2 * sizeof(SkillUseApplyEntry));
    for (std::size_t i = 0; i < 2; ++i)
    {
        SkillUseApplyEntry entry{};
        std::memcpy(&entry, frame->payload.data() + sizeof(SkillUseResultHead) + i * sizeof(entry), sizeof(entry));
        EXPECT_EQ(ObjectKey(entry.target), bearers[i]->player->GetObjectKey());
        EXPECT_EQ(+entry.flag, 0);
    }
}

TEST_F(SkillUseRequestsTest, ATargetDropAtFullChanceMakesTheTargetDropItsTargetAndTellsTheWatchers)
{
    constexpr std::uint32_t DISTRACT = 133; // on a player: apply code 413 with a chance of 100
    Speaker& caster = Join(801, 7101, u"Distracter");
    Speaker& other = Join(802, 7102, u"Distracted", 6050.0f);
    Ready(caster, DISTRACT);
    // At a chance of 100 the outcome does not hang on a random number, so the test can ask for a
    // flag of 0 outright.
    const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, DISTRACT, other.player->GetObjectKey(),
                                           6000.0f, 6000.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    Frame(300);
    // Both are told the same, the player the skill was used on and the one who used it.
    for (Speaker* watcher : {&other, &caster})
    {
        const auto frame = watcher->client->ReadMessage(NM_SKILL, NM_SKILL_DEL_TARGET);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->payload.size(), sizeof(SkillDelTargetHead) + sizeof(SkillUseApplyEntry));
        // This notice has a head of its own, which names the attacker too, so the entries start at
        // another offset than in an apply.
        const auto head = As<SkillDelTargetHead>(*frame);
        EXPECT_EQ(+head.uniqueIdx, +reply.uniqueIdx);
        EXPECT_EQ(+head.skillIdx, DISTRACT);
        EXPECT_EQ(ObjectKey(head.attacker), caster.player->GetObjectKey());
        SkillUseApplyEntry entry{};
        std::memcpy(&entry, frame->payload.data() + sizeof(SkillDelTargetHead), sizeof(entry));
        EXPECT_EQ(ObjectKey(entry.target), other.player->GetObjectKey());
        EXPECT_EQ(+entry.flag, 0); // dropped, not resisted
    }
}

TEST_F(SkillUseRequestsTest, AGroundPointSkillCastsAtItsPointAndTheOthersSeeWhere)
{
    constexpr std::uint32_t METEOR = 211; // a cast on a ground point: 40 mana, reach 800, cast 2,000 ms
    Speaker& caster = Join(811, 7111, u"Caster");
    Speaker& other = Join(812, 7112, u"Watcher", 6050.0f);
    Ready(caster, METEOR);
    const auto point = [&](std::uint8_t protocol, float x) {
        // The first pair is the point aimed at and the second the caster's own place, which stays
        // at 6000, 6000 so that the position check passes.
        Say(caster, Bytes(MsgSkillPointRequest{{NM_SKILL, protocol}, METEOR, 0, 83, x, 6000.0f, 6000.0f, 6000.0f}));
        const auto frame = caster.client->ReadMessage(NM_SKILL, static_cast<std::uint8_t>(protocol + 1));
        EXPECT_TRUE(frame);
        return frame ? As<MsgSkillRequestReply>(*frame) : MsgSkillRequestReply{};
    };
    // The point is in reach, and the same point is taken below on the cast protocol: it is the
    // skill's cast time that makes it wrong here.
    EXPECT_EQ(+point(NM_SKILL_POINT_REQ, 6300.0f).result, SKILL_REQ_DATA); // a cast sent as instant
    // Out of reach: where the server has him comes first, naming no target.
    Say(caster, Bytes(MsgSkillPointRequest{{NM_SKILL, NM_SKILL_POINT_CAST_REQ}, METEOR, 0, 83, 8000.0f, 6000.0f,
                                           6000.0f, 6000.0f}));
    // Where the server has him is told for a point out of reach as well, not only for a wrong
    // place: 8000 is 2,000 off, far beyond the reach of 800.
    const auto where = caster.client->ReadMessage(NM_SKILL, NM_SKILL_WHERE);
    ASSERT_TRUE(where);
    // A point skill has no target, so the notice carries an empty key.
    EXPECT_EQ(ObjectKey(As<MsgSkillWhere>(*where).target), ObjectKey{});
    const auto far = caster.client->ReadMessage(NM_SKILL, NM_SKILL_POINT_CAST_ACK);
    ASSERT_TRUE(far);
    EXPECT_EQ(+As<MsgSkillRequestReply>(*far).result, SKILL_REQ_REACH);
    const MsgSkillRequestReply reply = point(NM_SKILL_POINT_CAST_REQ, 6300.0f);
    ASSERT_EQ(+reply.result, SKILL_REQ_OK);
    EXPECT_EQ(+reply.mp, 100u); // a cast pays when it is over
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_POINT_CAST_USED);
    ASSERT_TRUE(seen);
    const auto used = As<MsgSkillPointUsed>(*seen);
    EXPECT_EQ(+used.uniqueIdx, +reply.uniqueIdx);
    EXPECT_EQ(ObjectKey(used.caster), caster.player->GetObjectKey());
    EXPECT_FLOAT_EQ(+used.pointX, 6300.0f);
    EXPECT_FLOAT_EQ(+used.pointY, 6000.0f);
    cCSLock lock(mGame->Lock());
    // No Frame has run, so the 2,000 ms cast has only begun and the use has to be there.
    EXPECT_TRUE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
}

TEST_F(SkillUseRequestsTest, ANonStopSkillLaysItsInfluenceAtOnceAndTellsTheOthers)
{
    constexpr std::uint32_t BATTLE_CRY = 103; // on the caster, 15 mana, influence 11
    Speaker& caster = Join(781, 7081, u"Crier");
    Speaker& other = Join(782, 7082, u"Hearer", 6050.0f);
    Ready(caster, BATTLE_CRY);
    Say(caster, Bytes(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_NONSTOP_REQ}, BATTLE_CRY, 0, 82,
                                            other.player->GetObjectKey(), 6000.0f, 6000.0f}));
    const auto answer = caster.client->ReadMessage(NM_SKILL, NM_SKILL_NONSTOP_ACK);
    ASSERT_TRUE(answer);
    // The answer itself lists whom the skill reached, so there is no later apply to wait for. As
    // with the ordinary request, the key sent is the other player's and the entry names the
    // caster.
    ASSERT_EQ(answer->payload.size(), sizeof(MsgSkillNonStopReply) + sizeof(SkillNonStopEntry));
    const auto reply = As<MsgSkillNonStopReply>(*answer);
    EXPECT_EQ(+reply.result, SKILL_REQ_OK);
    EXPECT_EQ(+reply.clientTag, 82u);
    // 100 - 15 = 85, paid with the request.
    EXPECT_EQ(+reply.mp, 85u);
    EXPECT_EQ(+reply.count, 1);
    SkillNonStopEntry entry{};
    std::memcpy(&entry, answer->payload.data() + sizeof(MsgSkillNonStopReply), sizeof(entry));
    EXPECT_EQ(ObjectKey(entry.key), caster.player->GetObjectKey());
    const auto seen = other.client->ReadMessage(NM_SKILL, NM_SKILL_NONSTOP_USED);
    ASSERT_TRUE(seen);
    EXPECT_EQ(ObjectKey(As<MsgSkillNonStopUsed>(*seen).caster), caster.player->GetObjectKey());
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mSkills->IsUsingSkill(eOBJECTTYPE_PLAYER, caster.player->GetObjectId()));
    // Holds for either outcome: an entry that is not refused needs the influence on him, a refused
    // one needs it absent. What may not happen is that the answer and the player disagree.
    EXPECT_EQ(entry.refused == 0, caster.player->Influences().IsInfluenceHave(11));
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
        caster.player->Vitals().SetMaxHP(100);
        caster.player->Vitals().SetHP(100);
        caster.player->Vitals().SetMaxMP(100);
        caster.player->Vitals().SetMP(100);
        // The entry is kept by character index, like the learned skills. Its chance of 1,000,000
        // always comes off, so the heal below is sure to fire it.
        mSkills->ActInfluences().AddActInfluence(caster.player->GetCharacterIdx(), MENDING);
    }
    ASSERT_EQ(+Ask(caster, NM_SKILL_OBJECT_REQ, HEAL, other.player->GetObjectKey(), 6000.0f, 6000.0f).result,
              SKILL_REQ_OK);
    // Read without a Frame in between: the trigger is tried when the heal is taken, not when it
    // lands.
    const auto fired = other.client->ReadMessage(NM_SKILL, NM_SKILL_ACT_INFLUENCE);
    ASSERT_TRUE(fired);
    const auto notice = As<MsgActInfluence>(*fired);
    EXPECT_EQ(ObjectKey(notice.player), caster.player->GetObjectKey());
    EXPECT_EQ(+notice.activeIdx, MENDING);
    cCSLock lock(mGame->Lock());
    // The blessing is on the healer, although the heal itself went to the other player.
    EXPECT_TRUE(caster.player->Influences().IsInfluenceHave(13));
}
TEST_F(SkillUseRequestsTest, AGateOpensItsCastersPortalWhereHeStandsAndHisNextGateClosesTheOld)
{
    constexpr std::uint32_t GATE = 140; // a portal to stage position 200202, no cool time, lands after 300 ms
    // Off the default 6000, 6000, so that a portal at 6020, 6010 can only have come from his own
    // place.
    Speaker& caster = Join(851, 7151, u"Gatewright", 6020.0f, 6010.0f);
    Speaker& other = Join(852, 7152, u"Onlooker", 6050.0f);
    Ready(caster, GATE);
    // Runs one gate from the request to its portal and gives the portal's object id, or 0 when
    // nobody was shown one.
    const auto open = [&]() -> std::uint32_t {
        const MsgSkillRequestReply reply = Ask(caster, NM_SKILL_OBJECT_REQ, GATE, caster.player->GetObjectKey(),
                                               6020.0f, 6010.0f);
        EXPECT_EQ(+reply.result, SKILL_REQ_OK);
        Frame(300);
        std::uint32_t portalId = 0;
        for (Speaker* watcher : {&caster, &other})
        {
            const auto apply = watcher->client->ReadMessage(NM_SKILL, NM_SKILL_USE_APPLY);
            EXPECT_TRUE(apply);
            if (apply)
            {
                // A gate is applied with no entries at all: it reaches nobody, so the message is
                // its bare head with a count of 0.
                EXPECT_EQ(apply->payload.size(), sizeof(SkillUseResultHead));
                EXPECT_EQ(+As<SkillUseResultHead>(*apply).count, 0);
            }
            const auto appear = watcher->client->ReadMessage(NM_USERPORTAL, NM_USERPORTAL_APPEAR);
            EXPECT_TRUE(appear);
            if (!appear)
                continue;
            const auto portal = As<MsgUserPortalAppear>(*appear);
            EXPECT_EQ(+portal.destination, 200202u);
            // The owner is given as the character's index, not as his object id.
            EXPECT_EQ(+portal.owner, 7151u);
            EXPECT_FLOAT_EQ(+portal.x, 6020.0f);
            EXPECT_FLOAT_EQ(+portal.y, 6010.0f);
            portalId = portal.objectId;
        }
        return portalId;
    };
    const std::uint32_t first = open();
    {
        cCSLock lock(mGame->Lock());
        ASSERT_NE(mObjects->GetUserPortal(first), nullptr);
        // The player keeps one portal id, and it is by this that his next gate can find the old
        // portal to close.
        EXPECT_EQ(caster.player->MapChange().GetUserPortal(), first);
    }
    {
        cCSLock lock(mGame->Lock());
        // The gate has left him in a skill's state, and he has to stand again before the next
        // request can be taken.
        ASSERT_TRUE(caster.player->States().ChangeState(eOBJECT_STATE_IDLE)); // as his client's stand does
    }
    const std::uint32_t second = open();
    ASSERT_NE(second, first);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(caster.player->MapChange().GetUserPortal(), second);
        // His portal is the new one as soon as the second gate lands, but the old one leaves the
        // world in the objects' own pass, so one is run before looking.
        mObjects->Process(16, mGame->GetAccumTime());
        EXPECT_EQ(mObjects->GetUserPortal(first), nullptr);
        EXPECT_NE(mObjects->GetUserPortal(second), nullptr);
    }
    const auto closed = other.client->ReadMessage(NM_USERPORTAL, NM_USERPORTAL_REMOVE);
    ASSERT_TRUE(closed);
    std::uint32_t closedId = 0;
    // The id lies right behind the two bytes of the head; the size is checked first so that the
    // copy stays within the frame.
    ASSERT_GE(closed->payload.size(), 2 + sizeof(closedId));
    std::memcpy(&closedId, closed->payload.data() + 2, sizeof(closedId));
    EXPECT_EQ(closedId, first);
}

// The scroll goes by the map change protocol and is an item of the same kind as the one that moves
// its user; the skill behind it decides that a portal opens instead.
TEST_F(SkillUseRequestsTest, APortalItemOpensItsUsersPortalWithOneUnitUsedUpAndOnlyHisGroupStepsThrough)
{
    constexpr std::uint32_t GATE_SCROLL = 141; // needs item 60014; a portal to stage position 200202
    cItemManager items;
    const ItemDefineRow define = DefineItem(items, 60014, 4, 6, GATE_SCROLL);
    Speaker& caster = Join(861, 7161, u"Scrollbearer", 6020.0f, 6010.0f);
    Speaker& member = Join(862, 7162, u"Follower", 6050.0f);
    Speaker& stranger = Join(863, 7163, u"Passerby", 6080.0f);
    {
        cCSLock lock(mGame->Lock());
        PartyUserInfo leader{};
        leader.characterIdx = caster.player->GetCharacterIdx();
        PartyUserInfo joined{};
        joined.characterIdx = member.player->GetCharacterIdx();
        cPartyManager::GetInstance()->PartyCreated(4712, ePARTY_TYPE_NORMAL, leader, joined);
    }
    Ready(caster, GATE_SCROLL);
    Hold(caster, define, 2);
    const std::size_t usesBefore = Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).size();
    const auto useScroll = [&]() {
        Say(caster, Bytes(MsgSkillItemMoveRequest{{NM_SKILL, NM_SKILL_MAP_CHANGE_REQ}, GATE_SCROLL, 0, 86,
                                                  caster.player->GetObjectKey(), {}, 40, {}, 0, 0.0f, 0.0f}));
        const auto reply = caster.client->ReadMessage(NM_SKILL, NM_SKILL_MAP_CHANGE_ACK);
        // Without an answer this gives the highest number, which does not equal the OK asked for,
        // so a lost answer fails the test.
        return reply ? +As<MsgSkillRequestReply>(*reply).result : ~0u;
    };
    ASSERT_EQ(useScroll(), SKILL_REQ_OK);
    Frame(300);
    const auto appear = member.client->ReadMessage(NM_USERPORTAL, NM_USERPORTAL_APPEAR);
    ASSERT_TRUE(appear);
    const auto portal = As<MsgUserPortalAppear>(*appear);
    EXPECT_EQ(+portal.destination, 200202u);
    EXPECT_EQ(+portal.owner, 7161u);
    EXPECT_FLOAT_EQ(+portal.x, 6020.0f);
    EXPECT_FLOAT_EQ(+portal.y, 6010.0f);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(caster.player->MapChange().GetUserPortal(), +portal.objectId);
        // Of the two units one is gone, charged when the use landed and with a single post to the
        // database.
        EXPECT_EQ(caster.player->Inventory().Records()[40].count, 1);
        EXPECT_FALSE(caster.player->MapChange().IsMapChange()) << "the item opened a portal, it moved nobody";
    }
    EXPECT_EQ(Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).size() - usesBefore, 1u);

    // Through it: the owner's party member goes to the destination, a stranger is refused (4).
    Say(stranger, Bytes(MsgUserPortalUseReq{{NM_USERPORTAL, NM_USERPORTAL_USE_REQ}, portal.objectId}));
    // The stranger stands close by as well, so it is the missing party that keeps him out and not
    // the distance.
    EXPECT_EQ(RefusalOf(stranger, NM_PLAYER, NM_PLAYER_INFO),
              static_cast<std::int64_t>(eUserPortalResult::NotAdmitted));
    Say(member, Bytes(MsgUserPortalUseReq{{NM_USERPORTAL, NM_USERPORTAL_USE_REQ}, portal.objectId}));
    {
        cCSLock lock(mGame->Lock());
        // The connection's pass has made the move already.
        EXPECT_EQ(member.player->GetMapIndex(), 2);
        // The destination is stage position 200202 with its spread of 150, so any place from 9,850
        // to 10,150 will do.
        EXPECT_LE(std::fabs(member.player->GetX() - 10000.0f), 150.0f);
        EXPECT_EQ(stranger.player->GetMapIndex(), 1);
        // The last unit leaves the bag before the next use applies: no portal opens for nothing.
        caster.player->ItemTimers().Reset();
        // With the cool time reset and the caster standing, the second request meets nothing that
        // could refuse it, and what happens later can only come from the empty slot.
        ASSERT_TRUE(caster.player->States().ChangeState(eOBJECT_STATE_IDLE));
    }
    // Accepted, as one unit is still in the bag; the slot is emptied between this answer and the
    // landing, so the item has to be looked at a second time when the use applies.
    ASSERT_EQ(useScroll(), SKILL_REQ_OK);
    {
        cCSLock lock(mGame->Lock());
        *caster.player->Inventory().Slot(40) = TB_INVENTORY{};
    }
    Frame(300);
    cCSLock lock(mGame->Lock());
    // Still the first portal: the use that found no item neither opened a new one nor closed the
    // old, and no further item use was posted.
    EXPECT_EQ(caster.player->MapChange().GetUserPortal(), +portal.objectId);
    EXPECT_EQ(Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).size() - usesBefore, 1u);
}
} // namespace
