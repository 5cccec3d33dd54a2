// The timed game-master events that every channel of this server number shares: kept here in arrival order,
// added and removed by the other channels' messages.
#include "GameSrv/core/link/WorldLink.h"
#include "common/GameThreadCheck.h"

// Type 20: 5 u32 event, 9 u32 influence, 13 u64 start, 21 u64 end.
void cWorldLink::GMEventUpdate(const sGMEventUpdateMsg& message)
{
    AssertGameThread();
    mTimedEvents.push_back({message.eventIdx, message.influenceIdx, message.start, message.end});
}

// Type 21: 5 u32 event, 9 u32 influence; every entry of both indices goes.
void cWorldLink::GMEventDelete(const sGMEventDeleteMsg& message)
{
    AssertGameThread();
    mTimedEvents.remove_if([&](const TimedEvent& event) {
        return event.eventIdx == message.eventIdx && event.influenceIdx == message.influenceIdx;
    });
}

const std::list<TimedEvent>* cWorldLink::GetTimedEventList() const
{
    return mTimedEvents.empty() ? nullptr : &mTimedEvents;
}
