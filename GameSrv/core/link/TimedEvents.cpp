// The timed game-master events that every channel of this server number shares: loaded at the start, kept here in
// arrival order, added and removed by this channel's game masters and by the other channels' messages, and handed
// to every character here, whose influences follow them.
#include <algorithm>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/GameThreadCheck.h"
#include "common/Timer.h"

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

std::uint64_t Calendar(const TIMESTAMP_STRUCT& time)
{
    std::tm parts{};
    cTimer::TimestampToTm(parts, time);
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}
} // namespace

TimedEvent TimedEventOfRow(const GMEventRow& row)
{
    return TimedEvent{row.eventIdx, row.influenceIdx, Calendar(row.start), Calendar(row.end)};
}

bool IsEventInfluenceKnown(std::uint32_t influenceIdx)
{
    const cSkillScript* skills = SKILLSCRIPT;
    if (skills != nullptr && skills->GetSkillInfo(influenceIdx) != nullptr)
        return true;
    cGameProcess::WriteLog("ERROR-GameProcess::CallbackComplete GM_INFLUENCE_LIST [%d]==NULL", influenceIdx);
    return false;
}

void cWorldLink::LoadTimedEvents(const PerIoContext& context)
{
    const auto& record = *reinterpret_cast<const sVerifyGMEventRecord*>(context.buffer);
    // No more rows than the result holds.
    const std::uint32_t first = offsetof(sVerifyGMEventRecord, rows);
    const std::uint32_t held = context.length > first ? (context.length - first) / sizeof(GMEventRow) : 0;
    const std::uint32_t rows = std::min(record.count, held);
    for (std::uint32_t i = 0; i < rows && IsEventInfluenceKnown(record.rows[i].influenceIdx); ++i)
        mTimedEvents.push_back(TimedEventOfRow(record.rows[i]));
}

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
