// NM_SKILL requests that start a skill use (an object skill, instant or cast, a normal attack, a ground-point skill,
// a rush's follow-up, a blink, the map change by item, the paid move and the vehicle), the rushes and non-stop
// skills that take effect at once, and the caster's own cancel of its cast or channel.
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

// NM_SKILL 17 blink: u32 skill, u8 -, u32 tag, f32 x, y, the other movement skills' fields to 40 bytes -> NM_SKILL 18
// (26 bytes and the landing x, y), 19 to the others
HandlerOutcome Blink(cGameProcess&, const ClientRequest& request, const MsgSkillBlinkRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        BlinkSkillRequest(*skills, *request.player, message);
    return true;
}

// NM_SKILL 20 non-stop: the object request -> NM_SKILL 21 (23 + 6 x n bytes), 22 to each affected player, 23 to the
// others
HandlerOutcome NonStop(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerNonStopSkillRequest(*skills, *request.player, message);
    return true;
}

// NM_SKILL 36 and 43 ground point: u32 skill, u8 step, u32 tag, f32 point x, y, f32 x, y -> NM_SKILL 37 or 44, 41 or
// 47 to the others
template <std::uint8_t CastFlag>
HandlerOutcome GroundPoint(cGameProcess&, const ClientRequest& request, const MsgSkillPointRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerPositionSkillRequest(*skills, *request.player, message, CastFlag);
    return true;
}

// NM_SKILL 93 and 99 rush: the object request -> NM_SKILL 94 or 100 (41 bytes), 95 or 101 to the others
template <std::uint8_t Kind>
HandlerOutcome Rush(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerRushSkillRequest(*skills, *request.player, message, Kind);
    return true;
}

// NM_SKILL 96 the rush's follow-up: the object request -> NM_SKILL 97, 98 to the others
HandlerOutcome RushAfter(cGameProcess&, const ClientRequest& request, const MsgSkillObjectRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        PlayerRushAfterSkillRequest(*skills, *request.player, message);
    return true;
}

// NM_SKILL 11 map change by item: the movement skills' 40 bytes with the target key at 11 and the bag slot at 24 ->
// NM_SKILL 12 (26 bytes), 13 to the others
HandlerOutcome MapChange(cGameProcess&, const ClientRequest& request, const MsgSkillItemMoveRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        MapChangeSkillRequest(*skills, *request.player, message);
    return true;
}

// NM_SKILL 14 vehicle: the same 40 bytes -> NM_SKILL 15 (26 bytes), 16 to the others
HandlerOutcome Vehicle(cGameProcess&, const ClientRequest& request, const MsgSkillItemMoveRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        VehicleSkillRequest(*skills, *request.player, message);
    return true;
}

// NM_SKILL 89 paid move: the same with the map, x and y at 30 -> NM_SKILL 90 (26 bytes), 91 to the others
HandlerOutcome PaidMove(cGameProcess&, const ClientRequest& request, const MsgSkillItemMoveRequest& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        CashMapChangeSkillRequest(*skills, *request.player, message);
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
    MakeRow<Blink>(NM_SKILL, NM_SKILL_BLINK_REQ, 0,
                   "NM_SKILL 17 blink: u32 skill, u8 -, u32 tag, f32 x, y, to 40 bytes -> NM_SKILL 18 u32 result, "
                   "skill, use, tag, mana, maximum, f32 x, y; 19 to the others"),
    MakeRow<NonStop>(NM_SKILL, NM_SKILL_NONSTOP_REQ, 0,
                     "NM_SKILL 20 non-stop: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> NM_SKILL 21 u32 "
                     "result, skill, tag, mana, maximum, u8 n, n x (5-byte key, u8 refused); 22, 23 to the others"),
    MakeRow<GroundPoint<0>>(NM_SKILL, NM_SKILL_POINT_REQ, 0,
                      "NM_SKILL 36 ground point: u32 skill, u8 step, u32 tag, f32 point x, y, f32 x, y -> NM_SKILL 37 "
                      "u32 result, skill, use, tag, mana, maximum; 41 to the others"),
    MakeRow<GroundPoint<1>>(NM_SKILL, NM_SKILL_POINT_CAST_REQ, 0,
                      "NM_SKILL 43 ground point cast: u32 skill, u8 step, u32 tag, f32 point x, y, f32 x, y -> "
                      "NM_SKILL 44 u32 result, skill, use, tag, mana, maximum; 47 to the others"),
    MakeRow<Rush<0>>(NM_SKILL, NM_SKILL_RUSH_REQ, 0,
                     "NM_SKILL 93 rush: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> NM_SKILL 94 u32 "
                     "result, skill, tag, mana, maximum, follow-up, u8 step, kind, 5-byte target, f32 x, y; 95"),
    MakeRow<RushAfter>(NM_SKILL, NM_SKILL_RUSH_AFTER_REQ, 0,
                       "NM_SKILL 96 rush follow-up: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> NM_SKILL "
                       "97 u32 result, skill, use, tag, mana, maximum; 98 to the others"),
    MakeRow<Rush<1>>(NM_SKILL, NM_SKILL_APPEAR_REQ, 0,
                     "NM_SKILL 99 appear beside: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> NM_SKILL "
                     "100 u32 result, skill, tag, mana, maximum, follow-up, u8 step, kind, 5-byte target, f32 x, y; "
                     "101"),
    MakeRow<Vehicle>(NM_SKILL, NM_SKILL_VEHICLE_REQ, 0,
                     "NM_SKILL 14 vehicle: u32 skill, u8 -, u32 tag, 5-byte target, to 40 bytes with u16 slot at 24 "
                     "-> NM_SKILL 15 u32 result, skill, use, tag, mana, maximum; 16 to the others"),
    MakeRow<PaidMove>(NM_SKILL, NM_SKILL_PAID_MOVE_REQ, 0,
                      "NM_SKILL 89 paid move: u32 skill, u8 -, u32 tag, 5-byte target, u16 slot at 24, u16 map at "
                      "30, f32 x, y -> NM_SKILL 90 u32 result, skill, use, tag, mana, maximum; 91 to the others"),
    MakeRow<MapChange>(NM_SKILL, NM_SKILL_MAP_CHANGE_REQ, 0,
                       "NM_SKILL 11 map change by item: u32 skill, u8 -, u32 tag, 5-byte target, to 40 bytes with "
                       "u16 slot at 24 -> NM_SKILL 12 u32 result, skill, use, tag, mana, maximum; 13 to the others"),
};
} // namespace

bool AddSkillUseHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(SKILL_USE_ROWS, error);
}
