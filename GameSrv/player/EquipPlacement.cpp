/*
 * Decides whether an item may move from one inventory slot to another and which worn items must
 * come off for it. A request passes the swap check, then the slot's range, then the item's limits
 * against the user, and last the slot table, which matches type and sub-type. Nothing is moved
 * here: the caller gets a yes or no and the list of displaced slots. The job and usability checks
 * can also be called on their own.
 */
#include "GameSrv/player/EquipPlacement.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemLimitFields.h"
#include "GameSrv/data/ItemManager.h"

namespace
{
// These values are compared with the define's mType, so they have to match the item data.
enum eItemType : std::int8_t
{
    WEAPON = 0,
    ARMOUR = 1,
    ACCESSORY = 2,
    EXTRA = 8,
    EMBLEM = 13,
};
// This and OFF_HAND are the two weapon sub-types that can be worn together in one pair of slots.
constexpr std::int8_t ONE_HANDED = 0;
constexpr std::int8_t OFF_HAND = 6;
constexpr std::int8_t BOTH_HANDS = 5; // armour worn on slots 1 and 2 together
constexpr std::uint16_t COSTUME = 18;

struct JobAncestry
{
    std::uint32_t job;
    std::uint32_t parent; // 0 for a root
};
// The job tree: every job with its parent.
constexpr JobAncestry JOB_TREE[] = {
    {1000, 0},    {1101, 1000}, {1102, 1000}, {1103, 1000}, {1201, 1101}, {1202, 1102}, {1203, 1103},
    {2000, 0},    {2101, 2000}, {2102, 2000}, {2201, 2101}, {2202, 2102}, {3000, 0},    {3101, 3000},
    {3102, 3000}, {3201, 3101}, {3202, 3102}, {4000, 0},    {4101, 4000}, {4102, 4000}, {4201, 4101},
    {4202, 4102}, {5000, 0},    {5101, 5000}, {5102, 5000}, {5103, 5000}, {5201, 5101}, {5202, 5102},
    {5203, 5103}, {6000, 0},    {6101, 6000}, {6102, 6000}, {6201, 6101}, {6202, 6102},
};

// Null for a job outside the table, which IsJobAccepted takes as no restriction.
const JobAncestry* FindJob(std::uint32_t job)
{
    for (const JobAncestry& entry : JOB_TREE)
        if (entry.job == job)
            return &entry;
    return nullptr;
}

// Restriction 4 is the field server except on map 1. An unknown value refuses the item.
bool IsServerAllowed(std::int8_t restriction, const ItemUser& user)
{
    switch (restriction)
    {
    case 0: return true;
    case 1: return user.serverType == _E_ST_ID_PVP_;
    case 2: return user.serverType == _E_ST_ID_TUTORIAL_;
    case 3: return user.serverType == _E_ST_ID_FIELD_;
    case 4: return user.serverType == _E_ST_ID_FIELD_ && user.map != 1;
    default: return false;
    }
}

// Gives -1 for an empty slot or an item without a define, which matches neither ONE_HANDED nor
// OFF_HAND.
std::int8_t SubTypeAt(const cPlayerInventory& inventory, std::uint32_t slot)
{
    const TB_INVENTORY* record = inventory.Slot(slot);
    const ItemDefineRow* define = IsInventorySlotUsed(record) ? InventoryDefine(*record) : nullptr;
    return define ? define->mSubType : -1;
}

// Empty slots are passed over, so callers need not check first. Three entries are enough for the
// largest case, a whole costume over slots 19, 20 and 21.
void PushOff(const cPlayerInventory& inventory, std::uint16_t slot, Displaced& displaced)
{
    if (inventory.IsUsed(slot) && displaced.count < 3)
        displaced.slots[displaced.count++] = slot;
}

// The slot table: whether the target accepts the define, and what it pushes off.
bool FitsEquipSlot(const cPlayerInventory& inventory, const ItemDefineRow& define, std::uint16_t to,
                   Displaced& displaced)
{
    const std::int8_t type = define.mType;
    const std::int8_t sub = define.mSubType;
    switch (to)
    {
    case 0: return type == ARMOUR && sub == 0;
    case 1:
    case 2:
        if (type != ARMOUR || (sub != to && sub != BOTH_HANDS))
            return false;
        // Armour for both slots is stored in the one it was moved to, so whatever is in the other
        // has to come off.
        if (sub == BOTH_HANDS)
            PushOff(inventory, to == 1 ? 2 : 1, displaced);
        return true;
    case 3:
    case 4: return type == ARMOUR && sub == to;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: return type == ACCESSORY && sub == to - 5;
    case 10:
    case 11:
    case 12: return type == EXTRA && sub == 2;
    case 13:
    case 14:
    case 15:
    case 16:
    {
        if (type != WEAPON)
            return false;
        // The weapon slots form the pairs 13 and 14, 15 and 16, with the off-hand in the odd one.
        // The partner of 15 is 16, and that of 14 is 13.
        const bool offHandSlot = to == 13 || to == 15;
        const std::uint16_t partner = offHandSlot ? to + 1 : to - 1;
        // Sub-types 1 to 5 fit either slot of a pair but tolerate nothing beside them.
        if (sub >= 1 && sub <= 5)
            PushOff(inventory, partner, displaced);
        else if (offHandSlot && sub == OFF_HAND)
        {
            // A one-handed weapon stays beside the off-hand item; another weapon is pushed off.
            // The branch below is the mirror of this.
            if (SubTypeAt(inventory, partner) != ONE_HANDED)
                PushOff(inventory, partner, displaced);
        }
        else if (!offHandSlot && sub == ONE_HANDED)
        {
            if (SubTypeAt(inventory, partner) != OFF_HAND)
                PushOff(inventory, partner, displaced);
        }
        else
            return false;
        return true;
    }
    case 17: return type == ARMOUR && sub == 7;
    case COSTUME:
        if (type != ARMOUR || (sub != 8 && sub != WHOLE_COSTUME))
            return false;
        if (sub == WHOLE_COSTUME)
            for (std::uint16_t part : {19, 20, 21})
                PushOff(inventory, part, displaced);
        return true;
    case 19:
    case 20:
    case 21:
        // Slots 19, 20 and 21 take sub-types 9, 10 and 11.
        if (type != ARMOUR || sub != to - 10)
            return false;
        // A whole costume in slot 18 covers these parts, so it gives way; a costume of sub-type 8
        // stays.
        if (SubTypeAt(inventory, COSTUME) == WHOLE_COSTUME)
            PushOff(inventory, COSTUME, displaced);
        return true;
    case 22: return type == ACCESSORY && sub == 5;
    case 23: return type == ACCESSORY && sub == 6;
    case 24: return type == EMBLEM && sub >= 0 && sub <= 7;
    default: return false;
    }
}

// Checks one direction of a move, and the opposite one too when the target is occupied. The
// reverse flag marks that second check and keeps it from calling itself again.
bool Place(const cPlayerInventory& inventory, std::uint32_t from, std::uint32_t to, const ItemUser& user,
           Displaced& displaced, bool reverse)
{
    const TB_INVENTORY* source = inventory.Slot(from);
    const TB_INVENTORY* target = inventory.Slot(to);
    if (!IsInventorySlotUsed(source) || !target)
        return false;
    // The item in the target has to be acceptable in the source slot, since the two would change
    // places. Swapping a worn item with one in the bag therefore tests both against their new
    // slots. What the returning item would push off is not reported.
    if (IsInventorySlotUsed(target) && !reverse)
    {
        Displaced ignored;
        if (!Place(inventory, to, from, user, ignored, true))
            return false;
    }
    // The album's positions come with the tarot rows' placement, not built yet: nothing goes there by request.
    if (IsTarotIndex(to))
        return false;
    // Slots past the equipment take an item without looking at its limits or type.
    if (to > inventory::EQUIP_LAST)
        return true;
    // Extra slots beyond wearEnd are likewise accepted before the limits and the slot table are
    // consulted.
    if (to >= inventory::EXTRA_FIRST && to <= inventory::EXTRA_LAST && to > inventory.Caps().wearEnd)
        return true;
    const ItemDefineRow* define = InventoryDefine(*source);
    // An item whose value41 is not 0 cannot be worn, whatever its type.
    if (!define || source->value41 != 0 || !IsItemUsable(ITEMMANAGER->GetItemLimit(define->mIdx), user))
        return false;
    return FitsEquipSlot(inventory, *define, static_cast<std::uint16_t>(to), displaced);
}
} // namespace

// Climbs from the user's job to its root, so an item for an earlier job stays usable after
// advancement: job 1201 accepts items for 1201, 1101 and 1000, but not for 1102.
bool IsJobAccepted(std::uint32_t job, std::uint32_t itemJob)
{
    const JobAncestry* entry = FindJob(job);
    if (!entry)
        return true;
    for (; entry; entry = entry->parent ? FindJob(entry->parent) : nullptr)
        if (entry->job == itemJob)
            return true;
    return false;
}

// Each restriction can refuse on its own, and an item without a limit row has none. Group 3 and
// variant 2 stand for any user, and both ends of the level range are allowed.
bool IsItemUsable(const ItemLimitRow* limit, const ItemUser& user)
{
    if (!limit)
        return true;
    const std::int8_t group = ItemClassGroup(*limit);
    if (group != 3 && group != static_cast<std::int8_t>(user.classGroup))
        return false;
    const std::int8_t variant = ItemClassVariant(*limit);
    if (variant != 2 && variant != static_cast<std::int8_t>(user.classVariant))
        return false;
    const std::uint32_t job1 = ItemJob1(*limit);
    const std::uint32_t job2 = ItemJob2(*limit);
    // The jobs are tested when both fields are set, and matching one of them is enough.
    if (job1 != 0 && job2 != 0 && !IsJobAccepted(user.job, job1) && !IsJobAccepted(user.job, job2))
        return false;
    if (user.level < ItemLowestLevel(*limit) || user.level > ItemHighestLevel(*limit))
        return false;
    if (!IsServerAllowed(ItemServerRestriction(*limit), user))
        return false;
    if (const std::uint8_t kind = ItemMakeSkillKind(*limit); kind != 0)
    {
        bool known = false;
        // The skill must be of the same kind and at least the required level: a requirement of 3
        // is met by 3 but not by 2.
        for (const ItemUser::MakeSkill& skill : user.makeSkills)
            known = known || (skill.kind == kind && ItemMakeSkillLevel(*limit) <= skill.level);
        if (!known)
            return false;
    }
    // Any value but 0 needs a guild whose kind is not 1; the value 1 also needs guild grade 1.
    if (const std::uint8_t guild = ItemGuildRestriction(*limit); guild != 0)
    {
        if (user.guildIdx == 0 || user.guildKind == 1)
            return false;
        if (guild == 1 && user.guildGrade != 1)
            return false;
    }
    return true;
}

bool CanPlaceItem(const cPlayerInventory& inventory, std::uint32_t from, std::uint32_t to, const ItemUser& user,
                  Displaced& displaced)
{
    // Cleared first, so slots from an earlier question do not linger; after a refusal the list is
    // empty.
    displaced = {};
    return Place(inventory, from, to, user, displaced, false);
}
