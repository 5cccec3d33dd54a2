// What the character takes along into the world: the game masters' timed events running now and a game master's
// hiding; the theme-room information whose subsystem is not built yet does nothing so far.
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/TimedEvent.h"
#include "GameSrv/player/Player.h"

void cPlayer::InitTimeEventList(const std::list<TimedEvent>& events)
{
    mTimeEvents.clear();
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    for (const TimedEvent& event : events)
        if (event.start <= now && now < event.end)
            mTimeEvents.push_back(event.eventIdx);
}

bool cPlayer::TakeGMHidePending()
{
    const bool pending = mGMHidePending;
    mGMHidePending = false;
    return pending;
}

void cPlayer::SendThemeUserInfo()
{
}

void cPlayer::SendThemeRemainTime()
{
}
