// A monster's take-damage records, threat and target.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectLookup.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The threat bonus is the player's status 25.
constexpr std::uint32_t STATUS_THREAT = 25;
// A new attacker takes the target with at least this share of the target's threat.
constexpr double TARGET_SWITCH_FACTOR = 1.1;
// The combat anchor follows the monster this far when another player keeps it in the fight.
constexpr float ANCHOR_STEP = 5.0f;

// Adds the flat bonus and the percentage of the base threat, then cuts the fraction. Threat 200
// with flat 10 and 50 percent gives 10 + 200 + 100 = 310.
std::int32_t ThreatWithBonus(const cBaseObject* player, std::int32_t threat)
{
    const cPlayerPort* players = PLAYERPORT;
    if (player == nullptr || players == nullptr)
        return threat;
    const float flat = players->StatusPlus(*player, STATUS_THREAT);
    const float percent = players->StatusPer(*player, STATUS_THREAT);
    // Without a bonus the integer is returned untouched; going through float would round values
    // above 2^24.
    if (flat == 0.0f && percent == 0.0f)
        return threat;
    const float t = static_cast<float>(threat);
    return static_cast<std::int32_t>(flat + t + t * percent / 100.0f);
}

// A null player or a missing player port counts as not alive, so a caller that got true may use
// both.
bool IsAlive(const cBaseObject* player)
{
    const cPlayerPort* players = PLAYERPORT;
    return player != nullptr && players != nullptr && players->State(*player) != eOBJECT_STATE_DIE;
}
} // namespace

// The records belong to the pool, so they are handed back one by one; the loop relies on Remove()
// moving the head on.
cMonsterTargets::~cMonsterTargets()
{
    if (cTakeDamagePool* pool = TAKEDAMAGEPOOL)
        while (mTakeDamageMap.head != nullptr)
            pool->Remove(mTakeDamageMap, static_cast<TakeDamageRecord*>(mTakeDamageMap.head)->key);
}

TakeDamageRecord* cMonsterTargets::FindRecord(std::uint32_t playerId) const
{
    const cTakeDamagePool* pool = TAKEDAMAGEPOOL;
    return pool != nullptr ? pool->Find(mTakeDamageMap, playerId) : nullptr;
}

// -1 means no record, which keeps it apart from a record whose threat is 0, as ForgetAttacker()
// leaves it. The 64-bit result holds the whole unsigned range beside that mark.
std::int64_t cMonsterTargets::GetThreat(std::uint32_t playerId) const
{
    const TakeDamageRecord* record = FindRecord(playerId);
    return record != nullptr ? static_cast<std::int64_t>(record->threat) : -1;
}

std::uint32_t cMonsterTargets::GetTakeDamage(std::uint32_t playerId) const
{
    const TakeDamageRecord* record = FindRecord(playerId);
    return record != nullptr ? record->damage : 0;
}

// Finds a player that the grid knows and that is in view of this monster. The life check applies
// for aliveOnly equal to 1; with 0 a dead player is returned too.
cBaseObject* cMonster::FindPlayerAround(std::uint32_t playerId, std::uint8_t aliveOnly)
{
    cGridManager* grid = GRIDMANAGER;
    cBaseObject* object = grid != nullptr ? grid->GetPlayer(playerId) : nullptr;
    if (object == nullptr || !grid->IsInView(this, object))
        return nullptr;
    return aliveOnly == 1 && !IsAlive(object) ? nullptr : object;
}

void cMonster::AddTakeDamage(ObjectKey attacker, std::uint32_t damage, std::uint32_t threat, std::uint8_t kind)
{
    mTargets.AddTakeDamage(attacker, damage, threat, kind);
}

cBaseObject* cMonster::GetTarget()
{
    return mTargets.GetTarget();
}

bool cMonster::SetTarget(std::uint8_t type, std::uint32_t id)
{
    return mTargets.SetTarget(type, id);
}

bool cMonsterTargets::IsAliveAround(std::uint32_t playerId)
{
    return mMonster.FindPlayerAround(playerId, 1) != nullptr;
}

// The threat is reinterpreted as signed, so 0xFFFFFFFF arrives as -1 and lowers the threat.
void cMonsterTargets::AddTakeDamage(ObjectKey attacker, std::uint32_t damage, std::uint32_t threat, std::uint8_t kind)
{
    AddTakeDamageSigned(attacker, damage, static_cast<std::int32_t>(threat), kind);
}

// Registers an attack in stages: resolve the attacker to a player, renew the combat timer and
// anchor, work out damage and threat by kind, update or add the record, then decide on the target.
// The early returns matter, because SetAction() and EnterCombat() at the end are reached just when
// a taunt or the choice without a target has set one.
void cMonsterTargets::AddTakeDamageSigned(ObjectKey attacker, std::uint32_t damage, std::int32_t threat,
                                          std::uint8_t kind)
{
    cObjectManager* objects = OBJECTMANAGER;
    if (objects == nullptr)
        return;
    std::uint32_t attackerId = 0;
    if (attacker.type == eOBJECTTYPE_TOTEM)
    {
        // A totem's damage and threat are credited to the player who owns it; a totem with another
        // owner is ignored.
        const auto* totem = static_cast<cTotem*>(objects->GetObject(eOBJECTTYPE_TOTEM, attacker.id));
        if (totem == nullptr || totem->GetOwnerKey().type != eOBJECTTYPE_PLAYER)
            return;
        attackerId = totem->GetOwnerKey().id;
    }
    else if (attacker.type == eOBJECTTYPE_PLAYER)
        attackerId = attacker.id;
    else
        return;
    cBaseObject* player = objects->GetObject(eOBJECTTYPE_PLAYER, attackerId);
    cPlayerPort* players = PLAYERPORT;
    if (player == nullptr || players == nullptr)
        return;

    // Renewed before the kind is checked, so an attack of a kind that records nothing still
    // prolongs the fight.
    mMonster.mMovement.mCombatTimeout =
        MonsterNow() + (mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mCombatTime : 0);
    mMonster.mMovement.mCombatAnchor = {mMonster.GetX(), mMonster.GetY()};
    if (kind < eTAKEDAMAGE_HIT || kind > eTAKEDAMAGE_THREAT || kind == eTAKEDAMAGE_NONE)
        return;
    // Kept from the first hit on; later hits do not replace it. The party is read at that moment
    // and is 0 if the attacker is out of view.
    if (kind == eTAKEDAMAGE_HIT && mFirstAttacker == 0)
    {
        mFirstAttacker = attackerId;
        const cBaseObject* around = mMonster.FindPlayerAround(attackerId, 0);
        mFirstAttackerParty = around != nullptr ? players->PartyIdx(*around) : 0;
    }
    // What the record receives depends on the kind. With threat 10, damage 100 and no bonus, a hit
    // adds 100 damage and 110 threat, while a half kind adds no damage and 60 threat. The raw half
    // and the taunt leave out the player's threat bonus, and a pure threat kind passes the threat
    // through unchanged.
    std::uint32_t hitDamage = 0;
    std::int32_t hitThreat = threat;
    switch (kind)
    {
    case eTAKEDAMAGE_HIT:
        hitDamage = damage;
        hitThreat = ThreatWithBonus(player, threat + static_cast<std::int32_t>(damage));
        break;
    case eTAKEDAMAGE_HALF:
        hitThreat = ThreatWithBonus(player, threat + static_cast<std::int32_t>(damage * 0.5));
        break;
    case eTAKEDAMAGE_HALF_RAW:
        hitThreat = threat + static_cast<std::int32_t>(damage * 0.5);
        break;
    case eTAKEDAMAGE_TAUNT:
        hitDamage = damage;
        hitThreat = threat + static_cast<std::int32_t>(damage);
        break;
    default:
        break;
    }

    bool recorded = false;
    if (TakeDamageRecord* record = FindRecord(attackerId))
    {
        record->damage += hitDamage;
        if (hitThreat < 0)
        {
            // Widened before negation because the lowest 32-bit value has no positive counterpart.
            // The threat stops at 0 instead of wrapping: 50 lowered by 80 becomes 0.
            const auto lower = static_cast<std::uint32_t>(-static_cast<std::int64_t>(hitThreat));
            record->threat = record->threat > lower ? record->threat - lower : 0;
        }
        else
            record->threat += static_cast<std::uint32_t>(hitThreat);
        // The hit restarts the idle time, and the mark keeps DecayThreat() from adding time that
        // was put aside before the hit. A quiet time of 0 makes the next DecayThreat() walk the
        // records.
        record->idleTime = 0;
        record->hit = 1;
        mThreatQuietMs = 0;
        recorded = true;
    }
    else if (cTakeDamagePool* pool = TAKEDAMAGEPOOL)
    {
        // The new record ages only from this frame on.
        AgeThreatRecords();
        mThreatQuietMs = 0;
        if (pool->Add(mTakeDamageMap, attackerId, hitDamage, hitThreat) != nullptr)
        {
            recorded = true;
            // The player keeps a list of monsters it has threat with; ClearTakeDamage() takes this
            // entry out again.
            players->AddThreatMonster(*player, mMonster.GetObjectId());
        }
    }

    // A dead monster still has the damage and threat recorded above, but no longer picks a target.
    if (mMonster.GetStateDie())
        return;
    // A taunt takes the target at once, whatever the threats are, unless SetTarget() refuses the
    // player.
    if (kind == eTAKEDAMAGE_TAUNT)
    {
        if (!SetTarget(eOBJECTTYPE_PLAYER, attackerId))
            return;
    }
    else if (GetTarget() != nullptr && hitThreat >= 0)
    {
        const TakeDamageRecord* targetRecord = FindRecord(mMonster.GetTargetKey()->id);
        // The current target may have no record, for example when it is not a player. There is
        // then no threat to compare with, so a living attacker in view takes over.
        if (targetRecord == nullptr)
        {
            cServerLog::WriteLog("cMonster::AddTakeDamage per == 0[%d]",
                                   static_cast<int>(mMonster.GetTargetKey()->id));
            if (IsAliveAround(attackerId))
                SetTarget(eOBJECTTYPE_PLAYER, attackerId);
            return;
        }
        // A forced target is not given up for threat, and an attacker the pool could not record
        // has nothing to compare.
        if (mForcedTarget != 0 || !recorded)
            return;
        const TakeDamageRecord* own = FindRecord(attackerId);
        // With 1000 threat on the target an attacker needs 1100. The fraction is cut, so 15 asks
        // for 16.
        const auto needed = static_cast<std::uint32_t>(targetRecord->threat * TARGET_SWITCH_FACTOR);
        if (own != nullptr && own->threat >= needed && IsAliveAround(attackerId))
            SetTarget(eOBJECTTYPE_PLAYER, attackerId);
        return;
    }
    else
    {
        if (mForcedTarget != 0 && IsAliveAround(mForcedTarget))
            SetTarget(eOBJECTTYPE_PLAYER, mForcedTarget);
        std::uint32_t chosen = 0;
        // Looks for living players in view with threat left; the last one in list order stays in
        // chosen, and 0 means there was none.
        for (PerNode* node = mTakeDamageMap.head; node != nullptr; node = node->next)
        {
            const auto* record = static_cast<const TakeDamageRecord*>(node);
            if (record->threat > 0 && IsAliveAround(record->key))
                chosen = record->key;
        }
        // Without a recorded candidate the attacker itself is tried. If SetTarget() refuses, there
        // is nobody to fight: the records are dropped and the monster is asked to go home.
        if (!SetTarget(eOBJECTTYPE_PLAYER, chosen != 0 ? chosen : attackerId))
        {
            ClearTakeDamage();
            ResetCombat();
            return;
        }
    }
    mMonster.SetAction(&mMonster.mActionAttack);
    mMonster.EnterCombat();
}

// Uses the taunt kind with no damage, so the player becomes the target without gaining damage
// credit. The action and combat entry are repeated here because the call above can return before
// reaching them.
void cMonsterTargets::AddAggro(ObjectKey attacker, std::int32_t threat)
{
    AddTakeDamageSigned(attacker, 0, threat, eTAKEDAMAGE_TAUNT);
    if (!mMonster.GetStateDie())
    {
        mMonster.SetAction(&mMonster.mActionAttack);
        mMonster.EnterCombat();
    }
}

void cMonsterTargets::AddTakeDamagePer(ObjectKey attacker, std::uint32_t percent, std::uint8_t kind)
{
    const TakeDamageRecord* record = FindRecord(attacker.id);
    // The product is formed in 64 bits so that a large threat does not overflow. With 200 threat
    // and 25 percent, 50 is added; without a record it is 0, and the call still renews the combat
    // timer.
    const std::int32_t threat =
        record != nullptr ? static_cast<std::int32_t>(std::uint64_t{record->threat} * percent / 100) : 0;
    AddTakeDamageSigned(attacker, 0, threat, kind);
}

// Exchanges the threat of two players through the normal registration, so the target is judged
// again after each step. With A at 500 and B at 300, both drop to 1 and then gain the other's
// value: A ends at 301 and B at 501. If just one has a record, that one stays at 1 and the other
// is given its threat.
void cMonsterTargets::SwapThreat(std::uint32_t playerA, std::uint32_t playerB)
{
    TakeDamageRecord* a = FindRecord(playerA);
    TakeDamageRecord* b = FindRecord(playerB);
    // Both values are copied first, because the records are overwritten before the values are
    // used. -1 stands for no record.
    const std::int64_t threatA = a != nullptr ? a->threat : -1;
    const std::int64_t threatB = b != nullptr ? b->threat : -1;
    if (a != nullptr)
        a->threat = 1;
    if (b != nullptr)
        b->threat = 1;
    if (a != nullptr && b != nullptr)
    {
        AddTakeDamageSigned({eOBJECTTYPE_PLAYER, playerA}, 0, static_cast<std::int32_t>(threatB), eTAKEDAMAGE_THREAT);
        AddTakeDamageSigned({eOBJECTTYPE_PLAYER, playerB}, 0, static_cast<std::int32_t>(threatA), eTAKEDAMAGE_THREAT);
    }
    else if (a != nullptr)
        AddTakeDamageSigned({eOBJECTTYPE_PLAYER, playerB}, 0, static_cast<std::int32_t>(threatA), eTAKEDAMAGE_THREAT);
    else if (b != nullptr)
        AddTakeDamageSigned({eOBJECTTYPE_PLAYER, playerA}, 0, static_cast<std::int32_t>(threatB), eTAKEDAMAGE_THREAT);
}

// Takes out the record alone; the target key stays as it is, even if it names this player.
void cMonsterTargets::EraseTakeDamage(std::uint32_t playerId)
{
    if (cTakeDamagePool* pool = TAKEDAMAGEPOOL)
        pool->Remove(mTakeDamageMap, playerId);
}

// The threat goes to 0 but the record stays, so the damage dealt can still be read. If the player
// was the target, SelectNextTarget() looks for another one, and a set mDeathMonster prevents that.
void cMonsterTargets::ForgetAttacker(std::uint32_t playerId)
{
    if (TakeDamageRecord* record = FindRecord(playerId))
        record->threat = 0;
    if (mMonster.GetTargetKey()->id == playerId && IsPlayerType(mMonster.GetTargetKey()->type) &&
        mMonster.mDeathMonster == 0)
        SelectNextTarget();
}

// Lowers the threat of players who have not hit for THREAT_DECAY_IDLE_MS. mThreatQuietMs holds how
// long no record can start to decay, and mThreatIdlePending the time passed since the last walk.
void cMonsterTargets::DecayThreat(std::uint32_t elapsed)
{
    if (mTakeDamageMap.head == nullptr)
    {
        // Time put aside must not be charged to a record added later.
        mThreatIdlePending = 0;
        return;
    }
    // Frames in which no record decays and none was hit only age every record alike: they are added up here and
    // walked into the records at once (most monsters in a fight go seconds between hits).
    if (std::uint64_t{mThreatIdlePending} + elapsed < mThreatQuietMs)
    {
        // With a quiet time of 3000 and frames of 100, 29 frames are put aside; the 30th reaches
        // 3000 and walks the records.
        mThreatIdlePending += elapsed;
        return;
    }
    // Stays at the maximum if no record can decay, which puts off the next walk until a hit resets
    // it.
    std::uint32_t quiet = UINT32_MAX;
    for (PerNode* node = mTakeDamageMap.head; node != nullptr; node = node->next)
    {
        auto* record = static_cast<TakeDamageRecord*>(node);
        // A hit record's idle time began at the hit, after the frames put aside.
        if (record->hit == 0)
            record->idleTime += mThreatIdlePending + elapsed;
        // The mark covers one walk; from the next one on the record ages like the others.
        record->hit = 0;
        // Decay ends at 1, so records at 0 or 1 have nothing to lose and do not shorten the quiet
        // time.
        if (record->threat < 2)
            continue;
        if (record->idleTime < THREAT_DECAY_IDLE_MS)
        {
            // The record closest to its decay decides when the next walk is due.
            quiet = std::min(quiet, THREAT_DECAY_IDLE_MS - record->idleTime);
            continue;
        }
        // While any record is decaying, each frame has to walk the list.
        quiet = 0;
        // Five hundredths of a point per millisecond: 100 ms take 5 points. A 10 ms frame gives
        // 0.5, cut to 0 and raised to 1, so short frames still lower the threat.
        std::uint32_t decay = static_cast<std::uint32_t>(elapsed * 0.05);
        if (decay < 1)
            decay = 1;
        record->threat = record->threat > decay ? record->threat - decay : 1;
    }
    mThreatIdlePending = 0;
    mThreatQuietMs = quiet;
}

// Charges the time put aside to the existing records, which has to happen before a new one joins
// the list; otherwise the next walk would age the new record by time before it existed. Records
// just hit are left out, since their idle time starts at the hit.
void cMonsterTargets::AgeThreatRecords()
{
    for (PerNode* node = mTakeDamageMap.head; node != nullptr; node = node->next)
    {
        auto* record = static_cast<TakeDamageRecord*>(node);
        if (record->hit == 0)
            record->idleTime += mThreatIdlePending;
    }
    mThreatIdlePending = 0;
}

// Looks the target up once for a pass and notes what the answer depends on: the target key, the
// monster's grid cell and the counter of life changes. GetTarget() compares these before it reuses
// the answer.
void cMonsterTargets::Decide(std::uint64_t pass)
{
    mDecidedKey = *mMonster.GetTargetKey();
    mDecidedCell = mMonster.GetGridCell();
    // Looked up without the life check, so a dead player is remembered too and can be returned if
    // it comes back within the pass.
    mDecidedPlayer = mDecidedKey.type == eOBJECTTYPE_PLAYER ? mMonster.FindPlayerAround(mDecidedKey.id, 0) : nullptr;
    mDecidedAlive = IsAlive(mDecidedPlayer);
    const cPlayerPort* players = PLAYERPORT;
    mDecidedLives = players != nullptr ? players->LifeChanges() : 0;
    mDecidedPass = pass;
}

cBaseObject* cMonsterTargets::GetTarget()
{
    const ObjectKey key = *mMonster.GetTargetKey();
    // The remembered player is used just in the pass it was decided for, with the same key and
    // cell; pass 0 means nothing was decided. Otherwise the grid is asked again.
    if (key.type == eOBJECTTYPE_PLAYER && mDecidedPass != 0 && mDecidedPass == sOpenPass && key == mDecidedKey &&
        mMonster.GetGridCell() == mDecidedCell)
    {
        // The life read with the target holds until a player dies or comes back in the pass.
        const cPlayerPort* players = PLAYERPORT;
        const bool alive = players != nullptr && players->LifeChanges() == mDecidedLives ? mDecidedAlive
                                                                                           : IsAlive(mDecidedPlayer);
        return alive ? mDecidedPlayer : nullptr;
    }
    if (key.type == eOBJECTTYPE_PLAYER)
        return mMonster.FindPlayerAround(key.id, 1);
    if (key.type == eOBJECTTYPE_MONSTER)
    {
        // A monster target is looked up by its id alone, without the view and life checks that a
        // player gets here.
        cGridManager* grid = GRIDMANAGER;
        return grid != nullptr ? grid->GetMonster(key.id) : nullptr;
    }
    return nullptr;
}

// Changes the target and keeps the surround bookkeeping of the players in step. False means the
// new player is dead, not registered or already surrounded to capacity, and the old target then
// remains with its load and slot untouched.
bool cMonsterTargets::SetTarget(std::uint8_t type, std::uint32_t id)
{
    const ObjectKey old = *mMonster.GetTargetKey();
    if (old.type == type && old.id == id)
        return true;
    std::uint8_t slot = SURROUND_SLOT_NONE;
    bool sayTargetFound = false;
    if (type == eOBJECTTYPE_PLAYER)
    {
        cBaseObject* player = RegisteredPlayerObject(id);
        if (!IsAlive(player))
            return false;
        // The port cannot be null here, because IsAlive() is false without it.
        cPlayerPort& players = *PLAYERPORT;
        // Each monster adds its weight to the player it targets. With a capacity of 10, a load of
        // 8 accepts a weight of 2 but refuses 3.
        const std::uint32_t load = players.MonsterLoad(*player) + mMonster.mSurroundWeight;
        if (load > SURROUND_CAPACITY)
            return false;
        players.SetMonsterLoad(*player, load);
        slot = players.TakeSurroundSlot(*player, mMonster.mSurroundSlot);
        mMonster.mMovement.mCombatTimeout =
            MonsterNow() + (mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mCombatTime : 0);
        sayTargetFound = old.type == eOBJECTTYPE_NONE;
    }
    if (old.type == eOBJECTTYPE_PLAYER)
    {
        cBaseObject* oldPlayer = RegisteredPlayerObject(old.id);
        const bool oldAlive = IsAlive(oldPlayer);
        // The weight and slot are given back to a living old target; a dead or unregistered one is
        // left alone.
        if (oldAlive)
        {
            cPlayerPort& players = *PLAYERPORT;
            const std::uint32_t load = players.MonsterLoad(*oldPlayer);
            // Stops at 0, since the unsigned load would wrap if the weight were larger.
            players.SetMonsterLoad(*oldPlayer, load > mMonster.mSurroundWeight ? load - mMonster.mSurroundWeight : 0);
            players.ReleaseSurroundSlot(*oldPlayer, mMonster.mSurroundSlot);
        }
        if (type == eOBJECTTYPE_NONE)
        {
            mMonster.mCombat.mCurrentAttackType = eMONSTERATTACK_MAX;
            if (oldAlive && mMonster.mHP != 0)
                mMonster.SendSpeech(11); // the key still names the dropped target, whom the line names
        }
    }
    // Replaced after the old slot has been released, because the release above still needs its
    // number.
    mMonster.mSurroundSlot = slot;
    // The qualified call writes the key in the base class; cMonster::SetTarget() would lead
    // straight back into this method.
    mMonster.cBaseObject::SetTarget(type, id);
    // Sent after the key has changed, and just when the monster had no target before, not on a
    // switch between targets.
    if (sayTargetFound)
        mMonster.SendSpeech(3);
    return true;
}

// Picks a successor for the current target. A forced target in view and alive goes first;
// otherwise the living player in view with the highest threat is taken, leaving out the current
// one. With no candidate the fight ends.
void cMonsterTargets::SelectNextTarget()
{
    if (mForcedTarget != 0)
    {
        if (IsAliveAround(mForcedTarget))
        {
            SetTarget(eOBJECTTYPE_PLAYER, mForcedTarget);
            return;
        }
        ClearForcedTarget();
    }
    const ObjectKey current = *mMonster.GetTargetKey();
    const bool targetIsMonster = current.type == eOBJECTTYPE_MONSTER;
    std::uint32_t best = 0;
    std::uint32_t bestThreat = 0;
    bool found = false;
    for (PerNode* node = mTakeDamageMap.head; node != nullptr; node = node->next)
    {
        const auto* record = static_cast<const TakeDamageRecord*>(node);
        if ((IsPlayerType(current.type) && record->key == current.id) || !IsAliveAround(record->key))
            continue;
        // Leaving a monster target, a threat of 0 is enough and the later of two equals wins.
        // Otherwise a candidate needs at least 1, and the earlier of two equals stays.
        if (targetIsMonster ? record->threat >= bestThreat : record->threat > bestThreat)
        {
            best = record->key;
            bestThreat = record->threat;
            found = true;
        }
    }
    if (found)
    {
        if (SetTarget(eOBJECTTYPE_PLAYER, best))
        {
            mMonster.SetAction(&mMonster.mActionAttack);
            mMonster.EnterCombat();
        }
        // Also reached when SetTarget() refuses the candidate: the current target then stays and
        // the fight goes on.
        return;
    }
    ClearTakeDamage();
    ResetCombat();
}

void cMonsterTargets::ReselectTarget()
{
    // With a single record there is normally no one to change to: SelectNextTarget() would skip
    // the current target, find nobody and end the fight.
    if (mTakeDamageMap.count != 1)
        SelectNextTarget();
}

// The forced target is stored first, so it is already in place when the registration chooses a
// target. The added aggro has no threat of its own; its taunt kind is what turns the monster to
// the player.
void cMonsterTargets::SetForcedTarget(std::uint32_t playerId, std::uint32_t influenceUniqueIdx)
{
    mForcedTarget = playerId;
    mForcingInfluence = influenceUniqueIdx;
    AddAggro({eOBJECTTYPE_PLAYER, playerId}, 0);
}

void cMonsterTargets::ClearForcedTarget()
{
    mForcedTarget = 0;
    mForcingInfluence = 0;
}

// Looks for another recorded player who can keep the fight going and makes that player the target.
// True means one was found; the current target does not count.
bool cMonsterTargets::CombatContinue()
{
    if (mMonster.mpMonsterInfo == nullptr)
    {
        cServerLog::WriteLog("cMonster::CombatContinue mpMonsterInfo == NULL");
        return false;
    }
    const auto range = static_cast<float>(mMonster.mpMonsterInfo->mCombatRange);
    const Vector2D self{mMonster.GetX(), mMonster.GetY()};
    for (PerNode* node = mTakeDamageMap.head; node != nullptr; node = node->next)
    {
        const auto* record = static_cast<const TakeDamageRecord*>(node);
        if (IsPlayerType(mMonster.GetTargetKey()->type) && record->key == mMonster.GetTargetKey()->id)
            continue;
        const cBaseObject* player = mMonster.FindPlayerAround(record->key, 1);
        if (player == nullptr)
            continue;
        // The distance is taken from the combat anchor, not from the monster, which bounds how far
        // a fight can drift. A range of 0 means no limit.
        if (range != 0.0f && GetDistance2D(mMonster.mMovement.mCombatAnchor, {player->GetX(), player->GetY()}) > range)
            continue;
        const float length = GetDistance2D(mMonster.mMovement.mCombatAnchor, self);
        // At the anchor itself there is no direction to step in, and the division would be by
        // zero. From anchor (0, 0) with the monster at (30, 40) the length is 50, and the anchor
        // moves by 3 and 4.
        if (length > 0.0f)
        {
            mMonster.mMovement.mCombatAnchor.x += ANCHOR_STEP * (self.x - mMonster.mMovement.mCombatAnchor.x) / length;
            mMonster.mMovement.mCombatAnchor.y += ANCHOR_STEP * (self.y - mMonster.mMovement.mCombatAnchor.y) / length;
        }
        SetTarget(eOBJECTTYPE_PLAYER, record->key);
        return true;
    }
    return false;
}

void cMonsterTargets::ClearTakeDamage()
{
    cTakeDamagePool* pool = TAKEDAMAGEPOOL;
    if (pool == nullptr)
        return;
    while (mTakeDamageMap.head != nullptr)
    {
        // Copied out because the key is still needed while its record is being removed.
        const std::uint32_t key = static_cast<TakeDamageRecord*>(mTakeDamageMap.head)->key;
        cBaseObject* player = mMonster.FindPlayerAround(key, 0);
        // A player out of view still has this monster on its threat list, so the registry is asked
        // next.
        if (player == nullptr)
            player = RegisteredPlayerObject(key);
        if (cPlayerPort* players = PLAYERPORT; player != nullptr && players != nullptr)
            players->RemoveThreatMonster(*player, mMonster.GetObjectId());
        pool->Remove(mTakeDamageMap, key);
    }
}

void cMonster::ClearFightState()
{
    SetAction(&mActionMove);
    LeaveCombat();
    ClearModeState();
}

// Ends the fight and asks for the way home. The threat records are not touched here; both callers
// clear them first with ClearTakeDamage().
void cMonsterTargets::ResetCombat()
{
    mMonster.mMovement.mReturnHomeRequest = 1;
    mForcedTarget = 0;
    mMonster.ClearFightState();
}
