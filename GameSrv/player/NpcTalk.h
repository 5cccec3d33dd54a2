#pragma once
// The NPC talk check (NpcTalk.cpp).
#include <cstdint>

class cPlayer;
struct PerSocketContext;

// Whether the player may use the NPC's service of the talk type (0 opens the talk): 0 allowed, else the refusal
// code (1 out of reach, 2 busy, 3 another NPC, 4 no such service, 5 already talking, 6 item lock).
std::uint32_t IsNpcTalk(std::uint32_t npcId, cPlayer* player, std::uint32_t talkType, std::uint32_t questIdx,
                        PerSocketContext* connection);
