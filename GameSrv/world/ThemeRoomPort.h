#pragma once
// What the monsters, gathering points and players ask of the theme and tutorial rooms: whether one more monster may
// be made in a room, the doors and portals that a monster's mode file ties to its fights and its death, the room
// whose gathering group waits again once a point is used up, and the end of a player's theme-room entry still under
// way. An object's map on those servers is its room's number. The theme manager answers: building it installs it.
#include <cstdint>
#include <optional>

#include "common/SingleInstance.h"

class cModeAgent;
class cPlayer;
class cRoomGatherings;

class cThemeRoomPort : public cSingleInstance<cThemeRoomPort>
{
public:
    // False refuses a monster about to be made on the map.
    virtual bool AllowMonster(std::uint16_t map) = 0;
    // The monster's combat began (its "shutdoor" doors shut) or ended (they open).
    virtual void MonsterCombat(std::uint16_t map, const cModeAgent& agent, bool start) = 0;
    // The monster died: its "death" doors, then its "shutdoor" doors open, and its "portal" entries open.
    virtual void MonsterDied(std::uint16_t map, const cModeAgent& agent) = 0;
    // The zone (level mode) of the room on the map, whose regeneration groups a monster's mode calls; none without
    // a room.
    virtual std::optional<std::uint8_t> RoomZone(std::uint16_t map) = 0;
    // The gathering points of the room on the map; null when there is no such room.
    virtual cRoomGatherings* RoomGatherings(std::uint16_t map) = 0;
    // The player's entry under way is dropped: he is told it was refused and waits no more.
    virtual void CancelEntry(cPlayer& player) = 0;

protected:
    cThemeRoomPort() = default;
    ~cThemeRoomPort() = default;
};

#define THEMEROOMPORT cThemeRoomPort::GetInstance()
