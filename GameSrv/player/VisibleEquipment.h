#pragma once
// What the character's equipment shows to itself and to the others in sight: five pieces of armour (slots 1, 2, 3,
// 4, 0), three accessories (22, 23, 24), five costume pieces (18, 19, 20, 21, 17, where a whole costume stands for
// its parts) and the active weapon pair. After an equipment change the pieces that changed are announced.
#include <cstdint>
#include <vector>

#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayerInventory;

// One announcement: the protocol to the character (the others get protocol + 1), the position and the item index.
struct VisibleChange
{
    std::uint8_t protocol;
    std::uint8_t position;
    std::uint32_t itemIndex;
};

class cVisibleEquipment
{
public:
    // Nothing shown (a new character).
    void Reset() { *this = cVisibleEquipment{}; }
    // Takes what the equipment shows and lists what changed since the last time, in announcing order; the weapon
    // pair is announced every time, `weapon` its values.
    std::vector<VisibleChange> Refresh(const cPlayerInventory& inventory, VisibleWeapon& weapon);

    std::uint32_t Equip(std::uint8_t position) const { return position < 5 ? mEquip[position] : 0; }
    std::uint32_t Costume(std::uint8_t position) const { return position < 5 ? mCostume[position] : 0; }

private:
    // A costume piece: a whole costume (sub-type 6) takes position 6 and clears the parts it covers.
    void SetCostume(std::uint8_t position, std::uint32_t itemIndex, std::vector<VisibleChange>& changes);

    std::uint32_t mEquip[5] = {};
    std::uint32_t mAccessory[3] = {};
    std::uint32_t mCostume[5] = {};
};
