#pragma once
// A connected character in the world.
// Not built yet: only the internet-cafe operations the billing results call, which do nothing so far.
#include <cstdint>

class cPlayer
{
public:
    // Queues the internet-cafe influences: the second list for a cafe member (`cafe` 1), the first otherwise.
    void SetPcBangSkill(const char* pcCode, std::uint8_t cafe);
    // Ends the cafe influences after a game-end notice with this result.
    void EndPcBangSkill(std::uint32_t result);
    // Removes whichever cafe influences are on.
    void ResetPcBangSkill();
    // Requests the internet-cafe items for the character.
    void PcItemGive();
};
