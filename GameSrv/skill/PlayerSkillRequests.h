#pragma once
// A player's skill requests: a refusal with a code, or the use started (or, for rushes and non-stop skills, done at
// once), answered and shown to the others in sight.
#include <cstdint>

class cPlayer;
class cSkillManager;
struct MsgSkillBlinkRequest;
struct MsgSkillItemMoveRequest;
struct MsgSkillObjectRequest;
struct MsgSkillPointRequest;

// A skill on an object (cast flag 1: a casting request) and the normal attack.
void PlayerObjectSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                              std::uint8_t castFlag);
void PlayerNormalAttackRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request);
// A skill on a ground point (cast flag 1: a casting request).
void PlayerPositionSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillPointRequest& request,
                                std::uint8_t castFlag);
// The skill a rush left pending.
void PlayerRushAfterSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request);
// A blink: the caster jumps toward the point, no farther than the skill's reach and the slack, as far as his path
// allows.
void BlinkSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillBlinkRequest& request);
// A map change by the item of the request's slot to the stage position its skill names; the use takes one unit.
void MapChangeSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request);
// A paid move to the map and point of the request, by the cash item of its slot.
void CashMapChangeSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request);
// Mounting the vehicle of the request slot's item: the use lays the vehicle's influence on the caster.
void VehicleSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request);
// A rush: kind 0 runs to the target, 1 appears beside it; it pays, starts the cool time and leaves its follow-up
// pending.
void PlayerRushSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                            std::uint8_t kind);
// The follow-up a rush left pending for a player (skill 0: none): it ends when it is used or another rush replaces
// it.
struct RushFollowUp
{
    std::uint32_t skillIdx = 0;
    std::uint8_t step = 0;
};
RushFollowUp PendingRushFollowUp(std::uint32_t playerId);
void EndRushFollowUp(std::uint32_t playerId);
// A non-stop skill: its influence laid at once on the caster, an area or the party.
void PlayerNonStopSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request);
