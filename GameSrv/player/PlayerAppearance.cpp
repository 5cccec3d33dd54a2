// Appearance changes with an item: every check runs first, then one unit of the item is taken through the item
// ledger and the change is posted; its answer takes the new looks (PlayerResets.cpp). Enhancement reset is not
// built yet.
#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemLimitFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerLooks.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

namespace
{
// The sub-type of the item each change of kind 1 (outlook), 2 (face) and 3 (hair) needs.
constexpr std::int8_t LOOKS_SUBTYPES[] = {0, 12, 13, 14};
// Indexed by change kind, as LOOKS_SUBTYPES is; entry 0 is filler because the kinds start at 1.
// ChangeAppearance indexes both tables without a range check, so a new kind needs an entry in
// each.
constexpr std::uint8_t LOOKS_PENDING[] = {0, cPlayerResets::CHANGE_OUTLOOK, cPlayerResets::CHANGE_FACE,
                                          cPlayerResets::CHANGE_HAIR};
// One mask for all three changes, so a pending hair change also holds back a face or outlook
// change.
constexpr std::uint8_t ANY_LOOKS_PENDING =
    cPlayerResets::CHANGE_OUTLOOK | cPlayerResets::CHANGE_FACE | cPlayerResets::CHANGE_HAIR;
// ChangeAppearance's answers besides 0, which means only that the change was posted. The codes for
// a transformed character and for unchanged looks come from the caller, since they differ by kind.
constexpr std::uint32_t REFUSED = 1;
constexpr std::uint32_t PENDING = 2;
constexpr std::uint32_t REFUSED_SEALED = 3;
// These values also go into the record's kind, on which PostLooks switches, so they must agree
// with the APPEARANCE_ constants.
constexpr std::uint8_t KIND_OUTLOOK = 1;
constexpr std::uint8_t KIND_FACE = 2;
constexpr std::uint8_t KIND_HAIR = 3;
// The limit row's class variant that binds an item to neither variant.
constexpr std::int8_t EITHER_VARIANT = 2;

// One of the worn items fits only one class variant: the outlook may not change it.
bool WearsVariantBoundItem(const cPlayer& player)
{
    const cItemManager* items = ITEMMANAGER;
    // Covers every slot up to EQUIP_LAST, so the weapon pair not in use counts too. Without an
    // item manager the loop never runs and nothing is held to be bound.
    for (std::uint16_t slot = 0; items != nullptr && slot <= inventory::EQUIP_LAST; ++slot)
    {
        const TB_INVENTORY* record = player.Inventory().Slot(slot);
        if (!::IsInventorySlotUsed(record))
            continue;
        const ItemLimitRow* limit = items->GetItemLimit(static_cast<std::uint32_t>(record->itemIdx));
        if (limit != nullptr && ItemClassVariant(*limit) != EITHER_VARIANT)
            return true;
    }
    return false;
}

// One of the character's running quests asks for a class variant: the outlook may not change it.
bool RunsVariantQuest(cPlayer& player)
{
    const cQuestScript* script = QUESTSCRIPT;
    const cPlayerQuests& quests = player.Quests();
    // The walk stops at the first slot whose questKey is 0, so it relies on the running quests
    // filling the slots from the front.
    for (std::uint32_t slot = 0; script != nullptr && slot < QUEST_SLOTS && quests.Slot(slot).questKey != 0; ++slot)
    {
        if (script->HasGenderCondition(static_cast<std::uint32_t>(quests.Slot(slot).questIdx)))
            return true;
    }
    return false;
}
} // namespace

namespace
{
// A change of the outlook, the face or the hair by the record's kind.
bool PostLooks(cSQLPort& posts, const sCharacterOutlookRecord& change)
{
    switch (change.kind)
    {
    case APPEARANCE_OUTLOOK: return posts.Post<SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE>(change);
    case APPEARANCE_FACE: return posts.Post<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>(change);
    case APPEARANCE_HAIR: return posts.Post<SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE>(change);
    default: return false;
    }
}
} // namespace

// Runs the checks from the character's state to the item and then to the outlook's own conditions,
// and returns at the first that fails. Nothing is altered before the ledger call near the end, so
// an early return costs no item.
std::uint32_t cPlayerLooks::ChangeAppearance(std::uint16_t slot, std::uint8_t changeKind, std::uint32_t transformed,
                                             std::uint32_t same, bool unchanged, const LooksChange& looks,
                                             cSQLPort& posts)
{
    cPlayer& player = *mPlayer;
    if (player.mInventoryRequests != 0 || player.Resets().IsResetPending(ANY_LOOKS_PENDING))
        return PENDING;
    if (player.GetStateDie() || player.States().IsBusy(PlayerNow()))
        return REFUSED;
    if (player.mExr.chgMonsterIdx != 0)
        return transformed;
    // Only variants 0 and 1 are accepted. Face and hair changes pass a fixed 0 here.
    if (changeKind == KIND_OUTLOOK && looks.classVariant > 1)
        return REFUSED;
    if (unchanged)
        return same;
    const TB_INVENTORY* record = player.mInventoryItems.Slot(slot);
    // The order matters: useMark is read only once the slot is known to be a bag slot in use.
    if (!player.mInventoryItems.Caps().IsBagIndex(slot) || !::IsInventorySlotUsed(record) || record->useMark != 0 ||
        player.mItems.IsPending(slot))
        return REFUSED;
    if (IsSealed(*record))
        return REFUSED_SEALED;
    const ItemDefineRow* define = InventoryDefine(*record);
    const auto defineIdx = static_cast<std::uint32_t>(record->itemIdx);
    if (define == nullptr ||
        !IsItemUsable(ITEMMANAGER->GetItemLimit(defineIdx), player.GetItemRequester(0).user) ||
        define->mType != ITEM_INVENTORY || define->mSubType != LOOKS_SUBTYPES[changeKind])
        return REFUSED;
    // Both outlook checks run even when the requested variant equals the present one, so a bound
    // item also stops an outlook change that alters only hair or face.
    if (changeKind == KIND_OUTLOOK && WearsVariantBoundItem(player))
        return static_cast<std::uint32_t>(eLooksRefusal::OutlookEquipment);
    if (changeKind == KIND_OUTLOOK && RunsVariantQuest(player))
        return static_cast<std::uint32_t>(eLooksRefusal::OutlookQuest);
    sCharacterOutlookRecord change{};
    change.kind = static_cast<std::int8_t>(changeKind);
    change.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    change.classVariant = static_cast<std::int8_t>(looks.classVariant);
    change.hair1 = static_cast<std::int32_t>(looks.hair1);
    change.hair2 = static_cast<std::int32_t>(looks.hair2);
    change.face = static_cast<std::int32_t>(looks.face);
    TB_INVENTORY used = *record;
    // Works on a copy, leaving the bag's record as it is. With a count of 3, the posted item and
    // the slot both get 2; with a count of 1, the posted item keeps its id with count 0 while the
    // slot becomes an empty record.
    used.count = static_cast<std::int16_t>(used.count - 1);
    change.item = used;
    const cItemLedger::SlotContent taken[] = {{slot, used.count > 0 ? used : TB_INVENTORY{}}};
    if (!player.mInventoryItems.Change(player.mItems, taken, [&] { return PostLooks(posts, change); }))
        return REFUSED;
    // Marked only after the ledger has accepted the change; marking earlier would leave a refused
    // change blocking later ones as pending.
    player.Resets().MarkResetPosted(LOOKS_PENDING[changeKind]);
    return 0;
}

std::uint32_t cPlayerLooks::CharacterOutlookChange(std::uint16_t slot, const LooksChange& looks, cSQLPort& posts)
{
    const PlayerCharacterRecord& now = mPlayer->mCharacter;
    // All four values must match to count as unchanged; a different face alone is enough to go on.
    const bool unchanged = looks.classVariant == now.classVariant && looks.hair1 == now.hair1 &&
                           looks.hair2 == now.hair2 && looks.face == now.face;
    return ChangeAppearance(slot, KIND_OUTLOOK, 7, 6, unchanged, looks, posts);
}

std::uint32_t cPlayerLooks::CharacterFaceChange(std::uint16_t slot, std::uint32_t face, cSQLPort& posts)
{
    // The zeros are not compared with the present looks, but they do go into the posted record;
    // its kind selects the face procedure.
    return ChangeAppearance(slot, KIND_FACE, 5, 4, face == mPlayer->mCharacter.face, LooksChange{0, 0, 0, face},
                            posts);
}

std::uint32_t cPlayerLooks::CharacterHairChange(std::uint16_t slot, std::uint32_t hair1, std::uint32_t hair2,
                                                cSQLPort& posts)
{
    const PlayerCharacterRecord& now = mPlayer->mCharacter;
    return ChangeAppearance(slot, KIND_HAIR, 5, 4, hair1 == now.hair1 && hair2 == now.hair2,
                            LooksChange{0, hair1, hair2, 0}, posts);
}
