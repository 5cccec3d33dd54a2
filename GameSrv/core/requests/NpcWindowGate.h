#pragma once
// Whether a character stands at an NPC's service window for a request that changes items: talking to an NPC that
// offers the service, or, outside an NPC window, free of the item password and at a window a summoning item opened.
#include <cstdint>

class cPlayer;
struct PerSocketContext;

// The refusal codes of one request.
struct NpcWindowGate
{
    const char* name;
    std::uint32_t npcLock;  // the NPC check answered NPCTALK_ITEM_LOCKED
    std::uint32_t npcOther; // any other NPC refusal
    std::uint32_t itemLock; // the item password is on
};

// 0, or the refusal code; `talkType` names the NPC's service.
std::uint32_t AtNpcWindow(cPlayer& player, PerSocketContext* connection, std::uint32_t npcId, std::uint32_t talkType,
                          const NpcWindowGate& gate);
