#pragma once
// What a character may carry: the weight of his equipment and bag against the carry limit of his status, and each
// item's possession limit against the units he holds. The paths that gain items ask before they place any.
#include <cstdint>
#include <map>

class cPlayer;
class cPlayerInventory;
struct ItemDefineRow;

// The unit weights times the counts over the equipment and the bag (slots 0 to 132), summed wide so that a heavy
// bag never wraps round to a light one.
std::uint32_t CarriedWeight(const cPlayerInventory& inventory);

class cCarryWeight
{
public:
    cCarryWeight(const cPlayerInventory& inventory, float limit) : mInventory(inventory), mLimit(limit) {}
    // The character's bag against the carry limit his status holds now.
    explicit cCarryWeight(const cPlayer& player);

    // The limit, truncated, is not above the carried weight: nothing more is taken on.
    bool Overweight() const;
    // With `count` more units of the item the weight would reach the limit.
    bool Overweighs(const ItemDefineRow& define, std::int32_t count) const;

private:
    const cPlayerInventory& mInventory;
    float mLimit;
};

// The possession limits during one gain: the units this gain placed already count as held.
class cPossessionLimits
{
public:
    explicit cPossessionLimits(const cPlayerInventory& inventory) : mInventory(inventory) {}

    // `add` more units would pass the item's limit (an item without one never does).
    bool IsOver(const ItemDefineRow& define, std::int64_t add) const;
    // Of `count` units, those the character may still hold.
    std::int32_t Room(const ItemDefineRow& define, std::int32_t count) const;
    // Units of the item this gain placed.
    void Gained(const ItemDefineRow& define, std::int32_t units);

private:
    std::int64_t Held(const ItemDefineRow& define) const;

    const cPlayerInventory& mInventory;
    std::map<std::uint32_t, std::int64_t> mGained;
};
