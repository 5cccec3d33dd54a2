// The skill reset by item: the character stops (sub-state 12), one unit of the item is taken through the item
// ledger and the reset is posted; its answer (PlayerResets.cpp) relearns the skills and brings the character back
// to IDLE. A post that does not go leaves the character and its items as they were.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"

namespace
{
constexpr std::int8_t SKILL_RESET_ITEM = 5;

std::uint32_t Code(eSkillResetRefusal refusal)
{
    return static_cast<std::uint32_t>(refusal);
}
} // namespace

// Returns 0 once the reset is posted, not when it is done; any other value is a refusal code. All
// checks run before the first change, so an early refusal has nothing to undo.
std::uint32_t cPlayer::ItemSkillReset(std::uint16_t slot)
{
    if (mInventoryRequests != 0 || mResets.IsResetPending(cPlayerResets::ANY_RESET))
        return Code(eSkillResetRefusal::Pending);
    const TB_INVENTORY* record = mInventoryItems.Slot(slot);
    // A record with a use mark, or a slot the ledger has a change pending on, is refused so that
    // two requests don't spend the same unit.
    if (!mInventoryItems.Caps().IsBagIndex(slot) || !::IsInventorySlotUsed(record) || record->useMark != 0 ||
        mItems.IsPending(slot))
        return Code(eSkillResetRefusal::NotNow);
    const ItemDefineRow* define = InventoryDefine(*record);
    if (define == nullptr)
        return Code(eSkillResetRefusal::NotNow);
    if (IsSealed(*record))
        return Code(eSkillResetRefusal::Sealed);
    const auto defineIdx = static_cast<std::uint32_t>(record->itemIdx);
    const cWorldServices* game = WorldServices();
    const std::uint32_t serverType = game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
    if (!IsItemUsable(ITEMMANAGER->GetItemLimit(defineIdx), GetItemRequester(serverType).user) ||
        define->mType != ITEM_CONSUMABLE || define->mSubType != SKILL_RESET_ITEM)
        return Code(eSkillResetRefusal::NotNow);
    if (!States().IsChangeState(eOBJECT_STATE_STOP, 0))
        return Code(eSkillResetRefusal::NotStopped);

    // Kept because ChangeState and the sub-state below overwrite both, and a failed post has to
    // put them back.
    const std::uint8_t state = mExr.state;
    const std::uint8_t stopState = mExr.stopState;
    States().ChangeState(eOBJECT_STATE_STOP);
    mExr.stopState = eSTOP_SKILL_RESET;
    sCharacterSkillResetRecord reset{};
    reset.characterIdx = GetCharacterIdx();
    reset.classGroup = static_cast<std::int8_t>(mCharacter.classGroup);
    const cStatusTable* status = STATUSTABLE;
    reset.jobTreeCount = static_cast<std::int8_t>(status != nullptr ? status->GetJobTreeCount(mCharacter.job) : 0);
    reset.job = static_cast<std::int32_t>(mCharacter.job);
    reset.inventoryIdx = record->idx;
    reset.result = -1;
    // A copy: the bag's own record isn't touched while the new content is prepared.
    reset.item = *record;
    reset.item.count = static_cast<std::int16_t>(reset.item.count - 1);
    // A stack of 3 is written back with 2. The last unit gives a count of 0, and the slot then
    // gets an empty record instead of one with no units.
    const cItemLedger::SlotContent taken[] = {{slot, reset.item.count > 0 ? reset.item : TB_INVENTORY{}}};
    cWorldServices* poster = WorldServices();
    // The post runs inside the ledger's change, which ties the two together: when there is no
    // poster or the post fails, Change returns false and the unit stays in the bag.
    if (!mInventoryItems.Change(mItems, taken, [&] {
            return poster != nullptr &&
                   poster->Post<SQL_GAME_PROCESS_CHARACTER_SKILLRESET>(ForMember{mMemberIdx}, reset);
        }))
    {
        States().RestoreState(state, stopState);
        return Code(eSkillResetRefusal::Pending);
    }
    // Marked only after the post has gone; from then on the first check refuses another reset
    // until this mark is cleared.
    mResets.MarkResetPosted(cPlayerResets::RESET_SKILL);
    return 0;
}
