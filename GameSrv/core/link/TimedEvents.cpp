// The timed game-master events that every channel of this server number shares: kept here in arrival order,
// added and removed by the other channels' messages and offered to every player here.
#include "GameSrv/core/link/WorldLink.h"
#include "common/GameThreadCheck.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
std::uint32_t Low(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value);
}
std::uint32_t High(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value >> 32);
}
} // namespace

// Type 20: 5 u32 event, 9 u32 influence, 13 u64 start, 21 u64 end.
void cWorldLink::GMEventUpdate(const sGMEventUpdateMsg& message)
{
    AssertGameThread();
    mTimedEvents.push_back({message.eventIdx, message.influenceIdx, message.start, message.end});
    if (OBJECTMANAGER != nullptr)
        OBJECTMANAGER->UpdateGMEvent(message.eventIdx, message.influenceIdx, Low(message.start), High(message.start),
                                     Low(message.end), High(message.end));
}

// Type 21: 5 u32 event, 9 u32 influence; every entry of both indices goes.
void cWorldLink::GMEventDelete(const sGMEventDeleteMsg& message)
{
    AssertGameThread();
    mTimedEvents.remove_if([&](const TimedEvent& event) {
        return event.eventIdx == message.eventIdx && event.influenceIdx == message.influenceIdx;
    });
    if (OBJECTMANAGER != nullptr)
        OBJECTMANAGER->DelGMEvent(message.eventIdx, message.influenceIdx);
}

const std::list<TimedEvent>* cWorldLink::GetTimedEventList() const
{
    return mTimedEvents.empty() ? nullptr : &mTimedEvents;
}
