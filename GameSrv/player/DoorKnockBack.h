#pragma once
// A character standing in a room's door as it shuts is thrown out of it, 350 units toward the point he faces (or the
// longest tenth of that step the room lets him move), breaking off what he was doing; everyone in his sight is told
// (NM_PLAYEREXT 18) and the frame update carries him there.
#include "GameSrv/player/PlayerPush.h"

struct DoorPosRecord;
class cPlayer;

inline constexpr float DOOR_KNOCK_BACK = 350.0f;

class cDoorKnockBack
{
public:
    explicit cDoorKnockBack(cPlayer& player) : mPlayer(player) {}

    // True when he stood in the door's area and was thrown (state 5); a dead or already thrown character, or one
    // outside the area, is left as he is. `passable`: the room's closed doors and the walkable field.
    bool OutOf(const DoorPosRecord& door, const PassableLine& passable);

private:
    cPlayer& mPlayer;
};
