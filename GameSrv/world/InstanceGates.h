#pragma once
// The doors and portals of one instance (a death match or a room) on its server map: the doors standing closed
// (category 22) and the portals opened inside it (NM_TELEPORTPORTAL), their lists to a player entering the map and
// the use of a teleport portal. The owner tells its members when a door or portal changes.
#include <cstdint>
#include <set>

#include "common/Range.h"

class cBaseObject;

class cInstanceGates
{
public:
    // `owner` names the instance's class in the log lines.
    explicit cInstanceGates(const char* owner) : mOwner(owner) {}

    // The map's closed doors (the doorposlist records flagged 1); the map is also the one its portals must lead within.
    void LoadDoors(std::uint16_t serverMap);
    // True when the set changed (the owner tells its members 22/1 or 22/2).
    bool AddDoor(std::uint32_t doorId);
    bool RemoveDoor(std::uint32_t doorId);
    bool HasDoor(std::uint32_t doorId) const { return mDoors.count(doorId) != 0; }
    const std::set<std::uint32_t>& DoorIds() const { return mDoors; }
    void ClearDoors() { mDoors.clear(); }
    // False when the segment touches the area of a closed door.
    bool IsPassable(float x1, float y1, float x2, float y2) const;

    // A MapChangePos record of that id opened as teleport or call portal: true when it exists and was not open yet
    // (the owner tells its members NM_TELEPORTPORTAL 1 or 6).
    bool AddTeleport(std::uint32_t entryId);
    bool AddHiddenCall(std::uint32_t entryId);
    const std::set<std::uint32_t>& TeleportIds() const { return mTeleports; }
    const std::set<std::uint32_t>& HiddenCallIds() const { return mHiddenCalls; }

    // Map entry: the closed doors (22/0), the open portals (NM_TELEPORTPORTAL 0 and 5); at most 255 ids each.
    void SendObstructionList(const cBaseObject& player) const;
    void SendPortalLists(const cBaseObject& player) const;

    // An open teleport portal taken: the player lands near its target (eTeleportPortalResult; 0 placed).
    std::uint32_t UseTeleportPortal(cBaseObject& player, std::uint32_t entryId);

private:
    const char* mOwner;
    std::uint16_t mServerMap = 0;
    std::set<std::uint32_t> mDoors;
    std::set<std::uint32_t> mTeleports;
    std::set<std::uint32_t> mHiddenCalls;
    cRange mPortalRange;
};
