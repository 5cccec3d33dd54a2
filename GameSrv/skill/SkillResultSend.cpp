// The damage, heal, apply and target-drop results of a skill use: what each target takes, hit by hit, and who is
// told what.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/player/MapChangeItems.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/PlayerSkillObject.h"
#include "GameSrv/skill/SkillDamageMessage.h"
#include "GameSrv/skill/SkillHit.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The apply codes of both slots against one target; a code the steps do not know is logged and does nothing.
void ApplyCodes(SkillWorking& w, const std::uint16_t (&codes)[2], const std::uint32_t (&values)[2],
                const SkillSide& attacker, const SkillSide& target, const ObjectKey& attackerKey,
                std::uint32_t skillIdx)
{
    // Both slots write into the one SkillWorking, slot 0 first, and a code refused in slot 0 does
    // not keep slot 1 from being applied.
    for (int slot = 0; slot < 2; ++slot)
        if (!ApplySkillCode(w, slot == 0, codes[slot], values[slot], attacker, target))
            cServerLog::WriteLog(slot == 0 ? "cBaseSkillObject::SendDamage applyType1[%d,%d,%d,%d,%d]"
                                           : "cBaseSkillObject::SendDamage applyType2[%d,%d,%d,%d,%d]",
                                 attackerKey.type, attackerKey.id, skillIdx, codes[slot], values[slot]);
}

// The condition read as a signed number; SendDamage seeds the two drains with it and compares the
// ignore-defence conditions with zero.
std::int32_t Condition(cBaseObject& object, std::uint32_t index)
{
    return static_cast<std::int32_t>(object.GetConditionState(index));
}

// Whether a recipient sees a target's own amounts: his own, or a member of his party.
bool SeesAmounts(cSkillUseWorld& world, std::uint32_t recipient, const ObjectKey& target)
{
    // Amounts on anything but a player are hidden from a recipient checked here; the attacker's
    // own message does not go through this check.
    if (!IsPlayerType(target.type))
        return false;
    if (target.id == recipient)
        return true;
    // Party index 0 counts as no party: without that test two players outside any party would
    // match as 0 == 0. If either player is not found in the world, the answer is no.
    auto* watcher = dynamic_cast<cPlayer*>(world.Find({eOBJECTTYPE_PLAYER, recipient}));
    auto* member = dynamic_cast<cPlayer*>(world.Find(target));
    return watcher && member && watcher->GetPartyIdx() != 0 && watcher->GetPartyIdx() == member->GetPartyIdx();
}

void SortUnique(std::vector<std::uint32_t>& ids)
{
    // Sorting comes first because std::unique drops only neighbouring repeats; Collect also relies
    // on the order for its binary search.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Who hears of a result: the attacker's side (a player attacker), the target side (the player targets) and
// everyone else in sight of the attacker or a target.
struct Recipients
{
    // Holds one id at most, and stays empty when the attacker is no player.
    std::vector<std::uint32_t> attackerSide;
    // Sorted and without repeats once Collect returns; a player who targets himself is left out,
    // being the attacker already.
    std::vector<std::uint32_t> targetSide;
    std::vector<std::uint32_t> around;
};

// Puts each player in a single list, so that he gets one version of the result. The attacker's
// side comes before the target side, and both before the rest: attacker 7 hitting players 7 and 9,
// with 7, 9 and 12 in sight, gives 7 / 9 / 12.
Recipients Collect(cSkillUseWorld& world, cBaseObject& attacker, const std::vector<cBaseObject*>& targets)
{
    Recipients to;
    world.PlayersAround(attacker, to.around);
    if (IsPlayerType(attacker.GetObjectType()))
        to.attackerSide.push_back(attacker.GetObjectId());
    for (cBaseObject* target : targets)
    {
        world.PlayersAround(*target, to.around);
        if (IsPlayerType(target->GetObjectType()) && target->GetObjectId() != attacker.GetObjectId())
            to.targetSide.push_back(target->GetObjectId());
    }
    SortUnique(to.around);
    SortUnique(to.targetSide);
    // targetSide has to be sorted by now, as binary_search needs it; attackerSide holds at most
    // one id, so a plain find does.
    std::erase_if(to.around, [&to](std::uint32_t id) {
        return std::ranges::find(to.attackerSide, id) != to.attackerSide.end() ||
               std::ranges::binary_search(to.targetSide, id);
    });
    return to;
}

// Lays out the head's bytes and then one ObjectKey per target, in the order of the list. The count
// inside the head is the caller's to fill in and has to match the number of targets.
template <class Head> std::vector<std::uint8_t> WithKeys(const Head& head, const std::vector<cBaseObject*>& targets)
{
    std::vector<std::uint8_t> bytes(sizeof(head));
    std::memcpy(bytes.data(), &head, sizeof(head));
    for (cBaseObject* target : targets)
    {
        const ObjectKey key = target->GetObjectKey();
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&key);
        bytes.insert(bytes.end(), raw, raw + sizeof(key));
    }
    return bytes;
}

// The chosen targets still in the world, with their records; none when the attacker died early.
std::vector<std::pair<SkillTargetInfo*, cBaseObject*>> FoundTargets(cSkillUseWorld& world,
                                                                   std::vector<SkillTargetInfo>& list, bool diedEarly)
{
    // The pairs point into `list` itself, so that callers can write their results back into the
    // records; the list must not grow or shrink while they are in use.
    std::vector<std::pair<SkillTargetInfo*, cBaseObject*>> found;
    if (!diedEarly)
        for (SkillTargetInfo& info : list)
            if (cBaseObject* target = world.Find(info.key))
                found.emplace_back(&info, target);
    return found;
}

void SendEach(cSkillUseWorld& world, const std::vector<std::uint32_t>& ids, const std::vector<std::uint8_t>& bytes)
{
    world.SendToEach(ids, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The shot type whose influence is a switch: SendApply lays it through AddInfSwitch, while
// SendDamage and SendHeal skip the influence altogether.
constexpr std::uint32_t SHOT_SWITCH = 4;

// A message head followed by its entries.
template <class Head, class Entry> std::vector<std::uint8_t> WithEntries(const Head& head, const std::vector<Entry>& entries)
{
    std::vector<std::uint8_t> bytes(sizeof(head) + entries.size() * sizeof(Entry));
    std::memcpy(bytes.data(), &head, sizeof(head));
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes. AddPortal comes here with no entries.
    if (!entries.empty())
        std::memcpy(bytes.data() + sizeof(head), entries.data(), entries.size() * sizeof(Entry));
    return bytes;
}

// NM_SKILL 67: the influences a use laid; empty when it laid none.
std::vector<std::uint8_t> InfluenceMessage(const std::vector<InfluenceApplyEntry>& entries)
{
    // The empty result is the sign for SendDamage to send no influence message at all, rather than
    // one with a count of zero.
    if (entries.empty())
        return {};
    return WithEntries(MsgInfluenceApplyListHead{{NM_SKILL, NM_SKILL_INFLUENCE_ADD_LIST},
                                                 static_cast<std::uint16_t>(entries.size())},
                       entries);
}
} // namespace

// Works in two stages. The loop rolls the hits of each target and writes them both to the message
// and to the target's record; after it the recipients are sorted out and each group is sent its
// own view. StartHits comes last, when the records are filled and the results are sent.
void cPlayerSkillObject::SendDamage(cBaseObject& attacker, const SkillDamageParams& params)
{
    cSkillUseWorld& world = Uses().World();
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    cSkillDamageMessage damage(mUniqueIdx, mAttacker.type, mSkillIdx, mAttackIdx, mMonsterForm, mDieFlag == 1);
    cSkillManager* skills = SKILLMANAGER;
    std::vector<InfluenceApplyEntry> influences;
    std::vector<cBaseObject*> targets;
    const bool physical = params.attributeType == ATTRIBUTE_PHYSICAL;
    const SkillSide attackerSide = SideOf(attacker);
    // With mDieFlag 1 this loop has nothing to visit, yet the result still goes out with no
    // targets. With mDieFlag 2 the targets are listed, but no hit lands and no influence is laid.
    for (const auto& [record, target] : FoundTargets(world, mTargetList, mDieFlag == 1))
    {
        SkillTargetInfo& info = *record;
        targets.push_back(target);
        // A player's skill on a monster counts for his quests' skill duties.
        if (player && info.key.type == eOBJECTTYPE_MONSTER)
            cQuestDuties(*player).UpdateDutyActiveSkill(mSkillIdx, static_cast<std::uint32_t>(target->GetClassIdx()));
        // Runs before any hit is rolled, so a target that every hit misses gets this call too.
        target->AddTakeDamage(mAttacker, 0, 2, 6);
        // AddHit and SetFlag below name no target, so this has to come before them in each pass.
        damage.AddTarget(info.key);

        const bool playerTarget = IsPlayerType(info.key.type);
        const SkillSide side = SideOf(*target);
        // Fresh for each target, so that nothing the codes wrote for one carries over to the next.
        // The drains are seeded from the attacker's conditions before the codes run.
        SkillWorking w;
        w.hpDrain = Condition(attacker, CONDITION_HP_DRAIN);
        w.mpDrain = Condition(attacker, CONDITION_MP_DRAIN);
        ApplyCodes(w, params.applyType, params.applyValue, attackerSide, side, mAttacker, mSkillIdx);
        // The attacker's condition is asked only when the codes have not already set the defence
        // aside, so it can add the effect but not take it away.
        if (!w.ignoreDefence)
            w.ignoreDefence = Condition(attacker, physical ? CONDITION_IGNORE_PHYSICAL : CONDITION_IGNORE_MAGIC) != 0;
        AddItemBonuses(w, attackerSide, side);
        // Calculated once per target, after the codes and item bonuses have filled the working
        // values it reads. All hits share this base and differ by their own rate; an attacker who
        // is no player has a base of 0.
        const std::uint32_t base =
            player ? player->Combat().PlayerDamageCalc(info.key, params.attributeType, params.rangeType, w.attackFlat,
                                              w.attackPercent, w.ignoreDefence, w.damageAdd, w.damageFactor)
                   : 0;
        const SkillHitDefence defence =
            TargetDefence(*target, attackerSide, side, physical, params.rangeType == RANGE_RANGED);

        // Defence, guard and split are read once, before the first roll, so all hits of this use
        // on the target are computed against the same values.
        const SkillGuard guard = GuardOf(*target, params.attributeType);
        const SkillSplit split = SplitOf(*target, params.attributeType, params.toHP);
        bool hit = false;
        info.detailCnt = mDetailCnt;
        // Hits before mDetailPos are not rolled again: with mDetailPos 1 and mDetailCnt 3, hits 1
        // and 2 are rolled and the record's detail 0 stays as it was.
        for (std::uint32_t i = mDetailPos; i < mDetailCnt; ++i)
        {
            SkillHitRoll roll;
            roll.base = base;
            roll.rate = mDrama->hits[i].rate;
            roll.hpDrain = w.hpDrain;
            roll.mpDrain = w.mpDrain;
            roll.toHP = params.toHP;
            // Each hit has its own roll. The order of the tests matters: on a dead target, or for
            // an attacker who died late, AttackSuccess is not called at all.
            roll.landed = !target->GetStateDie() && mDieFlag != 2 &&
                          attacker.AttackSuccess(info.key.type, info.key.id, params.attributeType,
                                                 params.skillHit, static_cast<std::uint32_t>(w.hitB),
                                                 static_cast<std::uint32_t>(w.hitA));
            // A missed hit is not rolled for a critical, so critical implies landed.
            roll.critical = roll.landed &&
                            attacker.CriticalSuccess(info.key.type, info.key.id, params.attributeType,
                                                     params.skillCrit, static_cast<std::uint32_t>(w.critB),
                                                     static_cast<std::uint32_t>(w.critA));
            // One result serves two readers: `shown` is the damage figure in the message, while
            // `detail` is what the target's record keeps.
            const SkillHitResult result = ComputeSkillHit(roll, defence, guard, split);
            damage.AddHit({static_cast<std::uint16_t>(result.shown), result.detail.result,
                           static_cast<std::uint16_t>(result.detail.reflect),
                           static_cast<std::uint16_t>(result.detail.hpDrain),
                           static_cast<std::uint16_t>(result.detail.mpDrain)});
            if (i < SKILL_MAX_HITS)
                info.detail[i] = result.detail;
            else
                cServerLog::WriteLog("cBaseSkillObject::SendDamage:mDetailCnt(=%d), damageI(=%d).", mDetailCnt,
                                       i);
            // One hit is enough: the results none, hit, none leave this true, and it then decides
            // on the influence, the reaction and the PvP mark.
            hit = hit || result.detail.result != SKILL_HIT_NONE;
        }
        // A target that was hit (or a use without hits) takes the influence; an attacker who died late lays none.
        if ((hit || mDetailCnt == 0) && mDieFlag != 2 && params.influenceIdx != 0 && params.shotType != SHOT_SWITCH)
        {
            // AddInfluence fills the entry, which is listed for the influence message on success
            // alone. A refusal, or no skill manager, raises the flag in the damage message
            // instead.
            InfluenceApplyEntry entry{};
            if (skills && skills->Influences().AddInfluence(mAttacker, info.key, params.influenceIdx, mSkillIdx, 1,
                                                           &entry))
                influences.push_back(entry);
            else
                damage.SetFlag();
        }
        // The hit reaction is this target's own: another target's miss or resistance does not take it away.
        if (SettleHitReaction(info, w, hit, side))
            damage.SetFlag();
        // What the anti-macro trial asks of the attacker: hunting monsters, or hitting players.
        if (player && info.key.type == eOBJECTTYPE_MONSTER)
            player->Trial().NoteHuntingAction();
        // A player whose hits all missed marks no field PvP attack on the victim.
        if (hit && player && playerTarget)
            if (auto* victim = dynamic_cast<cPlayer*>(target))
            {
                victim->Attack().MarkFieldPvPAttack(*player, mNow);
                player->Trial().NotePlayerHit();
            }
    }

    // Built once, after the last target, and shared by all recipients; each group gets it after
    // its damage message.
    const std::vector<std::uint8_t> laid = InfluenceMessage(influences);
    const auto sendLaid = [&world, &laid](const std::vector<std::uint32_t>& ids) {
        if (!laid.empty())
            SendEach(world, ids, laid);
    };
    const Recipients to = Collect(world, attacker, targets);
    SendEach(world, to.attackerSide, damage.Bytes());
    sendLaid(to.attackerSide);
    // Each player target gets a view of his own, because what he may see depends on his id and
    // party: his own amounts and those of his party members.
    for (const std::uint32_t id : to.targetSide)
    {
        const std::vector<std::uint8_t> view =
            damage.TargetView([&world, id](const ObjectKey& key) { return SeesAmounts(world, id, key); });
        world.SendToPlayer(id, view.data(), static_cast<std::uint32_t>(view.size()));
        sendLaid({id});
    }
    const std::uint8_t count = damage.Count();
    // Onlookers get the keys of the targets but no amounts. The channelled form also carries the
    // target position and the attacker's id.
    if (mIsChanneling)
        SendEach(world, to.around,
                 WithKeys(SkillChannelDamageHead{{NM_SKILL, NM_SKILL_DAMAGE_CHANNEL}, mUniqueIdx, mAttacker.type,
                                                 mSkillIdx, 0, mAttackIdx, mMonsterForm,
                                                 static_cast<std::uint8_t>(mDieFlag == 1), mTargetPos[0],
                                                 mTargetPos[1], mAttacker.id, count},
                          targets));
    else
        SendEach(world, to.around,
                 WithKeys(SkillUseResultHead{{NM_SKILL, NM_SKILL_DAMAGE_AROUND}, mUniqueIdx, mAttacker.type,
                                             mSkillIdx, 0, mAttackIdx, mMonsterForm,
                                             static_cast<std::uint8_t>(mDieFlag == 1), count},
                          targets));
    sendLaid(to.around);
    StartHits();
}

// Heals each found target once and keeps the amount in its record as a single detail. The attacker
// is sent all amounts, a player target those SeesAmounts allows him, and onlookers just the keys.
void cPlayerSkillObject::SendHeal(cBaseObject& attacker, const SkillHealParams& params)
{
    cSkillUseWorld& world = Uses().World();
    cSkillManager* skills = SKILLMANAGER;
    std::vector<cBaseObject*> targets;
    std::vector<SkillHealEntry> entries;
    for (const auto& [record, target] : FoundTargets(world, mTargetList, mDieFlag == 1))
    {
        SkillTargetInfo& info = *record;
        targets.push_back(target);
        std::uint32_t flat = 0;
        std::uint32_t percent = 0;
        for (int slot = 0; slot < 2; ++slot)
        {
            const std::uint32_t value = params.applyValue[slot];
            // Despite its name, `percent` gathers hit points, not a percentage: 15 percent of a
            // maximum of 2000 adds 300, rounded down. The product is taken in 64 bits, since
            // 50,000,000 * 100 would not fit in 32. Two slots of this code add up.
            if (params.applyType[slot] == 411)
                percent += static_cast<std::uint32_t>(static_cast<std::uint64_t>(target->GetMaxHP()) * value / 100);
            else if (params.applyType[slot] == 412)
                flat += value;
            else if (params.applyType[slot] != 0)
                cServerLog::WriteLog(slot == 0 ? "eSKILLTYPE_HEAL ApplyValue1[%d,%d,%d,%d,%d] error"
                                                 : "eSKILLTYPE_HEAL ApplyValue2[%d,%d,%d,%d,%d] error",
                                       mAttacker.type, mAttacker.id, mSkillIdx, params.applyType[slot], value);
        }
        // An attacker who died late heals nothing and lays nothing.
        std::uint8_t flag = 0;
        // The flag is raised when an influence was due and could not be laid; with none due it
        // stays 0.
        if (mDieFlag != 2 && params.influenceIdx != 0 && params.shotType != SHOT_SWITCH &&
            !(skills && skills->Influences().AddInfluence(mAttacker, info.key, params.influenceIdx, mSkillIdx, 1)))
            flag = 1;
        const std::uint32_t healed =
            mDieFlag == 2 ? 0 : attacker.HealCalc(info.key.type, info.key.id, flat, percent, 1);
        // The message field has 16 bits, so the figure is capped and not wrapped: a heal of 70000
        // is shown as 65535, while the record below keeps all 70000.
        entries.push_back({info.key, static_cast<std::uint16_t>(std::min<std::uint32_t>(healed, 0xFFFF)), flag});
        info.detailCnt = 1;
        info.detail[0] = SkillHitDetail{};
        // Healing is stored as negative hp, in the field that holds damage for SendDamage: a heal
        // of 300 becomes -300.
        info.detail[0].hp = -static_cast<std::int32_t>(healed);
        info.detail[0].result = SKILL_HIT;
        // A heal of zero, as after a late death, leaves no PvP mark on the patient.
        if (healed != 0 && IsPlayerType(info.key.type))
            if (auto* healer = dynamic_cast<cPlayer*>(&attacker))
                if (auto* patient = dynamic_cast<cPlayer*>(target))
                    patient->Attack().MarkFieldPvPHeal(*healer, mNow);
    }
    // The heal lands once, with the drama's first hit.
    if (mDetailCnt > 1)
        mDetailCnt = 1;

    const auto count = static_cast<std::uint8_t>(entries.size());
    const SkillUseResultHead head{{NM_SKILL, NM_SKILL_HEAL}, mUniqueIdx, mAttacker.type, mSkillIdx, 0, mAttackIdx,
                                  mMonsterForm, static_cast<std::uint8_t>(mDieFlag == 1), count};
    // Builds the message anew for each recipient from the shared entries.
    const auto build = [&head, &entries](std::uint8_t protocol, const std::function<bool(const ObjectKey&)>& sees) {
        SkillUseResultHead own = head;
        own.head.protocol = protocol;
        std::vector<std::uint8_t> bytes(sizeof(own));
        std::memcpy(bytes.data(), &own, sizeof(own));
        for (SkillHealEntry entry : entries)
        {
            // The loop copies each entry, so blanking the amount here does not touch what the next
            // recipient is shown.
            if (!sees(entry.target))
                entry.healed = 0;
            const auto* raw = reinterpret_cast<const std::uint8_t*>(&entry);
            bytes.insert(bytes.end(), raw, raw + sizeof(entry));
        }
        return bytes;
    };
    const Recipients to = Collect(world, attacker, targets);
    SendEach(world, to.attackerSide, build(NM_SKILL_HEAL, [](const ObjectKey&) { return true; }));
    for (const std::uint32_t id : to.targetSide)
        SendEach(world, {id},
                 build(NM_SKILL_HEAL_TARGET, [&world, id](const ObjectKey& key) { return SeesAmounts(world, id, key); }));
    SkillUseResultHead around = head;
    around.head.protocol = NM_SKILL_HEAL_AROUND;
    SendEach(world, to.around, WithKeys(around, targets));
    StartHits();
}

// Sends one and the same message to everyone around, since its entries hold a key and a flag but
// no amounts to hide. Flag 1 reports an influence not laid or a reaction resisted, or is what
// ApplyItemMove returned.
void cPlayerSkillObject::SendApply(cBaseObject& attacker, const SkillApplyParams& params)
{
    cSkillUseWorld& world = Uses().World();
    cSkillManager* skills = SKILLMANAGER;
    std::vector<std::uint32_t> around;
    world.PlayersAround(attacker, around);
    std::vector<SkillUseApplyEntry> entries;
    const SkillSide attackerSide = SideOf(attacker);
    for (const auto& [record, target] : FoundTargets(world, mTargetList, mDieFlag == 1))
    {
        // The head counts entries in one byte, so 255 is the limit and a 256th would read as 0.
        // The check stands before the effects, so a target left out of the message is not affected
        // either.
        if (entries.size() == UINT8_MAX)
            break;
        SkillTargetInfo& info = *record;
        target->AddTakeDamage(mAttacker, 0, mThreat, 1);
        world.PlayersAround(*target, around);
        std::uint8_t flag = 0;
        // In the normal mode the influence and codes are applied; any other mode moves the target
        // through ApplyItemMove. An attacker who died late does neither, and the flag stays 0.
        if (mDieFlag != 2 && mApplyMode == SKILL_APPLY_NORMAL)
        {
            // A switch is laid on the caster alone; the other targets get no influence.
            if (params.influenceIdx != 0 && params.shotType == SHOT_SWITCH)
                flag = info.key == mAttacker &&
                               !(skills && skills->Influences().AddInfSwitch(mAttacker, info.key, params.influenceIdx,
                                                                             mSkillIdx, 1) != 0)
                           ? 1
                           : 0;
            else if (params.influenceIdx != 0 && !(skills && skills->Influences().AddInfluence(
                                                            mAttacker, info.key, params.influenceIdx, mSkillIdx, 1)))
                flag = 1;
            const SkillSide side = SideOf(*target);
            SkillWorking w;
            ApplyCodes(w, params.applyType, params.applyValue, attackerSide, side, mAttacker, mSkillIdx);
            // The roll is made only for a living target and a code that left an effect. A failed
            // roll keeps the flag the influence step set.
            if (w.effectCode != 0 && !target->GetStateDie() &&
                attacker.AttackSuccess(info.key.type, info.key.id, params.attributeType, params.skillHit,
                                       static_cast<std::uint32_t>(w.hitB), static_cast<std::uint32_t>(w.hitA)))
            {
                // Resisting stops the reaction alone: an influence laid above stays, though the
                // flag now reads 1. `resists` can be unset, so it is tested before it is called.
                if (side.resists && side.resists(w.effectCode))
                    flag = 1;
                else
                    target->OnHitReaction(w.effectCode, attacker, w.effectValue);
            }
        }
        else if (mDieFlag != 2)
            flag = ApplyItemMove(info.key, *target, params);
        // The reaction is done here, not again with the hits.
        info.effectCode = 0;
        entries.push_back({info.key, flag});
    }
    const SkillUseResultHead head{{NM_SKILL, NM_SKILL_USE_APPLY}, mUniqueIdx, mAttacker.type, mSkillIdx, 0,
                                  mAttackIdx, mMonsterForm, static_cast<std::uint8_t>(mDieFlag == 1),
                                  static_cast<std::uint8_t>(entries.size())};
    const std::vector<std::uint8_t> bytes = WithEntries(head, entries);
    SortUnique(around);
    SendEach(world, around, bytes);
    // A count of 2 or more becomes 0, while 0 and 1 stay as they are. This has to happen before
    // StartHits, and differs from SendHeal, which cuts the count down to 1.
    if (mDetailCnt >= 2)
        mDetailCnt = 0;
    StartHits();
}

// Rolls for all targets first, since the message lists every outcome, and only then makes those
// who failed to resist drop their target.
void cPlayerSkillObject::SendDelTarget(cBaseObject& attacker, std::int32_t chance)
{
    cSkillUseWorld& world = Uses().World();
    std::vector<std::uint32_t> around;
    world.PlayersAround(attacker, around);
    std::vector<SkillUseApplyEntry> entries;
    for (const auto& [record, target] : FoundTargets(world, mTargetList, mDieFlag == 1))
    {
        if (entries.size() == UINT8_MAX)
            break;
        target->AddTakeDamage(mAttacker, 0, mThreat, 5);
        // 0: the target drops its target (with `chance` percent), 1: it resists.
        const std::uint8_t resisted = chance <= std::rand() % 100 ? 1 : 0;
        // With a chance of 30, rolls 0 to 29 give 0 and rolls 30 to 99 give 1; a chance of 100 is
        // not resisted and a chance of 0 always is.
        entries.push_back({record->key, resisted});
        world.PlayersAround(*target, around);
    }
    const SkillDelTargetHead head{{NM_SKILL, NM_SKILL_DEL_TARGET}, mUniqueIdx, mSkillIdx, 0, mAttacker.type,
                                  static_cast<std::uint8_t>(mDieFlag == 1), attacker.GetObjectKey(), mAttackIdx,
                                  static_cast<std::uint8_t>(entries.size())};
    const std::vector<std::uint8_t> bytes = WithEntries(head, entries);
    SortUnique(around);
    // Players who lose their target are served here, ahead of the rest; those who resisted are
    // skipped and remain in the list for the common send.
    for (const SkillUseApplyEntry& entry : entries)
    {
        const ObjectKey key = entry.target;
        if (entry.flag != 0)
            continue;
        if (IsPlayerType(key.type))
        {
            const std::uint32_t id = key.id; // packed: copied before it is bound
            world.SendToPlayer(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            // He has just been sent the message, so he is taken out to keep him from getting it
            // twice.
            std::erase(around, id);
        }
        else if (auto* monster = dynamic_cast<cMonster*>(world.Find(key)))
            monster->Targets().ReselectTarget();
    }
    SendEach(world, around, bytes);
    StartHits();
}

// Sends an apply result without targets first and then tries the portal, so the result goes out
// even when the portal does not open.
void cPlayerSkillObject::AddPortal(cBaseObject& attacker, std::uint32_t destination)
{
    cSkillUseWorld& world = Uses().World();
    std::vector<std::uint32_t> around;
    world.PlayersAround(attacker, around);
    const SkillUseResultHead head{{NM_SKILL, NM_SKILL_USE_APPLY}, mUniqueIdx, mAttacker.type, mSkillIdx, 0,
                                  mAttackIdx, mMonsterForm, static_cast<std::uint8_t>(mDieFlag == 1), 0};
    SortUnique(around);
    SendEach(world, around, WithEntries(head, std::vector<SkillUseApplyEntry>{}));
    // Opened by a map-change item, the portal takes one unit of it as the item's own move would; without the unit
    // it does not open, so the item cannot open portals for nothing.
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    // The order of the tests matters: the item is touched in the map-change mode alone, and the
    // player is checked before he is dereferenced. In that mode an attacker who is no player opens
    // nothing.
    if (mApplyMode != SKILL_APPLY_MAP_CHANGE || (player != nullptr && UseMapChangeItem(*player, mApplyParam)))
        world.OpenUserPortal(attacker, destination);
    StartHits();
}
