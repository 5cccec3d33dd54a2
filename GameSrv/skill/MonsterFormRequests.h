#pragma once
// A player's requests to use an attack of his monster form: a refusal with a code, or the use started (the non-stop
// use done at once), answered and shown to the others in sight.
#include <cstdint>

class cPlayer;
class cSkillManager;
struct MsgSkillObjectRequest;
struct MsgSkillPointRequest;

// On an object (cast flag 1: a casting request).
void PlayerMonSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                           std::uint8_t castFlag);
// On a ground point (cast flag 1: a casting request).
void PlayerMonPosSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillPointRequest& request,
                              std::uint8_t castFlag);
// Its influence laid at once on himself or the objects of an area, no use started.
void PlayerMonNonStopSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request);
