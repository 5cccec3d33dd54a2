// Families of the AI manager: monsters of one family share their threat, follow their leader's pattern point and
// set out on their movement pattern together.
#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr float FAMILY_LEADER_RANGE = 500.0f;
constexpr std::uint8_t THREAT_KIND_ALARM = 6;
} // namespace

// Goes from regen id to object id to monster. Null covers an unknown id, an object id of 0 and a
// dead monster, so callers deal with living members only.
cMonster* cAIManager::FamilyMonster(const RegenSearchMap& search, std::uint32_t regenId) const
{
    auto found = search.find(regenId);
    cObjectManager* objects = OBJECTMANAGER;
    if (found == search.end() || found->second == 0 || objects == nullptr)
        return nullptr;
    cMonster* monster = objects->GetMonster(found->second);
    return monster != nullptr && !monster->GetStateDie() ? monster : nullptr;
}

// The result points into mFamilyMap, so it must not be kept across changes to that map. Null means
// that the zone or the family is unknown.
const std::set<std::uint32_t>* cAIManager::FindFamily(std::uint32_t zone, std::uint32_t familyId) const
{
    auto families = mFamilyMap.find(zone);
    if (families == mFamilyMap.end())
        return nullptr;
    auto family = families->second.find(familyId);
    return family != families->second.end() ? &family->second : nullptr;
}

void cAIManager::AlarmFamily(std::uint32_t monsterId, std::uint32_t familyId, ObjectKey playerKey)
{
    // Theme rooms keep their own families; the field and PvP servers use zone 0's.
    const std::set<std::uint32_t>* family = FindFamily(0, familyId);
    if (family == nullptr)
        return;
    for (std::uint32_t regenId : *family)
    {
        cMonster* member = FamilyMonster(mRegenSearchMap, regenId);
        // The caller is left out by its object id, as it records its own threat.
        if (member != nullptr && member->GetObjectId() != monsterId)
            member->AddTakeDamage(playerKey, 0, 0, THREAT_KIND_ALARM);
    }
}

// Answers with the pattern state of the first living member in order of regen id, whether or not
// it has a pattern. On false the two outputs are left untouched.
bool cAIManager::GetFamilyPatternPoint(std::uint16_t zone, std::uint32_t familyId, std::uint32_t& pointIndex,
                                       std::int8_t& direction)
{
    const std::set<std::uint32_t>* family = FindFamily(zone, familyId);
    if (family == nullptr)
        return false;
    for (std::uint32_t regenId : *family)
        if (cMonster* member = FamilyMonster(mRegenSearchMap, regenId))
        {
            pointIndex = member->Movement().GetPatternPointIndex();
            direction = member->Movement().GetPatternDirection();
            return true;
        }
    return false;
}

// Here the leader is the first living member with a movement pattern, so the role passes on when
// it dies. Without one the answer is false, and so it is for the leader itself, whose distance is
// 0.
bool cAIManager::IsFarFromFamilyLeader(std::uint32_t zone, std::uint32_t familyId, float x, float y)
{
    const std::set<std::uint32_t>* family = FindFamily(zone, familyId);
    if (family == nullptr)
        return false;
    for (std::uint32_t regenId : *family)
    {
        cMonster* leader = FamilyMonster(mRegenSearchMap, regenId);
        if (leader == nullptr || leader->GetMovePattern() == nullptr)
            continue;
        const float dx = leader->GetX() - x, dy = leader->GetY() - y;
        // Squares are compared to save the root. Offsets of 300 and 400 give 250000, exactly the
        // limit, which is not yet far.
        return dx * dx + dy * dy > FAMILY_LEADER_RANGE * FAMILY_LEADER_RANGE;
    }
    return false;
}

// Works on the maps it is given, not on the manager's own members. For each family it finds the
// leader, and if that one waits, releases the patterned members.
void cAIManager::ProcessMonPatternMove(FamilyMap* families, RegenSearchMap* search)
{
    // The cast to void lets the log call and the return share one statement.
    if (families == nullptr)
        return void(cServerLog::WriteLog("cAIManager::ProcessMonPatternMove pFamilyMap == NULL"));
    if (search == nullptr)
        return void(cServerLog::WriteLog("cAIManager::ProcessMonPatternMove pRegenSearch == NULL"));
    for (auto& [familyId, members] : *families)
    {
        // The leader (first patterned member) waiting at its start holds the family back until all stand.
        cMonster* leader = nullptr;
        for (std::uint32_t regenId : members)
        {
            cMonster* member = FamilyMonster(*search, regenId);
            if (member != nullptr && member->GetMovePattern() != nullptr)
            {
                leader = member;
                break;
            }
        }
        // The leader's mode alone decides. With no leader the loop below finds no patterned member
        // either, so nothing changes.
        if (leader != nullptr && leader->Movement().GetPathMode() != PATH_MODE_WAIT_FAMILY)
            continue;
        for (std::uint32_t regenId : members)
        {
            cMonster* member = FamilyMonster(*search, regenId);
            // Each living patterned member is released, whatever its mode; cActionMove::Action
            // then no longer stops at its wait check.
            if (member != nullptr && member->GetMovePattern() != nullptr)
                member->Movement().SetPathMode(PATH_MODE_RELEASED);
        }
    }
}
