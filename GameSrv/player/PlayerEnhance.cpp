/*
 * Runs the enhancement of a weapon or armour with a material and an optional protection, and two
 * shorter requests that reset an armour's enhancement or give it a key. Start checks the three
 * slots and begins a wait in the stop state; Step ends the wait once it is due, and End checks
 * again, draws the outcome, writes the changed stacks to the bag and posts them. Enhanced then
 * compares the answer with the pending slots and either settles them or has Fault put them back.
 * Reset and Change have no wait and share StoredItem for their answers. All three requests use the
 * same pending bit, so only one can be in flight, and its answer counts only while that bit is
 * set.
 */
#include "GameSrv/player/PlayerEnhance.h"

#include <algorithm>
#include <cmath>

#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemLimitFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
using EnhanceSlot = cItemLedger::SlotContent;

// Values of the define row's mType; the first two are also what a material band names as its item
// type.
constexpr std::int8_t ENHANCED_WEAPON = 0;
constexpr std::int8_t ENHANCED_ARMOUR = 1;
constexpr std::int8_t ENHANCE_PROTECTION = 4;
constexpr std::int8_t ENHANCE_MATERIAL = 8;
// Check refuses an item already at this level, so a success writes 10 at most. CheckChange still
// takes an item at 10.
constexpr std::int8_t ENHANCE_TOP_LEVEL = 10;
// The status's extra value that holds the enhancement bonus (status-plus kind 308, a percentage of 0 to 100).
constexpr std::size_t ENHANCE_BONUS_EXTRA = 7;

// The item levels a material serves (lower bound exclusive), the define type of the items it enhances and the rate
// set it draws from.
struct EnhanceMaterialBand
{
    std::int8_t subType;
    std::uint8_t above;
    std::uint8_t upTo;
    std::int8_t itemType;
    std::uint8_t rateSet;
};
// Each sub-type has one row, so the first match in FindMaterialBand is the only one.
constexpr EnhanceMaterialBand ENHANCE_MATERIAL_BANDS[] = {
    {7, 0, 50, ENHANCED_WEAPON, 0}, {8, 0, 50, ENHANCED_WEAPON, 1}, {9, 0, 50, ENHANCED_ARMOUR, 0},
    {10, 0, 50, ENHANCED_ARMOUR, 1}, {11, 50, 75, ENHANCED_WEAPON, 0}, {12, 50, 75, ENHANCED_WEAPON, 1},
    {13, 50, 75, ENHANCED_ARMOUR, 0}, {14, 50, 75, ENHANCED_ARMOUR, 1}, {18, 0, 25, ENHANCED_ARMOUR, 0},
    {19, 25, 50, ENHANCED_ARMOUR, 0}, {20, 50, 75, ENHANCED_ARMOUR, 0}, {21, 75, 100, ENHANCED_ARMOUR, 0},
    {22, 0, 100, ENHANCED_ARMOUR, 0}, {23, 25, 50, ENHANCED_ARMOUR, 1}, {24, 50, 75, ENHANCED_ARMOUR, 1},
    {25, 0, 100, ENHANCED_WEAPON, 1},
};
// The material kinds an enhanced change names.
constexpr std::int8_t ENHANCED_CHANGE_FIRST = 18;
// The band rows for 18 to 24 are all for armour, so CheckChange, which takes armour only, gets by
// without the comparison of item types that Check makes.
constexpr std::int8_t ENHANCED_CHANGE_LAST = 24;

// Points into the constant table; null for a sub-type without a row, such as 15, which the callers
// refuse.
const EnhanceMaterialBand* FindMaterialBand(std::int8_t subType)
{
    for (const EnhanceMaterialBand& band : ENHANCE_MATERIAL_BANDS)
        if (band.subType == subType)
            return &band;
    return nullptr;
}

bool IsInMaterialBand(const EnhanceMaterialBand& band, std::uint8_t level)
{
    // Level 50 is in the band 0 to 50 and not in 50 to 75, which begins at 51. Level 0 is in no
    // band.
    return level > band.above && level <= band.upTo;
}

// The enhancement values have an entry for the armour's part (sub-types 0 to 4 are parts 1 to 5).
bool HasEnhancedPart(const ItemEnhancedRow& values, std::int8_t armourSubType)
{
    if (armourSubType < 0 || armourSubType > 4)
        return false;
    // An armour of sub-type 2 needs an entry for part 3; one matching entry is enough.
    const std::uint32_t entries = EnhancedEntries(values);
    for (std::uint32_t i = 0; i < entries; ++i)
        if (EnhancedPart(values.mValueRows[i]) == armourSubType + 1)
            return true;
    return false;
}

// An empty record, or one offered in a trade.
bool IsUnavailableStack(const TB_INVENTORY& record)
{
    return record.idx < 1 || record.count < 1 || record.useMark != 0;
}

// Without world services the character is treated as on a field server, so a requester can still
// be built.
std::uint32_t EnhanceServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// Works on a copy: a stack of 5 becomes 4, and a stack of 1 becomes an empty record, which frees
// the slot instead of leaving a count of 0 in it.
TB_INVENTORY OneUnitUsed(const TB_INVENTORY& stack)
{
    TB_INVENTORY rest = stack;
    rest.count = static_cast<std::int16_t>(stack.count - 1);
    return rest.count > 0 ? rest : TB_INVENTORY{};
}
} // namespace

// Turns the three rates of a level into rising limits for a single draw. With rates 300, 200 and
// 100 and a bonus of 10 percent, success is 300 + 30 = 330, down 530 and destruction 630, as long
// as the scale is not smaller. The bonus moves the later bands up without narrowing them, so it is
// paid for by the plain failures above them.
EnhanceThresholds EnhanceThresholdsAt(const ItemEnhancedGrade& rates, std::uint8_t level, float bonus)
{
    // Levels above 9 read the last column, which keeps the index inside the rate rows.
    const std::size_t l = std::min<std::size_t>(level, 9);
    // A negative rate counts as 0, so the limits can't fall from one band to the next. The sums
    // are made in 64 bits and capped on return, so large rates don't wrap.
    const auto rate = [](std::int32_t value) { return static_cast<std::int64_t>(std::max<std::int32_t>(value, 0)); };
    const std::int64_t base = rate(rates.mSuccess[l]);
    const auto added = static_cast<std::int64_t>(std::trunc(static_cast<double>(base) * bonus / 100.0));
    // The bonus can't lift success above the whole scale, nor a negative bonus push it below 0.
    const std::int64_t success = std::clamp<std::int64_t>(base + added, 0, ENHANCE_DRAW_SCALE);
    const std::int64_t down = success + rate(rates.mDown[l]);
    const std::int64_t destruction = down + rate(rates.mDestruct[l]);
    const auto cap = [](std::int64_t value) {
        return static_cast<std::uint32_t>(std::min<std::int64_t>(value, UINT32_MAX));
    };
    return {cap(success), cap(down), cap(destruction)};
}

// Each limit belongs to its own band. With limits 330, 530 and 630, a draw of 330 succeeds, 331 to
// 530 is down, 531 to 630 destroys and 631 or more fails. The order of the tests matters, since
// each relies on the earlier ones having failed.
eEnhanceOutcome DrawEnhanceOutcome(const EnhanceThresholds& bands, std::uint8_t level, std::uint32_t draw)
{
    if (draw <= bands.success)
        return eEnhanceOutcome::Success;
    if (draw <= bands.down)
        // An item at level 0 has no level to lose: its down band fails rather than destroys.
        return level > 0 ? eEnhanceOutcome::Down : eEnhanceOutcome::Failure;
    if (draw <= bands.destruction)
        return eEnhanceOutcome::Destroyed;
    return eEnhanceOutcome::Failure;
}

// Any protection turns destruction into a plain failure, but only sub-types 8 and 9 also keep the
// level; with 10 or 11 a down outcome still costs one. Success and failure pass unchanged.
eEnhanceOutcome ProtectEnhanceOutcome(eEnhanceOutcome outcome, std::int8_t protectionSubType)
{
    if (outcome == eEnhanceOutcome::Destroyed)
        return eEnhanceOutcome::Failure;
    if (outcome == eEnhanceOutcome::Down && (protectionSubType == 8 || protectionSubType == 9))
        return eEnhanceOutcome::Failure;
    return outcome;
}

// Clears only the wait. The stop state and the pending bit are left to the callers, so a request
// already posted still gets its answer. Slots go to NO_SLOT and not to 0, because 0 as protection
// means that none is used.
void cPlayerEnhance::Forget()
{
    mEnd = 0;
    mItem = mMaterial = mProtection = NO_SLOT;
}

// Run by Start and again by End, since the bag may change during the wait. The order of the tests
// decides which code the player is told. The key and the rate set are meaningful only when the
// result is Done; the key is 0 for a weapon.
eEnhanceResult cPlayerEnhance::Check(std::uint16_t item, std::uint16_t material, std::uint16_t protection,
                                     std::uint32_t& key, std::uint8_t& rateSet) const
{
    using R = eEnhanceResult;
    const cItemManager* items = ITEMMANAGER;
    const cPlayerInventory& bag = mPlayer.Inventory();
    if (items == nullptr || item >= inventory::SLOTS || material >= inventory::SLOTS ||
        protection >= inventory::SLOTS)
        return R::Refused;
    const ItemUser user = mPlayer.GetItemRequester(EnhanceServerType()).user;
    const TB_INVENTORY& target = *bag.Slot(item);
    if (IsUnavailableStack(target))
        return R::Refused;
    const ItemDefineRow* define = InventoryDefine(target);
    if (define == nullptr || (define->mType != ENHANCED_WEAPON && define->mType != ENHANCED_ARMOUR))
        return R::Refused;
    if (IsSealed(target))
        return R::Sealed;
    if (target.value16 >= ENHANCE_TOP_LEVEL)
        return R::Refused;
    const ItemLimitRow* limit = items->GetItemLimit(define->mIdx);
    if (limit == nullptr)
        return R::Refused;
    // The level from the item's limit row, which picks the material band and the protection. The
    // enhancement level is a different number, held in value16.
    const std::uint8_t level = ItemLowestLevel(*limit);

    const TB_INVENTORY& stuff = *bag.Slot(material);
    // An unavailable stack leaves the define null, so the test below refuses it together with a
    // wrong item type.
    const ItemDefineRow* materialDefine = IsUnavailableStack(stuff) ? nullptr : InventoryDefine(stuff);
    if (materialDefine == nullptr || materialDefine->mType != ENHANCE_MATERIAL)
        return R::Refused;
    const EnhanceMaterialBand* band = FindMaterialBand(materialDefine->mSubType);
    if (band == nullptr)
        return R::Refused;
    if (!IsInMaterialBand(*band, level))
        return R::MaterialLevel;
    if (IsSealed(stuff))
        return R::Sealed;
    if (!IsItemUsable(items->GetItemLimit(materialDefine->mIdx), user))
        return R::Refused;

    key = 0;
    if (define->mType == ENHANCED_ARMOUR)
    {
        // An armour already enhanced stays with the key in slotValues[0]: at level 3 with key 7 it
        // refuses a material of key 8. At level 0 the stored key is not looked at and any key may
        // begin.
        const std::uint32_t materialKey = ItemEnhanceKey(*materialDefine);
        if (target.value16 > 0 && static_cast<std::uint32_t>(target.slotValues[0]) != materialKey)
            return R::OtherKey;
        // A material without a row of values passes; one with a row must have an entry for this
        // armour's part.
        if (const ItemEnhancedRow* values = items->GetItemEnhanced(materialDefine->mIdx))
            if (values->mValueCount < 1 || !HasEnhancedPart(*values, define->mSubType))
                return R::NoPart;
        key = materialKey;
    }

    // Slot 0 stands for no protection, so a protection item lying in slot 0 can't be used.
    if (protection != 0)
    {
        const TB_INVENTORY& guard = *bag.Slot(protection);
        const ItemDefineRow* guardDefine = IsUnavailableStack(guard) ? nullptr : InventoryDefine(guard);
        if (guardDefine == nullptr || guardDefine->mType != ENHANCE_PROTECTION)
            return R::Refused;
        // Sub-types 8 and 10 serve item levels 1 to 30, 9 and 11 serve 31 to 60. An item of level
        // 30 with sub-type 9 gives ProtectionLevel, and an item above 60 can't be protected at
        // all.
        switch (guardDefine->mSubType)
        {
        case 8:
        case 10:
            if (level < 1 || level > 30)
                return R::ProtectionLevel;
            break;
        case 9:
        case 11:
            if (level < 31 || level > 60)
                return R::ProtectionLevel;
            break;
        default: return R::Refused;
        }
        if (IsSealed(guard))
            return R::Sealed;
        if (!IsItemUsable(items->GetItemLimit(guardDefine->mIdx), user))
            return R::Refused;
    }
    // A material for the other item type is refused here. The rate set is written only after this
    // last test, so a refusal leaves the caller's value alone.
    if (band->itemType != define->mType)
        return R::Refused;
    rateSet = band->rateSet;
    return R::Done;
}

// Begins the wait and uses nothing: bag and database stay as they are until End.
eEnhanceResult cPlayerEnhance::Start(std::uint16_t item, std::uint16_t material, std::uint16_t protection,
                                     std::uint32_t now)
{
    using R = eEnhanceResult;
    const InventoryCaps caps = mPlayer.Inventory().Caps();
    if (mPlayer.InventoryRequests() != 0 || IsWaiting())
        return R::Refused;
    // Check bounds the slots by the whole inventory only; the range of this character's bag is
    // tested here.
    if (!caps.IsBagIndex(item) || !caps.IsBagIndex(material) || (protection != 0 && !caps.IsBagIndex(protection)))
        return R::Refused;
    std::uint32_t key = 0;
    std::uint8_t rateSet = 0;
    // Checked before the state is touched, so a refusal leaves the character as he was.
    if (const R checked = Check(item, material, protection, key, rateSet); checked != R::Done)
        return checked;
    if (mPlayer.Attack().GetDuelIdx() != 0)
        return R::InDuel;
    cPlayerStates& states = mPlayer.States();
    if (!states.IsChangeState(eOBJECT_STATE_STOP, 0) || !states.ChangeState(eOBJECT_STATE_STOP, 0))
        return R::Refused;
    // Step takes this stop state as the sign that the wait still holds; any other one makes it
    // drop the wait.
    states.SetStopState(eSTOP_ENCHANT);
    // An end time of 0 means no wait, so a sum that wraps to exactly 0 is moved to 1.
    mEnd = std::max<std::uint32_t>(now + ENHANCE_WAIT_MS, 1);
    mItem = item;
    mMaterial = material;
    mProtection = protection;
    const MsgEnhanceSeen started{{NM_ITEM, NM_ITEM_ENHANCE_STARTED}, mPlayer.GetObjectId()};
    SendAround(&started, sizeof(started));
    return R::Done;
}

// Ends the wait when it is due. While another inventory request is in flight the end is put off to
// a later call instead of being refused.
void cPlayerEnhance::Step(std::uint32_t now)
{
    // The signed difference stays right when the clock wraps: with an end at 5 and now at
    // 4294967280 it is -21, so the wait is not over.
    if (mEnd == 0 || static_cast<std::int32_t>(now - mEnd) < 0 || mPlayer.InventoryRequests() != 0)
        return;
    // Another activity took him out of the wait (a logout among them): nothing is used and nothing is told.
    if (mPlayer.States().GetStopState() != eSTOP_ENCHANT && !mPlayer.GetStateDie())
        return Forget();
    // A dead character gets this far whatever his stop state, so that End refuses and the player
    // is told.
    cGamePort posts = cGamePort::ForMember(WorldServices(), mPlayer.GetConnectionKey());
    End(posts);
}

// Decides the outcome on the server and writes it to the bag before the database answers. Each
// refusal goes through Fail, which ends the wait and tells it; success leaves the telling to the
// answer.
void cPlayerEnhance::End(cSQLPort& posts)
{
    using R = eEnhanceResult;
    // A protection of 0 is valid here and means none; only NO_SLOT shows that no wait was set up.
    if (mItem == NO_SLOT || mMaterial == NO_SLOT || mProtection == NO_SLOT)
    {
        cServerLog::WriteLog("ERROR ItemEnhancedEnd - CHARACTER_IDX(=%d) RETVALUE(=%d,%d,%d,%d)",
                             mPlayer.GetCharacterIdx(), mPlayer.States().GetStopState(), mItem, mMaterial,
                             mProtection);
        return Fail(R::Refused);
    }
    if (mPlayer.GetStateDie())
        return Fail(R::Refused);
    std::uint32_t key = 0;
    std::uint8_t rateSet = 0;
    if (const R checked = Check(mItem, mMaterial, mProtection, key, rateSet); checked != R::Done)
        return Fail(checked);
    const cItemManager* items = ITEMMANAGER;
    cPlayerInventory& bag = mPlayer.Inventory();
    // A copy, because the request must carry the item as it was before the bag is changed below.
    const TB_INVENTORY item = *bag.Slot(mItem);
    // The item manager needs no null test here, as Check refuses when there is none.
    const ItemEnhancedRateRow* rates = items->GetItemEnhancedRate(static_cast<std::uint32_t>(item.itemIdx));
    if (rates == nullptr)
        return Fail(R::Refused);

    const auto level = static_cast<std::uint8_t>(item.value16);
    const float bonus = mPlayer.Combat().Status().Extra(ENHANCE_BONUS_EXTRA);
    cRandomTable* random = RANDOMTABLE;
    const double value = random != nullptr ? random->NextMillion(mPlayer.ItemChangeCursor()) : 0.0;
    const auto scaled = static_cast<std::uint32_t>(std::clamp(value, 0.0, 1.0) * ENHANCE_DRAW_SCALE);
    // A value of 1.0 would scale to the full ENHANCE_DRAW_SCALE, one past the last draw, so the
    // draw is held to the scale less 1.
    const std::uint32_t draw = std::min<std::uint32_t>(scaled, ENHANCE_DRAW_SCALE - 1);
    const EnhanceThresholds bands = EnhanceThresholdsAt(rates->mGrades[rateSet], level, bonus);
    eEnhanceOutcome outcome = DrawEnhanceOutcome(bands, level, draw);
    if (mProtection != 0)
        if (const ItemDefineRow* guard = InventoryDefine(*bag.Slot(mProtection)))
            outcome = ProtectEnhanceOutcome(outcome, guard->mSubType);

    // Carries the stacks as they were before the change, together with the outcome and the key.
    sInventoryEnhancedRecord request{};
    request.characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    request.key = key;
    request.outcome = static_cast<std::int8_t>(outcome);
    request.item = item;
    request.material = *bag.Slot(mMaterial);
    TB_INVENTORY after = item;
    switch (outcome)
    {
    case eEnhanceOutcome::Success:
        // Check let only levels below 10 through, so this gives 10 at most. Only armour has a key
        // to write; a weapon's slotValues[0] stays as it is.
        after.value16 = static_cast<std::int8_t>(level + 1);
        if (key != 0)
            after.slotValues[0] = static_cast<std::int32_t>(key);
        break;
    // Down is drawn only above level 0, so the level can't become negative here.
    case eEnhanceOutcome::Down: after.value16 = static_cast<std::int8_t>(level - 1); break;
    case eEnhanceOutcome::Destroyed: after = TB_INVENTORY{}; break;
    default: break;
    }
    // The item's slot is listed even after a failure that changes nothing in it, because Enhanced
    // accepts the answer only if that slot is pending. One unit of the material, and of the
    // protection if there is one, is used whatever the outcome.
    std::vector<EnhanceSlot> changes{{mItem, after}, {mMaterial, OneUnitUsed(request.material)}};
    if (mProtection != 0)
    {
        request.protection = *bag.Slot(mProtection);
        changes.push_back({mProtection, OneUnitUsed(request.protection)});
    }
    // The post runs inside the bag change, so one result covers both. The pending bit is set only
    // after both succeeded; otherwise it would block later requests with no answer to come.
    if (!bag.Change(mPlayer.Items(), changes,
                    [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_ENHANCED>(request); }))
        return Fail(R::Refused);
    mPlayer.InventoryRequests() |= INVENTORY_PENDING_ENHANCE;
    // The wait is over; the stop state stays until the answer.
    Forget();
}

// The stop kind is cleared only once the state has really left STOP. If the change to idle is
// refused, both stay as they are, so the two never disagree.
void cPlayerEnhance::BackToIdle()
{
    cPlayerStates& states = mPlayer.States();
    if (states.GetState() == eOBJECT_STATE_STOP && states.IsChangeState(eOBJECT_STATE_IDLE, 0))
        states.ChangeState(eOBJECT_STATE_IDLE, 0);
    if (states.GetState() != eOBJECT_STATE_STOP)
        states.SetStopState(eSTOP_NONE);
}

// For an end refused before anything was used: the player gets the code, and those around get the
// outcome Stopped, which closes what Start announced.
void cPlayerEnhance::Fail(eEnhanceResult code)
{
    Forget();
    BackToIdle();
    const MsgResult failed{{NM_ITEM, NM_ITEM_ENHANCE_DONE}, static_cast<std::uint32_t>(code)};
    SendSelf(&failed, sizeof(failed));
    const MsgEnhanceOutcome seen{{NM_ITEM, NM_ITEM_ENHANCE_OUTCOME},
                                 static_cast<std::uint32_t>(eEnhanceOutcome::Stopped), mPlayer.GetObjectId()};
    SendAround(&seen, sizeof(seen));
}

// The character may have left the wait while the request was in flight, for instance by Cancel.
// Then his present state is left alone and only the outcome is told.
void cPlayerEnhance::Finish(eEnhanceOutcome outcome)
{
    if (mPlayer.States().GetStopState() == eSTOP_ENCHANT)
        BackToIdle();
    const MsgEnhanceOutcome seen{{NM_ITEM, NM_ITEM_ENHANCE_OUTCOME}, static_cast<std::uint32_t>(outcome),
                                 mPlayer.GetObjectId()};
    SendAround(&seen, sizeof(seen));
}

// Ends the wait at the player's wish. A request already posted is not withdrawn: its bit stays set
// and its answer is still applied.
void cPlayerEnhance::Cancel()
{
    cPlayerStates& states = mPlayer.States();
    if (states.GetStopState() != eSTOP_ENCHANT)
    {
        cServerLog::WriteLog("ERROR ItemEnhancedCancel - CHARACTER_IDX(=%d) RETVALUE(=%d)", mPlayer.GetCharacterIdx(),
                             states.GetStopState());
        return;
    }
    BackToIdle();
    Forget();
    const MsgEnhanceSeen ended{{NM_ITEM, NM_ITEM_ENHANCE_ENDED}, mPlayer.GetObjectId()};
    SendAround(&ended, sizeof(ended));
    // 1 tells the client that an outcome is still to come, 0 that nothing was used.
    const std::uint32_t coming = (mPlayer.InventoryRequests() & INVENTORY_PENDING_ENHANCE) != 0 ? 1 : 0;
    const MsgResult cancelled{{NM_ITEM, NM_ITEM_ENHANCE_CANCELLED}, coming};
    SendSelf(&cancelled, sizeof(cancelled));
}

// Unlike Cancel this goes through in any state: only the return to idle depends on the
// enhancement's stop state, while the wait is dropped and the messages are sent regardless. The
// pending bit is kept for an answer under way.
void cPlayerEnhance::Stop()
{
    if (mPlayer.States().GetState() == eOBJECT_STATE_STOP && mPlayer.States().GetStopState() == eSTOP_ENCHANT)
        BackToIdle();
    Forget();
    const MsgHead stopped{NM_ITEM, NM_ITEM_ENHANCE_STOPPED};
    SendSelf(&stopped, sizeof(stopped));
    SendAround(&stopped, sizeof(stopped));
    const MsgEnhanceSeen ended{{NM_ITEM, NM_ITEM_ENHANCE_ENDED}, mPlayer.GetObjectId()};
    SendAround(&ended, sizeof(ended));
}

// Tests and clears the bit in one step, so an answer is handled once. A late or repeated one finds
// the bit clear, and its handler returns an answer with applied false.
bool cPlayerEnhance::Take()
{
    std::uint32_t& pending = mPlayer.InventoryRequests();
    if ((pending & INVENTORY_PENDING_ENHANCE) == 0)
        return false;
    pending &= ~INVENTORY_PENDING_ENHANCE;
    return true;
}

// Puts the pending slots among those given back to their contents before the change. Negative
// slots, such as the -1 for no protection, and slots not pending are skipped. The answer has
// applied set here too, so the caller must look at the fault before taking it as a success.
EnhanceAnswer cPlayerEnhance::Fault(std::initializer_list<std::int16_t> slots, const ResultFault& fault)
{
    std::vector<std::uint16_t> pending;
    for (const std::int16_t slot : slots)
        if (slot >= 0 && mPlayer.Items().IsPending(static_cast<std::uint16_t>(slot)))
            pending.push_back(static_cast<std::uint16_t>(slot));
    mPlayer.Inventory().Restore(mPlayer.Items(), pending);
    EnhanceAnswer answer;
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

// Settles the enhancement only if every stack the database stored matches what End wrote to the
// bag. One mismatch puts all the slots back, so the stacks are never settled in part.
EnhanceAnswer cPlayerEnhance::Enhanced(const sInventoryEnhancedRecord& record, std::uint32_t requestResult)
{
    if (!Take())
        return {};
    const bool guarded = record.protection.idx > 0;
    // The -1 fills the place of a missing protection, and Fault skips it.
    const std::initializer_list<std::int16_t> slots = {record.item.slot, record.material.slot,
                                                       guarded ? record.protection.slot : std::int16_t{-1}};
    if (requestResult != 0)
        return Fault(slots, ResultFault::RequestError(requestResult));
    const auto outcome = static_cast<eEnhanceOutcome>(record.outcome);
    const cItemLedger& ledger = mPlayer.Items();
    const cPlayerInventory& bag = mPlayer.Inventory();
    // Each stack as the change wrote it must be what the database stored.
    const auto pendingAt = [&](std::int16_t slot) -> const TB_INVENTORY* {
        const auto at = static_cast<std::uint16_t>(slot);
        return slot >= 0 && ledger.IsPending(at) ? bag.Slot(at) : nullptr;
    };
    // A useMark of 1 in the answer means the stack's row is gone. A stack of 5 must be held and
    // stored as 4 with the same idx; a stack of 1 must come back marked, with count 0, and its
    // slot must be empty.
    const auto usedAsWritten = [&](const TB_INVENTORY& stored) {
        const TB_INVENTORY* held = pendingAt(stored.slot);
        return held != nullptr && (stored.useMark == 1 ? !IsInventorySlotUsed(held) && stored.count == 0
                                                       : stored.count == held->count && held->idx == stored.idx);
    };
    const TB_INVENTORY* item = pendingAt(record.item.slot);
    const bool destroyed = outcome == eEnhanceOutcome::Destroyed;
    // A destroyed item must be marked as gone and its slot empty; otherwise idx, level and key
    // must agree. value46 is not compared, because it is taken over from the answer below.
    const bool itemAsWritten =
        item != nullptr && (destroyed ? record.item.useMark == 1 && !IsInventorySlotUsed(item)
                                      : record.item.useMark == 0 && item->idx == record.item.idx &&
                                            item->value16 == record.item.value16 &&
                                            item->slotValues[0] == record.item.slotValues[0]);
    if (!itemAsWritten)
        return Fault(slots, ResultFault::Inventory(record.item));
    if (!usedAsWritten(record.material))
        return Fault(slots, ResultFault::Inventory(record.material));
    if (guarded && !usedAsWritten(record.protection))
        return Fault(slots, ResultFault::Inventory(record.protection));

    EnhanceAnswer answer;
    answer.applied = true;
    answer.outcome = outcome;
    // Copied while the slot is still pending, which the test of the item above has made sure of.
    answer.before = *ledger.Before(static_cast<std::uint16_t>(record.item.slot));
    std::vector<EnhanceSlot> stored;
    // A destroyed item is no longer in the bag, so its record comes from the answer, with the
    // count set to 0. Otherwise the bag's record is kept and only value46 is taken from the
    // database.
    TB_INVENTORY kept = destroyed ? record.item : *item;
    if (destroyed)
        kept.count = 0;
    else
        kept.value46 = record.item.value46;
    stored.push_back({static_cast<std::uint16_t>(record.item.slot), destroyed ? TB_INVENTORY{} : kept});
    answer.records.push_back(kept);
    for (const TB_INVENTORY* used : {&record.material, guarded ? &record.protection : nullptr})
    {
        if (used == nullptr)
            continue;
        // The slot of a used-up stack is already empty, so its details come from before the
        // change. The reported record keeps them with count 0 and the mark, while the bag itself
        // gets an empty record.
        TB_INVENTORY rest = used->useMark == 1 ? *ledger.Before(static_cast<std::uint16_t>(used->slot))
                                               : *bag.Slot(static_cast<std::uint16_t>(used->slot));
        rest.count = used->count;
        rest.useMark = used->useMark;
        stored.push_back({static_cast<std::uint16_t>(used->slot), used->useMark == 1 ? TB_INVENTORY{} : rest});
        answer.records.push_back(rest);
    }
    mPlayer.Inventory().Apply(mPlayer.Items(), stored);
    return answer;
}

// Takes an armour back to level 0 without a key. There is no wait and no material, and the request
// shares the enhancement's pending bit.
eEnhanceResetResult cPlayerEnhance::Reset(std::uint16_t slot, cSQLPort& posts)
{
    using R = eEnhanceResetResult;
    // A second request on the enhancement's bit would lose the first one's answer.
    if (mPlayer.InventoryRequests() != 0 || IsWaiting())
        return R::Refused;
    if (!mPlayer.Inventory().Caps().IsBagIndex(slot))
        return R::Refused;
    const TB_INVENTORY item = *mPlayer.Inventory().Slot(slot);
    if (IsSealed(item))
        return R::Sealed;
    if (item.useMark != 0)
        return R::Refused;
    if (item.value16 == 0 || !IsInventorySlotUsed(&item))
        return R::NotEnhanced;
    const ItemDefineRow* define = InventoryDefine(item);
    if (define == nullptr)
        return R::Refused;
    if (define->mType != ENHANCED_ARMOUR)
        return R::NotArmour;
    // The request holds the item with its old level and key; only the bag's copy is cleared.
    sInventoryEnhancedResetRecord request{static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), item};
    TB_INVENTORY after = item;
    after.value16 = 0;
    after.slotValues[0] = 0;
    const EnhanceSlot changes[] = {{slot, after}};
    if (!mPlayer.Inventory().Change(mPlayer.Items(), changes,
                                    [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET>(request); }))
        return R::Refused;
    mPlayer.InventoryRequests() |= INVENTORY_PENDING_ENHANCE;
    return R::Done;
}

// Shared end of Reset and Change, which each write one slot. The stored idx, level and key must
// equal what the bag holds in the pending slot, otherwise it is put back; value46 is then taken
// from the answer.
EnhanceAnswer cPlayerEnhance::StoredItem(const TB_INVENTORY& answered, std::uint32_t requestResult)
{
    if (!Take())
        return {};
    const std::int16_t slot = answered.slot;
    if (requestResult != 0)
        return Fault({slot}, ResultFault::RequestError(requestResult));
    const auto at = static_cast<std::uint16_t>(slot);
    const TB_INVENTORY* held = slot >= 0 && mPlayer.Items().IsPending(at) ? mPlayer.Inventory().Slot(at) : nullptr;
    if (held == nullptr || held->idx != answered.idx || held->value16 != answered.value16 ||
        held->slotValues[0] != answered.slotValues[0])
        return Fault({slot}, ResultFault::Inventory(answered));
    EnhanceAnswer answer;
    answer.applied = true;
    TB_INVENTORY stored = *held;
    stored.value46 = answered.value46;
    const EnhanceSlot written[] = {{at, stored}};
    mPlayer.Inventory().Apply(mPlayer.Items(), written);
    answer.records.push_back(stored);
    return answer;
}

EnhanceAnswer cPlayerEnhance::WasReset(const sInventoryEnhancedResetRecord& record, std::uint32_t requestResult)
{
    return StoredItem(record.item, requestResult);
}

// Decides whether an enhanced armour may be given the key of a material kind. The material is
// named by its item id and not by a bag slot, so no stack of it is looked at here. The key is
// written only when the result is Done.
eEnhancedChangeResult cPlayerEnhance::CheckChange(std::uint16_t slot, std::uint32_t materialItem,
                                                  std::uint32_t& key) const
{
    using R = eEnhancedChangeResult;
    const cItemManager* items = ITEMMANAGER;
    if (items == nullptr || slot >= inventory::SLOTS)
        return R::Refused;
    const TB_INVENTORY& item = *mPlayer.Inventory().Slot(slot);
    if (IsUnavailableStack(item))
        return R::Refused;
    const ItemDefineRow* define = InventoryDefine(item);
    if (define == nullptr || define->mType != ENHANCED_ARMOUR)
        return R::Refused;
    if (IsSealed(item))
        return R::Sealed;
    const ItemLimitRow* limit = item.value16 <= ENHANCE_TOP_LEVEL ? items->GetItemLimit(define->mIdx) : nullptr;
    if (limit == nullptr)
        return R::Refused;
    const ItemDefineRow* material = items->FindItemDefine(materialItem);
    if (material == nullptr || material->mType != ENHANCE_MATERIAL || material->mSubType < ENHANCED_CHANGE_FIRST ||
        material->mSubType > ENHANCED_CHANGE_LAST)
        return R::Refused;
    const EnhanceMaterialBand* band = FindMaterialBand(material->mSubType);
    // The armour's own level must lie in the material's band, and it must already be enhanced:
    // level 0 is refused.
    if (band == nullptr || !IsInMaterialBand(*band, ItemLowestLevel(*limit)) || item.value16 == 0)
        return R::Refused;
    // Tested before the key, so an armour with value46 set is told Changed even if it has a key as
    // well.
    if (item.value46 != 0)
        return R::Changed;
    // Only an armour without a key can get one: level 3 with slotValues[0] at 0 passes, while
    // level 3 with key 7 is refused.
    if (item.slotValues[0] != 0)
        return R::Refused;
    // Here the values must exist, as the armour's part is looked up in them next.
    const ItemEnhancedRow* values = items->FindItemEnhanced(ItemEnhanceKey(*material));
    if (values == nullptr)
    {
        cServerLog::WriteLog("ERROR IsItemEnhancedChange - itemEnhanced == NULL");
        return R::Refused;
    }
    if (values->mValueCount < 1 || !HasEnhancedPart(*values, define->mSubType))
        return R::NoPart;
    key = ItemEnhanceKey(*material);
    return R::Done;
}

// Writes the key into the armour and posts it. The level stays as it is, and the armour's slot is
// the only one changed.
eEnhancedChangeResult cPlayerEnhance::Change(std::uint16_t slot, std::uint32_t materialItem, cSQLPort& posts)
{
    using R = eEnhancedChangeResult;
    if (mPlayer.InventoryRequests() != 0 || IsWaiting() || mPlayer.GetStateDie())
        return R::Refused;
    if (mPlayer.GetItemRequester(EnhanceServerType()).itemLocked)
        return R::Locked;
    if (!mPlayer.Inventory().Caps().IsBagIndex(slot) || !mPlayer.Inventory().IsUsed(slot))
        return R::Refused;
    std::uint32_t key = 0;
    if (const R checked = CheckChange(slot, materialItem, key); checked != R::Done)
        return checked;
    const TB_INVENTORY item = *mPlayer.Inventory().Slot(slot);
    sInventoryEnhancedChangeRecord request{static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), key, item};
    TB_INVENTORY after = item;
    after.slotValues[0] = static_cast<std::int32_t>(key);
    const EnhanceSlot changes[] = {{slot, after}};
    if (!mPlayer.Inventory().Change(mPlayer.Items(), changes,
                                    [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_ENHANCED_CHANGE>(request); }))
        return R::Refused;
    // The same bit as the enhancement's, so Changed can take the answer and no other request of
    // this class starts before it.
    mPlayer.InventoryRequests() |= INVENTORY_PENDING_ENHANCE;
    return R::Done;
}

EnhanceAnswer cPlayerEnhance::Changed(const sInventoryEnhancedChangeRecord& record, std::uint32_t requestResult)
{
    return StoredItem(record.item, requestResult);
}

void cPlayerEnhance::SendSelf(const void* message, std::size_t length) const
{
    SendToPlayer(mPlayer, message, length);
}

void cPlayerEnhance::SendAround(const void* message, std::size_t length) const
{
    SendToPlayersAround(mPlayer, true, message, length);
}
