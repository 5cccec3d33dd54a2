// Gathering respawn of the AI manager: each gathering group waits out its delay (with its random extra) before one
// of its points appears again. The field world's groups are zone 0's; each theme or tutorial room keeps its own
// (cRoomGatherings) and has them stepped here. Every channel runs its own: no other server is told.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/RoomGatherings.h"
#include "GameSrv/world/ThemeRoomPort.h"

namespace
{
// The field world's gathering groups are those of zone 0.
constexpr std::uint32_t FIELD_GATHERING_ZONE = 0;
} // namespace

std::uint64_t cAIManager::GatheringRespawnTime(const GatheringRegenGroup& group, std::uint64_t clock)
{
    // A delay of 60 with a random extra of 30 gives 60 to 89 after the clock. The test for 0 keeps
    // the modulo from dividing by 0.
    return clock + group.mDelay + (group.mRandDelay != 0 ? Random() % group.mRandDelay : 0);
}

bool cAIManager::GatheringGroups(std::uint32_t groupNumber, std::uint64_t clock, RegenGatherGroupMap& groups)
{
    const cGatheringScript* script = GATHERINGSCRIPT;
    const GatheringRegenSet* set = script != nullptr ? script->GetRegenSet(groupNumber) : nullptr;
    if (set == nullptr)
        return false;
    // Cleared only once the script's set is found, so on false the caller's map keeps its content.
    groups.clear();
    for (const auto& [key, record] : *set)
        if (record != nullptr)
            groups.emplace(key, RegenGatherGroup{key, GatheringRespawnTime(*record, clock), 1});
    return true;
}

bool cAIManager::InitGatheringRegen(std::uint64_t clock)
{
    RegenGatherGroupMap groups;
    if (!GatheringGroups(FIELD_GATHERING_ZONE, clock, groups))
        return cServerLog::WriteLog("pRegenGatheringMap == NULL"), false;
    // Replaces the zone's groups as a whole, along with any waits under way.
    mRegenGatherGroupMap[FIELD_GATHERING_ZONE] = std::move(groups);
    return true;
}

// Called with the point's map and group to start the wait for the next one. A room server hands
// this to the room; the field looks up zone 0's groups and uses the manager's clock.
void cAIManager::InsertReadyGathering(std::uint32_t pointId, std::uint16_t map, std::uint32_t groupKey)
{
    // On the room servers a point's map is its room's number, and the room keeps the point's group.
    if (mServerType >= _E_ST_ID_THEME_)
    {
        cThemeRoomPort* rooms = THEMEROOMPORT;
        cRoomGatherings* room = rooms != nullptr ? rooms->RoomGatherings(map) : nullptr;
        if (room == nullptr)
            return void(cServerLog::WriteLog("cAIManager::InsertReadyGathering == NULL[%d,%d]", map, groupKey));
        return room->UsedUp(pointId, groupKey);
    }
    // Group 0 has nothing to respawn. The room branch above passes it on untested.
    if (groupKey == 0)
        return;
    auto zone = mRegenGatherGroupMap.find(FIELD_GATHERING_ZONE);
    if (zone == mRegenGatherGroupMap.end())
        return void(cServerLog::WriteLog("cAIManager::regenGroupMap == NULL[%d,%d]", map, groupKey));
    ReadyGathering(zone->second, FIELD_GATHERING_ZONE, map, groupKey, mClock);
}

// Puts one group back to waiting from the given clock. The caller chooses the map of groups, and
// groupNumber must name the script set those groups came from, or the record is not found.
void cAIManager::ReadyGathering(RegenGatherGroupMap& groups, std::uint32_t groupNumber, std::uint16_t map,
                                std::uint32_t groupKey, std::uint64_t clock)
{
    auto group = groups.find(groupKey);
    if (group == groups.end())
        return void(cServerLog::WriteLog("cAIManager::InsertReadyMonster pMonsterAry[%d,%d] == NULL", map, groupKey));
    const cGatheringScript* script = GATHERINGSCRIPT;
    const GatheringRegenGroup* record = script != nullptr ? script->GetGatheringRegen(groupNumber, groupKey) : nullptr;
    if (record == nullptr)
    {
        // Without its record no delay can be worked out. The waiting flag is left alone, so a
        // group already placed stays out of the passes.
        group->second.respawnTime = 0;
        return;
    }
    group->second.waiting = 1;
    group->second.respawnTime = GatheringRespawnTime(*record, clock);
}

void cAIManager::ProcessGatheringRegen(std::uint32_t zone, std::uint64_t clock)
{
    auto groups = mRegenGatherGroupMap.find(zone);
    // A zone without groups is passed over without a log line.
    if (groups != mRegenGatherGroupMap.end())
        PlaceDueGatherings(zone, groups->second, clock, std::nullopt, nullptr);
}

void cAIManager::GatheringRegenForTheme(std::uint64_t clock, std::uint8_t levelMode, std::uint16_t instance,
                                        RegenGatherGroupMap& groups, std::set<std::uint32_t>& points)
{
    // The room's level mode serves as the group number in the script, while the instance becomes
    // the map, and the ids of placed gatherings are gathered in points.
    PlaceDueGatherings(levelMode, groups, clock, instance, &points);
}

// Common to field and rooms. Only waiting groups whose time has come are handled, and each places
// one gathering at most per pass. Without an instance the point's own map is used; without a set
// the placed ids are not reported.
void cAIManager::PlaceDueGatherings(std::uint32_t groupNumber, RegenGatherGroupMap& groups, std::uint64_t clock,
                                    std::optional<std::uint16_t> instance, std::set<std::uint32_t>* placed)
{
    const cGatheringScript* script = GATHERINGSCRIPT;
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    if (script == nullptr || objects == nullptr || grid == nullptr)
        return;
    for (auto& [key, group] : groups)
    {
        // A time equal to the clock is due: respawn at 5000 is handled in a pass at 5000.
        if (group.waiting == 0 || group.respawnTime > clock)
            continue;
        const GatheringRegenGroup* record = script->GetGatheringRegen(groupNumber, key);
        if (record == nullptr || record->mPoints.empty())
        {
            cServerLog::WriteLog("cAIManager::pGroupHeader == NULL");
            continue;
        }
        // One point is drawn anew for each respawn, so a group may appear at a different place
        // every time. The empty list was ruled out above, which keeps the modulo valid.
        const GatheringRegenPoint& point = *record->mPoints[Random() % record->mPoints.size()];
        const std::uint16_t map = instance.value_or(point.mMapNumber);
        cGathering* gathering =
            objects->AddGathering(key, point.mGatheringId, map, point.mX, point.mY, point.mDirection, point.mValue);
        // The object must exist and the grid must take it before the group counts as placed.
        if (gathering != nullptr && grid->AddGathering(gathering))
        {
            group.respawnTime = 0;
            // Takes the group out of later passes until ReadyGathering sets the flag again.
            group.waiting = 0;
            if (placed != nullptr)
                placed->insert(gathering->GetObjectId());
            gathering->SendAppear();
            continue;
        }
        // The object manager already holds it although the grid refused it, so it is taken out
        // again; otherwise each retry would leave one more behind.
        if (gathering != nullptr)
            objects->RemoveGathering(gathering->GetObjectId());
        // A point that cannot be placed is tried again after the group's delay, not every pass.
        group.respawnTime = GatheringRespawnTime(*record, clock);
    }
}

// Gives a view of the manager's own map, not a copy, so later passes show through it. Null means
// that the zone has no groups.
const RegenGatherGroupMap* cAIManager::GetRegenGatherGroupMap(std::uint32_t zone) const
{
    auto groups = mRegenGatherGroupMap.find(zone);
    return groups != mRegenGatherGroupMap.end() ? &groups->second : nullptr;
}
