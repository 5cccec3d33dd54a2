// A player's requests to use an attack of his monster form on an object, on a ground point or at once: the facts the
// checks need, the checks, then the use set up, registered, paid and told to the player and the others in sight, or
// (at once) the attack's influence laid.
#include "GameSrv/skill/MonsterFormRequests.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/MonsterFormProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/MonsterFormChecks.h"
#include "GameSrv/skill/NonStopUse.h"
#include "GameSrv/skill/PlayerMonSkillObject.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/skill/SkillTargetSearch.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// A player of this team may attack every monster.
constexpr std::uint8_t TEAM_ATTACKS_ALL = 2;
// Matched against the attack's target mode in the non-stop request; with an area bound, a mode
// outside these three lays no influence there.
constexpr std::uint32_t MODE_SELF = 1, MODE_HOSTILE = 2, MODE_PLAYERS = 3;

// Yields null when no script is loaded, when the player wears no form (index 0) or when the attack
// type is not below FORM_ATTACKS. The attack type comes straight from the client, so the range
// test has to stand before the lookup. The requests pass a null record on to the check and
// dereference it only after SKILL_REQ_OK, so the check must refuse null.
const sMonsterSkill* FormAttack(const cPlayer& player, std::uint32_t attackType)
{
    const cSkillScript* script = SKILLSCRIPT;
    const std::uint32_t form = player.Character().GetExrInfo().chgMonsterIdx;
    return script != nullptr && form != 0 && attackType < FORM_ATTACKS ? script->GetSkill(form, attackType) : nullptr;
}

// Gathers what the check needs to know of the caster, so that the check itself works on plain
// values. The client's claimed place travels beside the server's own place, which lets the two be
// compared.
MonsterFormCaster FormCasterFacts(cSkillManager& skills, cPlayer& player, float clientX, float clientY,
                                  const sMonsterSkill* skill, std::uint32_t attackType)
{
    MonsterFormCaster caster;
    caster.id = player.GetObjectId();
    // A player being pushed or pulled is reported as dead, so the one flag stops his attacks in
    // both states.
    caster.dead = player.GetStateDie() || player.GetStatePushPull();
    caster.form = player.Character().GetExrInfo().chgMonsterIdx;
    caster.mayAttack = player.States().IsChangeState(eOBJECT_STATE_ATTACK, 0);
    caster.usingSkill = skills.IsUsingSkill(eOBJECTTYPE_PLAYER, player.GetObjectId());
    caster.mp = player.GetMP();
    caster.place = {player.GetX(), player.GetY(), player.GetHeight()};
    caster.clientX = clientX;
    caster.clientY = clientY;
    caster.radius = player.GetObjectRadius();
    // The facts below need the record; without it they stay at the defaults of the struct.
    if (skill == nullptr)
        return caster;
    caster.conditionBlocked = player.IsConditionBlocked(MonsterSkillKind(*skill));
    caster.mpCost = FormAttackMPCost(player, *skill);
    // Readiness is kept for each attack type, so one attack cooling down does not by itself mark
    // another as unready.
    caster.attackReady = player.MonsterForm().IsMonsterAttackReady(attackType);
    // The range handed to the check is the caster's computed coefficient for the record's range
    // and range type, not the raw record value.
    caster.range = player.Combat().GetSkillCoefficient(skill->mRange, static_cast<std::uint8_t>(skill->mRangeType), false);
    return caster;
}

// Gives -1 when the player has no party, the party is not found, or there is no party service.
// Callers must test for a negative result before comparing two groups.
int PartyGroup(const cPlayer& player)
{
    const cPartyPort* parties = PARTYPORT;
    const cParty* party = parties != nullptr && player.GetPartyIdx() != 0 ? parties->FindParty(player.GetPartyIdx())
                                                                          : nullptr;
    return party != nullptr ? party->GetGroupIndex(player.GetObjectId()) : -1;
}

// A null object returns the default facts, which is how a target that the world could not find
// reaches the check. The caster is not const because his attack rules are asked about the target.
MonsterFormTarget FormTargetFacts(cPlayer& caster, cBaseObject* object)
{
    MonsterFormTarget target;
    if (object == nullptr)
        return target;
    target.found = true;
    target.dead = object->GetStateDie();
    target.self = object == &caster;
    target.player = IsPlayerType(object->GetObjectType());
    target.monster = object->GetObjectType() == eOBJECTTYPE_MONSTER;
    // The player rule is asked only when the object is of a player type; for a monster the flag is
    // false without a call.
    target.mayAttackPlayer = target.player && caster.Attack().CanAttackPlayer(object->GetObjectId());
    if (const auto* monster = dynamic_cast<const cMonster*>(object))
    {
        const std::uint8_t team = caster.Character().GetExrInfo().pvpTeam;
        // With team 1, a monster of team 1 is marked as the caster's own and one of team 2 is not.
        // With team 2 the flag stays false whatever the monster's team.
        target.sameTeamMonster = team != TEAM_ATTACKS_ALL && team == monster->GetPvPTeam();
    }
    if (const auto* member = dynamic_cast<const cPlayer*>(object); member != nullptr && !target.self)
    {
        const int group = PartyGroup(caster);
        // The test for group >= 0 matters: two players without a party both have party index 0 and
        // group -1, and would otherwise count as members of one group.
        target.sameGroup = group >= 0 && member->GetPartyIdx() == caster.GetPartyIdx() && PartyGroup(*member) == group;
    }
    target.place = {object->GetX(), object->GetY(), object->GetHeight()};
    target.radius = object->GetObjectRadius();
    return target;
}

// Sends the same message layout as an accepted request, with the unique index and both mana fields
// at zero. The client tag goes back unchanged, so the client can match the answer to its request.
void Refuse(cSkillUseWorld& world, cPlayer& player, std::uint32_t attackType, std::uint32_t clientTag,
            std::uint32_t code, std::uint8_t replyProtocol)
{
    const MsgSkillRequestReply refusal{{NM_SKILL, replyProtocol}, code, attackType, 0, clientTag, 0, 0};
    world.SendToPlayer(player.GetObjectId(), &refusal, sizeof(refusal));
}

// Reads the mana at the moment of sending, so a cost due at once has to be taken before this call.
void Reply(cSkillUseWorld& world, cPlayer& player, std::uint32_t attackType, std::uint32_t uniqueIdx,
           std::uint32_t clientTag, std::uint8_t replyProtocol)
{
    const MsgSkillRequestReply reply{{NM_SKILL, replyProtocol}, SKILL_REQ_OK, attackType, uniqueIdx, clientTag,
                                     player.GetMP(), player.GetMaxMP()};
    world.SendToPlayer(player.GetObjectId(), &reply, sizeof(reply));
}

// The monster form's statistics keep the refusals of a use still running.
void CountFormRefusal(cPlayer& player, std::uint32_t code)
{
    if (code == SKILL_REQ_BUSY)
        ++player.SkillUseCounts().MonsterForm().refusals;
}

// An attack without a cast pays at once; a cast pays when it is over.
void PayNow(cPlayer& player, const sMonsterSkill& skill)
{
    // A free attack skips MPUse altogether.
    if (const std::uint32_t cost = FormAttackMPCost(player, skill); cost != 0)
        player.MPUse(cost, 0);
}
} // namespace

// Collects the facts, gets a verdict, then either refuses or creates a use object that lives on in
// the skill uses after this call. Nothing is paid or registered until the set-up has succeeded, so
// a refusal needs no undoing of either. The cast flag selects the protocols, goes into the use's
// state and decides whether the cost is taken here.
void PlayerMonSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                           std::uint8_t castFlag)
{
    cSkillUses& uses = skills.Uses();
    cSkillUseWorld& world = uses.World();
    const std::uint8_t replyProtocol = castFlag == 1 ? NM_SKILL_FORM_CAST_ACK : NM_SKILL_FORM_ATTACK_ACK;
    const std::uint32_t attackType = request.skillIdx;
    // Counted before the check, so refused requests are included; the successes are counted only
    // at the very end.
    ++player.SkillUseCounts().MonsterForm().requests;
    // Done for every request of this kind, even one refused later; the non-stop request does it
    // only on a position refusal.
    player.Movement().SaveLastPosition();
    const sMonsterSkill* skill = FormAttack(player, attackType);
    // The key is kept apart from the object, since the lookup may find nothing while the key is
    // still needed for the use and the notice.
    const ObjectKey named = SkillRequestKey(request.target);
    cBaseObject* target = world.Find(named);
    const SkillRequestVerdict verdict =
        CheckMonsterFormRequest(eFormRequest::ATTACK, attackType, skill, castFlag,
                                FormCasterFacts(skills, player, request.x, request.y, skill, attackType),
                                FormTargetFacts(player, target), {});
    CountFormRefusal(player, verdict.code);
    // The verdict's changes are applied before its code is looked at, so they take effect for
    // refused requests too.
    ApplySkillVerdictChanges(player, verdict, target);
    if (verdict.code != SKILL_REQ_OK)
    {
        // For these two codes the player is first sent the place of the object concerned, himself
        // or the target, and then the refusal.
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, verdict.onCaster ? &player : target);
        Refuse(world, player, attackType, request.clientTag, verdict.code, replyProtocol);
        return;
    }

    // An attack on the caster's own bound keeps the key the client sent, whoever it names.
    cBaseObject* aimed = verdict.onCaster ? &player : target;
    // When the verdict is on the caster, both the object and the key are the player's own.
    // Otherwise the key is the one the client named, even if no object was found for it; the
    // notice below then carries 0, 0 as the target's place.
    const ObjectKey aimedKey = verdict.onCaster ? player.GetObjectKey() : named;
    const std::uint32_t uniqueIdx = uses.GenerateIdx();
    // This function owns the use until AddPlayerSkillObject receives it, so a failed set-up must
    // release it here. The record may be dereferenced because the verdict was SKILL_REQ_OK.
    auto* use = new cPlayerMonSkillObject(uses);
    if (!use->InitPlayerMonAttack(player, *skill, skills.Dramas(), aimedKey, uniqueIdx, castFlag == 1,
                                  skills.GameClock()))
    {
        use->Release();
        cServerLog::WriteLog("PlayerMonSkillRequest new SkillObject");
        Refuse(world, player, attackType, request.clientTag, SKILL_REQ_SETUP, replyProtocol);
        return;
    }
    EnterSkillAttack(player, "PlayerMonSkillRequest VehicleAttack[%d,%d,%d]", player.Character().GetExrInfo().chgMonsterIdx,
                     static_cast<std::uint8_t>(attackType));
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // Paying comes before the reply and the notice because both read the mana afresh. With 100
    // mana and a cost of 30, an attack without a cast reports 70, while a cast still reports 100.
    if (castFlag == 0)
    {
        PayNow(player, *skill);
        // Attack types 0 and 1 start no act influences on this path; the non-stop request starts
        // them for whichever type it accepts.
        if (attackType >= 2)
            StartFormActInfluences(*skill, player, aimed);
    }
    Reply(world, player, attackType, uniqueIdx, request.clientTag, replyProtocol);
    const MsgSkillObjectUsed used{{NM_SKILL, castFlag == 1 ? NM_SKILL_CAST_USED : NM_SKILL_OBJECT_USED},
                                  attackType,
                                  0,
                                  uniqueIdx,
                                  player.GetObjectKey(),
                                  player.GetX(),
                                  player.GetY(),
                                  aimedKey,
                                  aimed != nullptr ? aimed->GetX() : 0.0f,
                                  aimed != nullptr ? aimed->GetY() : 0.0f,
                                  player.GetMP(),
                                  player.GetMaxMP()};
    world.SendAround(player, &used, sizeof(used), false);
    ++player.SkillUseCounts().MonsterForm().successes;
}

// Follows the same course as the request on an object, but the check gets default target facts and
// a place instead. The use is aimed at that place and holds no target key from the client.
void PlayerMonPosSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillPointRequest& request,
                              std::uint8_t castFlag)
{
    cSkillUses& uses = skills.Uses();
    cSkillUseWorld& world = uses.World();
    const std::uint8_t replyProtocol = castFlag == 1 ? NM_SKILL_FORM_POINT_CAST_ACK : NM_SKILL_FORM_POINT_ACK;
    const std::uint32_t attackType = request.skillIdx;
    ++player.SkillUseCounts().MonsterForm().requests;
    player.Movement().SaveLastPosition();
    const float pointX = request.pointX;
    const float pointY = request.pointY;
    // Called before the check, so its effect on the player happens even when the request is
    // refused. The returned place is what the check measures, and its z supplies the height the
    // use is aimed at.
    const SkillPlace point = FaceSkillPoint(player, pointX, pointY);
    const sMonsterSkill* skill = FormAttack(player, attackType);
    const SkillRequestVerdict verdict =
        CheckMonsterFormRequest(eFormRequest::POINT, attackType, skill, castFlag,
                                FormCasterFacts(skills, player, request.x, request.y, skill, attackType), {}, point);
    CountFormRefusal(player, verdict.code);
    // Only the cleared-target flag is carried over; the other verdict fields are left at their
    // defaults because there is no target object to apply them to.
    ApplySkillVerdictChanges(player, {.targetCleared = verdict.targetCleared}, nullptr);
    if (verdict.code != SKILL_REQ_OK)
    {
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, nullptr);
        Refuse(world, player, attackType, request.clientTag, verdict.code, replyProtocol);
        return;
    }

    const std::uint32_t uniqueIdx = uses.GenerateIdx();
    auto* use = new cPlayerMonSkillObject(uses);
    // As with the object request, failure here releases the use and answers SKILL_REQ_SETUP before
    // any mana has been taken.
    if (!use->InitPlayerMonSkillPosition(player, *skill, skills.Dramas(), pointX, pointY, point.z, uniqueIdx,
                                         castFlag == 1, skills.GameClock()))
    {
        use->Release();
        cServerLog::WriteLog("PlayerMonPosSkillRequest new SkillObject");
        Refuse(world, player, attackType, request.clientTag, SKILL_REQ_SETUP, replyProtocol);
        return;
    }
    EnterSkillAttack(player, "PlayerMonPosSkillRequest VehicleAttack[%d,%d,%d]", player.Character().GetExrInfo().chgMonsterIdx,
                     static_cast<std::uint8_t>(attackType));
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // Paid before the reply so that the mana it shows is already reduced. No act influences are
    // started for a point.
    if (castFlag == 0)
        PayNow(player, *skill);
    Reply(world, player, attackType, uniqueIdx, request.clientTag, replyProtocol);
    const MsgSkillPointUsed used{
        {NM_SKILL, castFlag == 1 ? NM_SKILL_FORM_POINT_CAST_USED : NM_SKILL_FORM_POINT_USED},
        attackType,
        0,
        uniqueIdx,
        0,
        player.GetObjectKey(),
        player.GetX(),
        player.GetY(),
        pointX,
        pointY,
        player.GetMP(),
        player.GetMaxMP()};
    world.SendAround(player, &used, sizeof(used), false);
    ++player.SkillUseCounts().MonsterForm().successes;
}

// Does the whole attack within this call: no use object is created, so the cost, the cool time and
// the influences are all settled here. It keeps none of the request, refusal or success counts
// that the other two requests keep.
void PlayerMonNonStopSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request)
{
    cSkillUseWorld& world = skills.Uses().World();
    const std::uint32_t attackType = request.skillIdx;
    const sMonsterSkill* skill = FormAttack(player, attackType);
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    const SkillRequestVerdict verdict =
        CheckMonsterFormRequest(eFormRequest::NONSTOP, attackType, skill, 0,
                                FormCasterFacts(skills, player, request.x, request.y, skill, attackType),
                                FormTargetFacts(player, target), {});
    ApplySkillVerdictChanges(player, verdict, target);
    // Falls back to the caster when there is no target, so the reference is valid on the refusal
    // path as well, where it is the object whose place is sent.
    cBaseObject& centre = verdict.onCaster || target == nullptr ? static_cast<cBaseObject&>(player) : *target;
    if (verdict.code != SKILL_REQ_OK)
    {
        if (verdict.code == SKILL_REQ_POSITION)
            player.Movement().SaveLastPosition();
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, &centre);
        RefuseNonStop(world, player, NM_SKILL_FORM_NONSTOP_ACK, attackType, request.clientTag, verdict.code);
        return;
    }

    // Must come before Tell, whose messages all carry the caster's mana.
    PayNow(player, *skill);
    StartFormActInfluences(*skill, player, &centre);
    // Started only after acceptance, so a refused request leaves the attack's readiness as it was.
    player.MonsterForm().UpdateCoolTime(attackType);
    cNonStopUse use(skills, player, MonsterSkillInfluence(*skill), attackType,
                    SkillMaxTargets(MonsterSkillMaxTargets(*skill),
                                    static_cast<std::int32_t>(player.GetConditionState(CONDITION_EXTRA_TARGETS))));
    const std::uint32_t mode = MonsterSkillTargetMode(*skill);
    const float range = MonsterSkillAreaSize(*skill);
    const float length = MonsterSkillAreaLength(*skill);
    // A bound type of 0 lays the influence on the caster whatever the mode. Otherwise the mode
    // decides: self, players around the centre, or hostile players and monsters around it. With
    // any other mode nobody is affected and the reply lists no entries.
    if (MonsterSkillBoundType(*skill) == 0 || mode == MODE_SELF)
        use.Affect(player);
    else if (mode == MODE_PLAYERS)
        use.AffectArea(centre, false, range, length);
    else if (mode == MODE_HOSTILE)
        use.AffectArea(centre, true, range, length);
    // Comes last because it reports the entries that Affect and AffectArea have gathered.
    use.Tell({NM_SKILL_FORM_NONSTOP_ACK, NM_SKILL_FORM_NONSTOP_NOTICE, NM_SKILL_FORM_NONSTOP_USED}, request.clientTag);
}
