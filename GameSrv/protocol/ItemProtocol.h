#pragma once
// NM_ITEM (category 6): the messages of the world server's item code so far (the bag, the stall title, the skill
// and theme resets by item). Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

enum eItemProtocol : std::uint8_t
{
    NM_ITEM_INVENTORY = 0,
    NM_ITEM_STALL_TITLE = 47,
    NM_ITEM_SKILL_RESET = 93,
    NM_ITEM_THEME_RESET = 102,
};

// Result codes of the theme reset by item (NM_ITEM 102).
enum class eThemeResetResult : std::uint32_t
{
    Refused = 3,
    NoneLeft = 5,
};

#pragma pack(push, 1)
// NM_ITEM 0: the bag when the character enters the world; `count` wire records follow, slots 0 to 357 in order.
struct MsgInventory
{
    MsgHead head;
    std::uint32_t activeWeapon; // 1: slots 13 and 14 are the active weapon pair, 0: 15 and 16
    std::uint32_t count;
};
static_assert(sizeof(MsgInventory) == 10);

// NM_ITEM 93: the used item's record after a skill reset.
struct MsgItemRecord
{
    MsgHead head;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemRecord) == 45);

// NM_ITEM 102: the theme reset done, with the used item and the new theme.
struct MsgThemeResetDone
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint16_t themeHigh;
    std::uint8_t themeLow;
};
static_assert(sizeof(MsgThemeResetDone) == 52);
#pragma pack(pop)
