// NM_SKILL requests that start a skill use (an object skill, instant or cast, a normal attack, a ground-point skill,
// a rush's follow-up, a blink, the map change by item, the paid move and the vehicle), the rushes and non-stop
// skills that take effect at once, and the caster's own cancel of its cast or channel.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/requests/SkillRows.h"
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
    // Without a skill manager the request is dropped: nothing is sent to the client and the
    // handler still returns true, the same rule RunSkillRequest follows for the other rows. The
    // manager is dereferenced below, so both calls have to stay inside this check.
    if (cSkillManager* skills = SKILLMANAGER)
    {
        // The limit is inclusive: index 99 goes to the normal attack, 100 to the object skill. The
        // choice depends on a value in the message, while a SkillRow binds one function at compile
        // time, so this request has its own handler. The trailing 0 selects the instant form of
        // PlayerObjectSkillRequest; the cast row below passes 1 to the same function and makes no
        // such split by index.
        if (message.skillIdx <= cHaveSkillObject::NORMAL_ATTACK_LAST)
            PlayerNormalAttackRequest(*skills, *request.player, message);
        else
            PlayerObjectSkillRequest(*skills, *request.player, message, 0);
    }
    // The result is true whichever branch ran. Whether the skill was accepted is told to the
    // client by the skill code, not through this outcome, so no refusal code is returned here and
    // the row names no failure protocol.
    return true;
}

// Apart from the first, each row instantiates RunSkillRequest for its function. The record type is
// deduced from that function's signature, so changing its record parameter also changes what the
// row expects from the client. The numbers after the function are its remaining arguments, in
// order: PlayerPositionSkillRequest gets 0 for the instant request 36 and 1 for the cast 43. Calls
// through a function pointer ignore default arguments, so every one must be listed, as in the
// three zeros of ChannelingSkillCancel. The two cancel rows name member functions, which selects
// the branch that passes the requesting player's own key.
constexpr HandlerRow SKILL_USE_ROWS[] = {
    MakeRow<ObjectSkill>(NM_SKILL, NM_SKILL_OBJECT_REQ, 0,
                         "NM_SKILL 5 attack or skill: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> "
                         "NM_SKILL 6 u32 result, skill, use, tag, mana, maximum; 9 to the others"),
    SkillRow<PlayerObjectSkillRequest, 1>(NM_SKILL_CAST_REQ,
                                          "NM_SKILL 28 cast: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> "
                                          "NM_SKILL 29 u32 result, skill, use, tag, mana, maximum; 32 to the others"),
    SkillRow<&cSkillManager::CastSkillCancel, 0, 0>(NM_SKILL_CAST_CANCEL_REQ,
                                                    "NM_SKILL 51 cast cancel: 5-byte key -> NM_SKILL 52 u32 use; 53 "
                                                    "u32 use to the others"),
    SkillRow<&cSkillManager::ChannelingSkillCancel, 0, 0, 0>(NM_SKILL_CHANNEL_CANCEL_REQ,
                                                             "NM_SKILL 102 channel cancel: 5-byte key -> NM_SKILL "
                                                             "103 u32 use; 104 u32 use to the others"),
    SkillRow<BlinkSkillRequest>(NM_SKILL_BLINK_REQ,
                                "NM_SKILL 17 blink: u32 skill, u8 -, u32 tag, f32 x, y, to 40 bytes -> NM_SKILL 18 "
                                "u32 result, skill, use, tag, mana, maximum, f32 x, y; 19 to the others"),
    SkillRow<PlayerNonStopSkillRequest>(NM_SKILL_NONSTOP_REQ,
                                        "NM_SKILL 20 non-stop: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y "
                                        "-> NM_SKILL 21 u32 result, skill, tag, mana, maximum, u8 n, n x (5-byte "
                                        "key, u8 refused); 22, 23 to the others"),
    SkillRow<PlayerPositionSkillRequest, 0>(NM_SKILL_POINT_REQ,
                                            "NM_SKILL 36 ground point: u32 skill, u8 step, u32 tag, f32 point x, y, "
                                            "f32 x, y -> NM_SKILL 37 u32 result, skill, use, tag, mana, maximum; 41 "
                                            "to the others"),
    SkillRow<PlayerPositionSkillRequest, 1>(NM_SKILL_POINT_CAST_REQ,
                                            "NM_SKILL 43 ground point cast: u32 skill, u8 step, u32 tag, f32 point "
                                            "x, y, f32 x, y -> NM_SKILL 44 u32 result, skill, use, tag, mana, "
                                            "maximum; 47 to the others"),
    SkillRow<PlayerRushSkillRequest, 0>(NM_SKILL_RUSH_REQ,
                                        "NM_SKILL 93 rush: u32 skill, u8 step, u32 tag, 5-byte target, f32 x, y -> "
                                        "NM_SKILL 94 u32 result, skill, tag, mana, maximum, follow-up, u8 step, "
                                        "kind, 5-byte target, f32 x, y; 95"),
    SkillRow<PlayerRushAfterSkillRequest>(NM_SKILL_RUSH_AFTER_REQ,
                                          "NM_SKILL 96 rush follow-up: u32 skill, u8 step, u32 tag, 5-byte target, "
                                          "f32 x, y -> NM_SKILL 97 u32 result, skill, use, tag, mana, maximum; 98 to "
                                          "the others"),
    SkillRow<PlayerRushSkillRequest, 1>(NM_SKILL_APPEAR_REQ,
                                        "NM_SKILL 99 appear beside: u32 skill, u8 step, u32 tag, 5-byte target, f32 "
                                        "x, y -> NM_SKILL 100 u32 result, skill, tag, mana, maximum, follow-up, u8 "
                                        "step, kind, 5-byte target, f32 x, y; 101"),
    SkillRow<VehicleSkillRequest>(NM_SKILL_VEHICLE_REQ,
                                  "NM_SKILL 14 vehicle: u32 skill, u8 -, u32 tag, 5-byte target, to 40 bytes with "
                                  "u16 slot at 24 -> NM_SKILL 15 u32 result, skill, use, tag, mana, maximum; 16 to "
                                  "the others"),
    SkillRow<CashMapChangeSkillRequest>(NM_SKILL_PAID_MOVE_REQ,
                                        "NM_SKILL 89 paid move: u32 skill, u8 -, u32 tag, 5-byte target, u16 slot at "
                                        "24, u16 map at 30, f32 x, y -> NM_SKILL 90 u32 result, skill, use, tag, "
                                        "mana, maximum; 91 to the others"),
    SkillRow<MapChangeSkillRequest>(NM_SKILL_MAP_CHANGE_REQ,
                                    "NM_SKILL 11 map change by item: u32 skill, u8 -, u32 tag, 5-byte target, to 40 "
                                    "bytes with u16 slot at 24 -> NM_SKILL 12 u32 result, skill, use, tag, mana, "
                                    "maximum; 13 to the others"),
};
} // namespace

// The handlers and the table above have internal linkage, so this function is the way other code
// gets these rows into a handler table. Until it has run for a table, that table has none of the
// requests listed here.
bool AddSkillUseHandlers(cHandlerTable& table, std::string& error)
{
    // No count is passed, so a row added to the array needs no change here. The outcome of Add
    // goes back unchanged, together with whatever it put in the error text, and it is left to the
    // caller to act on a false.
    return table.Add(SKILL_USE_ROWS, error);
}
