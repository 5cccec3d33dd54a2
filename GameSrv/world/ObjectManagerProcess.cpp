// The object manager's frame: dead monsters, every object's update, then the removals asked for during the frame.
#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "common/WorkerPool.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"

namespace
{
// The pass's decisions hold while it runs, and no longer.
class cOpenPass
{
public:
    explicit cOpenPass(std::uint64_t pass) { cMonsterTargets::OpenPass(pass); }
    ~cOpenPass() { cMonsterTargets::OpenPass(0); }
    cOpenPass(const cOpenPass&) = delete;
    cOpenPass& operator=(const cOpenPass&) = delete;
};

// Updates every object of a map, taking the next entry before the current one is handled.
template <class Kind>
void UpdateEach(cObjectManager::tObjectMap<Kind>& map, std::uint32_t elapsed, std::uint32_t clock)
{
    for (auto entry = map.begin(); entry != map.end();)
    {
        Kind* object = (entry++)->second;
        if (object != nullptr)
            object->Update(elapsed, clock);
    }
}

// Updates every object of a map in place: nothing an update runs may erase the object's own entry. A null entry
// is logged with the step's line.
template <class Kind>
void UpdateInPlace(cObjectManager::tObjectMap<Kind>& map, const char* nullLine, std::uint32_t elapsed,
                   std::uint32_t clock)
{
    for (auto& [id, object] : map)
    {
        if (object == nullptr)
            cServerLog::WriteLog("%s", nullLine);
        else
            object->Update(elapsed, clock);
    }
}

// Each queued object that is still registered leaves the grid (with its removal message), the map and its pool.
template <class Kind>
void RemoveQueuedFromGrid(cObjectManager::tObjectMap<Kind>& map, std::vector<std::uint32_t>& queue,
                          bool (cGridManager::*remove)(cBaseObject*))
{
    cGridManager* grid = GRIDMANAGER;
    for (std::uint32_t id : queue)
    {
        auto found = map.find(id);
        if (found == map.end() || found->second == nullptr)
            continue;
        Kind* object = found->second;
        if (grid != nullptr)
            (grid->*remove)(object);
        map.erase(found);
        delete object;
    }
    queue.clear();
}
} // namespace

void cObjectManager::Process(std::uint32_t elapsed, std::uint32_t clock)
{
    AssertGameThread();
    // Monsters whose death ended last frame leave the monster map before anything iterates it.
    for (std::uint32_t id : mDeathMonsterList)
        mMonsterMap.erase(id);
    mMonsterRemovals += mDeathMonsterList.size();
    mDeathMonsterList.clear();

    ProcessStep("In cMonster::Update Method. Throwing 'cObjectManager::Process' mpDeathMonsterMap exception.",
                &cObjectManager::UpdateDeathMonsters, elapsed, clock);
    ProcessStep("In cMonster::Update Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::UpdateMonsters, elapsed, clock);
    ProcessStep("In cPlayer::Update Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::UpdatePlayers, elapsed, clock);
    ProcessStep("In cItem::Update Method. Throwing 'cObjectManager::Process' exception.", &cObjectManager::UpdateItems,
                elapsed, clock);
    ProcessStep("In cTotem::Update Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::UpdateTotems, elapsed, clock);
    ProcessStep("In cGathering::Update Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::UpdateGatherings, elapsed, clock);
    ProcessStep("In cUserPortal::Update Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::UpdateUserPortals, elapsed, clock);
    ProcessStep("In RemoveMonster Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::RemoveQueuedMonsters, elapsed, clock);
    ProcessStep("In RemoveTotem Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::RemoveQueuedTotems, elapsed, clock);
    ProcessStep("In RemoveGathering Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::RemoveQueuedGatherings, elapsed, clock);
    ProcessStep("In RemoveUserPortal Method. Throwing 'cObjectManager::Process' exception.",
                &cObjectManager::RemoveQueuedUserPortals, elapsed, clock);
}

// A step's exception is logged with the step's line and passed on to the game frame.
void cObjectManager::ProcessStep(const char* guardLine, void (cObjectManager::*step)(std::uint32_t, std::uint32_t),
                                 std::uint32_t elapsed, std::uint32_t clock)
{
    try
    {
        (this->*step)(elapsed, clock);
    }
    catch (...)
    {
        cServerLog::WriteLog("%s", guardLine);
        throw;
    }
}

void cObjectManager::UpdateDeathMonsters(std::uint32_t, std::uint32_t)
{
    for (auto entry = mDeathMonsterMap.begin(); entry != mDeathMonsterMap.end();)
    {
        auto current = entry++;
        if (current->second == nullptr)
            cServerLog::WriteLog("cObjectManager::Process mpDeathMonsterMap pMonster == NULL");
        else if (current->second->ReleaseCheck())
            mDeathMonsterMap.erase(current);
    }
}

std::uint32_t cObjectManager::GetDecisionWorkers() const
{
    return mDeciders != nullptr ? mDeciders->GetWorkers() : 1;
}

// The monsters first decide, all at once on the decision workers, over the world as the pass found it: nothing
// is written until every decision is made. Then each monster's frame, in the pass's order, applies its decision
// and answers the event of the action that ran; the transition table picks the next action. An update may
// register monsters (a boss's summons) and so rehash the map: the step walks the monsters it began with. Once an
// update has removed one (a summon that could not be placed), the rest are looked up again by id.
void cObjectManager::UpdateMonsters(std::uint32_t elapsed, std::uint32_t clock)
{
    mMonsterPass.assign(mMonsterMap.begin(), mMonsterMap.end());
    const std::uint64_t removals = mMonsterRemovals;
    const cOpenPass pass(++mMonsterPassCount);
    auto decide = [this](std::size_t index) {
        if (cMonster* monster = mMonsterPass[index].second)
            monster->Targets().Decide(mMonsterPassCount);
    };
    if (mDeciders != nullptr)
        mDeciders->Run(mMonsterPass.size(), decide);
    else
        for (std::size_t index = 0; index < mMonsterPass.size(); ++index)
            decide(index);
    for (auto [id, monster] : mMonsterPass)
    {
        if (mMonsterRemovals != removals)
        {
            auto found = mMonsterMap.find(id);
            if (found == mMonsterMap.end())
                continue;
            monster = found->second;
        }
        if (monster == nullptr)
        {
            cServerLog::WriteLog("cObjectManager::Process mpMonsterMap pMonster == NULL");
            continue;
        }
        const cMonsterDraws draws(monster->Random());
        const cAction* action = monster->GetCurrentAction();
        const std::uint32_t actionType = action != nullptr ? action->GetType() : 0;
        ProcessMonsterAI(monster, actionType, monster->Update(elapsed, clock));
    }
}

void cObjectManager::UpdatePlayers(std::uint32_t elapsed, std::uint32_t clock)
{
    cPlayerPort* players = PLAYERPORT;
    if (players == nullptr)
        return;
    for (auto entry = mPlayerMap.begin(); entry != mPlayerMap.end();)
        if (cBaseObject* player = (entry++)->second)
            players->UpdatePlayer(*player, elapsed, clock);
}

void cObjectManager::UpdateItems(std::uint32_t elapsed, std::uint32_t clock)
{
    cGridManager* grid = GRIDMANAGER;
    for (auto entry = mItemMap.begin(); entry != mItemMap.end();)
    {
        auto current = entry++;
        cItem* item = current->second;
        if (item == nullptr || item->Update(elapsed, clock))
            continue;
        if (!item->IsOffGrid() && grid != nullptr)
            grid->RemoveItem(item);
        mItemMap.erase(current);
        delete item;
    }
}

void cObjectManager::UpdateTotems(std::uint32_t elapsed, std::uint32_t clock)
{
    UpdateEach(mTotemMap, elapsed, clock);
}

void cObjectManager::UpdateGatherings(std::uint32_t elapsed, std::uint32_t clock)
{
    UpdateInPlace(mGatheringMap, "cObjectManager::Process pGathering  == NULL", elapsed, clock);
}

void cObjectManager::UpdateUserPortals(std::uint32_t elapsed, std::uint32_t clock)
{
    UpdateEach(mUserPortalMap, elapsed, clock);
}

void cObjectManager::RemoveQueuedMonsters(std::uint32_t, std::uint32_t)
{
    for (std::uint32_t id : mRemoveMonsterList)
        Erase(mMonsterMap, id);
    mMonsterRemovals += mRemoveMonsterList.size();
    mRemoveMonsterList.clear();
}

void cObjectManager::RemoveQueuedTotems(std::uint32_t, std::uint32_t)
{
    RemoveQueuedFromGrid(mTotemMap, mRemoveTotemList, &cGridManager::RemoveTotem);
}

void cObjectManager::RemoveQueuedGatherings(std::uint32_t, std::uint32_t)
{
    for (std::uint32_t id : mRemoveGatheringList)
        RemoveGathering(id);
    mRemoveGatheringList.clear();
}

void cObjectManager::RemoveQueuedUserPortals(std::uint32_t, std::uint32_t)
{
    RemoveQueuedFromGrid(mUserPortalMap, mRemoveUserPortalList, &cGridManager::RemoveUserPortal);
}
