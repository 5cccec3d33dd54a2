// A game master's job change and the timed events: listing, adding and ending them. The database decides; its
// answers change this server's list and tell the other channels (CheatResults.cpp).
#include <algorithm>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/requests/CheatCommon.h"
#include "GameSrv/core/requests/CheatEvents.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/db/CheatRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/services/ClientInfo.h"

namespace
{
// The levels a job of one or two steps down its tree starts at.
constexpr std::uint8_t FIRST_STEP_LEVEL = 30;
constexpr std::uint8_t SECOND_STEP_LEVEL = 60;

std::optional<std::uint32_t> GroupOf(std::uint32_t influenceIdx)
{
    const cSkillScript* skills = SKILLSCRIPT;
    const sInfluenceInfo* info = skills != nullptr ? skills->GetSkillInfo(influenceIdx) : nullptr;
    return info != nullptr ? std::optional<std::uint32_t>(info->mGroup) : std::nullopt;
}

// A local time of the request in calendar seconds, normalised by the calendar; none when it has no meaning.
std::optional<std::uint64_t> Calendar(const LogTimestamp& time)
{
    std::tm parts{};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    return seconds > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(seconds)) : std::nullopt;
}

TIMESTAMP_STRUCT Timestamp(std::uint64_t seconds)
{
    const auto calendar = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&calendar, &parts);
    return TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(parts.tm_year + 1900), static_cast<SQLUSMALLINT>(parts.tm_mon + 1),
                            static_cast<SQLUSMALLINT>(parts.tm_mday),       static_cast<SQLUSMALLINT>(parts.tm_hour),
                            static_cast<SQLUSMALLINT>(parts.tm_min),        static_cast<SQLUSMALLINT>(parts.tm_sec),
                            0};
}

// NM_CHEAT 84 his job: u32 job -> the job's notices from the answer; 85 u32 2 while a skill request is in flight,
// 1 when his job is not on the new job's tree or the change was not posted
HandlerOutcome CheatJob(cGameProcess& game, const ClientRequest& request, const MsgCheatValue& message)
{
    if (request.client.requestDb1.skill)
        return Refuse(eCheatJobRefusal::Pending);
    cPlayer& player = *request.player;
    const cStatusTable* status = STATUSTABLE;
    const std::vector<std::uint32_t>* tree = status != nullptr ? status->GetJobTree(message.value) : nullptr;
    const std::uint32_t current = player.Character().GetCharacterRecord().job;
    if (tree == nullptr || std::find(tree->begin(), tree->end(), current) == tree->end())
        return Refuse(eCheatJobRefusal::NotInTree);
    const auto length = static_cast<std::uint32_t>(tree->size());
    const std::uint8_t level = length == 1 ? FIRST_STEP_LEVEL : length == 2 ? SECOND_STEP_LEVEL : 0;
    if (player.GetLevel() < level)
        player.Experience().LevelUp(static_cast<std::uint8_t>(level - player.GetLevel()), 0, true, message.value);
    if (!game.RequestCharacterGmJobUpdate(request.connection, player.GetCharacterIdx(), message.value,
                                          player.Character().GetCharacterRecord().classGroup, length))
        return Refuse(eCheatJobRefusal::NotInTree);
    return true;
}

// NM_CHEAT 95 the timed events: no body -> 96 from the answer; 96 u32 1 when not posted
HandlerOutcome CheatEventList(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    if (!game.Post<SQL_GAME_PROCESS_GM_EVENT_SEARCH>(request.connection, sVerifyGMEventRecord{}))
        return Refuse(eCheatEventResult::Refused);
    return true;
}

// NM_CHEAT 97 a timed event: u32 influence, start and end times -> 98 u32 0 from the answer, or the refusal
HandlerOutcome CheatEventAdd(cGameProcess& game, const ClientRequest& request, const MsgCheatEventAddReq& message)
{
    if (request.client.commonDb.gmEventInsert)
        return Refuse(eCheatEventResult::Pending);
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    const std::optional<std::uint64_t> start = Calendar(message.start);
    const std::optional<std::uint64_t> end = Calendar(message.end);
    if (!start || !end || *end <= now + 1)
        return Refuse(eCheatEventResult::Ended);
    const std::optional<std::uint32_t> group = GroupOf(message.influenceIdx);
    if (!group)
        return Refuse(eCheatEventResult::NoInfluence);
    if (PlanTimedEvent(game.Link().GetTimedEventList(), GroupOf, *group, *start, *end, now) == eEventPlan::Clash)
        return Refuse(eCheatEventResult::Clash);
    sGMEventInsertRecord record{};
    record.influenceIdx = static_cast<std::int32_t>(message.influenceIdx);
    record.start = Timestamp(*start);
    record.end = Timestamp(*end);
    if (!game.Post<SQL_GAME_PROCESS_GM_EVENT_INSERT>(request.connection, record, COMMONDB_GM_EVENT_INSERT))
        return Refuse(eCheatEventResult::Refused);
    return true;
}

// NM_CHEAT 99 a timed event ends: u32 event -> 100 u32 0 from the answer; 2 while an earlier end is in flight
HandlerOutcome CheatEventEnd(cGameProcess& game, const ClientRequest& request, const MsgCheatValue& message)
{
    if (request.client.commonDb.gmEventUpdate)
        return Refuse(eCheatEventResult::EndPending);
    sGMEventUpdateRecord record{};
    record.eventIdx = static_cast<std::int32_t>(message.value);
    if (!game.Post<SQL_GAME_PROCESS_GM_EVENT_UPDATE>(request.connection, record, COMMONDB_GM_EVENT_UPDATE))
        return Refuse(eCheatEventResult::Refused);
    return true;
}

constexpr HandlerRow CHEAT_EVENT_ROWS[] = {
    MakeRow<CheatJob>(NM_CHEAT, NM_CHEAT_JOB, 0, "NM_CHEAT 84 job: u32 job -> 85 u32 code on refusal"),
    MakeRow<CheatEventList>(NM_CHEAT, NM_CHEAT_EVENT_LIST, 0, "NM_CHEAT 95 timed events: no body -> 96"),
    MakeRow<CheatEventAdd>(NM_CHEAT, NM_CHEAT_EVENT_ADD, 0,
                           "NM_CHEAT 97 timed event: u32 influence, 2 x 16-byte time -> 98 u32 code"),
    MakeRow<CheatEventEnd>(NM_CHEAT, NM_CHEAT_EVENT_END, 0, "NM_CHEAT 99 end an event: u32 event -> 100 u32 code"),
};
} // namespace

eEventPlan PlanTimedEvent(const std::list<TimedEvent>* events, const InfluenceGroupOf& groupOf, std::uint32_t group,
                          std::uint64_t start, std::uint64_t end, std::uint64_t now)
{
    if (events == nullptr)
        return eEventPlan::Free;
    for (const TimedEvent& event : *events)
    {
        const std::optional<std::uint32_t> other = groupOf(event.influenceIdx);
        if (!other)
        {
            cGameProcess::WriteLog(
                "UNKNOWN EVENT-INFLUENCE BatchComplete::NM_CHEAT_GM_EVENT_APPLY_REQ (DB_IDX=%d):INFLUENCE_IDX(=%d)",
                event.eventIdx, event.influenceIdx);
            continue;
        }
        if (*other != group || event.end <= now + 1)
            continue;
        const bool coversStart = event.start <= start && start <= event.end;
        const bool coversEnd = event.start <= end && end <= event.end;
        const bool inside = start <= event.start && event.end <= end;
        if (coversStart || coversEnd || inside)
            return eEventPlan::Clash;
    }
    return eEventPlan::Free;
}

bool AddCheatEventHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(CHEAT_EVENT_ROWS, error);
}
