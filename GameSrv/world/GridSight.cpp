// The grid's sight messages: world entry and exit of players, and the per-frame move checks of players and
// monsters with the enter and leave messages of the cells their windows gained and lost.
#include <algorithm>
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"

namespace
{
// The kinds a player sees besides other players, in the order he is told about them.
constexpr eGridKind SEEN_KINDS[] = {GRID_MONSTER, GRID_NPC, GRID_ITEM, GRID_TOTEM, GRID_GATHERING, GRID_USERPORTAL};
} // namespace

// The player is placed first, so his node has a cell to compute the window from, and his own entry
// steps go out before any sight message. A refused placement returns before anything is sent.
// Every window cell entered here raises a viewer count that RemovePlayer or LeaveCell must lower
// again.
bool cGridManager::AddPlayer(cBaseObject* player)
{
    if (player == nullptr || !mPools[GRID_PLAYER])
        return false;
    GridNode* node = mPools[GRID_PLAYER]->Add(player);
    if (node == nullptr)
        return false;
    GameInSteps(player);
    ComputeWindow(*node);
    for (std::int32_t cell : node->window)
        EnterCell(player, cell, true);
    return true;
}

// Works from the stored window, not the present position, so that it lowers the counts of the
// cells that were entered. Only the others are told; the leaving player gets no disappear messages
// for what he saw. The pool removal comes last because it clears the window read here.
bool cGridManager::RemovePlayer(cBaseObject* player)
{
    const GridNode* node = player != nullptr && mPools[GRID_PLAYER] ? mPools[GRID_PLAYER]->Find(player->GetObjectId())
                                                                    : nullptr;
    if (node == nullptr)
        return false;
    for (std::int32_t cell : node->window)
    {
        if (!player->IsGMHide())
            for (const GridNode* other = mPools[GRID_PLAYER]->CellHead(cell); other != nullptr; other = other->next)
                if (other->object != player)
                    player->SendDisappearTo(*other->object);
        LowerViewers(cell);
    }
    LeaveSteps(player);
    return mPools[GRID_PLAYER]->Remove(player->GetObjectId());
}

// Every NPC of the player's map, as many records per message as one send buffer holds.
void cGridManager::SendNpcList(cBaseObject* player) const
{
    // Whole records only; the division drops the remainder.
    constexpr std::size_t perMessage = (WORLD_MESSAGE_MAX - sizeof(MsgNpcListHead)) / sizeof(NpcWireRecord);
    std::vector<std::uint8_t> message;
    std::uint32_t count = 0;
    auto flush = [&] {
        // The count is known only once the records are in, so the head is written over the space
        // kept for it at the front.
        const MsgNpcListHead head{{NM_NPC, NM_NPC_LIST}, count};
        std::memcpy(message.data(), &head, sizeof(head));
        SendToConnection(player->GetConnectionKey(), message.data(), message.size());
    };
    message.resize(sizeof(MsgNpcListHead));
    // Map 2 starts at cell 1,024. The map index must be at least 1, as it is for a placed player.
    const std::int32_t first = (player->GetMapIndex() - 1) * GRID_MAP_CELLS;
    for (std::int32_t cell = first; cell < first + GRID_MAP_CELLS && cell < mCellCount; ++cell)
        for (const GridNode* node = mPools[GRID_NPC]->CellHead(cell); node != nullptr; node = node->next)
        {
            const auto* npc = dynamic_cast<const cNpc*>(node->object);
            if (npc == nullptr)
                continue;
            // Sent only when one more record needs room, so a list that ends on a full message is
            // not followed by an empty one. With room for 10, 20 NPCs make two messages and 25
            // make three.
            if (count == perMessage)
            {
                flush();
                message.resize(sizeof(MsgNpcListHead));
                count = 0;
            }
            NpcWireRecord record;
            npc->WriteRecord(record);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
            message.insert(message.end(), bytes, bytes + sizeof(record));
            ++count;
        }
    // Sends the last part, and for a map without NPCs a single message with count 0.
    flush();
}

// A count already at zero is logged and left there, so it cannot go negative.
void cGridManager::LowerViewers(std::int32_t cell)
{
    std::int32_t& viewers = mViewers[static_cast<std::size_t>(cell)];
    if (viewers < 1)
        cServerLog::WriteLog("cGridManager::SendPlayerGameOut(=%d -1)", viewers);
    else
        --viewers;
}

// Messages go one way, to the player. All the seen kinds' pools must exist, as none is tested
// here.
void cGridManager::ShowObjectsOfCell(cBaseObject* player, std::int32_t cell, bool show) const
{
    for (eGridKind kind : SEEN_KINDS)
        for (const GridNode* node = mPools[kind]->CellHead(cell); node != nullptr; node = node->next)
        {
            if (show)
                node->object->SendAppearTo(*player, false);
            else
                node->object->SendDisappearTo(*player);
        }
}

// Sight is cut in both directions, and each direction depends on the hide flag of the one who
// would vanish: a hidden game master sends no message but still receives those of visible players.
void cGridManager::LeaveCell(cBaseObject* player, std::int32_t cell)
{
    for (const GridNode* other = mPools[GRID_PLAYER]->CellHead(cell); other != nullptr; other = other->next)
    {
        if (other->object == player)
            continue;
        if (!player->IsGMHide())
            player->SendDisappearTo(*other->object);
        if (!other->object->IsGMHide())
            other->object->SendDisappearTo(*player);
    }
    LowerViewers(cell);
    ShowObjectsOfCell(player, cell, false);
}

void cGridManager::EnterCell(cBaseObject* player, std::int32_t cell, bool enteringWorld)
{
    // The player's records go to all the cell's players at once, built once; theirs then come to him one by one.
    // Each connection still gets its records in the cell's order: it is sent to from one side only.
    std::vector<const cBaseObject*>& others = mCellPlayers;
    // The list is a member that keeps its room between calls; its pointers hold only for the cell
    // being entered, so it is refilled each time.
    others.clear();
    for (const GridNode* other = mPools[GRID_PLAYER]->CellHead(cell); other != nullptr; other = other->next)
        if (other->object != player)
            others.push_back(other->object);
    if (!player->IsGMHide() && !others.empty())
    {
        cPlayerPort* players = PLAYERPORT;
        // Without a player port, or when it returns false, each of the others gets the records by
        // a separate call.
        if (players == nullptr || !players->SendAppearToEach(*player, others, enteringWorld))
            for (const cBaseObject* other : others)
                player->SendAppearTo(*other, enteringWorld);
    }
    for (const GridNode* other = mPools[GRID_PLAYER]->CellHead(cell); other != nullptr; other = other->next)
        if (other->object != player && !other->object->IsGMHide())
            other->object->SendAppearTo(*player, false);
    // Counted for a hidden game master too, just as LowerViewers is called for him on leaving.
    ++mViewers[static_cast<std::size_t>(cell)];
    ShowObjectsOfCell(player, cell, true);
}

// The argument alone decides what is sent; the player's own hide flag is neither read nor set
// here. Viewer counts stay as they are, because his window does not change.
void cGridManager::ResendSight(cBaseObject* player, int hide)
{
    const GridNode* node = player != nullptr && mPools[GRID_PLAYER] ? mPools[GRID_PLAYER]->Find(player->GetObjectId())
                                                                    : nullptr;
    if (node == nullptr)
        return;
    for (std::int32_t cell : node->window)
        for (const GridNode* other = mPools[GRID_PLAYER]->CellHead(cell); other != nullptr; other = other->next)
        {
            if (other->object == player)
                continue;
            if (hide == 1)
                player->SendDisappearTo(*other->object);
            else
                player->SendAppearTo(*other->object, true);
        }
}

void cGridManager::Process(std::uint64_t tick)
{
    AssertGameThread();
    if (!mPools[GRID_PLAYER])
        return;
    // Players go first, so the monsters' messages are addressed by the cells the players have just
    // moved to.
    ProcessPlayers(tick);
    ProcessMonsters(tick);
}

void cGridManager::ProcessPlayers(std::uint64_t tick)
{
    cGridPool& pool = *mPools[GRID_PLAYER];
    if (!pool.AnyMoveCheckDue(tick))
        return;
    pool.Walk(
        tick,
        [&](GridNode& node) {
            if (!pool.Move(node, tick))
                return;
            // Needs the cell that Move has just set. It fills the manager's shared leaving and
            // entering lists, so nothing called in the loop below may compute another window.
            ComputeWindow(node);
            const std::vector<std::int32_t>& leaving = mLeaving;
            const std::vector<std::int32_t>& entering = mEntering;
            // The lists can differ in length: with a 3 x 3 window, a step from column 0 to column
            // 1 away from the top and bottom edges leaves no cell and enters three.
            const std::size_t steps = std::max(leaving.size(), entering.size());
            for (std::size_t i = 0; i < steps; ++i)
            {
                if (i < leaving.size())
                    LeaveCell(node.object, leaving[i]);
                if (i < entering.size())
                    EnterCell(node.object, entering[i], false);
            }
        },
        [](std::int32_t block, std::int32_t count) {
            cServerLog::WriteLog("PlayerPool::mSkipMap[%d]=%d", block, count);
        });
}

void cGridManager::ProcessMonsters(std::uint64_t tick)
{
    cGridPool& pool = *mPools[GRID_MONSTER];
    // Low above high marks a pool with no occupied range, so there is nothing to walk.
    if (pool.LowCell() > pool.HighCell())
    {
        pool.LowCell() = mCellCount;
        pool.HighCell() = 0;
        return;
    }
    if (!pool.AnyMoveCheckDue(tick))
        return;
    const cGridPool& players = *mPools[GRID_PLAYER];
    pool.Walk(
        tick,
        [&](GridNode& node) {
            if (!pool.Move(node, tick))
                return;
            // Windows are symmetric: the players who see the monster are those standing in its own
            // window. Players in cells common to the old and new windows are sent nothing, and
            // viewer counts are untouched because they count players only.
            ComputeWindow(node);
            for (std::int32_t cell : mLeaving)
                for (const GridNode* player = players.CellHead(cell); player != nullptr; player = player->next)
                    node.object->SendDisappearTo(*player->object);
            for (std::int32_t cell : mEntering)
                for (const GridNode* player = players.CellHead(cell); player != nullptr; player = player->next)
                    node.object->SendAppearTo(*player->object, false);
        },
        [](std::int32_t block, std::int32_t count) {
            cServerLog::WriteLog("MonsterPool::mSkipMap[%d]=%d", block, count);
        });
}
