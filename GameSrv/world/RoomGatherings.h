#pragma once
// The gathering points of one theme or tutorial room: the gathering groups of the room's level mode, placed on the
// room's number as their map so that no other room sees them. Each group waits out its delay (and random extra)
// before one of its points appears, and again after a point is used up. A tutorial room takes all its points
// away when it empties, its groups due at once for the next player.
#include <cstdint>
#include <set>

#include "GameSrv/world/monster/AIRegen.h"

class cRoomGatherings
{
public:
    cRoomGatherings() = default;
    // The points still standing leave the grid and the object manager with the room.
    ~cRoomGatherings();
    cRoomGatherings(const cRoomGatherings&) = delete;
    cRoomGatherings& operator=(const cRoomGatherings&) = delete;

    // The groups of the level mode, timed from `clock`; a level mode without gathering groups has none.
    void Init(std::uint8_t levelMode, std::uint16_t instance, std::uint64_t clock);
    // The groups whose time is up place one of their points each.
    void Process(std::uint64_t clock);
    // A point of the room was used up: it is no longer the room's, and its group waits from the room's last step.
    void UsedUp(std::uint32_t pointId, std::uint32_t groupKey);
    // Every point goes (told to the players around it) and every group is due at once.
    void Reset();

    const std::set<std::uint32_t>& Points() const { return mPoints; }
    const RegenGatherGroupMap& Groups() const { return mGroups; }

private:
    std::uint8_t mLevelMode = 0;
    std::uint16_t mInstance = 0;
    std::uint64_t mClock = 0;
    RegenGatherGroupMap mGroups;
    std::set<std::uint32_t> mPoints; // ids of the room's points in the world
};
