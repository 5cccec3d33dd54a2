/*
 * Holds the live skill uses and carries them through each frame. A use sits in its attacker's
 * list, in the player or the monster map, and also in an index by unique number; the two must
 * change together, since the frame's pass finds uses through the index while cancels search the
 * lists. Hits during the pass only note whose hit points changed, and finished uses only queue a
 * record. Notices go out before the queued deletions, and a cancel takes its use out at once.
 */
#include "GameSrv/skill/SkillUses.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/services/ServerLog.h"

cSkillUses::~cSkillUses()
{
    ReleaseAll();
}

void cSkillUses::ReleaseAll()
{
    for (UseMap* map : {&mPlayerSkillMap, &mMonsterSkillMap})
    {
        for (auto& [id, list] : *map)
            for (cBaseSkillObject* object : list)
                object->Release();
        map->clear();
    }
    // The index holds the same pointers as the lists, so it is only cleared; releasing through it
    // as well would release each use twice.
    mByUnique.clear();
    mDeleteSkillAry.clear();
    mPlayerHPUpdates.clear();
    mMonsterHPUpdates.clear();
}

cSkillUses::UseMap* cSkillUses::MapOf(std::uint8_t type)
{
    if (IsPlayerType(type))
        return &mPlayerSkillMap;
    // A type that is neither player nor monster has no map, and the null must be tested before
    // use.
    return type == eOBJECTTYPE_MONSTER ? &mMonsterSkillMap : nullptr;
}

void cSkillUses::Add(UseMap& map, std::uint32_t id, cBaseSkillObject* object)
{
    // The attacker's first use creates its list here; DeleteSkillObject erases the list again with
    // the last one.
    map[id].push_back(object);
    // One index serves both maps, so a unique number must not be shared by a player's and a
    // monster's use: the later one would replace the earlier here.
    mByUnique[object->GetUniqueIdx()] = object;
}

void cSkillUses::AddPlayerSkillObject(std::uint32_t playerId, cBaseSkillObject* object)
{
    Add(mPlayerSkillMap, playerId, object);
}

void cSkillUses::AddMonsterSkillObject(std::uint32_t monsterId, cBaseSkillObject* object)
{
    Add(mMonsterSkillMap, monsterId, object);
}

void cSkillUses::PushDeleteSkillObject(std::uint8_t type, std::uint32_t id, std::uint32_t uniqueIdx)
{
    // Nothing leaves the lists yet, so a use can queue itself from inside its own frame. The
    // record keeps numbers and no pointer, so it stays harmless if a cancel deletes the use first.
    mDeleteSkillAry.push_back({type, id, uniqueIdx});
}

bool cSkillUses::DeleteSkillObject(std::uint8_t type, std::uint32_t id, std::uint32_t uniqueIdx)
{
    UseMap* map = MapOf(type);
    if (!map)
        return false;
    const auto found = map->find(id);
    if (found == map->end())
    {
        cServerLog::WriteLog("cSkillManager::DeleteSkillObject(%d,%d,%d) pArray == NULL", type, id, uniqueIdx);
        return false;
    }
    UseList& list = found->second;
    // The search runs from the back because new uses are appended there.
    const auto use = std::find_if(list.rbegin(), list.rend(), [uniqueIdx](const cBaseSkillObject* object) {
        return object->GetUniqueIdx() == uniqueIdx;
    });
    if (use == list.rend())
        return false;
    // The last use fills the gap and the end is dropped, which avoids shifting but does not keep
    // the order: with uses 11, 12 and 13, deleting 11 leaves 13, 12. The pointer is saved first
    // because its slot is overwritten.
    cBaseSkillObject* object = *use;
    *use = list.back();
    list.pop_back();
    mByUnique.erase(uniqueIdx);
    // Releasing the running use here would destroy it under its own Process call. One pending
    // pointer is enough: only one use runs at a time, and once out of the lists it cannot be found
    // and deleted again.
    if (object == mProcessing)
        mReleaseAfter = object;
    else
        object->Release();
    // No empty list may stay behind: CastSkillCancel takes the presence of the id as proof that
    // the attacker has a use.
    if (list.empty())
        map->erase(found);
    return true;
}

bool cSkillUses::IsUsingSkill(const ObjectKey& attacker) const
{
    const std::uint32_t id = attacker.id; // the key is packed
    if (IsPlayerType(attacker.type))
    {
        const auto found = mPlayerSkillMap.find(id);
        if (found == mPlayerSkillMap.end())
            return false;
        return std::any_of(found->second.begin(), found->second.end(), [](const cBaseSkillObject* use) {
            // A bullet binds the player up to and including the wait for its hit. Another use lets
            // go once it reaches the apply state, unless it has more hits to deal. Both tests
            // depend on the order of the state constants.
            if (use->IsBullet())
                return use->GetState() <= SKILL_STATE_WAIT_HIT;
            return use->GetState() < SKILL_STATE_APPLY || use->HasMoreHits();
        });
    }
    if (attacker.type == eOBJECTTYPE_MONSTER)
    {
        const auto found = mMonsterSkillMap.find(id);
        return found != mMonsterSkillMap.end() &&
               std::any_of(found->second.begin(), found->second.end(), [](const cBaseSkillObject* use) {
                   // For a monster the bullet and multi-hit distinctions do not count: any use up
                   // to the wait for the hit binds it.
                   return use->GetState() <= SKILL_STATE_WAIT_HIT;
               });
    }
    cServerLog::WriteLog("IsUsingSkill type error[%d]", attacker.type);
    return false;
}

// Returns the first match in list order. The type must already be known to have a map, which both
// cancel methods check before they call.
cBaseSkillObject* cSkillUses::ChooseCancelled(const ObjectKey& attacker, bool channel)
{
    UseMap* map = MapOf(attacker.type);
    const std::uint32_t id = attacker.id; // the key is packed
    const auto found = map->find(id);
    if (found == map->end())
        return nullptr;
    for (cBaseSkillObject* use : found->second)
    {
        // A monster's channel cancel takes its first use in whatever state, its cast cancel only
        // one that is casting. A player's channel cancel needs a channeling use that waits for its
        // hit, while his cast cancel accepts a casting use or a channeling one in any state.
        if (attacker.type == eOBJECTTYPE_MONSTER)
        {
            if (channel || use->GetState() == SKILL_STATE_CASTING)
                return use;
        }
        else if (channel ? use->IsChanneling() && use->GetState() == SKILL_STATE_WAIT_HIT
                         : use->GetState() == SKILL_STATE_CASTING || use->IsChanneling())
            return use;
    }
    return nullptr;
}

void cSkillUses::CastSkillCancel(const ObjectKey& attacker, std::uint8_t serverFlag, std::uint32_t skillKind)
{
    if (!MapOf(attacker.type))
        return;
    cBaseObject* object = mWorld.Find(attacker);
    if (!object)
    {
        cServerLog::WriteLog("cSkillManager::CastSkillCancel - attacker[%d,%d]", attacker.type, attacker.id);
        return;
    }
    const bool player = IsPlayerType(attacker.type);
    const std::uint32_t id = attacker.id; // the key is packed
    const bool listed = MapOf(attacker.type)->contains(id);
    // Stays 0 when a player has no use at all. He is still answered below, with a number that
    // names no use, whereas a monster without uses ends silently.
    std::uint32_t uniqueIdx = 0;
    if (listed)
    {
        cBaseSkillObject* use = ChooseCancelled(attacker, false);
        // The kind is compared only with the use already chosen. With casting uses of kinds 7 and
        // 9 in that order, a filter of 9 meets kind 7 and cancels nothing.
        if (!use || (skillKind != 0 && skillKind != use->GetSkillKind()))
            return;
        // Read before the deletion, which may destroy the use; the messages below still need the
        // number.
        uniqueIdx = use->GetUniqueIdx();
        DeleteSkillObject(attacker.type, attacker.id, uniqueIdx);
        if (player)
            mWorld.SetIdle(*object, "cSkillManager::CastSkillCancel pAttacker[%d,%d,%d,%d]->ChangeState( "
                                    "eOBJECT_STATE_IDLE ) == false");
    }
    else if (!player)
        return;
    // A client that asked for the cancel gets its own acknowledgement and the others around get a
    // different message. A cancel by the server sends one end message to everybody, the caster
    // included.
    if (player && serverFlag == 0)
    {
        const MsgSkillUseUnique own{{NM_SKILL, NM_SKILL_CAST_CANCEL_ACK}, uniqueIdx};
        mWorld.SendToPlayer(attacker.id, &own, sizeof(own));
        const MsgSkillUseUnique others{{NM_SKILL, NM_SKILL_CAST_CANCELLED}, uniqueIdx};
        mWorld.SendAround(*object, &others, sizeof(others), false);
        return;
    }
    const MsgSkillUseEnd end{{NM_SKILL, NM_SKILL_USE_END}, uniqueIdx, object->GetObjectKey(), SKILL_END_CANCELLED};
    mWorld.SendAround(*object, &end, sizeof(end), true);
}

void cSkillUses::ChannelingSkillCancel(const ObjectKey& attacker, std::uint8_t serverFlag, std::uint32_t skillKind,
                                       std::uint8_t duelEnded)
{
    if (!MapOf(attacker.type))
        return;
    cBaseObject* object = mWorld.Find(attacker);
    if (!object)
    {
        cServerLog::WriteLog("cSkillManager::ChannelingSkillCancel - attacker[%d,%d]", attacker.type, attacker.id);
        return;
    }
    // Unlike a cast cancel, a player with nothing to cancel gets no answer here.
    cBaseSkillObject* use = ChooseCancelled(attacker, true);
    if (!use || (skillKind != 0 && skillKind != use->GetSkillKind()))
        return;
    const std::uint32_t uniqueIdx = use->GetUniqueIdx();
    DeleteSkillObject(attacker.type, attacker.id, uniqueIdx);
    const bool player = IsPlayerType(attacker.type);
    if (player)
        mWorld.SetIdle(*object, "cSkillManager::ChannelingSkillCancel pAttacker[%d,%d,%d,%d]->ChangeState( "
                                "eOBJECT_STATE_IDLE ) == false");
    if (player && serverFlag == 0)
    {
        const MsgSkillUseUnique own{{NM_SKILL, NM_SKILL_CHANNEL_CANCEL_ACK}, uniqueIdx};
        mWorld.SendToPlayer(attacker.id, &own, sizeof(own));
        const MsgSkillUseUnique others{{NM_SKILL, NM_SKILL_CHANNEL_CANCELLED}, uniqueIdx};
        mWorld.SendAround(*object, &others, sizeof(others), false);
        return;
    }
    // The duel reason reaches clients only for a player whose channel the server cancels; a
    // monster's end is reported as a plain cancel.
    const MsgSkillUseEnd end{{NM_SKILL, NM_SKILL_USE_END}, uniqueIdx, object->GetObjectKey(),
                             player && duelEnded ? SKILL_END_DUEL_ENDED : SKILL_END_CANCELLED};
    mWorld.SendAround(*object, &end, sizeof(end), true);
}

// A later hit in the same frame overwrites the earlier one: if A and then B strike the same
// monster, its notice names B. Objects that are neither player nor monster are ignored.
void cSkillUses::PushHPUpdate(cBaseObject& object, const ObjectKey& hitter, std::uint8_t hitKind)
{
    if (IsPlayerType(object.GetObjectType()))
        mPlayerHPUpdates[object.GetObjectId()] = {hitter, hitKind};
    else if (object.GetObjectType() == eOBJECTTYPE_MONSTER)
        mMonsterHPUpdates[object.GetObjectId()] = {hitter, hitKind};
}

void cSkillUses::ProcessMap(const UseMap& map, std::uint32_t elapsed, std::uint32_t now)
{
    // A use may cancel another attacker's use at once (its hit breaks the victim's cast): the pass walks the
    // unique indexes taken before it starts and skips those deleted meanwhile.
    mWalk.clear();
    for (const auto& [id, list] : map)
        for (const cBaseSkillObject* use : list)
            mWalk.push_back(use->GetUniqueIdx());
    // A use added while the pass runs is not among these numbers and waits for the next pass over
    // its map.
    for (const std::uint32_t uniqueIdx : mWalk)
    {
        const auto found = mByUnique.find(uniqueIdx);
        if (found == mByUnique.end())
            continue;
        mProcessing = found->second;
        mProcessing->Process(elapsed, now);
        mProcessing = nullptr;
        if (mReleaseAfter)
        {
            mReleaseAfter->Release();
            mReleaseAfter = nullptr;
        }
    }
}

void cSkillUses::ProcessUses(std::uint32_t elapsed, std::uint32_t now)
{
    // Players go first, so a monster's use that a player's hit cancels in this frame no longer
    // runs in it.
    ProcessMap(mPlayerSkillMap, elapsed, now);
    ProcessMap(mMonsterSkillMap, elapsed, now);
}

void cSkillUses::SendHPNotices(std::uint8_t type, std::unordered_map<std::uint32_t, LastHit>& updates)
{
    for (const auto& [id, last] : updates)
    {
        // The object is looked up again because only its id was kept; one that has left the world
        // meanwhile gets no notice.
        cBaseObject* object = mWorld.Find({type, id});
        if (!object)
            continue;
        // The dead get the death notice alone. The values below are read now, so several hits in a
        // frame show as one final amount.
        if (object->GetStateDie())
        {
            const MsgSkillDieNotice die{{NM_SKILL, NM_SKILL_DIE_NOTICE}, last.hitter, object->GetObjectKey(),
                                        last.kind};
            mWorld.SendAround(*object, &die, sizeof(die), true);
            continue;
        }
        const MsgSkillHPNotice hp{{NM_SKILL, NM_SKILL_HP_NOTICE}, object->GetObjectKey(), object->GetHP(),
                                  object->GetMaxHP(), object->GetMP(), object->GetMaxMP()};
        mWorld.SendAround(*object, &hp, sizeof(hp), true);
    }
    updates.clear();
}

void cSkillUses::ProcessHPUpdates()
{
    SendHPNotices(eOBJECTTYPE_PLAYER, mPlayerHPUpdates);
    SendHPNotices(eOBJECTTYPE_MONSTER, mMonsterHPUpdates);
}

void cSkillUses::ProcessDeletes()
{
    // A use that was queued and then cancelled in the same frame is no longer found: that is
    // logged and the pass goes on.
    for (const DeleteRecord& record : mDeleteSkillAry)
        if (!DeleteSkillObject(record.type, record.id, record.uniqueIdx))
            cServerLog::WriteLog("cSkillManager::Process DeleteSkillObject[%d,%d,%d]", record.type, record.id,
                                   record.uniqueIdx);
    mDeleteSkillAry.clear();
}
