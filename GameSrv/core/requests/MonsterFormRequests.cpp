// NM_SKILL requests of a player in a monster's form: its attacks on an object and on a ground point, instant or
// cast, and its non-stop attack.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/MonsterFormProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/MonsterFormRequests.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
// NM_SKILL 7 and 30: u32 attack, u8 -, u32 tag, 5-byte target, f32 x, y -> NM_SKILL 8 or 31 (26 bytes), 9 or 32 to
// the others
template <std::uint8_t CastFlag>
HandlerOutcome FormAttack(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerMonSkillRequest(*skills, *request.player, message, CastFlag);
    return true;
}

// NM_SKILL 38 and 45: u32 attack, u8 -, u32 tag, f32 point x, y, f32 x, y -> NM_SKILL 39 or 46, 40 or 48 to the
// others
template <std::uint8_t CastFlag>
HandlerOutcome FormPoint(cGameProcess&, const ClientRequest& request, const MsgSkillPointRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerMonPosSkillRequest(*skills, *request.player, message, CastFlag);
    return true;
}

// NM_SKILL 24: the object request -> NM_SKILL 25 (23 + 6 x n bytes), 26 to each affected player, 27 to the others
HandlerOutcome FormNonStop(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerMonNonStopSkillRequest(*skills, *request.player, message);
    return true;
}

constexpr HandlerRow MONSTER_FORM_ROWS[] = {
    MakeRow<FormAttack<0>>(NM_SKILL, NM_SKILL_FORM_ATTACK_REQ, 0,
                           "NM_SKILL 7 form attack: u32 attack, u8 -, u32 tag, 5-byte target, f32 x, y -> NM_SKILL 8 "
                           "u32 result, attack, use, tag, mana, maximum; 9 to the others"),
    MakeRow<FormAttack<1>>(NM_SKILL, NM_SKILL_FORM_CAST_REQ, 0,
                           "NM_SKILL 30 form attack cast: u32 attack, u8 -, u32 tag, 5-byte target, f32 x, y -> "
                           "NM_SKILL 31 u32 result, attack, use, tag, mana, maximum; 32 to the others"),
    MakeRow<FormPoint<0>>(NM_SKILL, NM_SKILL_FORM_POINT_REQ, 0,
                          "NM_SKILL 38 form ground attack: u32 attack, u8 -, u32 tag, f32 point x, y, f32 x, y -> "
                          "NM_SKILL 39 u32 result, attack, use, tag, mana, maximum; 40 to the others"),
    MakeRow<FormPoint<1>>(NM_SKILL, NM_SKILL_FORM_POINT_CAST_REQ, 0,
                          "NM_SKILL 45 form ground attack cast: u32 attack, u8 -, u32 tag, f32 point x, y, f32 x, y "
                          "-> NM_SKILL 46 u32 result, attack, use, tag, mana, maximum; 48 to the others"),
    MakeRow<FormNonStop>(NM_SKILL, NM_SKILL_FORM_NONSTOP_REQ, 0,
                         "NM_SKILL 24 form non-stop: u32 attack, u8 -, u32 tag, 5-byte target, f32 x, y -> NM_SKILL "
                         "25 u32 result, attack, tag, mana, maximum, u8 n, n x (5-byte key, u8 refused); 26, 27"),
};
} // namespace

bool AddMonsterFormHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(MONSTER_FORM_ROWS, error);
}
