// NM_SKILL requests that start a skill use (an object skill, instant or cast, and a normal attack), and the
// caster's own cancel of its cast or channel.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
// NM_SKILL 5: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> NM_SKILL 6 (26 bytes), 9 to the others; the
// skill index chooses a normal attack (up to 99) or an instant object skill.
HandlerOutcome ObjectSkill(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
    {
        if (message.skillIdx <= cHaveSkillObject::NORMAL_ATTACK_LAST)
            PlayerNormalAttackRequest(*skills, *request.player, message);
        else
            PlayerObjectSkillRequest(*skills, *request.player, message, 0);
    }
    return true;
}

// NM_SKILL 28: the same request for a casting skill -> NM_SKILL 29, 32 to the others
HandlerOutcome CastSkill(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerObjectSkillRequest(*skills, *request.player, message, 1);
    return true;
}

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
    MakeRow<ObjectSkill>(NM_SKILL, NM_SKILL_OBJECT_REQ, 0,
                         "NM_SKILL 5 attack or skill: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> "
                         "NM_SKILL 6 u32 result, skill, use, tag, mana, maximum; 9 to the others"),
    MakeRow<CastSkill>(NM_SKILL, NM_SKILL_CAST_REQ, 0,
                       "NM_SKILL 28 cast: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> NM_SKILL 29 u32 "
                       "result, skill, use, tag, mana, maximum; 32 to the others"),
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
