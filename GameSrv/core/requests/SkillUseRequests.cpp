// NM_SKILL requests about a running skill use: the caster's own cancel of its cast or channel.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
// The key in the request is not trusted: a client cancels only its own character's use.
// NM_SKILL 51 cast cancel: 5-byte key -> NM_SKILL 52 u32 use to the caster, 53 to the others in sight
HandlerOutcome CastCancel(cGameProcess&, const ClientRequest& request, const MsgSkillCancelRequest&)
{
    if (cSkillManager* skills = SKILLMANAGER)
        skills->CastSkillCancel(request.player->GetObjectKey(), 0, 0);
    return true;
}

// NM_SKILL 102 channel cancel: 5-byte key -> NM_SKILL 103 u32 use to the caster, 104 to the others in sight
HandlerOutcome ChannelCancel(cGameProcess&, const ClientRequest& request, const MsgSkillCancelRequest&)
{
    if (cSkillManager* skills = SKILLMANAGER)
        skills->ChannelingSkillCancel(request.player->GetObjectKey(), 0, 0, 0);
    return true;
}

constexpr HandlerRow SKILL_USE_ROWS[] = {
    MakeRow<CastCancel>(NM_SKILL, NM_SKILL_CAST_CANCEL_REQ, 0,
                        "NM_SKILL 51 cast cancel: 5-byte key -> NM_SKILL 52 u32 use; 53 u32 use to the others"),
    MakeRow<ChannelCancel>(NM_SKILL, NM_SKILL_CHANNEL_CANCEL_REQ, 0,
                           "NM_SKILL 102 channel cancel: 5-byte key -> NM_SKILL 103 u32 use; 104 u32 use to the "
                           "others"),
};
} // namespace

bool AddSkillUseHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(SKILL_USE_ROWS, error);
}
