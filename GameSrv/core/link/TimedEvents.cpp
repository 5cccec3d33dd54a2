// The timed game-master events that every channel of this server number shares: kept here in arrival order,
// added and removed by the other channels' messages (this channel's own included), and handed to every character
// here, whose influences follow them.
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/GameThreadCheck.h"

namespace
{
// The character of every connection that has one.
template <class Visit>
void ForEachCharacter(cGameProcess& game, Visit&& visit)
{
    const cObjectManager* objects = OBJECTMANAGER;
    if (objects == nullptr)
        return;
    for (PerSocketContext* connection = game.Connections()->GetBusyHead(); connection; connection = connection->next)
        if (cPlayer* player = objects->GetPlayer(game.Sessions().Session(connection).characterIdx))
            visit(*player);
}
} // namespace

// Type 20: 5 u32 event, 9 u32 influence, 13 u64 start, 21 u64 end.
void cWorldLink::GMEventUpdate(const sGMEventUpdateMsg& message)
{
    AssertGameThread();
    const TimedEvent event{message.eventIdx, message.influenceIdx, message.start, message.end};
    mTimedEvents.push_back(event);
    const auto calendar = static_cast<std::uint64_t>(std::time(nullptr));
    ForEachCharacter(mGame, [&](cPlayer& player) { player.Influences().AddTimeEvent(event, calendar); });
}

// Type 21: 5 u32 event, 9 u32 influence; every entry of both indices goes.
void cWorldLink::GMEventDelete(const sGMEventDeleteMsg& message)
{
    AssertGameThread();
    mTimedEvents.remove_if([&](const TimedEvent& event) {
        return event.eventIdx == message.eventIdx && event.influenceIdx == message.influenceIdx;
    });
    ForEachCharacter(mGame,
                     [&](cPlayer& player) { player.Influences().DelGMEvent(message.eventIdx, message.influenceIdx); });
}

const std::list<TimedEvent>* cWorldLink::GetTimedEventList() const
{
    return mTimedEvents.empty() ? nullptr : &mTimedEvents;
}
