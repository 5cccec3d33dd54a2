/*
 * Puts skill influences on objects, keeps them ticking and takes them off again. An add resolves
 * the script, the caster and the bearer, weighs the new influence against what the bearer carries,
 * registers an object where one is kept, and then applies the script's status entries at once. The
 * map owns the influence objects while bearers hold unique indexes, so the walks look every index
 * up again and allow for a miss. An influence ends either at once through EraseSkillInfluence or
 * through DeleteInfluence, which marks and queues it until Process drains the queue after its
 * tick. Process also sets mNow, the time new influences start from.
 */
#include "GameSrv/world/influence/SkillInfluences.h"

#include <ctime>
#include <cstring>
#include <optional>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/DuelPort.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/influence/InfluenceSaves.h"
#include "GameSrv/world/influence/Replacement.h"
#include "GameSrv/world/monster/Monster.h"
#include "common/Range.h"
#include "common/Timer.h"

namespace
{
// The monster form a player takes on; a monster never bears it.
constexpr std::uint16_t MONSTER_FORM_CODE = 1002;
// A dead player bearer is offered a revival: hit points as given or in percent of his maximum, then its mana.
constexpr std::uint16_t REVIVAL_HP_CODE = 502, REVIVAL_HP_PERCENT_CODE = 503;
// The four revival codes must stay contiguous: ApplyInfluenceEffect tests them as one range, 502
// to 505.
constexpr std::uint16_t REVIVAL_MP_CODE = 504, REVIVAL_MP_PERCENT_CODE = 505;
// A monster bearer flees, or is forced to attack the player who cast it.
constexpr std::uint16_t FEAR_CODE = 510;
// Being within 551 to 586, a taunt gets an object, and EraseSkillInfluence clears the forced
// target when that object ends. Fear, 510, is no standing code, so a script with nothing else
// leaves no object behind.
constexpr std::uint16_t TAUNT_CODE = 553;

bool InRange(std::uint16_t code, std::uint16_t low, std::uint16_t high)
{
    return code >= low && code <= high;
}

// Status codes whose influence keeps an object: it lasts, guards or changes the status.
bool IsStandingCode(std::uint16_t code)
{
    // Codes outside these ranges, such as 501, 507, 510 and 701 to 704, act once when applied and
    // don't by themselves make NeedsObject keep an object. A new code that must last has to be
    // added here, or nothing will remain to tick or to end.
    return InRange(code, 1, 6) || code == 11 || InRange(code, 21, 26) || InRange(code, 101, 309) ||
           InRange(code, 551, 586) || InRange(code, 601, 609) || InRange(code, 801, 805) || code == 1001 ||
           code == MONSTER_FORM_CODE || code == 2101;
}

// These are the standing codes without 601 to 609, 801 to 805 and 2101, which last but don't ask
// for the bearer's status to be recomputed.
bool IsRecalcCode(std::uint16_t code)
{
    return InRange(code, 1, 6) || code == 11 || InRange(code, 21, 26) || InRange(code, 101, 309) ||
           InRange(code, 551, 586) || code == 1001 || code == 1002;
}

// Percent of a maximum as the one-shot effects take it: the integer product scaled in extended precision and
// truncated (10 percent of 1,000 gives 99).
std::int64_t PercentOfMaximum(std::uint32_t maximum, std::int32_t value)
{
    // 0.01f is a little less than one hundredth, about 0.00999999978, so whole results fall just
    // short: 1,000 * 10 = 10,000 becomes 99.9999978 and is cut to 99. Dividing by 100 instead
    // would give 100 and change the amounts. The 64-bit product holds the largest maximum times
    // the largest value without overflow.
    const long double product = static_cast<long double>(std::int64_t{maximum} * value);
    return static_cast<std::int64_t>(product * static_cast<long double>(0.01f));
}

// Copies the value's bytes as they lie in memory, so T must be trivially copyable and laid out
// exactly as the message expects it.
template <class T> void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// The senders stop here because one more increment would wrap the byte to 0 while the entries
// stayed in the message.
constexpr std::size_t LIST_LIMIT = 255; // the lists' count is one byte
} // namespace

// Reads the timestamp as local calendar time and gives seconds since the epoch. mktime's -1 for a
// time it can't represent is passed on to the caller.
std::int64_t TimestampSeconds(const TIMESTAMP_STRUCT& timestamp)
{
    std::tm calendar{};
    cTimer::TimestampToTm(calendar, timestamp);
    // With -1 mktime works out daylight saving by itself. A 0 would claim standard time and shift
    // summer timestamps by an hour where the zone has daylight saving.
    calendar.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&calendar));
}

// One standing code is enough to keep an object, even beside one-shot codes: entries 701 and 101
// need one, 701 alone doesn't. A script without any codes is kept only if its mValueI is positive.
bool cSkillInfluences::NeedsObject(const sInfluenceInfo& script) const
{
    bool any = false;
    for (const InfluenceStatusEntry& entry : InfluenceEntries(script))
    {
        if (IsStandingCode(entry.kind))
            return true;
        // Kind 0 is an empty entry and doesn't count as a code.
        any = any || entry.kind != 0;
    }
    return !any && script.mValueI > 0;
}

// Returns false only when a carried influence refuses the new one; having no list, finding no
// match and replacing one all return true. The first verdict other than NONE ends the walk, so at
// most one influence is replaced and those after it in the list are not asked.
bool cSkillInfluences::ReplaceOnBearer(cBaseObject& bearer, const sInfluenceInfo& added, bool groupOnly)
{
    cInfluenceList* list = bearer.GetInfluenceList();
    if (list == nullptr)
        return true;
    const auto overlap = [this](std::uint32_t key, std::uint32_t id) { return mWorld.IsOverlap(key, id); };
    for (const std::uint32_t unique : list->Indexes())
    {
        cInfluenceObject* have = mMap.Find(unique);
        if (have == nullptr)
        {
            cServerLog::WriteLog("cSkillManager::AddInfluence pHaveInfluenceObject==NULL");
            continue;
        }
        const sInfluenceInfo* script = mWorld.Script(have->GetInfluenceIdx());
        if (script == nullptr)
            continue;
        switch (groupOnly ? DecideGroupReplacement(*script, added) : DecideReplacement(*script, added, overlap))
        {
        case eReplacement::REFUSE:
            return false;
        case eReplacement::REPLACE:
            // By a group rule alone the replaced influence's status is recomputed at its end, unless the new one is
            // paid or fixed.
            if (!groupOnly || added.mKind == eINFKIND_PAID || added.mKind == eINFKIND_FIXED)
                have->SetRecalcOnEnd(false);
            // The erase changes the list being walked and destroys the object behind `have`, so
            // the return must follow directly.
            EraseSkillInfluence(bearer.GetObjectKey(), unique);
            return true;
        case eReplacement::NONE:
            break;
        }
    }
    return true;
}

// With an entry from the caller, fills it and sends nothing, leaving the sending to the caller.
// Without one, fills a local entry and sends it to those around the bearer.
void cSkillInfluences::Announce(const cInfluenceObject& influence, const sInfluenceInfo& script, cBaseObject& bearer,
                                InfluenceApplyEntry* entry)
{
    InfluenceApplyEntry made{};
    InfluenceApplyEntry& e = entry != nullptr ? *entry : made;
    e.bearer = influence.GetTarget();
    e.caster = influence.GetAttacker();
    e.uniqueIdx = influence.GetUniqueIdx();
    e.influenceIdx = influence.GetInfluenceIdx();
    // Only a switched influence names its skill; the other modes send 0, and ListEntry follows the
    // same rule.
    e.skillIdx = influence.GetInfluenceKind() == eINFMODE_SWITCH ? influence.GetSkillIdx() : 0;
    e.dieDelete = InfluenceDieRule(script);
    e.remainTime = 0;
    e.realTime = influence.IsRealTime() ? 1 : 0;
    // The influence's end date in seconds travels in this field.
    e.createTime = TimestampSeconds(influence.GetEndDate());
    if (entry != nullptr)
        return;
    const MsgInfluenceApply message{{NM_SKILL, NM_SKILL_INFLUENCE_ADD}, made};
    mWorld.SendAround(bearer, &message, sizeof message);
}

bool cSkillInfluences::AddInfluence(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                    std::uint32_t influenceIdx, std::uint32_t skillIdx, std::uint8_t announce,
                                    InfluenceApplyEntry* entry)
{
    return Add(casterKey, bearerKey, influenceIdx, skillIdx, announce, entry, AddRules{});
}

bool cSkillInfluences::AddTotemInfluence(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                         std::uint32_t influenceIdx, std::uint32_t skillIdx, std::uint32_t totemId,
                                         std::uint8_t announce, std::uint32_t totemDuration,
                                         InfluenceApplyEntry* entry)
{
    // A totem's influence takes effect without a success roll, is weighed by replacement group and
    // level alone, is not saved even when paid, and is not logged when its caster is gone. The
    // totem's id becomes the parent index, through which Process asks whether the totem still
    // holds the bearer and EraseSkillInfluence tells it to forget him.
    AddRules rules;
    rules.mode = eINFMODE_TOTEM;
    rules.parentIdx = totemId;
    rules.totalTime = totemDuration;
    rules.roll = false;
    rules.groupOnly = true;
    rules.savePaid = false;
    rules.logMissingCaster = false;
    return Add(casterKey, bearerKey, influenceIdx, skillIdx, announce, entry, rules);
}

// The refusals by roll, immunity and form come before ReplaceOnBearer, because that call may
// already end a carried influence and nothing puts it back. A new check that can refuse belongs
// before it too. True means the effects went in, whether or not the script needed an object.
bool cSkillInfluences::Add(const ObjectKey& casterKey, const ObjectKey& bearerKey, std::uint32_t influenceIdx,
                           std::uint32_t skillIdx, std::uint8_t announce, InfluenceApplyEntry* entry,
                           const AddRules& rules)
{
    const sInfluenceInfo* script = mWorld.Script(influenceIdx);
    if (script == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfluence pNewScript[%d]==NULL", influenceIdx);
        return false;
    }
    cBaseObject* caster = mWorld.Find(casterKey);
    if (caster == nullptr)
    {
        if (rules.logMissingCaster)
            cServerLog::WriteLog("cSkillManager::AddInfluence pAttacker[%d,%d]==NULL", casterKey.type,
                                   casterKey.id);
        return false;
    }
    if (caster->GetStateDie())
        return false;
    cBaseObject* bearer = mWorld.Find(bearerKey);
    if (bearer == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfluence pTarget[%d,%d]==NULL", bearerKey.type, bearerKey.id);
        return false;
    }
    const auto entries = InfluenceEntries(*script);
    // Set through MayTakeForm for a rider about to take the form. The dismount waits until every
    // effect has been applied, so a refused influence doesn't cost him his vehicle.
    bool leavesVehicle = false;
    // A scripted rate of 0 means no roll at all, so the influence goes on, rather than a chance of
    // zero.
    if (std::uint32_t rate = InfluenceSuccessRate(*script); rules.roll && rate != 0)
    {
        if (skillIdx != 0)
        {
            // One entry with a code from 501 to 586 lets the caster adjust the rate, once for the
            // whole script however many such entries it has. An influence without a skill, index
            // 0, keeps the scripted rate.
            for (const InfluenceStatusEntry& e : entries)
            {
                if (InRange(e.kind, 501, 586))
                {
                    rate = caster->ConditionOdd(bearerKey.type, bearerKey.id, rate, skillIdx);
                    break;
                }
            }
        }
        // The remainder runs from 0 to 99, so a rate of 30 passes on 0 to 29 and a rate of 100 or
        // more passes every time. A rate that ConditionOdd brought down to 0 fails every time.
        if (rate <= mWorld.Random() % 100)
            return false;
    }
    // The cast goes by the object's class, not by the type in its key. One entry the monster is
    // immune to, or one asking for the form, refuses the whole influence.
    if (const auto* monster = dynamic_cast<const cMonster*>(bearer))
    {
        for (const InfluenceStatusEntry& e : entries)
            if (monster->IsImmuneByKind(script->mKind, e.kind) ||
                monster->HasImmuneEntry(InfluenceDispelGroup(*script)) || e.kind == MONSTER_FORM_CODE)
                return false;
    }
    else if (IsPlayerType(bearerKey.type))
    {
        // A rider leaves his vehicle once he has the form; what his status makes him immune to is refused.
        const cInfluenceList* list = bearer->GetInfluenceList();
        // One refused entry refuses the whole influence, before any other entry has been applied.
        // Without a list there are no immunities to ask, but the form is still checked.
        for (const InfluenceStatusEntry& e : entries)
        {
            if (e.kind == MONSTER_FORM_CODE && !mWorld.MayTakeForm(*bearer, leavesVehicle))
                return false;
            if (list != nullptr && (list->Immunities().IsImmuneByKind(script->mKind, e.kind) ||
                                    list->Immunities().HasImmuneEntry(InfluenceDispelGroup(*script))))
                return false;
        }
    }
    else if (!IsPlayerType(bearerKey.type) && bearerKey.type != eOBJECTTYPE_MONSTER)
    {
        for (const InfluenceStatusEntry& e : entries)
        {
            // Bearers that are neither players nor monsters can't take the codes 401 to 413, and
            // one such entry refuses the script as a whole.
            if (InRange(e.kind, 401, 413))
            {
                cServerLog::WriteLog("cSkillManager::AddInfluence type[%d,%d] error", influenceIdx, e.kind);
                return false;
            }
        }
    }

    // Stays 0 when the script needs no object; the effects are then applied with index 0, which
    // stands for no influence throughout these methods.
    std::uint32_t unique = 0;
    if (NeedsObject(*script))
    {
        if (!ReplaceOnBearer(*bearer, *script, rules.groupOnly))
            return false;
        const cInfluenceObject::Setup setup{.attacker = casterKey,
                                            .target = bearerKey,
                                            .influenceIdx = influenceIdx,
                                            .skillIdx = skillIdx,
                                            .mode = rules.mode,
                                            .parentIdx = rules.parentIdx,
                                            .totalTime = rules.totalTime};
        cInfluenceObject* added = Create(*script, setup, *bearer, *caster);
        if (added == nullptr)
            return false;
        unique = added->GetUniqueIdx();
        // The type is compared with eOBJECTTYPE_PLAYER itself, not through IsPlayerType, because
        // the save is filed under the bearer's id as a player id. Without a save service the
        // influence still runs.
        if (rules.savePaid && mSaves != nullptr && script->mKind == eINFKIND_PAID &&
            bearerKey.type == eOBJECTTYPE_PLAYER)
            mSaves->SavePlayerInfluence(bearerKey.id, unique, 0);
        // Announced before the effects, so the influence is made known before the hit point or
        // mana notices that OneShot sends for it.
        if (announce == 1)
            Announce(*added, *script, *bearer, entry);
    }
    if (!ApplyAllEffects(*caster, *bearer, unique, *script))
        return false;
    if (leavesVehicle)
        mWorld.LeaveVehicle(*bearer);
    return true;
}

// Takes the setup by value because the unique index is drawn here and written into it. The pointer
// returned belongs to the map and is valid until the influence is erased; null means nothing is
// left registered under the new object.
cInfluenceObject* cSkillInfluences::Create(const sInfluenceInfo& script, cInfluenceObject::Setup setup,
                                           cBaseObject& bearer, cBaseObject& caster)
{
    auto influence = std::make_unique<cInfluenceObject>();
    setup.uniqueIdx = mMap.AllocUniqueIdx();
    // The influence starts at mNow, the time Process last set, not at a fresh clock reading, so
    // its duration is measured on the same clock that ticks it. An object that fails to set up was
    // never in the map, so its index has to be given back by hand.
    if (!influence->Init(script, setup, bearer, &caster,
                         mWorld.Snapshot(caster, setup.skillIdx, InfluenceDotType(script)), mNow))
    {
        mMap.FreeUniqueIdx(setup.uniqueIdx);
        return nullptr;
    }
    // Taken before the move below, which empties the pointer; the object itself stays at the same
    // address.
    cInfluenceObject& added = *influence;
    if (!mMap.Insert(std::move(influence)))
    {
        cServerLog::WriteLog("cSkillManager::AddInfluence mInfluenceMap duplicate");
        return nullptr;
    }
    if (!bearer.AddSkillInfluence(&added))
    {
        // Left registered, it would tick for nobody and, at its end, undo effects it never gave.
        cServerLog::WriteLog("cSkillManager::AddInfluence pTarget[%d,%d]->AddSkillInfluence[%d,%d] == false",
                               setup.target.type, setup.target.id, setup.uniqueIdx, setup.influenceIdx);
        mMap.Erase(setup.uniqueIdx);
        return nullptr;
    }
    return &added;
}

// Gathers the wish to recompute over all entries, so a script with three recalculating codes costs
// one CalcStatus, run after the last entry. The first entry that fails ends the run, and the
// entries before it stay applied. Process does not come through here; ticks are the influence
// object's own work.
bool cSkillInfluences::ApplyAllEffects(cBaseObject& caster, cBaseObject& bearer, std::uint32_t uniqueIdx,
                                       const sInfluenceInfo& script)
{
    bool recalculate = false;
    for (const InfluenceStatusEntry& e : InfluenceEntries(script))
    {
        if (!ApplyInfluenceEffect(&caster, &bearer, uniqueIdx, script.mInfluenceIdx, e.kind, e.value, &recalculate,
                                  0))
            return false;
    }
    if (recalculate)
        bearer.CalcStatus();
    return true;
}

std::uint32_t cSkillInfluences::AddInfSwitch(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                             std::uint32_t influenceIdx, std::uint32_t skillIdx,
                                             std::uint8_t announce)
{
    // Without the mode flag the group pass follows DecideGroupRule, where paid and fixed kinds
    // count. The result is the new unique index, or 0 for a failure.
    return AddSwitch(casterKey, bearerKey, influenceIdx, skillIdx, announce, false);
}

// A mode's influence is switched like a skill's but carries skill index 0, which is why
// SwitchInfAllOff passes it by.
std::uint32_t cSkillInfluences::AddModeInfluence(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                                 std::uint32_t influenceIdx, std::uint8_t hostile,
                                                 std::uint16_t radius, std::uint8_t announce)
{
    const std::uint32_t unique = AddSwitch(casterKey, bearerKey, influenceIdx, 0, announce, true);
    // The aura data goes on after the add, and until then the influence spreads to nobody; Process
    // picks it up at a due tick. A hostile value other than 1 counts as friendly.
    if (cInfluenceObject* added = unique != 0 ? mMap.Find(unique) : nullptr)
        added->SetAuraInfo(hostile == 1 ? AURA_COPY_HOSTILE : AURA_COPY_FRIENDLY, radius);
    return unique;
}

// Adds one copy of an aura to someone in its reach. There is no roll and NeedsObject isn't asked:
// a copy always gets an object, because CheckAuraCopy needs one to end when the bearer walks away.
// The parent index is the unique index of the source influence, not a script's.
bool cSkillInfluences::AddInfChildAura(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                       std::uint32_t influenceIdx, std::uint32_t skillIdx, std::uint32_t parentIdx,
                                       std::uint32_t copyType, std::uint8_t announce)
{
    const sInfluenceInfo* script = mWorld.Script(influenceIdx);
    if (script == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfChildAura pNewScript[%d]==NULL", influenceIdx);
        return false;
    }
    cBaseObject* caster = mWorld.Find(casterKey);
    if (caster == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfChildAura pAttacker[%d,%d]==NULL", casterKey.type, casterKey.id);
        return false;
    }
    cBaseObject* bearer = mWorld.Find(bearerKey);
    if (bearer == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfChildAura pTarget[%d,%d]==NULL", bearerKey.type, bearerKey.id);
        return false;
    }
    // The dead caster is tested first, since the replacement may already erase something. By group
    // alone an equal level is refused, so two sources of the same group and level don't keep
    // pushing out each other's copies.
    if (caster->GetStateDie() || !ReplaceOnBearer(*bearer, *script, true))
        return false;
    const cInfluenceObject::Setup setup{.attacker = casterKey,
                                        .target = bearerKey,
                                        .influenceIdx = influenceIdx,
                                        .skillIdx = skillIdx,
                                        .mode = eINFMODE_AURACOPY,
                                        .parentIdx = parentIdx,
                                        .auraCopyType = copyType};
    cInfluenceObject* added = Create(*script, setup, *bearer, *caster);
    if (added == nullptr)
        return false;
    if (announce == 1)
        Announce(*added, *script, *bearer, nullptr);
    return ApplyAllEffects(*caster, *bearer, added->GetUniqueIdx(), *script);
}

void cSkillInfluences::CopyAuraInfluence(const cInfluenceObject& source, cBaseObject& bearer)
{
    // Radius 0 marks a switched influence that is no aura, so it has nothing to spread.
    if (source.GetAuraRadius() == 0)
        return;
    cRange reach;
    reach.SetRange(source.GetAuraRadius());
    std::vector<cBaseObject*> candidates;
    mWorld.AuraCandidates(bearer, source.GetAuraCopyType(), candidates);
    for (cBaseObject* candidate : candidates)
    {
        const cInfluenceList* list = candidate->GetInfluenceList();
        // A candidate who already has a copy of this source is skipped; otherwise each due tick
        // would try to add another one to everybody in reach.
        if (!reach.InRange(bearer.GetX(), bearer.GetY(), bearer.GetHeight(), candidate->GetX(), candidate->GetY(),
                           candidate->GetHeight()) ||
            (list != nullptr && HasAuraOf(*list, source.GetUniqueIdx())))
            continue;
        // The source's bearer goes in as the copy's caster, even if someone else cast the source.
        // CheckAuraCopy later finds him through the copy's attacker and measures the distance from
        // him.
        AddInfChildAura(bearer.GetObjectKey(), candidate->GetObjectKey(), source.GetInfluenceIdx(),
                        source.GetSkillIdx(), source.GetUniqueIdx(), source.GetAuraCopyType(), 1);
    }
}

// True means the copy has to end, so Process keeps it on false.
bool cSkillInfluences::CheckAuraCopy(const cInfluenceObject& copy, cBaseObject* bearer)
{
    const cInfluenceObject* parent = mMap.Find(copy.GetParentIdx());
    cBaseObject* source = mWorld.Find(copy.GetAttacker());
    // The copy ends with its source, with the death or absence of either side, and when they stand
    // on different maps, where comparing coordinates would mean nothing. A source that is marked
    // finished but still queued counts as gone.
    if (parent == nullptr || parent->IsFinished() || source == nullptr || source->GetStateDie() ||
        bearer == nullptr || bearer->GetStateDie() || source->GetMapIndex() != bearer->GetMapIndex())
        return true;
    cRange reach;
    // The radius is read from the parent at each check, so a change to the source's radius reaches
    // the copies already out.
    reach.SetRange(parent->GetAuraRadius());
    return reach.OutOfRange(source->GetX(), source->GetY(), source->GetHeight(), bearer->GetX(), bearer->GetY(),
                            bearer->GetHeight());
}

// Returns the unique index, by which a client can later switch the influence off, or 0 for a
// failure. There is no success roll, and an object is made even for a script NeedsObject would
// turn down, since something must remain to be switched off.
std::uint32_t cSkillInfluences::AddSwitch(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                          std::uint32_t influenceIdx, std::uint32_t skillIdx, std::uint8_t announce,
                                          bool byMode)
{
    const sInfluenceInfo* script = mWorld.Script(influenceIdx);
    if (script == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfSwitch pNewScript[%d]==NULL", influenceIdx);
        return 0;
    }
    cBaseObject* caster = mWorld.Find(casterKey);
    if (caster == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::AddInfSwitch pAttacker[%d,%d]==NULL", casterKey.type, casterKey.id);
        return 0;
    }
    cBaseObject* bearer = mWorld.Find(bearerKey);
    // The order matters: the replacement may end carried influences, so it is tried only once the
    // caster is known to be alive and the bearer to exist.
    if (caster->GetStateDie() || bearer == nullptr || !ReplaceSwitchOnBearer(*bearer, casterKey, *script, byMode))
        return 0;
    const cInfluenceObject::Setup setup{.attacker = casterKey,
                                        .target = bearerKey,
                                        .influenceIdx = influenceIdx,
                                        .skillIdx = skillIdx,
                                        .mode = eINFMODE_SWITCH};
    cInfluenceObject* added = Create(*script, setup, *bearer, *caster);
    if (added == nullptr)
        return 0;
    const std::uint32_t unique = added->GetUniqueIdx();
    if (announce == 1)
        Announce(*added, *script, *bearer, nullptr);
    return ApplyAllEffects(*caster, *bearer, unique, *script) ? unique : 0;
}

// False means refused. Each of the two passes ends at most one carried influence, so one switch
// can end two: the caster's own by overlap id, then another by replacement group. A visit returns
// nothing to go on, true to stop and allow, false to stop and refuse; reaching the end of the list
// allows.
bool cSkillInfluences::ReplaceSwitchOnBearer(cBaseObject& bearer, const ObjectKey& casterKey,
                                             const sInfluenceInfo& added, bool byMode)
{
    cInfluenceList* list = bearer.GetInfluenceList();
    if (list == nullptr)
        return true;
    // Each pass walks a copy (an erase changes the list) and logs a missing influence or record with its texts.
    const auto walk = [this, list](const char* noObject, const char* noScript, const auto& visit) {
        for (const std::uint32_t unique : std::vector<std::uint32_t>(list->Indexes()))
        {
            cInfluenceObject* have = mMap.Find(unique);
            const sInfluenceInfo* script = have != nullptr ? mWorld.Script(have->GetInfluenceIdx()) : nullptr;
            if (script == nullptr)
                cServerLog::WriteLog("%s", have == nullptr ? noObject : noScript);
            else if (const std::optional<bool> verdict = visit(*have, *script))
                return *verdict;
        }
        return true;
    };
    // The caster's own influence of the same overlap id gives way first (a paid one refuses), then the
    // replacement group decides over the whole list.
    const std::uint32_t overlap = InfluenceOverlapId(added);
    const bool passed = walk("cSkillManager::AddInfluence pHaveInfluenceObject==NULL Aura",
                             "cSkillManager::AddInfluence pHaveInfluenceScript==NULL Aura",
                             [&](cInfluenceObject& have, const sInfluenceInfo& script) -> std::optional<bool> {
                                 // Overlap id 0 matches nothing. An influence of the same id from
                                 // another caster is passed over here and left to the group pass.
                                 if (overlap == 0 || InfluenceOverlapId(script) != overlap ||
                                     !(have.GetAttacker() == casterKey))
                                     return std::nullopt;
                                 if (script.mKind == eINFKIND_PAID)
                                     return false;
                                 // `have` is destroyed by this call, so nothing may read it
                                 // afterwards. Its recalculation is left as it was set, unlike a
                                 // replacement by DecideGroupRule below.
                                 EraseSkillInfluence(bearer.GetObjectKey(), have.GetUniqueIdx());
                                 return true;
                             });
    const std::uint32_t group = InfluenceReplaceGroup(added);
    // A refusal in the first pass skips the second. This pass reads the list anew, so an influence
    // the first one erased no longer takes part.
    return passed && walk("cSkillManager::AddInfluence pHaveInfluenceObject==NULL",
                          "cSkillManager::AddInfluence pHaveInfluenceScript==NULL",
                          [&](cInfluenceObject& have, const sInfluenceInfo& script) -> std::optional<bool> {
                              // A mode's influence knows no kinds: only a higher level of its group holds; the
                              // one it ends keeps its recalculation.
                              if (byMode)
                              {
                                  if (group == 0 || InfluenceReplaceGroup(script) != group)
                                      return std::nullopt;
                                  // An equal level replaces: a new level 3 ends a carried 3 but is
                                  // refused by a 4. A totem's or an aura copy's influence differs
                                  // here, being refused at an equal level.
                                  if (InfluenceLevel(added) < InfluenceLevel(script))
                                      return false;
                                  EraseSkillInfluence(bearer.GetObjectKey(), have.GetUniqueIdx());
                                  return true;
                              }
                              switch (DecideGroupRule(script, added))
                              {
                              case eReplacement::REFUSE:
                                  return false;
                              case eReplacement::REPLACE:
                                  // ApplyAllEffects recomputes the status once the new influence
                                  // is on, if its codes ask for it, so the old one's end doesn't
                                  // need to.
                                  have.SetRecalcOnEnd(false);
                                  EraseSkillInfluence(bearer.GetObjectKey(), have.GetUniqueIdx());
                                  return true;
                              case eReplacement::NONE:
                                  break;
                              }
                              return std::nullopt;
                          });
}

// Codes 701 and 702 change hit points, 703 and 704 mana, the first of each pair by the value
// itself and the second by percent of the maximum. The sign decides between giving and taking.
// Codes outside this range do nothing here, so the caller may pass any entry.
void cSkillInfluences::OneShot(cBaseObject& caster, cBaseObject& bearer, std::uint32_t influenceIdx,
                               std::uint16_t code, std::int32_t value)
{
    if (code < 701 || code > 704)
        return;
    const bool mana = code >= 703;
    std::int64_t amount = value;
    // Code 702 with value -25 on a maximum of 2,000 gives -499.99999, cut towards zero to -499,
    // and so 499 points of damage further down.
    if (code == 702)
        amount = PercentOfMaximum(bearer.GetMaxHP(), value);
    else if (code == 704)
        amount = PercentOfMaximum(bearer.GetMaxMP(), value);
    const ObjectKey& casterKey = caster.GetObjectKey();
    if (amount > 0)
    {
        if (mana)
            bearer.MPAdd(static_cast<std::uint32_t>(amount), 1);
        else
            bearer.HPAdd(static_cast<std::uint32_t>(amount), 1, casterKey.type, casterKey.id, 0, 0);
    }
    else if (amount < 0)
    {
        if (mana)
            bearer.MPDamage(casterKey.type, casterKey.id, static_cast<std::uint32_t>(-amount), 1);
        else
            bearer.HPDamage(casterKey, static_cast<std::uint32_t>(-amount), nullptr, 0, 0);
    }
    // Sent for an amount of 0 as well. The index passed on is the script's and not a unique one,
    // since a one-shot effect may have no influence object.
    InfluenceNotice(mana ? NM_SKILL_INFLUENCE_CASTER_MP : NM_SKILL_INFLUENCE_CASTER_HP, influenceIdx,
                    bearer.GetObjectKey(), static_cast<std::int16_t>(amount));
}

// Applies one status entry. The caster is tested again for each entry, so one who dies by an entry
// of his own influence gets no further ones. False comes from a missing party or script, a dead
// caster, a refused form or a refused mount; a code without a branch here succeeds.
bool cSkillInfluences::ApplyInfluenceEffect(cBaseObject* caster, cBaseObject* bearer, std::uint32_t uniqueIdx,
                                            std::uint32_t influenceIdx, std::uint16_t code, std::int32_t value,
                                            bool* recalculate, std::uint8_t restart)
{
    const sInfluenceInfo* script = mWorld.Script(influenceIdx);
    if (caster == nullptr || bearer == nullptr || caster->GetStateDie() || script == nullptr)
        return false;
    // A restart value of 1 leaves out the one-time change of hit points or mana, so that it isn't
    // given twice. The branches below run in either case.
    if (restart != 1)
        OneShot(*caster, *bearer, influenceIdx, code, value);
    auto* monster = dynamic_cast<cMonster*>(bearer);
    // For 501 the value names the dispel group, while the highest level it can remove is this
    // influence's own. It ends one match at once, whereas 507 queues all debuffs up to that level.
    // Both work through the bearer's list, which may already hold this influence.
    if (code == 501)
        DispelInfluence(bearer->GetObjectKey(), static_cast<std::uint32_t>(value), InfluenceLevel(*script));
    else if (code == 507)
        DispelInfluenceByLevel(bearer->GetObjectKey(), InfluenceLevel(*script));
    else if (code == FEAR_CODE && monster != nullptr)
        monster->SetEscapeAction(code);
    else if (code == TAUNT_CODE && monster != nullptr && IsPlayerType(caster->GetObjectType()))
        monster->Targets().SetForcedTarget(caster->GetObjectId(), uniqueIdx);
    else if (code == MONSTER_FORM_CODE && !mWorld.TakeForm(*bearer, uniqueIdx, static_cast<std::uint32_t>(value)))
        return false;
    else if (code == VEHICLE_INFLUENCE_CODE && !mWorld.Mount(*bearer, static_cast<std::uint32_t>(value)))
        return false;
    else if (InRange(code, REVIVAL_HP_CODE, REVIVAL_MP_PERCENT_CODE))
        OfferRevival(*caster, *bearer, code, value);
    // Only noted, so the caller can recompute once after the last entry. A caller that passes null
    // takes care of the recalculation itself or goes without.
    if (recalculate != nullptr && IsRecalcCode(code))
        *recalculate = true;
    return true;
}

// Concerns dead players only; on a living bearer or a monster the codes pass without effect. A
// value of 0 offers nothing either, so the casts to unsigned below see positive values only.
void cSkillInfluences::OfferRevival(const cBaseObject& caster, cBaseObject& bearer, std::uint16_t code,
                                    std::int32_t value)
{
    // A negative amount offers nothing.
    if (!IsPlayerType(bearer.GetObjectType()) || !bearer.GetStateDie() || value <= 0)
        return;
    const auto amount = [&](std::uint32_t maximum, bool percent) {
        // Exact integer arithmetic, unlike PercentOfMaximum: 10 percent of 1,000 gives 100 here,
        // not 99. The 64-bit product keeps a large maximum from overflowing before the division.
        return percent ? static_cast<std::uint32_t>(std::uint64_t{maximum} * static_cast<std::uint32_t>(value) / 100)
                       : static_cast<std::uint32_t>(value);
    };
    if (code == REVIVAL_HP_CODE || code == REVIVAL_HP_PERCENT_CODE)
    {
        // The hit point code records the offer and then sends the player the question with the
        // caster's id. The mana codes only record an amount and send nothing, so on their own they
        // don't ask the player.
        mWorld.OfferRevival(bearer, amount(bearer.GetMaxHP(), code == REVIVAL_HP_PERCENT_CODE));
        const MsgRevivalOffer offer{{NM_SKILL, NM_SKILL_REVIVAL}, caster.GetObjectId()};
        mWorld.SendTo(bearer, &offer, sizeof offer);
    }
    else if (code == REVIVAL_MP_CODE || code == REVIVAL_MP_PERCENT_CODE)
        mWorld.OfferRevivalMana(bearer, amount(bearer.GetMaxMP(), code == REVIVAL_MP_PERCENT_CODE));
}

// Ends one influence at once. The order matters: the bearer's list lets go first, while the object
// can still be looked up in the map, then forms, mounts and forced targets are undone from the
// script, then the object is destroyed, and the status is recomputed last. A missing bearer or
// object skips only the steps that need it.
void cSkillInfluences::EraseSkillInfluence(const ObjectKey& bearerKey, std::uint32_t uniqueIdx)
{
    cBaseObject* bearer = mWorld.Find(bearerKey);
    cInfluenceObject* influence = mMap.Find(uniqueIdx);
    if (bearer != nullptr)
        bearer->EraseSkillInfluence(uniqueIdx);
    bool recalculate = false;
    if (influence != nullptr)
    {
        // The totem is told even when the bearer is gone, since it knows him by his key.
        if (influence->GetInfluenceKind() == eINFMODE_TOTEM && influence->GetParentIdx() != 0)
            mWorld.TotemForget(influence->GetParentIdx(), bearerKey);
        // Copied out now, because the object no longer exists when the recalculation is due.
        recalculate = influence->GetRecalcOnEnd();
        if (bearer != nullptr)
        {
            // Without its script the influence can't have its form, mount or forced target undone,
            // but the end message and the removal still follow.
            const sInfluenceInfo* script = mWorld.Script(influence->GetInfluenceIdx());
            if (script == nullptr)
                cServerLog::WriteLog("cPlayer::EraseSkillInfluence SKILLSCRIPT->GetInfluenceInfo[%d,%d](%d) == NULL",
                                       bearerKey.type, bearerKey.id, influence->GetInfluenceIdx());
            else if (auto* monster = dynamic_cast<cMonster*>(bearer))
            {
                if (InfluenceHasCode(*script, TAUNT_CODE))
                    monster->Targets().ClearForcedTarget();
            }
            else
            {
                if (InfluenceHasCode(*script, MONSTER_FORM_CODE))
                    mWorld.EndForm(*bearer, uniqueIdx);
                if (InfluenceHasCode(*script, VEHICLE_INFLUENCE_CODE))
                    mWorld.Dismount(*bearer);
            }
            // On by default for the callers here except a quiet DeleteAll, which turns the message
            // off beforehand.
            if (influence->GetNotifyOnEnd())
            {
                const MsgInfluenceUnique message{{NM_SKILL, NM_SKILL_INFLUENCE_END}, uniqueIdx};
                mWorld.SendAround(*bearer, &message, sizeof message);
            }
        }
    }
    // From here on `influence` points to nothing. The recalculation must come after this line, so
    // that the ended influence no longer counts in the status.
    mMap.Erase(uniqueIdx);
    if (bearer != nullptr && recalculate)
        bearer->CalcStatus();
}

// Gives the first match in list order, or 0 for none. One that is marked finished but still waits
// in the queue is found as well.
std::uint32_t cSkillInfluences::FindByCode(const ObjectKey& key, std::uint16_t code)
{
    cBaseObject* object = mWorld.Find(key);
    const cInfluenceList* list = object != nullptr ? object->GetInfluenceList() : nullptr;
    if (list == nullptr)
        return 0;
    for (const std::uint32_t unique : list->Indexes())
    {
        const cInfluenceObject* influence = mMap.Find(unique);
        const sInfluenceInfo* script = influence != nullptr ? mWorld.Script(influence->GetInfluenceIdx()) : nullptr;
        if (script != nullptr && InfluenceHasCode(*script, code))
            return unique;
    }
    return 0;
}

// The mark stops the ticking at once, while the bearer's list, the form and the status stay as
// they are until Process drains the queue. Queueing an index twice does no harm: the second time
// it is no longer found.
void cSkillInfluences::DeleteInfluence(std::uint32_t uniqueIdx)
{
    if (cInfluenceObject* influence = mMap.Find(uniqueIdx))
        influence->SetFinished();
    mDeleteInfluenceAry.push_back(uniqueIdx);
}

// The common walk behind the switch-offs and dispels. Without `all` it stops after the first
// match; `deferred` queues the matches for Process instead of erasing them here. The match is
// called with existing objects only, which may already be marked finished.
template <class Match>
void cSkillInfluences::RemoveMatching(const ObjectKey& key, bool all, bool deferred, Match match)
{
    cBaseObject* object = mWorld.Find(key);
    cInfluenceList* list = object != nullptr ? object->GetInfluenceList() : nullptr;
    if (list == nullptr)
        return;
    // An erase changes the list: the walk reads a copy.
    const std::vector<std::uint32_t> indexes = list->Indexes();
    for (const std::uint32_t unique : indexes)
    {
        cInfluenceObject* influence = mMap.Find(unique);
        if (influence == nullptr || !match(*influence))
            continue;
        if (deferred)
            DeleteInfluence(unique);
        else
            EraseSkillInfluence(key, unique);
        if (!all)
            return;
    }
}

// Ends the first influence with this script index only, so a player who carries two of them needs
// two calls.
void cSkillInfluences::InfluenceOff(std::uint32_t playerId, std::uint32_t influenceIdx)
{
    const ObjectKey key{eOBJECTTYPE_PLAYER, playerId};
    RemoveMatching(key, false, false, [&](const cInfluenceObject& i) {
        return i.GetInfluenceIdx() == influenceIdx && i.GetTarget() == key;
    });
}

// The mode is part of the test, because a timed influence from the same skill must not end when
// its aura is switched off.
void cSkillInfluences::AuraInfluenceOff(std::uint32_t playerId, std::uint32_t skillIdx)
{
    const ObjectKey key{eOBJECTTYPE_PLAYER, playerId};
    RemoveMatching(key, false, false, [&](const cInfluenceObject& i) {
        return i.GetSkillIdx() == skillIdx && i.GetInfluenceKind() == eINFMODE_SWITCH && i.GetTarget() == key;
    });
}

// Ends the first switched influence that came from a skill, one for each call. Those of a mode
// have skill index 0 and stay.
void cSkillInfluences::SwitchInfAllOff(std::uint32_t playerId)
{
    RemoveMatching(ObjectKey{eOBJECTTYPE_PLAYER, playerId}, false, false, [](const cInfluenceObject& i) {
        return i.GetInfluenceKind() == eINFMODE_SWITCH && i.GetSkillIdx() != 0;
    });
}

void cSkillInfluences::DeleteInfluenceClassIdx(const ObjectKey& object, std::uint32_t influenceIdx)
{
    RemoveMatching(object, true, true,
                   [&](const cInfluenceObject& i) { return i.GetInfluenceIdx() == influenceIdx; });
}

// Removes one influence at once, the first of the group whose level isn't above the given one:
// level 3 takes a 2 or a 3 and leaves a 4.
void cSkillInfluences::DispelInfluence(const ObjectKey& object, std::uint32_t group, std::uint32_t level)
{
    RemoveMatching(object, false, false, [&](const cInfluenceObject& i) {
        const sInfluenceInfo* s = mWorld.Script(i.GetInfluenceIdx());
        return s != nullptr && InfluenceDispelGroup(*s) == group && InfluenceLevel(*s) <= level;
    });
}

// Takes debuffs only, all of them up to the level, and through the queue, so they still stand when
// the call returns.
void cSkillInfluences::DispelInfluenceByLevel(const ObjectKey& object, std::uint32_t level)
{
    RemoveMatching(object, true, true, [&](const cInfluenceObject& i) {
        const sInfluenceInfo* s = mWorld.Script(i.GetInfluenceIdx());
        return s != nullptr && s->mKind == eINFKIND_DEBUFF && InfluenceLevel(*s) <= level;
    });
}

void cSkillInfluences::DispelInfluenceByGroup(const ObjectKey& object, std::uint32_t group)
{
    RemoveMatching(object, true, true, [&](const cInfluenceObject& i) {
        const sInfluenceInfo* s = mWorld.Script(i.GetInfluenceIdx());
        return s != nullptr && InfluenceDispelGroup(*s) == group;
    });
}

// Kind and code must both fit: a buff with the same status code stays when debuffs are meant.
void cSkillInfluences::DispelInfluenceByStatus(const ObjectKey& object, std::uint8_t kind, std::uint16_t code)
{
    RemoveMatching(object, true, true, [&](const cInfluenceObject& i) {
        const sInfluenceInfo* s = mWorld.Script(i.GetInfluenceIdx());
        return s != nullptr && s->mKind == kind && InfluenceHasCode(*s, code);
    });
}

// Ends an influence at its bearer's request. The index comes from the client, so the object, its
// owner and its script are each checked before anything changes, and a refusal leaves everything
// as it was.
void cSkillInfluences::ClientDeleteInfluenceObject(std::uint32_t playerId, std::uint32_t uniqueIdx)
{
    const cInfluenceObject* influence = mMap.Find(uniqueIdx);
    if (influence == nullptr)
        return;
    const ObjectKey key{eOBJECTTYPE_PLAYER, playerId};
    // Unique indexes are shared by all bearers, so without this test a player could end somebody
    // else's influence.
    if (!(influence->GetTarget() == key))
    {
        cServerLog::WriteLog("ClientDeleteInfluenceObject Hack");
        return;
    }
    const sInfluenceInfo* script = mWorld.Script(influence->GetInfluenceIdx());
    if (script == nullptr)
    {
        cServerLog::WriteLog("ClientDeleteInfluenceObject GetInfluenceInfo[%d]", influence->GetInfluenceIdx());
        return;
    }
    // The worn title's influence lasts as long as the title: only a change of title ends it.
    const cBaseObject* player = mWorld.Find(key);
    // Turned down without a log entry: debuffs, which the bearer may not shed himself, dispel
    // group 501, and the worn title's influence.
    if (script->mKind == eINFKIND_DEBUFF || InfluenceDispelGroup(*script) == 501 || player == nullptr ||
        player->GetTitleInfluence() == uniqueIdx)
        return;
    // Logged first, because the erase destroys the object the log reads.
    if (script->mKind == eINFKIND_PAID && mSaves != nullptr)
        mSaves->LogRemoved(playerId, *influence, *script);
    EraseSkillInfluence(key, uniqueIdx);
}

// True only if the influence was erased. The skill index must agree with the one the object
// carries, and only a switched influence may go this way, so a client can't use it to drop a timed
// one or an aura copy.
bool cSkillInfluences::ClientAuraInfluenceOff(std::uint32_t playerId, std::uint32_t uniqueIdx,
                                              std::uint32_t skillIdx)
{
    const cInfluenceObject* influence = mMap.Find(uniqueIdx);
    if (influence == nullptr)
        return false;
    if (influence->GetSkillIdx() != skillIdx)
    {
        cServerLog::WriteLog("ClientAuraInfluenceOff skillClassIdx ERROR [%d,%d,%d]", playerId, uniqueIdx, skillIdx);
        return false;
    }
    if (influence->GetInfluenceKind() != eINFMODE_SWITCH)
        return false;
    const ObjectKey key{eOBJECTTYPE_PLAYER, playerId};
    if (!(influence->GetTarget() == key))
    {
        cServerLog::WriteLog("ClientAuraInfluenceOff Hack? player[%d,%d,%d]", playerId, uniqueIdx, skillIdx);
        return false;
    }
    if (mWorld.Find(key) == nullptr)
        return false;
    EraseSkillInfluence(key, uniqueIdx);
    return true;
}

bool cSkillInfluences::File(cInfluenceList& list, const cInfluenceObject& influence, std::uint32_t ownerId)
{
    return list.Add(influence, mWorld.Script(influence.GetInfluenceIdx()), mMap, ownerId);
}

// An object or script that can't be found is handed on as null, so the list is asked to erase the
// index even then.
void cSkillInfluences::Unfile(cInfluenceList& list, std::uint32_t uniqueIdx, std::uint32_t ownerId)
{
    const cInfluenceObject* influence = mMap.Find(uniqueIdx);
    list.Erase(uniqueIdx, influence, influence != nullptr ? mWorld.Script(influence->GetInfluenceIdx()) : nullptr,
               mMap, ownerId);
}

// Only queues, so the list stays unchanged during the walk and needs no copy. The influences go
// when Process next drains the queue.
void cSkillInfluences::DeleteAll(const cInfluenceList& list, bool quiet)
{
    for (const std::uint32_t unique : list.Indexes())
    {
        if (cInfluenceObject* influence = mMap.Find(unique); influence != nullptr && quiet)
        {
            // Both flags are read by EraseSkillInfluence later on, so they must be set while the
            // object is still in the map.
            influence->SetNotifyOnEnd(false);
            influence->SetRecalcOnEnd(false);
        }
        DeleteInfluence(unique);
    }
}

// A copy that is finished but still queued counts too, so the bearer gets a new one only after the
// old one is gone.
bool cSkillInfluences::HasAuraOf(const cInfluenceList& list, std::uint32_t parent) const
{
    for (const std::uint32_t unique : list.Indexes())
    {
        const cInfluenceObject* influence = mMap.Find(unique);
        if (influence == nullptr)
            cServerLog::WriteLog("cSkillManager::IsParentEqual pHaveInfluenceObject==NULL Aura");
        // The copies carry their source's index; a source itself has none, so only a copy can match.
        else if (influence->GetInfluenceKind() == eINFMODE_AURACOPY && influence->GetParentIdx() == parent)
            return true;
    }
    return false;
}

// Runs one tick in two phases: every influence first, then the queue of ended ones. mNow is set
// before either, because influences added during the tick start from it.
void cSkillInfluences::Process(std::uint32_t now)
{
    mNow = now;
    // A tick may add influences (an action trigger at a death): the walk reads the indexes first.
    std::vector<std::uint32_t> indexes;
    indexes.reserve(mMap.Size());
    mMap.ForEach([&indexes](const cInfluenceObject& i) { indexes.push_back(i.GetUniqueIdx()); });
    // Influences added during the walk aren't among the indexes and get their first tick next
    // time. Each index is looked up again, since an earlier tick may have erased its object.
    for (const std::uint32_t unique : indexes)
    {
        cInfluenceObject* influence = mMap.Find(unique);
        if (influence == nullptr || influence->IsFinished())
            continue;
        const sInfluenceInfo* script = mWorld.Script(influence->GetInfluenceIdx());
        cBaseObject* bearer = mWorld.Find(influence->GetTarget());
        // An influence whose script is gone can't be ticked and ends. The bearer and the attacker
        // may both be null here; the influence object decides what that means, and the mode checks
        // below run only if it wants to stay.
        bool keep = script != nullptr &&
                    influence->Process(*script, now, bearer, mWorld.Find(influence->GetAttacker()), *this);
        // A totem's effect lasts while its totem stands and holds the bearer; an aura source spreads to those who
        // come into its reach, and its copies last while they stay there.
        if (keep && influence->GetInfluenceKind() == eINFMODE_TOTEM && influence->CheckDue(now))
            keep = bearer != nullptr && influence->GetParentIdx() != 0 &&
                   mWorld.TotemHolds(influence->GetParentIdx(), *bearer);
        else if (keep && influence->GetInfluenceKind() == eINFMODE_SWITCH && bearer != nullptr &&
                 influence->CheckDue(now))
            CopyAuraInfluence(*influence, *bearer);
        else if (keep && influence->GetInfluenceKind() == eINFMODE_AURACOPY && influence->CheckDue(now))
            keep = !CheckAuraCopy(*influence, bearer);
        // Queued rather than erased, so the object and the bearer's list stay in place until the
        // walk is over.
        if (!keep)
            DeleteInfluence(unique);
    }
    // Repeated until nothing is left, since an erase may queue further influences; those still end
    // within this tick.
    while (!mDeleteInfluenceAry.empty())
    {
        std::vector<std::uint32_t> queued;
        // The swap leaves the member empty, so anything queued during the erases goes there and
        // not into the vector being walked.
        queued.swap(mDeleteInfluenceAry);
        for (const std::uint32_t unique : queued)
        {
            // An influence ended at once after it was queued gave its index back, and a new one may have drawn it
            // since: only the finished one the queue meant goes.
            const cInfluenceObject* influence = mMap.Find(unique);
            if (influence != nullptr && influence->IsFinished())
                EraseSkillInfluence(influence->GetTarget(), unique);
        }
    }
}

bool cSkillInfluences::DuelLastAttack(const ObjectKey& attacker, cBaseObject& bearer, std::uint32_t damage,
                                      std::uint32_t& taken)
{
    // Without a duel service the answer is false and `taken` keeps the caller's value.
    cDuelPort* duels = DUELPORT;
    return duels != nullptr && duels->DuelLastAttack(attacker, bearer.GetObjectKey(), damage, taken);
}

void cSkillInfluences::InfluenceNotice(std::uint8_t protocol, std::uint32_t uniqueIdx, const ObjectKey& object,
                                       std::int16_t amount)
{
    cBaseObject* target = mWorld.Find(object);
    if (target == nullptr)
        return;
    const MsgInfluenceValue message{{NM_SKILL, protocol}, uniqueIdx, object, amount};
    mWorld.SendAround(*target, &message, sizeof message);
}

// One of the two time fields is filled and the other is 0: real-time influences send the second
// they end, the others their remaining time.
InfluenceListEntry cSkillInfluences::ListEntry(const cInfluenceObject& influence, const sInfluenceInfo& script) const
{
    InfluenceListEntry entry{};
    entry.uniqueIdx = influence.GetUniqueIdx();
    entry.influenceIdx = influence.GetInfluenceIdx();
    entry.skillIdx = influence.GetInfluenceKind() == eINFMODE_SWITCH ? influence.GetSkillIdx() : 0;
    entry.dieDelete = InfluenceDieRule(script);
    entry.realTime = influence.IsRealTime() ? 1 : 0;
    entry.remainTime = influence.IsRealTime() ? 0 : influence.GetRemainTime();
    entry.endTime = influence.IsRealTime() ? TimestampSeconds(influence.GetEndDate()) : 0;
    return entry;
}

void cSkillInfluences::SendMsgInfluenceToPlayer(cBaseObject& player)
{
    const cInfluenceList* list = player.GetInfluenceList();
    if (list == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::SendMsgInfluenceToPlayer pInfluenceSet==NULL");
        return;
    }
    // Each message starts with three bytes: the category, the protocol and the count, which is
    // raised at index 2 with every entry appended.
    std::vector<std::uint8_t> plain{NM_SKILL, NM_SKILL_INFLUENCE_LIST, 0};
    std::vector<std::uint8_t> guarded{NM_SKILL, NM_SKILL_INFLUENCE_GUARD_LIST, 0};
    for (const std::uint32_t unique : list->Indexes())
    {
        const cInfluenceObject* influence = mMap.Find(unique);
        const sInfluenceInfo* script = influence != nullptr ? mWorld.Script(influence->GetInfluenceIdx()) : nullptr;
        if (script == nullptr)
        {
            cServerLog::WriteLog("cSkillManager::SendMsgInfluenceToPlayer pInfluenceObject[%d]==NULL", unique);
            continue;
        }
        const InfluenceListEntry entry = ListEntry(*influence, *script);
        if (influence->GetGuardType() != eINFGUARDTYPE_NONE)
        {
            // A full guard list drops only further guarded influences; the walk goes on, because
            // the plain list may still have room.
            if (guarded[2] == LIST_LIMIT)
                continue;
            Append(guarded, InfluenceGuardListEntry{entry, influence->GetGuardCount(), influence->GetGuardValue()});
            ++guarded[2];
        }
        else if (plain[2] < LIST_LIMIT)
        {
            Append(plain, entry);
            ++plain[2];
        }
    }
    // Both go out even with a count of 0, so the player also learns that a list is empty.
    mWorld.SendTo(player, plain.data(), static_cast<std::uint32_t>(plain.size()));
    mWorld.SendTo(player, guarded.data(), static_cast<std::uint32_t>(guarded.size()));
}

// Builds the list of one player's influences once and sends the same bytes to each viewer.
void cSkillInfluences::SendAddSynMsgInfluenceToPlayer(std::span<const cBaseObject* const> viewers,
                                                      std::uint32_t seenPlayerId)
{
    cBaseObject* seen = mWorld.Find(ObjectKey{eOBJECTTYPE_PLAYER, seenPlayerId});
    if (seen == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::SendAddSynMsgInfluenceToPlayer pPlayer[%d]==NULL", seenPlayerId);
        return;
    }
    const cInfluenceList* list = seen->GetInfluenceList();
    if (list == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::SendAddSynMsgInfluenceToPlayer pInfluenceSet==NULL");
        return;
    }
    MsgInfluenceSightHead head{{NM_SKILL, NM_SKILL_INFLUENCE_SIGHT_LIST}, seen->GetObjectKey(), 0};
    // Leaves zeroed room for the head, whose count is known only after the walk; it is copied in
    // before sending.
    std::vector<std::uint8_t> message(sizeof head);
    const std::int64_t nowSeconds = static_cast<std::int64_t>(std::time(nullptr));
    for (const std::uint32_t unique : list->Indexes())
    {
        const cInfluenceObject* influence = mMap.Find(unique);
        const sInfluenceInfo* script = influence != nullptr ? mWorld.Script(influence->GetInfluenceIdx()) : nullptr;
        if (script == nullptr)
        {
            cServerLog::WriteLog("cSkillManager::SendAddSynMsgInfluenceToPlayer pInfluenceObject[%d]==NULL", unique);
            continue;
        }
        InfluenceListEntry entry = ListEntry(*influence, *script);
        entry.skillIdx = 0;
        // Others see the time left as of the last tick, worked out here instead of the stored
        // value that ListEntry took.
        if (!influence->IsRealTime())
            entry.remainTime = influence->RemainingAt(mNow);
        // A timed influence that has run out may still wait for Process to remove it, and viewers
        // shouldn't be shown it. With real time, an end at second 1,000 is dropped at 1,001 but
        // still listed at 1,000. Switched, totem and copied influences are listed even with no
        // time left.
        if (influence->GetInfluenceKind() == eINFMODE_TIMED &&
            (influence->IsRealTime() ? entry.endTime < nowSeconds : entry.remainTime == 0))
            continue;
        // With a single list there is nothing more to gather once it is full, so the walk ends
        // here.
        if (head.count == LIST_LIMIT)
            break;
        Append(message, entry);
        ++head.count;
    }
    std::memcpy(message.data(), &head, sizeof head);
    mWorld.SendToEach(viewers, message.data(), static_cast<std::uint32_t>(message.size()));
}

// Destroys all influences without end messages, recalculation or any change to the bearers' lists.
// Indexes still held there find nothing afterwards, and the queue is emptied with the map so that
// none of them is looked up again by Process.
void cSkillInfluences::ReleaseAll()
{
    mMap.Clear();
    mDeleteInfluenceAry.clear();
}
