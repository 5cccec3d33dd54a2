#pragma once
// A player's use of a skill on an object (cast flag 1: a casting request) and his normal attack: refused with a
// code, or a use started, answered and shown to the others in sight.
#include <cstdint>

class cPlayer;
class cSkillManager;
struct MsgSkillObjectRequest;

void PlayerObjectSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                              std::uint8_t castFlag);
void PlayerNormalAttackRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request);
