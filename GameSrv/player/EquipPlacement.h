#pragma once
// Which item may go into which slot: the equipment slots accept item types and sub-types and push other items
// off, the tarot album holds each card at its own position, and an item's limit row says who may use it.
#include <cstdint>

#include "GameSrv/player/PlayerInventory.h"

struct ItemLimitRow;

// What the requirement check reads of the character and the server.
struct ItemUser
{
    std::uint8_t classGroup = 0;
    std::uint8_t classVariant = 0;
    std::uint32_t job = 0;
    std::uint8_t level = 0; // on a PvP server for a character in a PvP match: its PvP level
    std::uint32_t serverType = 0;
    std::uint16_t map = 0;
    struct MakeSkill
    {
        std::uint8_t kind = 0;
        std::uint32_t level = 0;
    } makeSkills[2];
    std::uint32_t guildIdx = 0;
    std::uint8_t guildKind = 0;
    std::uint8_t guildGrade = 0;
};

// The job fields an item may name for a character of `job`: the job and its ancestors. A job outside the tree
// accepts any.
bool IsJobAccepted(std::uint32_t job, std::uint32_t itemJob);
// The requirement check; an item without a limit row is usable.
bool IsItemUsable(const ItemLimitRow* limit, const ItemUser& user);

// The slots whose items a placement pushes off (at most three, in order).
struct Displaced
{
    std::uint16_t slots[3] = {};
    std::uint8_t count = 0;
};

// May the item in `from` go to `to`: when `to` holds an item the reverse placement must pass too. False when
// refused; `displaced` lists the slots to empty.
bool CanPlaceItem(const cPlayerInventory& inventory, std::uint32_t from, std::uint32_t to, const ItemUser& user,
                  Displaced& displaced);
