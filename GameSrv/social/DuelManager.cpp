/*
 * Carries player duels from the challenge to their removal. DuelRequest makes two players partners
 * and puts the target under a rejection; DuelAnswer then either creates the duel or undoes those
 * marks. A running duel is found by its index in mDuelMap, while the object itself belongs to a
 * pool and is reused. An ended duel only queues its index through DeleteDuel, and Process removes
 * the queued ones before it steps the others. Init just fills the pool ahead of time, since
 * TakeObject grows it on demand.
 */
#include "GameSrv/social/DuelManager.h"

#include <unordered_set>

#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Totem.h"
#include "common/GameThreadCheck.h"
#include "common/Range.h"

namespace
{
// Pool sizes in duel objects: 100 are made at Init, then 10 more each time the free list is empty,
// so a 101st duel held at once brings the pool to 110.
constexpr std::size_t FIRST_BLOCK = 100;
constexpr std::size_t NEXT_BLOCK = 10;

// The point is the arena centre when a duel starts; the failure codes leave it at 0, 0.
void SendStart(const cPlayer& player, eDuelStartCode code, std::uint32_t otherIdx, float x = 0.0f, float y = 0.0f)
{
    SendToDuellist(player, MsgDuelStart{{NM_DUEL, NM_DUEL_START}, static_cast<std::uint32_t>(code), otherIdx, x, y});
}

// Only the kind the duels set ends: ending another would also reset the stop sub-state it belongs to.
void EndRejection(cPlayer& player, std::uint32_t kind)
{
    if (player.States().GetRequestRejection() == kind)
        player.States().EndRequestRejection(kind);
}
} // namespace

cDuelManager::~cDuelManager() = default;

bool cDuelManager::Init()
{
    Grow(FIRST_BLOCK);
    return true;
}

void cDuelManager::Release()
{
    // The map and the free list point into mStore, so they are emptied before the objects go.
    mDuelMap.clear();
    mDelDuel.clear();
    mFree.clear();
    mStore.clear();
}

std::uint64_t cDuelManager::Now()
{
    const cWorldServices* game = WorldServices();
    // Without world services the clock reads 0, and a duel created then would be due to start
    // after the bare countdown length.
    return game != nullptr ? game->GetClock() : 0;
}

void cDuelManager::Grow(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // A deque keeps its elements in place when it grows at the end, so the pointers already in
        // mFree and mDuelMap stay valid. A vector would move them.
        mStore.emplace_back(*this);
        mFree.push_back(&mStore.back());
    }
}

cDuelObject* cDuelManager::TakeObject()
{
    if (mFree.empty())
        Grow(NEXT_BLOCK);
    cDuelObject* duel = mFree.back();
    mFree.pop_back();
    return duel;
}

// Overwrites the object with a fresh one, so that no side, name or state reaches the next duel.
// The pointer stays valid afterwards, so an index still mapped to it must be dropped at once, as
// Process does.
void cDuelManager::GiveBack(cDuelObject* duel)
{
    *duel = cDuelObject(*this);
    mFree.push_back(duel);
}

cDuelObject* cDuelManager::FindDuel(std::uint32_t duelIdx) const
{
    const auto found = mDuelMap.find(duelIdx);
    return found != mDuelMap.end() ? found->second : nullptr;
}

void cDuelManager::DeleteDuel(std::uint32_t duelIdx)
{
    // Only queued, because a duel can end while Process is walking mDuelMap, and erasing its entry
    // there would break the loop. Until the next step FindDuel still returns the ended duel.
    mDelDuel.push_back(duelIdx);
}

void cDuelManager::Process(std::uint64_t now)
{
    AssertGameThread();
    for (const std::uint32_t idx : mDelDuel)
    {
        const auto found = mDuelMap.find(idx);
        if (found == mDuelMap.end() || found->second == nullptr)
        {
            cServerLog::WriteLog("cDuelManager::Process mDelDuel[i] cDuelObject == NULL");
            continue;
        }
        GiveBack(found->second);
        mDuelMap.erase(found);
        // The index is freed after its map entry is gone, so a new duel cannot draw one that is
        // still a key.
        mIds.Free(idx);
    }
    // Cleared before the duels are stepped: those that end in the loop below queue themselves for
    // the next step, and a later clear would lose them.
    mDelDuel.clear();
    for (const auto& [idx, duel] : mDuelMap)
    {
        if (duel == nullptr)
            cServerLog::WriteLog("cDuelManager::Process mDuelMap cDuelObject == NULL");
        else
            duel->Process(now);
    }
}

eDuelRequestResult cDuelManager::CanRequestDuel(std::uint32_t challengerIdx, std::uint32_t targetIdx) const
{
    cPlayer* challenger = FindDuellist(challengerIdx);
    cPlayer* target = FindDuellist(targetIdx);
    if (challenger == nullptr || target == nullptr || challenger->GetStateDie() || target->GetStateDie() ||
        challenger->IsGMHide())
        return eDuelRequestResult::Refused;
    const cWorldServices* game = WorldServices();
    // Either side's bar refuses the challenge. The rejection test also keeps out anyone already
    // holding a challenge or fighting a duel, since both put him under one.
    for (const cPlayer* side : {challenger, target})
        if (side->Trial().IsAutoTrial() || side->States().IsRequestRejection() ||
            side->MapChange().IsInstancedMode() || side->Attack().GetPvPDMIdx() != 0)
            return eDuelRequestResult::Refused;
    if (game != nullptr && game->GetServerType() == _E_ST_ID_WAVE_)
        return eDuelRequestResult::Refused;
    // Tested before state and distance, so a target with this option set gives TargetRefuses even
    // when he is out of reach.
    if ((target->Looks().GetClientOptions() & OPTION_REFUSE_DUEL) != 0)
        return eDuelRequestResult::TargetRefuses;
    return CheckDuelCondition(challenger, target) ? eDuelRequestResult::Allowed : eDuelRequestResult::Refused;
}

// Used at the request and again when the duel is created, because either player may have moved,
// begun an exchange or entered another duel in between.
bool cDuelManager::CheckDuelCondition(cPlayer* challenger, cPlayer* target) const
{
    if (challenger == nullptr || target == nullptr || challenger == target)
        return false;
    // An exchange that is merely asked for does not bar a duel; one past that stage does.
    for (cPlayer* side : {challenger, target})
        if (side->Attack().GetDuelIdx() != 0 || side->Exchange().State() > EXCHANGE_ASKED ||
            !side->States().IsChangeState(eOBJECT_STATE_STOP, 0))
            return false;
    cRange reach;
    reach.SetRange(DUEL_CHALLENGE_REACH);
    // Coordinates compare only within one map, so the map test comes first.
    return challenger->GetMapIndex() == target->GetMapIndex() &&
           !reach.OutOfRange(challenger->GetX(), challenger->GetY(), target->GetX(), target->GetY());
}

eDuelRequestResult cDuelManager::DuelRequest(cPlayer& challenger, std::uint32_t targetIdx)
{
    AssertGameThread();
    const eDuelRequestResult result = CanRequestDuel(challenger.GetObjectId(), targetIdx);
    if (result != eDuelRequestResult::Allowed)
        return result;
    // Dereferenced without a test: Allowed is returned only after this same lookup has found the
    // target.
    cPlayer& target = *FindDuellist(targetIdx);
    SendToDuellist(target, MsgDuelAsked{{NM_DUEL, NM_DUEL_ASKED}, 0, challenger.GetObjectId()});
    // The flag tells the two partners apart: true marks the challenger, and DuelAnswer ignores an
    // answer from him.
    target.Attack().SetDuelPartner(challenger.GetObjectId(), false);
    challenger.Attack().SetDuelPartner(targetIdx, true);
    // This rejection marks the challenge as pending. DuelAnswer requires it, and CanRequestDuel
    // refuses a further challenge while it stands.
    target.States().StartRequestRejection(eREJECTION_DUEL);
    return result;
}

void cDuelManager::DuelAnswer(std::uint8_t answer, std::uint32_t characterIdx)
{
    if (cPlayer* player = FindDuellist(characterIdx))
        DuelAnswer(answer, *player);
}

void cDuelManager::DuelAnswer(std::uint8_t answer, cPlayer& player)
{
    AssertGameThread();
    // Only a challenge pending on him is answered: a stray answer would end a running duel's partnership or
    // another request's rejection.
    const std::uint32_t challengerIdx = player.Attack().GetDuelPartner();
    if (challengerIdx == 0 || player.Attack().IsDuelChallenger() || player.Attack().GetDuelIdx() != 0 ||
        player.States().GetRequestRejection() != eREJECTION_DUEL)
        return;
    cPlayer* challenger = FindDuellist(challengerIdx);
    eDuelStartCode code = eDuelStartCode::Started;
    if (player.GetStateDie())
        code = eDuelStartCode::Failed;
    else if (challenger == nullptr || challenger->GetStateDie())
        code = eDuelStartCode::Cancelled;
    else if (answer == 0)
        code = eDuelStartCode::Refused;
    else if (!CreateDuel(challenger, &player))
        code = eDuelStartCode::Failed;
    // CreateDuel has already told both players, and the partnership must last through the fight,
    // so nothing is undone on success.
    if (code == eDuelStartCode::Started)
        return;
    if (challenger != nullptr)
    {
        // The challenger hears Refused whatever the reason was; the answering player hears Failed
        // below, unless he refused himself.
        SendStart(*challenger, eDuelStartCode::Refused, player.GetObjectId());
        // Cleared only if it still names this player and no duel runs, so a partnership the
        // challenger has since made with someone else survives.
        if (challenger->Attack().GetDuelPartner() == player.GetObjectId() && challenger->Attack().GetDuelIdx() == 0)
            challenger->Attack().ClearDuelPartner();
    }
    EndRejection(player, eREJECTION_DUEL);
    player.Attack().ClearDuelPartner();
    if (code != eDuelStartCode::Refused)
        SendStart(player, eDuelStartCode::Failed, challengerIdx);
}

bool cDuelManager::CreateDuel(cPlayer* challenger, cPlayer* challenged)
{
    // Only the challenger's rejection is tested: the challenged is still under the one from the
    // pending challenge, which the duel's Init ends.
    if (challenger == nullptr || challenged == nullptr || challenger->States().IsRequestRejection() ||
        !CheckDuelCondition(challenger, challenged))
        return false;
    const std::uint32_t idx = mIds.Alloc();
    // Zero cannot serve as an index, because a player's duel index of 0 means he is in no duel.
    if (idx == 0)
    {
        cServerLog::WriteLog("ERROR - CreateDuel GeneratIdx[%d]", idx);
        return false;
    }
    if (mDuelMap.contains(idx))
    {
        cServerLog::WriteLog("ERROR - CreateDuel mDuelMap.Insert Duplicate");
        return false;
    }
    cDuelObject* duel = TakeObject();
    if (!duel->Init(idx, challenger->GetObjectId(), challenged->GetObjectId(), Now()))
    {
        GiveBack(duel);
        cServerLog::WriteLog("ERROR - CreateDuel new cDuelObject");
        return false;
    }
    mDuelMap.emplace(idx, duel);
    const float x = duel->GetCentreX(), y = duel->GetCentreY();
    SendStart(*challenger, eDuelStartCode::Started, challenged->GetObjectId(), x, y);
    SendStart(*challenged, eDuelStartCode::Started, challenger->GetObjectId(), x, y);
    // Each bystander in sight of either duellist is told once.
    std::unordered_set<std::uint32_t> told{challenger->GetObjectId(), challenged->GetObjectId()};
    if (const cGridManager* grid = GRIDMANAGER)
    {
        std::vector<std::uint32_t> around;
        grid->GetAroundPlayerList(challenger, around, true);
        grid->GetAroundPlayerList(challenged, around, true);
        const MsgDuelPair notice{{NM_DUEL, NM_DUEL_NOTICE}, challenger->GetObjectId(), challenged->GetObjectId()};
        // The set starts with both duellists, who have had their start message, and insert reports
        // false for an id seen before.
        for (const std::uint32_t id : around)
            if (told.insert(id).second)
                if (const cPlayer* bystander = FindDuellist(id))
                    SendToDuellist(*bystander, notice);
    }
    // Started after Init has ended the challenged's pending rejection. The duel's Release ends
    // this kind and no other.
    challenger->States().StartRequestRejection(eREJECTION_IN_DUEL);
    challenged->States().StartRequestRejection(eREJECTION_IN_DUEL);
    return true;
}

// Only the fight state counts: during the countdown, and once the last hit has fallen, the answer
// is false.
bool cDuelManager::IsDuelFighting(std::uint32_t duelIdx, std::uint32_t characterIdx, std::uint32_t otherIdx) const
{
    const cDuelObject* duel = FindDuel(duelIdx);
    return duel != nullptr && duel->GetState() == DUEL_STATE_FIGHT && characterIdx != otherIdx &&
           duel->IsDuellist(characterIdx) && duel->IsDuellist(otherIdx);
}

// True means the blow is settled here, with dealt holding the harm done; false leaves it to the
// caller as an ordinary blow.
bool cDuelManager::DuelLastAttack(const ObjectKey& attackerKey, const ObjectKey& targetKey, std::uint32_t damage,
                                  std::uint32_t& dealt)
{
    AssertGameThread();
    dealt = 0;
    ObjectKey attacker = attackerKey;
    const cObjectManager* objects = OBJECTMANAGER;
    if (attacker.type == eOBJECTTYPE_TOTEM)
    {
        const auto* totem =
            objects != nullptr ? dynamic_cast<const cTotem*>(objects->GetObject(eOBJECTTYPE_TOTEM, attacker.id)) : nullptr;
        if (totem == nullptr)
            return false;
        // The owner strikes through his totem.
        attacker = totem->GetOwnerKey();
        cServerLog::WriteLog("cDuelManager::DuelLastAttack attacker.type == eOBJECTTYPE_TOTEM[%d,%d][%d,%d]",
                             eOBJECTTYPE_TOTEM, attackerKey.id, attacker.type, attacker.id);
    }
    // A character's harm to himself is no blow between players: it applies as it is.
    if (!IsPlayerType(attacker.type) || !IsPlayerType(targetKey.type) || attacker.id == targetKey.id)
        return false;
    cPlayer* striker = FindDuellist(attacker.id);
    cPlayer* target = FindDuellist(targetKey.id);
    if (striker == nullptr || target == nullptr)
        return false;
    // A forbidden blow counts as settled with dealt at 0, so it does no harm.
    if (!striker->Attack().CanAttackPlayer(target->GetObjectId()))
        return true;
    // Only a blow that would take all his HP matters here: with 500 HP, 499 damage is left to the
    // caller and 500 goes on.
    if (target->GetHP() > damage)
        return false;
    cDuelObject* duel = FindDuel(striker->Attack().GetDuelIdx());
    if (duel == nullptr || striker == target || !duel->IsDuellist(striker->GetObjectId()) ||
        !duel->IsDuellist(target->GetObjectId()))
        return false;
    // This only records the loser; the result follows in the duel's next step, after the hit below
    // is done.
    duel->SetEnd(target->GetObjectId());
    // One point short of his HP: 500 HP gives 499. At 0 HP nothing is dealt, which avoids going
    // below zero.
    dealt = target->GetHP() > 0 ? target->GetHP() - 1 : 0;
    target->HPDamage(attacker, dealt, nullptr, 0, 0);
    return true;
}

void cDuelManager::GiveUp(std::uint32_t duelIdx, std::uint32_t characterIdx)
{
    AssertGameThread();
    // The membership test keeps an outsider from ending the duel. Giving up also works during the
    // countdown, since FightEnd turns away only an ended duel.
    if (cDuelObject* duel = FindDuel(duelIdx); duel != nullptr && duel->IsDuellist(characterIdx))
        duel->FightEnd(characterIdx);
}

void cDuelManager::CancelDuel(std::uint32_t challenger, std::uint32_t challenged, std::uint32_t duelIdx,
                              std::uint8_t leaverAsked)
{
    AssertGameThread();
    if (cDuelObject* duel = FindDuel(duelIdx); duel != nullptr)
    {
        // The one who leaves loses: 1 means the challenger left, any other value the challenged.
        duel->FightEnd(leaverAsked == 1 ? challenger : challenged);
        return;
    }
    // Only the challenge was pending: it ends for both, and the challenged no longer holds it.
    if (cPlayer* asking = FindDuellist(challenger))
    {
        SendStart(*asking, eDuelStartCode::Failed, challenged);
        EndRejection(*asking, eREJECTION_IN_DUEL);
        if (asking->Attack().GetDuelPartner() == challenged && asking->Attack().GetDuelIdx() == 0)
            asking->Attack().ClearDuelPartner();
    }
    if (cPlayer* asked = FindDuellist(challenged))
    {
        SendStart(*asked, eDuelStartCode::Cancelled, challenger);
        const std::uint32_t partner = asked->Attack().GetDuelPartner();
        // A partner of 0 still lets a leftover rejection end, while a different partner means the
        // rejection belongs to another challenge and must stay.
        if (partner == challenger || partner == 0)
        {
            EndRejection(*asked, eREJECTION_DUEL);
            EndRejection(*asked, eREJECTION_IN_DUEL);
        }
        if (partner == challenger && asked->Attack().GetDuelIdx() == 0)
            asked->Attack().ClearDuelPartner();
    }
}
