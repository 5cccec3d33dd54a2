#pragma once
// The rows of the skill requests that go straight to the skill manager: a row names the skill code's function, which
// runs with the manager, the requesting player and the request's record, then the row's constants. The skill code
// answers the request itself; the row only keeps the connection.
#include <type_traits>

#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillManager.h"

// The record of a skill request function `void (cSkillManager&, cPlayer&, const Record&, constants...)`; a member
// function of the manager takes the caster's own key instead and is asked by the key-only cancel record.
template <class>
struct SkillRequestRecord;
template <class Record, class... Constants>
struct SkillRequestRecord<void (*)(cSkillManager&, cPlayer&, const Record&, Constants...)>
{
    using Type = Record;
};
template <class... Constants>
struct SkillRequestRecord<void (cSkillManager::*)(const ObjectKey&, Constants...)>
{
    using Type = MsgSkillCancelRequest;
};

template <auto Function, auto... Constants>
HandlerOutcome RunSkillRequest(cGameProcess&, const ClientRequest& request,
                               const typename SkillRequestRecord<decltype(Function)>::Type& record)
{
    cSkillManager* skills = SKILLMANAGER;
    if (!skills)
        return true;
    // The key in a cancel is not trusted: a client cancels only its own character's use.
    if constexpr (std::is_member_function_pointer_v<decltype(Function)>)
        (skills->*Function)(request.player->GetObjectKey(), Constants...);
    else
        Function(*skills, *request.player, record, Constants...);
    return true;
}

// The NM_SKILL row of `protocol` that runs `Function` with `Constants`.
template <auto Function, auto... Constants>
constexpr HandlerRow SkillRow(std::uint8_t protocol, const char* layout)
{
    return MakeRow<RunSkillRequest<Function, Constants...>>(NM_SKILL, protocol, 0, layout);
}
