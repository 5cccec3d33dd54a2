// A bag item used for what its kind does: a consumable's influence on its target, the stored experience paid back,
// a bigger bag, warehouse, extra equipment or make-skill area, a monster summon. Every check runs before memory
// changes; then one unit is taken through the item ledger and the use is posted. The stored experience and an
// expansion's new sizes come only after the use went, so a use that did not go gives nothing for free.
#include <cmath>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/CalendarTime.h"
#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemUseProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The item request bit of a use in flight (a summoning item's too).
constexpr std::uint32_t INVENTORY_PENDING_USE = 1u << 2;

constexpr std::int8_t ITEM_TYPE_8 = 8;
constexpr std::int8_t ITEM_TYPE_9 = 9;
constexpr std::int8_t CONSUMABLE_UNUSABLE = 2;
constexpr std::int8_t CONSUMABLE_EXP_RECOVERY = 6;
constexpr std::int8_t CONSUMABLE_AUTO_SUMMON = 11;
constexpr std::int8_t CONSUMABLE_GROUP_SUMMON = 13;
constexpr std::uint16_t FIRST_MAP = 1;

constexpr std::uint32_t TARGET_SELF = 1;
constexpr std::uint32_t TARGET_PLAYER = 2;
constexpr std::uint32_t TARGET_MONSTER = 3;
// ItemInfluence compares these two with the whole mode before it looks at the bits below. A mode
// of exactly 1 therefore means the user whatever the target, while 5 (1 + 4) means the user or
// another player, depending on the target sent.
constexpr std::uint8_t MODE_SELF = 1;
constexpr std::uint8_t MODE_MONSTER = 2;
constexpr std::uint8_t MODE_BIT_SELF = 1;
constexpr std::uint8_t MODE_BIT_PLAYER = 4;
constexpr std::uint8_t MODE_BIT_PARTY = 8;

// The influence test's codes of a missing caster, bearer or record, and of a dead bearer.
constexpr std::uint32_t INFLUENCE_NO_OBJECT = 6;
// Both codes leave InventoryUse unchanged, next to the eItemUseResult codes, so they share one
// number range with them.
constexpr std::uint32_t INFLUENCE_BEARER_DEAD = 7;

constexpr std::uint32_t SAVE_REASON_EXP_RECOVER = 10;
constexpr std::uint8_t MAKESKILL_END_LAST = 2;

std::uint32_t Code(eItemUseResult result)
{
    return static_cast<std::uint32_t>(result);
}

std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    // Without world services the answer is a field server, which lets the group summon check pass
    // on that point.
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// The next step of a growing range, or `last` + 1 when the range is full; 0 when the value is off the steps.
std::uint32_t NextStep(std::uint32_t value, std::uint32_t first, std::uint32_t step, std::uint32_t last)
{
    // The distance from `first` must be a whole number of steps: with first 10 and step 5, a value
    // of 20 gives 25 and 22 gives 0. The last value still gets a next one, so the caller has to
    // test for the full size itself.
    if (value < first || value > last || (value - first) % step != 0)
        return 0;
    return value + step;
}

bool StoredExpDeadlinePassed(const TIMESTAMP_STRUCT& deadline)
{
    const std::time_t at = OdbcTimestampToTime(static_cast<std::uint16_t>(deadline.year), deadline.month,
                                               deadline.day, deadline.hour, deadline.minute, deadline.second);
    // A negative time counts as passed, and a deadline equal to the current second is still open.
    return at < 0 || at < std::time(nullptr);
}

// Within reach on the same map, measured between the two positions.
bool Within(const cBaseObject& from, const cBaseObject& to, float range)
{
    // The limit itself is out of reach: offsets of 3 and 4 make a distance of 5, which fails a
    // range of 5 and passes 5.5.
    return from.GetMapIndex() == to.GetMapIndex() &&
           std::hypot(from.GetX() - to.GetX(), from.GetY() - to.GetY()) < range;
}

// The item's influence test: what adding it would meet, without changing anything.
std::uint32_t CheckInfluence(cPlayer& caster, cBaseObject* bearer, std::uint32_t influenceIdx)
{
    cInfluencePort* skills = INFLUENCEPORT;
    // A dead caster gets the same code as a missing bearer or script; only a dead bearer has its
    // own.
    if (bearer == nullptr || skills == nullptr || caster.GetStateDie() ||
        skills->Influences().World().Script(influenceIdx) == nullptr)
        return INFLUENCE_NO_OBJECT;
    return bearer->GetStateDie() ? INFLUENCE_BEARER_DEAD : 0;
}

bool AddItemInfluence(cPlayer& caster, cBaseObject* bearer, std::uint32_t influenceIdx)
{
    cInfluencePort* skills = INFLUENCEPORT;
    return bearer != nullptr && skills != nullptr &&
           skills->Influences().AddInfluence(caster.GetObjectKey(), bearer->GetObjectKey(), influenceIdx, 0, 1);
}
} // namespace

// The helpers called here return 0 to go on and any other value as the final answer. Once they all
// pass, the effect happens, the cooldown starts, the unit is taken and posted, and last come the
// gains that wait for the post.
std::uint32_t cPlayerItemUse::InventoryUse(std::uint32_t targetKind, std::uint32_t targetId, std::uint16_t slot,
                                           cSQLPort& posts)
{
    // Any inventory request in flight blocks a use, including the bit TakeUsedUnit sets. The size
    // flag is tested apart because its request has its own answer: an expansion started before
    // CbInvenSize ran would count from the old size and ask for the same step twice.
    if (mPlayer.mInventoryRequests != 0 || mSizePending)
        return Code(eItemUseResult::Pending);
    if (mPlayer.GetStateDie())
        return Code(eItemUseResult::Refused);
    const InventoryCaps caps = mPlayer.mInventoryItems.Caps();
    const TB_INVENTORY* record = mPlayer.mInventoryItems.Slot(slot);
    // The record's fields are read only after the index and occupancy tests have passed, so the
    // order of these conditions matters.
    if (!caps.IsBagIndex(slot) || !::IsInventorySlotUsed(record) || record->useMark != 0 ||
        mPlayer.mItems.IsPending(slot))
        return Code(eItemUseResult::Refused);
    const ItemDefineRow* define = InventoryDefine(*record);
    if (define == nullptr)
        return Code(eItemUseResult::Refused);
    if (IsSealed(*record))
        return Code(eItemUseResult::Sealed);
    if (const std::uint32_t refused = CheckUseKind(*define); refused != 0)
        return refused;
    const cItemManager* items = ITEMMANAGER;
    const auto defineIdx = static_cast<std::uint32_t>(record->itemIdx);
    if (!IsItemUsable(items->GetItemLimit(defineIdx), mPlayer.GetItemRequester(ServerType()).user))
        return Code(eItemUseResult::Refused);

    const ItemAbilityRow* ability = items->GetItemAbility(defineIdx);
    const bool group = define->mType == ITEM_CONSUMABLE && define->mSubType == CONSUMABLE_GROUP_SUMMON;
    std::optional<sCharacterInvenSizeRecord> sizes;
    // A positive skill means an influence to test. A group summon skips that because its skill
    // value goes to the monster regeneration instead. A negative skill enters neither branch and
    // is refused later by UseEffect.
    if (ability != nullptr && ItemUseSkill(*ability) > 0 && !group)
    {
        if (const std::uint32_t refused = ItemInfluence(*ability, targetKind, targetId, false); refused != 0)
            return refused;
    }
    else if (ability == nullptr || ItemUseSkill(*ability) == 0)
    {
        // Titles by item wait for the define's title column, which is not located: such an item is no title.
        if (define->mType == ITEM_INVENTORY)
        {
            // The optional is filled only for an expansion, and its being set is what triggers the
            // size request after the use went.
            sizes.emplace();
            if (const std::uint32_t refused = CheckExpansion(*define, *sizes); refused != 0)
                return refused;
        }
        else if (define->mType != ITEM_CONSUMABLE)
            return Code(eItemUseResult::Refused);
    }

    const std::time_t now = std::time(nullptr);
    if (mPlayer.mItemTimers->IsCoolTime(defineIdx, now))
        return Code(eItemUseResult::CoolingDown);
    if (!UseEffect(*define, ability, targetKind, targetId))
        return Code(eItemUseResult::Refused);
    // The timer reads the record before TakeUsedUnit changes the slot, and uses the same time as
    // the cooldown test above.
    mPlayer.mItemTimers->Use(*record, now);

    if (!TakeUsedUnit(slot, [&](const TB_INVENTORY& used) { return posts.Post<SQL_GAME_PROCESS_INVENTORY_USE>(used); }))
        return Code(eItemUseResult::Refused);
    // What cannot fail comes once the use went: a use that did not go pays nothing back and grows nothing.
    if (define->mType == ITEM_CONSUMABLE && define->mSubType == CONSUMABLE_EXP_RECOVERY)
        RecoverStoredExp();
    if (sizes)
    {
        // CheckExpansion fills in only the sizes, so the character is added here. The character's
        // own sizes stay as they are until CbInvenSize reports the new ones stored.
        sizes->characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
        if (posts.Post<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>(*sizes))
            mSizePending = true;
        else
            cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE - CHARACTER_IDX(%u) / "
                                 "BACK_END(%d) / WEAR_END(%d) / WAREHOUSE_END(%d) / MAKESKILL_END(%d)",
                                 mPlayer.GetCharacterIdx(), sizes->bagEnd, sizes->wearEnd, sizes->warehouseEnd,
                                 sizes->makeSkillEnd);
    }
    return Code(eItemUseResult::Done);
}

std::uint32_t cPlayerItemUse::CheckUseKind(const ItemDefineRow& define)
{
    switch (define.mType)
    {
    case ITEM_CONSUMABLE:
        switch (define.mSubType)
        {
        case CONSUMABLE_UNUSABLE:
            return Code(eItemUseResult::Refused);
        case CONSUMABLE_EXP_RECOVERY:
            // Tested before anything else happens, since RecoverStoredExp pays the amount back
            // without looking at the deadline again.
            if (mPlayer.mProgress.storedExp == 0 || StoredExpDeadlinePassed(mPlayer.Death().GetStoredExpDeadline()))
                return Code(eItemUseResult::NoStoredExp);
            return 0;
        case CONSUMABLE_AUTO_SUMMON:
            return mPlayer.GetMapIndex() == FIRST_MAP ? Code(eItemUseResult::FirstMapSummon) : 0;
        case CONSUMABLE_GROUP_SUMMON:
            return mPlayer.GetMapIndex() == FIRST_MAP || ServerType() != _E_ST_ID_FIELD_
                       ? Code(eItemUseResult::FirstMapGroupSummon)
                       : 0;
        default:
            return 0;
        }
    case ITEM_TYPE_8:
        // Only sub-type 1 of this type goes on, and it then shares the state rule of the next
        // type. Both types also need an ability with a positive skill, or InventoryUse or
        // UseEffect refuses them.
        if (define.mSubType != 1)
            return Code(eItemUseResult::Refused);
        [[fallthrough]];
    case ITEM_TYPE_9:
        return mPlayer.mExr.state == eOBJECT_STATE_IDLE || mPlayer.mExr.state == ePLAYER_STATE_ITEMPICK
                   ? 0
                   : Code(eItemUseResult::Refused);
    case ITEM_INVENTORY:
        // The size rules wait for CheckExpansion, which runs only when the item has no skill.
        return 0;
    default:
        return Code(eItemUseResult::Refused);
    }
}

std::uint32_t cPlayerItemUse::CheckExpansion(const ItemDefineRow& define, sCharacterInvenSizeRecord& sizes) const
{
    // The record carries all four sizes and CbInvenSize writes all four back, so the three that do
    // not grow must hold their current values.
    sizes.bagEnd = mPlayer.mProgress.backEnd;
    sizes.wearEnd = mPlayer.mProgress.wearEnd;
    sizes.warehouseEnd = mPlayer.mProgress.warehouseEnd;
    sizes.makeSkillEnd = mPlayer.mProgress.makeSkillEnd;
    std::uint32_t next = 0;
    std::uint32_t largest = 0;
    // Points at the one field that grows, so the tests and the write after the switch serve every
    // sub-type.
    std::uint16_t* size = nullptr;
    switch (define.mSubType)
    {
    case 0:
        size = &sizes.bagEnd;
        largest = inventory::BAG_LAST;
        next = NextStep(*size, inventory::BAG_END_FIRST, inventory::SIZE_STEP, largest);
        break;
    case 1:
        size = &sizes.wearEnd;
        largest = inventory::EXTRA_LAST;
        next = NextStep(*size, inventory::WEAR_END_FIRST, 1, largest);
        break;
    case 2:
        size = &sizes.warehouseEnd;
        largest = inventory::WAREHOUSE_LAST;
        next = NextStep(*size, inventory::WAREHOUSE_END_FIRST, inventory::SIZE_STEP, largest);
        break;
    case 3:
        size = &sizes.makeSkillEnd;
        largest = MAKESKILL_END_LAST;
        // The steps run 0 to 1 and 1 to 2; at 2 the area is full and the use ends as LargestSize.
        next = NextStep(*size, 0, 1, largest);
        break;
    default:
        // Other expansions open nothing.
        return 0;
    }
    // Must come before the test of `next`, because NextStep returns either a value past the end or
    // 0 for a full size, and neither may be stored or reported as an error.
    if (*size == largest)
        return Code(eItemUseResult::LargestSize);
    // The current size is below the first, above the last or between two steps, so no next size
    // can be derived from it.
    if (next == 0)
    {
        cServerLog::WriteLog("ERROR INVENTORY_USE - (itemDefine->type == ITEM_INVENTORY), ItemIndex(=%d)",
                               define.mItemId);
        return Code(eItemUseResult::Refused);
    }
    *size = static_cast<std::uint16_t>(next);
    return 0;
}

// Runs twice for one use: InventoryUse calls it to test, then UseEffect calls it to give the
// influence. In a test a non-zero result is the first bearer's refusal; when giving, it means that
// no bearer took the influence.
std::uint32_t cPlayerItemUse::ItemInfluence(const ItemAbilityRow& ability, std::uint32_t targetKind,
                                            std::uint32_t targetId, bool add)
{
    const auto influence = static_cast<std::uint32_t>(ItemUseSkill(ability));
    const float range = ItemUseRange(ability);
    const std::uint8_t mode = ItemUseTargetMode(ability);
    cObjectManager* objects = OBJECTMANAGER;
    // The test and the effect on one bearer: the test's code, or 1 when the influence did not take.
    const auto apply = [&](cBaseObject* bearer) -> std::uint32_t {
        if (!add)
            return CheckInfluence(mPlayer, bearer, influence);
        return AddItemInfluence(mPlayer, bearer, influence) ? 0 : Code(eItemUseResult::Refused);
    };
    if (mode == MODE_SELF)
        return apply(&mPlayer);
    if (mode == MODE_MONSTER)
    {
        // A target of another kind leaves this null, and giving the influence to a null bearer is
        // refused in AddItemInfluence.
        cMonster* monster = targetKind == TARGET_MONSTER && objects != nullptr ? objects->GetMonster(targetId) : nullptr;
        // The test needs the monster in reach; the effect only needs it to exist.
        if (!add && (monster == nullptr || !Within(mPlayer, *monster, range)))
            return 0;
        return apply(monster);
    }
    std::uint32_t added = 0;
    // A test passes on the bearer's code, so one bad bearer refuses the use. When giving, failures
    // are dropped and successes counted, so one bearer that takes the influence is enough.
    const auto each = [&](bool chosen, cBaseObject* bearer) -> std::uint32_t {
        if (!chosen)
            return 0;
        const std::uint32_t code = apply(bearer);
        added += add && code == 0 ? 1 : 0;
        return add ? 0 : code;
    };
    cPlayer* other = targetKind == TARGET_PLAYER && objects != nullptr ? objects->GetPlayer(targetId) : nullptr;
    const bool otherInReach = other != nullptr && (add || Within(mPlayer, *other, range));
    // Index 0 means no party, so two characters without one must not match as members of the same
    // party.
    const bool partyMember = otherInReach && mPlayer.mPartyIdx != 0 && other->GetPartyIdx() == mPlayer.mPartyIdx;
    // A braced list is evaluated left to right, so the user comes first, then the player, then the
    // party member. With mode 5, target kind 2 and another player's id, only the second entry
    // applies anything.
    const std::uint32_t codes[] = {
        each((mode & MODE_BIT_SELF) != 0 && (targetKind == TARGET_SELF || targetId == mPlayer.GetObjectId()), &mPlayer),
        each((mode & MODE_BIT_PLAYER) != 0 && otherInReach, other),
        each((mode & MODE_BIT_PARTY) != 0 && partyMember, other),
    };
    for (const std::uint32_t code : codes)
        if (code != 0)
            return code;
    // With two chosen bearers and one success `added` is 1 and the result is 0; with no bearer
    // chosen it stays 0 and the use is refused.
    return add && added == 0 ? Code(eItemUseResult::Refused) : 0;
}

// A false result stops InventoryUse before the cooldown starts and before the unit is taken.
bool cPlayerItemUse::UseEffect(const ItemDefineRow& define, const ItemAbilityRow* ability, std::uint32_t targetKind,
                               std::uint32_t targetId)
{
    const bool consumable = define.mType == ITEM_CONSUMABLE;
    if (consumable && define.mSubType == CONSUMABLE_GROUP_SUMMON)
    {
        cAIManager* ai = AIMANAGER;
        // The group summon needs the ability row, since its skill value tells the AI manager what
        // to regenerate; the auto summon below passes only the position.
        return ability != nullptr && ai != nullptr &&
               ai->ItemSummonMonRegen(mPlayer.GetMapIndex(), mPlayer.GetX(), mPlayer.GetY(),
                                      static_cast<std::uint32_t>(ItemUseSkill(*ability)));
    }
    if (consumable && define.mSubType == CONSUMABLE_AUTO_SUMMON)
    {
        cAIManager* ai = AIMANAGER;
        return ai != nullptr && ai->AutoDetectSummonMonReget(mPlayer.GetMapIndex(), mPlayer.GetX(), mPlayer.GetY());
    }
    if (ability != nullptr && ItemUseSkill(*ability) != 0)
    {
        if (ItemUseSkill(*ability) > 0 && ItemInfluence(*ability, targetKind, targetId, true) == 0)
            return true;
        cServerLog::WriteLog("ERROR INVENTORY_USE, ItemIndex(=%d)", define.mItemId);
        return false;
    }
    // No skill means nothing to do at this point: expansions and the stored experience are handled
    // after the use was posted.
    return true;
}

void cPlayerItemUse::ClearStoredExp()
{
    mPlayer.mProgress.storedExp = 0;
}

void cPlayerItemUse::RecoverStoredExp()
{
    // The amount has to be read before it is cleared, and both changes come before the save, so it
    // is requested with the experience added and nothing left to pay twice.
    mPlayer.Experience().AddExp(mPlayer.mProgress.storedExp, false, true, false, 0);
    ClearStoredExp();
    // With a save already in flight, another one is asked for soon instead of being started on top
    // of it.
    if (!mPlayer.Save().IsSavePending())
        mPlayer.Save().CharacterUpdate(0, SAVE_REASON_EXP_RECOVER);
    else
        mPlayer.Save().SaveSoon();
}

bool cPlayerItemUse::TakeUsedUnit(std::uint16_t slot, const std::function<bool(const TB_INVENTORY&)>& post)
{
    TB_INVENTORY used = mPlayer.mInventory[slot];
    used.count = static_cast<std::int16_t>(used.count - 1);
    // With 5 units the slot and the posted record both hold 4. With 1 unit the slot becomes empty,
    // while the posted record keeps its idx and slot with a count of 0, so the database knows
    // which item was used up.
    const cItemLedger::SlotContent change[] = {{slot, used.count > 0 ? used : TB_INVENTORY{}}};
    if (!mPlayer.mInventoryItems.Change(mPlayer.mItems, change, [&] { return post(used); }))
        return false;
    // Set only once the post went. ApplyUse relies on the pair: the bit says an answer is due, and
    // mUsedItem says which record it must match.
    mPlayer.mInventoryRequests |= INVENTORY_PENDING_USE;
    mUsedItem = used;
    return true;
}

PlayerResult cPlayerItemUse::CbInventoryUse(const TB_INVENTORY& stored, std::uint32_t requestResult, bool& answered)
{
    return ApplyUse(stored, requestResult, "USE", answered);
}

// Shared by plain uses and summoning items. `answered` stays false when no use was in flight, the
// request failed or the answer names another record; only the last two return a fault.
PlayerResult cPlayerItemUse::ApplyUse(const TB_INVENTORY& stored, std::uint32_t requestResult, const char* text,
                                      bool& answered)
{
    answered = false;
    if ((mPlayer.mInventoryRequests & INVENTORY_PENDING_USE) == 0)
        return std::nullopt;
    // Cleared before the result is examined, so a failed answer also lets the character start the
    // next request.
    mPlayer.mInventoryRequests &= ~INVENTORY_PENDING_USE;
    const auto slot = static_cast<std::uint16_t>(mUsedItem.slot);
    const std::uint16_t slots[] = {slot};
    if (requestResult != 0)
    {
        mPlayer.mInventoryItems.Restore(mPlayer.mItems, slots);
        return ResultFault::RequestError(requestResult);
    }
    // The answer must name the same item in the same slot; otherwise the slot is restored instead
    // of taking a count that belongs to another record.
    if (stored.idx != mUsedItem.idx || stored.slot != mUsedItem.slot)
    {
        mPlayer.mInventoryItems.Restore(mPlayer.mItems, slots);
        return ResultFault::Inventory(stored);
    }
    const bool gone = stored.useMark == 1;
    // Only the count comes from the stored record; the other fields stay those of the used item. A
    // stored count of 4 leaves 4 units in the slot, and a use mark of 1 makes it 0 whatever count
    // was stored.
    TB_INVENTORY now = mUsedItem;
    now.count = gone ? 0 : stored.count;
    // A count of 0 or less empties the slot even without the use mark, but the log entry below
    // follows the mark alone.
    const cItemLedger::SlotContent content[] = {{slot, gone || now.count <= 0 ? TB_INVENTORY{} : now}};
    mPlayer.mInventoryItems.Apply(mPlayer.mItems, content);
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogInventoryEvent(gone ? INVENTORY_LOG_DELETE : INVENTORY_LOG_CHANGE,
                                            mPlayer.GetCharacterIdx(), now, "%s", text);
    // CbItemSummon copies mUsedItem to the wire after this returns, so it has to hold the stored
    // count by then.
    mUsedItem = now;
    answered = true;
    return std::nullopt;
}

void cPlayerItemUse::CbInvenSize(const sCharacterInvenSizeRecord& sizes, bool stored)
{
    // Cleared for a failed request too, or the character could not use any item again.
    mSizePending = false;
    if (!stored)
        return;
    // Compared before the sizes are overwritten; only a changed bag end asks for the status to be
    // recalculated.
    const bool bagGrew = mPlayer.mProgress.backEnd != sizes.bagEnd;
    mPlayer.mProgress.backEnd = sizes.bagEnd;
    mPlayer.mProgress.wearEnd = sizes.wearEnd;
    mPlayer.mProgress.warehouseEnd = sizes.warehouseEnd;
    mPlayer.mProgress.makeSkillEnd = sizes.makeSkillEnd;
    if (bagGrew)
        mPlayer.Combat().MarkStatusRecalc();
}
