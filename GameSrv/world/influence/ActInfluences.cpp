/*
 * Turns a player's actions into influences. A trigger or a used skill step must pass CanFire, then
 * the entry's record goes to Fire, which rolls the chance, picks the bearers by target and area
 * rule and adds the influence with the player as caster. Both paths share Fire, but only the
 * trigger path walks the per-player list and writes a cool-down back when Fire reports success.
 * AddActInfluence fills that list beforehand with each entry's first due time.
 */
#include "GameSrv/world/influence/ActInfluences.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/influence/ActiveSkillFields.h"
#include "GameSrv/world/influence/SkillInfluences.h"

// A refused duplicate keeps its earlier nextTick, so granting an entry again doesn't restart its
// wait.
bool cActInfluenceList::Add(std::uint32_t activeIdx, std::uint32_t nextTick)
{
    if (std::any_of(mEntries.begin(), mEntries.end(), [activeIdx](const Entry& e) { return e.activeIdx == activeIdx; }))
        return false;
    mEntries.push_back({activeIdx, nextTick});
    return true;
}

// Both public checks call this before they dereference the player. A dead player is turned away
// without a log line, since that is an ordinary case.
bool cActInfluences::CanFire(cBaseObject* player, const char* operation) const
{
    if (player == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::%s pPlayer==NULL", operation);
        return false;
    }
    if (!IsPlayerType(player->GetObjectType()))
    {
        cServerLog::WriteLog("cSkillManager::%s - pPlayer object type is not Player or hero", operation);
        return false;
    }
    return !player->GetStateDie();
}

bool cActInfluences::Fire(const sActiveSkill& record, std::uint32_t activeIdx, cBaseObject& player,
                          cBaseObject* target)
{
    // The roll runs from 1 to 1,000,000, so a chance of 250,000 passes on rolls 1 to 250,000, a
    // quarter of them; 0 never passes and 1,000,000 always does.
    if (ActChance(record) < mWorld.MillionRoll())
        return false;
    const ObjectKey& caster = player.GetObjectKey();
    const std::uint32_t influenceIdx = ActInfluenceIdx(record);
    const auto add = [&](cBaseObject& bearer) {
        return mInfluences.AddInfluence(caster, bearer.GetObjectKey(), influenceIdx, 0, 1);
    };
    const std::uint32_t area = ActArea(record);
    const bool aroundPlayer = area == eACT_AREA_AROUND_PLAYER;
    // The area's centre: the player, or the target, which must then exist; another area rule has none.
    cBaseObject* centre = aroundPlayer ? &player : area == eACT_AREA_AROUND_TARGET ? target : nullptr;
    bool fired = false;
    switch (ActTarget(record))
    {
    case eACT_TARGET_SELF: fired = add(player); break;
    case eACT_TARGET_HOSTILE:
        if (area == eACT_AREA_SINGLE)
        {
            // The null test must come first, as the rest reads the target. A living monster needs
            // no further permission; a player type must also pass CanAttack.
            const bool attackable =
                target != nullptr && !target->GetStateDie() &&
                (target->GetObjectType() == eOBJECTTYPE_MONSTER ||
                 (IsPlayerType(target->GetObjectType()) && mWorld.CanAttack(player, *target)));
            fired = attackable && add(*target);
        }
        else if (centre != nullptr)
        {
            for (cBaseObject* object : mWorld.AreaObjects(*centre, centre->GetObjectRadius() + ActRange(record)))
                add(*object);
            // An area shot counts as fired even when nobody stood in range or an add was refused,
            // so a triggered entry still starts its cool-down.
            fired = true;
        }
        break;
    case eACT_TARGET_FRIENDLY:
        if (area == eACT_AREA_SINGLE)
        {
            add(player);
            fired = true;
        }
        else if (centre != nullptr)
        {
            bool party = false;
            const std::vector<cBaseObject*> members =
                mWorld.GroupMembersNear(player, *centre, centre->GetObjectRadius() + ActRange(record), party);
            // Without a party the player alone receives the influence, and fired then depends on
            // whether that add succeeded.
            if (!party)
                fired = add(player);
            else
            {
                for (cBaseObject* member : members)
                    add(*member);
                fired = true;
            }
        }
        break;
    default: break;
    }
    if (fired && ActEffectName(record) != "None")
    {
        const MsgActInfluence notice{{NM_SKILL, NM_SKILL_ACT_INFLUENCE}, caster, activeIdx};
        mInfluences.World().SendAround(player, &notice, sizeof notice);
    }
    return fired;
}

void cActInfluences::CheckActInfluence(std::uint32_t trigger, cBaseObject* player, cBaseObject* target)
{
    if (!CanFire(player, "CheckActInfluence"))
        return;
    // find rather than operator[], so a player with no list doesn't gain an empty one with each
    // action.
    const auto found = mLists.find(player->GetObjectId());
    if (found == mLists.end())
        return;
    cActInfluenceList* list = &found->second;
    const std::uint32_t now = mInfluences.Now();
    // An added influence may change the player's list (a worn item's end): the walk reads a copy.
    const std::vector<cActInfluenceList::Entry> entries = list->Entries();
    for (const cActInfluenceList::Entry& entry : entries)
    {
        const sActiveSkill* record = mWorld.ActiveRecord(entry.activeIdx);
        // The signed difference keeps the due test right when the clock wraps: now 5 and nextTick
        // 0xFFFFFFFB differ by 10, so the entry is due.
        if (record == nullptr || ActTrigger(*record) != trigger ||
            static_cast<std::int32_t>(now - entry.nextTick) < 0)
            continue;
        // A failed roll or a lack of bearers costs no cool-down, and the next entry gets its try.
        if (!Fire(*record, entry.activeIdx, *player, target))
            continue;
        // The walked entry is a copy, so the new due time goes to the listed one, matched by
        // activeIdx, which Add keeps unique.
        for (cActInfluenceList::Entry& listed : list->Entries())
            if (listed.activeIdx == entry.activeIdx)
                listed.nextTick = now + ActCoolDown(*record);
        // At most one entry fires per call, so earlier entries in the list take precedence.
        return;
    }
}

void cActInfluences::CheckSkillActInfluence(std::uint32_t activeIdx, cBaseObject* player, cBaseObject* target)
{
    if (!CanFire(player, "CheckSkillActInfluence"))
        return;
    if (const sActiveSkill* record = mWorld.ActiveRecord(activeIdx))
        Fire(*record, activeIdx, *player, target);
}

void cActInfluences::AddActInfluence(std::uint32_t playerId, std::uint32_t activeIdx)
{
    const sActiveSkill* record = mWorld.ActiveRecord(activeIdx);
    // An unknown record short-circuits the test before mLists[playerId] could create an empty
    // list.
    if (record == nullptr || !mLists[playerId].Add(activeIdx, mInfluences.Now() + ActGrantWait(*record)))
        cServerLog::WriteLog("cPlayer::AddActInfluence(%d)", activeIdx);
}
