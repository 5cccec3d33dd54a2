// Monster regeneration of the AI manager: groups whose members respawn on their own delays or all together when
// too few are left, groups that activate others, and switches that spawn one group out of several.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ServerKinds.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"

namespace
{
// Shortest time between two regeneration passes; Process returns early on calls that come sooner.
constexpr std::uint64_t REGEN_PERIOD_MS = 100;
// A switch's spawn time is drawn from a random below 32,768 taken modulo this.
constexpr std::uint32_t SWITCH_SPREAD_MS = 57000;
// A switch with notice announces its group this long before spawning it, so the other channels can re-time.
constexpr std::uint64_t SWITCH_NOTICE_MS = 3000;
constexpr std::uint32_t FIELD_ZONE = 0;
} // namespace

std::uint32_t PercentAlive(const RegenGroupState& group)
{
    // The count is taken from the record, not from the member list, because InsertReadyMonster
    // removes members that spawn once. Such a death therefore still lowers the percentage for
    // good.
    const std::size_t members = group.record != nullptr ? group.record->mEntries.size() : 0;
    // The division drops the fraction, so 2 alive of 3 gives 66. A group without record or entries
    // counts as 0, which also avoids dividing by zero.
    return members == 0 ? 0 : static_cast<std::uint32_t>(group.aliveCount * 100ull / members);
}

bool cAIManager::InitFieldRegen(std::uint64_t clock)
{
    // The maps are filled as locals and moved in only on success, so a failed load leaves the
    // manager's earlier state in place.
    RegenGroupMap groups;
    FamilyMap families;
    RegenSwitchStateMap switches;
    if (!InitMonsterRegen(FIELD_ZONE, &groups, &families, &switches, clock))
        return false;
    mRegenGroupMap[FIELD_ZONE] = std::move(groups);
    mFamilyMap[FIELD_ZONE] = std::move(families);
    mRegenSwitchMap[FIELD_ZONE] = std::move(switches);
    return InitGatheringRegen(clock);
}

bool cAIManager::InitMonsterRegen(std::uint32_t zone, RegenGroupMap* groups, FamilyMap* families,
                                  RegenSwitchStateMap* switches, std::uint64_t clock)
{
    if (groups == nullptr)
        return cServerLog::WriteLog("cAIManager::InitMonsterRegen pRegenGroupMap == NULL"), false;
    if (families == nullptr)
        return cServerLog::WriteLog("cAIManager::InitMonsterRegen pFamilyMap == NULL"), false;
    if (switches == nullptr)
        return cServerLog::WriteLog("cAIManager::InitMonsterRegen pRegenSwitchMap == NULL"), false;
    const cMonsterTable* table = MONSTERTABLE;
    const cMonsterTable::RegenGroupMap* records = table != nullptr ? table->GetRegenGroupMap(zone) : nullptr;
    // A zone without group records is not an error: the maps stay empty and the result is still
    // true.
    if (records != nullptr)
        for (const auto& [groupId, record] : *records)
        {
            RegenGroupState state;
            // The state points into the monster table instead of copying the record, so the table
            // must outlive these maps.
            state.record = &record;
            state.groupId = record.mGroupKey;
            bool selfLinked = false;
            for (std::uint32_t linked : record.mLinkedGroups)
                selfLinked = selfLinked || linked == record.mGroupKey;
            // A group that lists itself among its linked groups starts active, like one marked
            // always active. The others wait until InsertReadyMonster activates them through a
            // group that links to them.
            state.active = record.mAlwaysActive != 0 || selfLinked ? 1 : 0;
            for (std::uint32_t regenId : record.mEntries)
            {
                const sRegenInfo* entry = table->GetRegenInfo(zone, regenId);
                auto member = std::make_unique<RegenMember>();
                member->regenId = regenId;
                // The delay itself: at start a member appears once the clock first passes it.
                member->respawnTime = entry != nullptr ? entry->mRespawn : 0;
                state.members.push_back(std::move(member));
                // Family index 0 means no family. The set keeps regen ids ascending and holds each
                // once, which decides who leads.
                if (entry != nullptr && entry->mFamilyIdx != 0)
                    (*families)[entry->mFamilyIdx].insert(regenId);
            }
            // Two records with the same key fail the whole load instead of one quietly replacing
            // the other.
            if (!groups->emplace(record.mGroupKey, std::move(state)).second)
                return cServerLog::WriteLog("mpRegenGroupMap Insert duplicate[%d]", record.mGroupKey), false;
        }
    const cMonsterTable::RegenSwitchMap* switchRecords = table != nullptr ? table->GetRegenSwitchMap(zone) : nullptr;
    if (switchRecords == nullptr)
        return true;
    for (const auto& [switchId, list] : *switchRecords)
    {
        RegenSwitchState state;
        state.switchId = switchId;
        // Points at the table's own list of group keys, so it is bound to the table's lifetime
        // just as the group records are.
        state.groups = &list;
        // A switch whose first pick names no group is left out.
        if (list.empty() || !RetimeSwitch(state, *groups, clock))
            continue;
        if (!switches->emplace(switchId, state).second)
            return cServerLog::WriteLog("AIManager::Init mpRegenSwitchMap->Insert( %d ) == false", switchId), false;
    }
    return true;
}

bool cAIManager::RetimeSwitch(RegenSwitchState& state, const RegenGroupMap& groups, std::uint64_t clock)
{
    if (state.groups == nullptr || state.groups->empty())
        return false;
    // The pick serves only to find a respawn time and is not stored; ProcessSwitches draws again
    // when the switch is due, so another group may be the one that spawns.
    const std::uint32_t picked = (*state.groups)[Random() % state.groups->size()];
    auto found = groups.find(picked);
    if (found == groups.end() || found->second.record == nullptr)
        return false;
    // Random yields at most 32767, so that is the most the spread can add. With clock 1000000, a
    // draw of 20000 and a respawn time of 60000, the switch is due at 1080000.
    state.nextSpawnTime = clock + Random() % SWITCH_SPREAD_MS + found->second.record->mRespawnTime;
    return true;
}

void cAIManager::Process(std::uint32_t, std::uint64_t clock)
{
    AssertGameThread();
    // Stored before the early return, because InsertReadyMonster and SyncRegenSwitch compute their
    // times from mClock between passes.
    mClock = clock;
    // The comparison includes equality: after a pass at 1000 the next due time is 1100, and the
    // first clock that runs a pass is 1101.
    if (mNextProcessTime >= clock)
        return;
    mNextProcessTime = clock + REGEN_PERIOD_MS;
    if (auto groups = mRegenGroupMap.find(FIELD_ZONE); groups != mRegenGroupMap.end())
    {
        // Indexing creates an empty switch or family map where none exists, so the pointers passed
        // on are not null.
        ProcessMonRegen(FIELD_ZONE, &groups->second, &mRegenSwitchMap[FIELD_ZONE], &mFamilyMap[FIELD_ZONE],
                        &mRegenSearchMap, clock, 0, mFirstRun);
        // Runs after regeneration so that the search map it receives already names the monsters
        // spawned in this pass.
        ProcessMonPatternMove(&mFamilyMap[FIELD_ZONE], &mRegenSearchMap);
    }
    ProcessGatheringRegen(FIELD_ZONE, clock);
    // Cleared at the end, so the whole first pass sees it set and always-active groups fill
    // without waiting.
    mFirstRun = false;
}

void cAIManager::ProcessMonRegen(std::uint32_t zone, RegenGroupMap* groups, RegenSwitchStateMap* switches,
                                 FamilyMap* families, RegenSearchMap* search, std::uint64_t clock, std::uint16_t map,
                                 bool firstRun)
{
    if (groups == nullptr)
        return void(cServerLog::WriteLog("cAIManager::ProcessMonRegen pRegenGroupMap == NULL"));
    if (switches == nullptr)
        return void(cServerLog::WriteLog("cAIManager::ProcessMonRegen pRegenSwitchMap == NULL"));
    if (families == nullptr)
        return void(cServerLog::WriteLog("cAIManager::ProcessMonRegen pFamilyMap == NULL"));
    if (search == nullptr)
        return void(cServerLog::WriteLog("cAIManager::ProcessMonRegen pRegenSearch == NULL"));
    // Each group belongs to one of these two steps: ProcessGroups skips groups with a switch
    // index, and ProcessSwitches spawns those named in a switch's list.
    ProcessGroups(zone, *groups, *families, *search, clock, map, firstRun);
    ProcessSwitches(zone, *groups, *switches, *families, *search, clock, map);
}

// Spawns each waiting member whatever its own respawn time says. A member whose spawn fails stays
// waiting and is tried again the next time the group is due.
void cAIManager::RespawnWaiting(std::uint32_t zone, RegenGroupMap& groups, FamilyMap& families,
                                RegenSearchMap& search, RegenGroupState& group, std::uint16_t map)
{
    for (std::size_t i = 0; i < group.members.size(); ++i)
    {
        RegenMember& member = *group.members[i];
        if (member.waiting != 0 && member.monsterId == 0)
            RegenMonster(zone, &groups, &families, &search, group.groupId, member, map);
    }
}

void cAIManager::ProcessGroups(std::uint32_t zone, RegenGroupMap& groups, FamilyMap& families,
                               RegenSearchMap& search, std::uint64_t clock, std::uint16_t map, bool firstRun)
{
    for (auto& [groupId, group] : groups)
    {
        if (group.record == nullptr)
        {
            cServerLog::WriteLog("cAIManager::pGroupList == NULL");
            continue;
        }
        // Inactive groups are passed over entirely, so their members' own timers have no effect
        // until the group is activated.
        if (group.active == 0 || group.record->mSwitchIdx != 0 || group.members.empty())
            continue;
        for (std::size_t i = 0; i < group.members.size(); ++i)
        {
            RegenMember& member = *group.members[i];
            // A respawn time of 0 means the member has no timer and returns only with its whole
            // group. A timed member spawns in the first pass whose clock is past its time.
            if (member.waiting != 0 && member.monsterId == 0 && member.respawnTime != 0 && member.respawnTime < clock)
                RegenMonster(zone, &groups, &families, &search, groupId, member, map);
        }
        // Above the rate, a running group countdown is cancelled, which can happen when members
        // return on their own timers. With 10 entries and a rate of 50, 6 alive cancels it, while
        // 5 alive gives exactly 50 and lets it run.
        if (PercentAlive(group) > group.record->mActivateRate)
        {
            group.countdown = 0;
            continue;
        }
        // The flag marks a countdown already running. Without it each pass would push the group's
        // respawn time forward and it would never come due.
        if (group.countdown == 0)
        {
            group.countdown = 1;
            group.groupRespawnTime = clock + group.record->mRespawnTime;
        }
        if ((firstRun && group.record->mAlwaysActive != 0) || group.groupRespawnTime <= clock)
        {
            // Reset whether or not the members could be spawned, so a group still at or below its
            // rate starts a full new wait in the next pass.
            group.countdown = 0;
            RespawnWaiting(zone, groups, families, search, group, map);
        }
    }
}

void cAIManager::ProcessSwitches(std::uint32_t zone, RegenGroupMap& groups, RegenSwitchStateMap& switches,
                                 FamilyMap& families, RegenSearchMap& search, std::uint64_t clock,
                                 std::uint16_t map)
{
    for (auto& [switchId, state] : switches)
    {
        // The end iterator stands for having no current group, whether the id is 0 or is not in
        // the map.
        auto current = state.currentGroup != 0 ? groups.find(state.currentGroup) : groups.end();
        if (current != groups.end() && current->second.record != nullptr && !current->second.members.empty())
        {
            const sRegenGroup& record = *current->second.record;
            const bool notice = record.mSyncRespawn != 0;
            // While enough of the current group lives, the switch schedules nothing new. If the
            // group asks for synchronisation, the other channels are told again every half respawn
            // time: with 600000 that is about every 300000 ms.
            if (PercentAlive(current->second) > record.mActivateRate)
            {
                if (state.nextAnnounceTime < clock)
                {
                    state.nextAnnounceTime = clock + record.mRespawnTime / 2;
                    if (notice)
                        SendRegenSync(zone, switchId);
                }
                continue;
            }
            // The group has fallen to its rate or below, so the switch lets go of it and draws its
            // next time from that group's respawn time. Members still alive are not removed.
            state.currentGroup = 0;
            state.nextSpawnTime = clock + Random() % SWITCH_SPREAD_MS + record.mRespawnTime;
            state.spawned = 0;
            if (notice)
                SendRegenSync(zone, switchId);
            continue;
        }
        // Past this point the switch is due, has not spawned yet and has a list that is not empty,
        // which the modulo below depends on.
        if (state.nextSpawnTime >= clock || state.spawned != 0 || state.groups == nullptr ||
            state.groups->empty())
            continue;
        // A new group is drawn in each pass while the switch is due, so the group that spawns is
        // the one drawn in the pass that gets beyond the notice test.
        const std::uint32_t picked = (*state.groups)[Random() % state.groups->size()];
        auto group = groups.find(picked);
        if (group == groups.end() || group->second.record == nullptr)
            continue;
        const bool notice = group->second.record->mSyncRespawn != 0;
        if (state.noticeSent == 0)
        {
            state.noticeSent = 1;
            if (notice)
                SendRegenSync(zone, switchId);
        }
        // Leaves the other channels time to answer: a synchronised group on a switch due at 50000
        // spawns in the first pass with a clock above 53000. Other groups do not wait here.
        if (notice && state.nextSpawnTime + SWITCH_NOTICE_MS >= clock)
            continue;
        // The group's active flag is not consulted; for a group on a switch, being picked is what
        // lets it spawn.
        RespawnWaiting(zone, groups, families, search, group->second, map);
        // From the next pass on, the percentage alive of this group decides when the switch may
        // schedule again.
        state.currentGroup = picked;
        state.spawned = 1;
        if (notice)
            SendRegenSync(zone, switchId);
    }
}

// Takes an id, creates the monster, puts it on the grid and gives it a path finder, undoing the
// earlier steps when a later one fails. The member is changed only after all of that succeeded, so
// a false result leaves it waiting for another try.
bool cAIManager::RegenMonster(std::uint32_t zone, RegenGroupMap* groups, FamilyMap* families,
                              RegenSearchMap* search, std::uint32_t groupId, RegenMember& member, std::uint16_t map)
{
    if (groups == nullptr)
        return cServerLog::WriteLog("cAIManager::RegenMonster pRegenGroupMap == NULL"), false;
    if (families == nullptr)
        return cServerLog::WriteLog("cAIManager::RegenMonster pFamilyMap == NULL"), false;
    if (search == nullptr)
        return cServerLog::WriteLog("cAIManager::RegenMonster pRegenSearch == NULL"), false;
    cObjectManager* objects = OBJECTMANAGER;
    const cMonsterTable* table = MONSTERTABLE;
    if (objects == nullptr || table == nullptr)
        return false;
    const std::uint32_t id = mMonsterIdxGen.Alloc();
    if (id == 0)
        return cServerLog::WriteLog("mMonsterIdxGen == 0"), false;
    // An id already in use by a living monster is refused, since two monsters under one id could
    // not be told apart by the lookups.
    if (objects->GetMonster(id) != nullptr)
        return cServerLog::WriteLog("cAIManager::Process monsterIdx[%d] duplicate", id), false;
    const sRegenInfo* entry = table->GetRegenInfo(zone, member.regenId);
    if (entry == nullptr)
        return cServerLog::WriteLog("cAIManager::Process pRegen[%d,%d] == NULL", id, member.regenId), false;
    // A family on its pattern waits for its members: none respawns while the leader has not set out.
    if (table->GetMonsterPattern(zone, entry->mPatternIdx) != nullptr)
        if (auto family = families->find(entry->mFamilyIdx); family != families->end())
            for (std::uint32_t regenId : family->second)
                if (cMonster* living = FamilyMonster(*search, regenId))
                {
                    // Only the first living member in regen id order is asked, because the loop
                    // breaks after it. If nobody in the family lives, nothing holds the spawn
                    // back, so the first member can appear.
                    if (living->Movement().GetPathMode() == 0)
                        return false;
                    break;
                }
    cMonster* monster = objects->AddMonster(id, entry->mMonsterIdx, member.regenId, map, static_cast<std::uint8_t>(zone));
    if (monster == nullptr)
        return false;
    cGridManager* grid = GRIDMANAGER;
    if (grid == nullptr || !grid->AddMonster(monster))
    {
        objects->RemoveMonster(id);
        return false;
    }
    // A monster without its map's path finder cannot move: it leaves again rather than stand uncounted.
    if (!SetPathFinder(monster, monster->GetMapIndex(), static_cast<std::uint8_t>(zone)))
    {
        // Undone in reverse order: off the grid first, while the object still exists, then out of
        // the object manager.
        grid->RemoveMonster(monster);
        objects->RemoveMonster(id);
        return false;
    }
    // Announced only once no later step can fail, so players are not shown a monster that is
    // withdrawn again.
    monster->SendAppear();
    member.waiting = 0;
    member.monsterId = id;
    member.respawnTime = 0;
    // The monster stays even when its group is missing or already counted full. The count is then
    // only logged and not raised, which keeps PercentAlive at 100 or less.
    if (auto group = groups->find(groupId); group == groups->end())
        cServerLog::WriteLog("cAIManager::RegenMonster groupIdx[%d] == pRegenGroup", groupId);
    else if (group->second.record != nullptr && group->second.aliveCount >= group->second.record->mEntries.size())
        cServerLog::WriteLog("cAIManager::RegenMonster pRegenGroup->mMonsterAliveCnt[%d] == mMonsterAry.GetSize()",
                               group->second.aliveCount);
    else
        ++group->second.aliveCount;
    (*search)[member.regenId] = id;
    return true;
}

// Takes a monster out of its group's books: lowers the alive count, returns the id, sets the
// member waiting and may activate linked groups. The object manager must still know the monster
// when this is called, or nothing is recorded.
void cAIManager::InsertReadyMonster(std::uint32_t monsterId, std::uint32_t regenId, std::uint32_t groupId)
{
    cObjectManager* objects = OBJECTMANAGER;
    // Theme rooms keep their own spawning; PvP servers respawn nothing.
    if (objects == nullptr || objects->GetMonster(monsterId) == nullptr || mServerType != SERVER_KIND_FIELD)
        return;
    auto groups = mRegenGroupMap.find(FIELD_ZONE);
    auto group = groups != mRegenGroupMap.end() ? groups->second.find(groupId) : RegenGroupMap::iterator{};
    // The zone test has to come first: without a zone map, group is a default iterator that must
    // not be compared with anything.
    if (groups == mRegenGroupMap.end() || group == groups->second.end())
        return void(cServerLog::WriteLog("cAIManager::InsertReadyMonster pMonsterAry[%d] == NULL", groupId));
    RegenGroupState& state = group->second;
    // The count is unsigned, so lowering it at 0 would wrap to a huge number and the group would
    // seem full.
    if (state.aliveCount > 0)
        --state.aliveCount;
    else
        cServerLog::WriteLog("cAIManager::GroupRegenAliveDown pRegenGroup->mMonsterAliveCnt[%d] == 0",
                               state.aliveCount);
    mMonsterIdxGen.Free(monsterId);
    const cMonsterTable* table = MONSTERTABLE;
    for (std::size_t i = 0; i < state.members.size(); ++i)
    {
        RegenMember& member = *state.members[i];
        // Both ids must match, so a report about an earlier monster cannot reset a member that
        // already stands for a newer one.
        if (member.regenId != regenId || member.monsterId != monsterId)
            continue;
        member.waiting = 1;
        member.monsterId = 0;
        const sRegenInfo* entry = table != nullptr ? table->GetRegenInfo(FIELD_ZONE, regenId) : nullptr;
        const std::uint32_t delay = entry != nullptr ? entry->mRespawn : 0;
        // With the clock at 500000 and a delay of 30000 the member is due after 530000. It may
        // return sooner if its whole group respawns first.
        if (delay != 0)
            member.respawnTime = mClock + delay;
        else
        {
            // Spawned once per server run.
            state.members[i] = std::move(state.members.back());
            // The last member fills the gap, so the order of members is not kept. If the removed
            // one is itself the last, the move onto itself leaves the pointer as it was and the
            // pop destroys it. The loop must end here, as the reference to the member is no longer
            // valid.
            state.members.pop_back();
        }
        break;
    }
    // The entry is kept with 0 instead of erased; GetRegenMonster answers 0 in either case.
    mRegenSearchMap[regenId] = 0;
    // The comparison matches ProcessGroups: with 4 entries and a rate of 25, linked groups wake
    // when the third death leaves 1 alive.
    if (state.record == nullptr || PercentAlive(state) > state.record->mActivateRate)
        return;
    for (std::uint32_t linked : state.record->mLinkedGroups)
        if (auto other = groups->second.find(linked); other != groups->second.end())
            other->second.active = 1;
}

// Handles a synchronisation message from another channel. Normally this channel draws a new spawn
// time and so steps back; only a due channel with a lower number than the sender holds its place.
void cAIManager::SyncRegenSwitch(std::uint32_t zone, std::uint32_t originId, std::uint32_t switchId)
{
    auto switches = mRegenSwitchMap.find(zone);
    if (switches == mRegenSwitchMap.end())
        return;
    auto found = switches->second.find(switchId);
    if (found == switches->second.end())
        return;
    RegenSwitchState& state = found->second;
    state.spawned = 0;
    // The channel is the low 16 bits of the origin: 0x00020005 gives channel 5.
    const std::uint32_t senderChannel = originId & 0xFFFF;
    // The lower number wins, so two due channels cannot both hold on. Channel 2 keeps its time
    // against sender 5 but gives way to sender 1.
    if (state.nextSpawnTime < mClock && senderChannel > GetChannelNumber())
    {
        // This channel is due and lower: it keeps its time and tells the sender to wait.
        SendRegenSync(zone, switchId);
        return;
    }
    auto groups = mRegenGroupMap.find(zone);
    // If the redraw finds no usable group, the current group and the notice flag stay as they
    // were.
    if (groups == mRegenGroupMap.end() || !RetimeSwitch(state, groups->second, mClock))
        return;
    // The switch forgets its group without removing living monsters, and the cleared flag lets it
    // send a notice for the new time.
    state.currentGroup = 0;
    state.noticeSent = 0;
}

void cAIManager::SendRegenSync(std::uint32_t zone, std::uint32_t switchId)
{
    if (cWorldServices* game = WorldServices())
        game->LinkSends().SendRegenSync(static_cast<std::uint16_t>(zone), switchId);
}

std::uint32_t cAIManager::GetChannelNumber() const
{
    const cWorldServices* game = WorldServices();
    // Without the services the channel is 0, which ranks below every other number in
    // SyncRegenSwitch.
    return game != nullptr ? game->GetChannelNo() : 0;
}

std::uint32_t cAIManager::Random()
{
    return AIRandom();
}

const RegenGroupMap* cAIManager::GetRegenGroupMap(std::uint32_t zone) const
{
    auto found = mRegenGroupMap.find(zone);
    // The pointer leads into the manager's own map: it is null for a zone that was not set up, and
    // its contents vanish with ReleaseRegen.
    return found != mRegenGroupMap.end() ? &found->second : nullptr;
}

const RegenSwitchStateMap* cAIManager::GetRegenSwitchMap(std::uint32_t zone) const
{
    auto found = mRegenSwitchMap.find(zone);
    return found != mRegenSwitchMap.end() ? &found->second : nullptr;
}

const FamilyMap* cAIManager::GetFamilyMap(std::uint32_t zone) const
{
    auto found = mFamilyMap.find(zone);
    return found != mFamilyMap.end() ? &found->second : nullptr;
}

std::uint32_t cAIManager::GetRegenMonster(std::uint32_t regenId) const
{
    auto found = mRegenSearchMap.find(regenId);
    // 0 covers both a placement that has not spawned yet and one whose monster is gone.
    return found != mRegenSearchMap.end() ? found->second : 0;
}

void cAIManager::ReleaseRegen()
{
    // Group and switch states hold pointers into the monster table, so they must be dropped before
    // that table goes away. Living monsters and the pass timing are not touched.
    mRegenGroupMap.clear();
    mFamilyMap.clear();
    mRegenSwitchMap.clear();
    mRegenGatherGroupMap.clear();
    mRegenSearchMap.clear();
}
