// What the character takes along into the world: the game masters' timed events running now and a game master's
// hiding.
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/TimedEvent.h"
#include "GameSrv/player/Player.h"

void cPlayerEntry::InitTimeEventList(const std::list<TimedEvent>& events)
{
    mTimeEvents.clear();
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    for (const TimedEvent& event : events)
        if (event.start <= now && now < event.end)
            mTimeEvents.push_back(event.eventIdx);
}

bool cPlayerEntry::TakeGMHidePending()
{
    const bool pending = mGMHidePending;
    mGMHidePending = false;
    return pending;
}
