/*
 * Turns mailbox requests into database records and carries the answers back into the bag and the
 * purse. Opening, marking as read and deleting only post a record. A written mail or a download is
 * checked against memory, posted as one record, and then marked by its bit in the pending word
 * while the slots are remembered; PostWritten or PostDownloaded later takes the answer, compares
 * it with memory and only then moves items and money. Both share mSlots, which works because
 * neither starts while any pending bit is set.
 */
#include "GameSrv/player/PlayerPost.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/PendingAnswer.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"

namespace
{
constexpr std::uint32_t REFUSED = 1;
// Each request numbers its refusals on its own, so locked items answer 6 to a write, 3 to a
// download and 2 to a delete.
constexpr std::uint32_t WRITE_ITEM_LOCKED = 6;
constexpr std::uint32_t WRITE_NOT_TRADEABLE = 5;
constexpr std::uint32_t WRITE_TOO_MUCH_MONEY = 4;
constexpr std::uint32_t DOWNLOAD_ITEM_LOCKED = 3;
constexpr std::uint32_t DELETE_ITEM_LOCKED = 2;

// The page arrives unsigned and leaves signed: 0 becomes 1, and 3000000000 becomes 2147483647
// instead of turning negative in the cast.
std::int32_t PageOf(std::uint32_t page)
{
    return static_cast<std::int32_t>(std::clamp<std::uint32_t>(page, 1, INT32_MAX));
}
} // namespace

// The list can be opened by a dead character and with locked items; the other requests here refuse
// the dead.
std::uint32_t cPlayerPost::PostOpen(const PostSubject& subject, std::uint32_t page, cSQLPort& posts)
{
    sPostSelectRecord record{};
    record.characterIdx = subject.characterIdx;
    record.page = PageOf(page);
    return posts.Post<SQL_GAME_PROCESS_POST_SELECT>(record) ? 0 : REFUSED;
}

std::uint32_t cPlayerPost::PostRead(const PostSubject& subject, std::uint32_t mailIdx, cSQLPort& posts)
{
    if (subject.dead)
        return REFUSED;
    sPostStatusRecord record{};
    record.characterIdx = subject.characterIdx;
    record.postIdx = static_cast<std::int32_t>(mailIdx);
    record.status = 1;
    return posts.Post<SQL_GAME_PROCESS_POST_UPDATE_STATUS>(record) ? 0 : REFUSED;
}

std::uint32_t cPlayerPost::PostWrite(const PostSubject& subject, const MsgPostWriteReq& mail, bool toSelf,
                                     cSQLPort& posts)
{
    if (subject.dead)
        return REFUSED;
    if (subject.itemLocked)
        return WRITE_ITEM_LOCKED;
    // Another request that may still move the purse would let the same money be spent twice.
    if (subject.pending != 0 || subject.purse.IsBusy())
        return REFUSED;
    if (toSelf || mail.count > POST_ATTACHMENTS)
        return REFUSED;
    const std::uint16_t count = mail.count;
    // Runs from the last attachment to the first: a count of 3 visits 2, 1, 0, and a count of 0
    // skips the body. With several bad attachments, the one with the highest index decides the
    // refusal code.
    for (std::uint16_t i = count; i-- > 0;)
    {
        const std::uint16_t slot = mail.slots[i];
        if (!subject.inventory.Caps().IsBagIndex(slot))
            return REFUSED;
        // A slot named twice would attach one record twice. Comparing only with higher indexes
        // still covers each pair once.
        for (std::uint16_t other = i + 1; other < count; ++other)
            if (mail.slots[other] == slot)
                return REFUSED;
        const TB_INVENTORY* record = subject.inventory.Slot(slot);
        // An engaged record (offered, on sale) stays where it is.
        if (!IsInventorySlotUsed(record) || record->useMark != 0 || !InventoryDefine(*record))
            return REFUSED;
        if (!IsInventoryTradeable(*record))
            return WRITE_NOT_TRADEABLE;
    }
    if (mail.money > MONEY_HANDOVER_CAP)
        return WRITE_TOO_MUCH_MONEY;
    // Two attachments cost 100 + 2 * 300 = 700, so a mail carrying 1000 needs 1700 in the purse.
    // The sum is made in 64 bits and cannot wrap.
    const std::int64_t fee = Fee(count);
    if (std::int64_t{mail.money} + fee > subject.purse.Money())
        return REFUSED;

    sPostInsertRecord record{};
    std::memcpy(record.receiver, mail.name, sizeof(record.receiver));
    record.kind = POST_KIND_PLAYER;
    record.senderIdx = subject.characterIdx;
    // Copies the full width of the field whatever the name's length, so subject.name must be
    // readable that far; the zero set afterwards ends a name that has none.
    std::memcpy(record.sender, subject.name, sizeof(record.sender));
    record.sender[CHAT_NAME_UNITS - 1] = 0;
    std::memcpy(record.title, mail.title, sizeof(record.title));
    std::memcpy(record.body, mail.body, sizeof(record.body));
    for (std::uint16_t i = 0; i < count; ++i)
        record.items[i] = *subject.inventory.Slot(mail.slots[i]);
    record.money = static_cast<std::int32_t>(mail.money);
    record.fee = static_cast<std::int32_t>(fee);
    if (!posts.Post<SQL_GAME_PROCESS_POST_INSERT>(record))
        return REFUSED;
    // Set only once the record is posted: a failed post returns above with the pending word, the
    // bag and the purse untouched.
    subject.pending |= INVENTORY_PENDING_POST_WRITE;
    // PostWritten checks the answer against these. Unused entries are set to 0, which it skips,
    // and which also wipes what an earlier request left.
    for (std::uint16_t i = 0; i < POST_ATTACHMENTS; ++i)
    {
        mSlots[i] = i < count ? mail.slots[i] : 0;
        mRecords[i] = i < count ? record.items[i].idx : 0;
    }
    mMoney = mail.money;
    mFee = fee;
    return 0;
}

PostWriteAnswer cPlayerPost::PostWritten(const PostSubject& subject, const sPostInsertRecord& record,
                                         std::uint32_t requestResult)
{
    PostWriteAnswer answer;
    if (!TakePendingAnswer(subject.pending, INVENTORY_PENDING_POST_WRITE, requestResult, record.result, answer))
        return answer;
    // The database took the rows and the sum the request named; memory follows, or the two disagree.
    std::vector<cItemLedger::SlotContent> emptied;
    // This pass only collects. A fault on a later attachment returns before Apply, so the bag is
    // not left half emptied.
    for (std::uint16_t i = 0; i < POST_ATTACHMENTS; ++i)
    {
        if (mSlots[i] == 0)
            continue;
        const TB_INVENTORY* held = subject.inventory.Slot(mSlots[i]);
        // The slot must still hold the very record that was sent; a different idx means that
        // memory and the database no longer agree.
        if (!IsInventorySlotUsed(held) || held->idx != mRecords[i])
        {
            answer.fault = ResultFault::Inventory(record.items[i]);
            return answer;
        }
        answer.removed.push_back(*held);
        emptied.push_back({mSlots[i], TB_INVENTORY{}});
    }
    if (!subject.purse.CanAddMoney(-(mMoney + mFee)))
    {
        answer.fault = ResultFault::RetValue(static_cast<std::int32_t>(mMoney + mFee));
        return answer;
    }
    subject.inventory.Apply(subject.ledger, emptied);
    subject.purse.Settle(-(mMoney + mFee));
    answer.money = mMoney;
    answer.fee = mFee;
    return answer;
}

std::uint32_t cPlayerPost::PostDownload(const PostSubject& subject, const MsgPostDownloadReq& request, cSQLPort& posts)
{
    if (subject.dead)
        return REFUSED;
    if (subject.itemLocked)
        return DOWNLOAD_ITEM_LOCKED;
    if (subject.pending != 0)
        return REFUSED;
    // Slot 0 means that no place is named for that attachment. It is skipped before the duplicate
    // test, so several zeros are allowed.
    for (std::uint16_t i = 0; i < POST_ATTACHMENTS; ++i)
    {
        const std::uint16_t slot = request.slots[i];
        if (slot == 0)
            continue;
        for (std::uint16_t other = i + 1; other < POST_ATTACHMENTS; ++other)
            if (request.slots[other] == slot)
                return REFUSED;
        if (!subject.inventory.Caps().IsBagIndex(slot) || subject.inventory.IsUsed(slot) ||
            subject.ledger.IsPending(slot))
            return REFUSED;
    }
    sPostUpdateRecord record{};
    record.characterIdx = subject.characterIdx;
    record.postIdx = static_cast<std::int32_t>(request.mailIdx);
    for (std::uint16_t i = 0; i < POST_ATTACHMENTS; ++i)
        record.slots[i] = static_cast<std::int16_t>(request.slots[i]);
    record.money = request.moneyFlag != 0 ? 1 : 0;
    if (!posts.Post<SQL_GAME_PROCESS_POST_UPDATE>(record))
        return REFUSED;
    subject.pending |= INVENTORY_PENDING_POST_DOWNLOAD;
    // Remembered because the answer may fill only slots that this request named.
    std::copy(std::begin(request.slots), std::end(request.slots), mSlots);
    return 0;
}

PostDownloadAnswer cPlayerPost::PostDownloaded(const PostSubject& subject, const sPostUpdateRecord& record,
                                               std::uint32_t requestResult)
{
    PostDownloadAnswer answer;
    if (!TakePendingAnswer(subject.pending, INVENTORY_PENDING_POST_DOWNLOAD, requestResult, record.result, answer))
        return answer;
    // The count comes with the answer and is capped before it is used to index the rows.
    const std::uint32_t count = std::min<std::uint32_t>(record.count, POST_ATTACHMENTS);
    std::vector<cItemLedger::SlotContent> stored;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TB_INVENTORY& row = record.rows[i];
        const auto slot = static_cast<std::uint16_t>(row.slot);
        // Zero has to be ruled out first, since the unused entries of mSlots are 0 and would match
        // it.
        const bool named = row.slot > 0 && std::find(std::begin(mSlots), std::end(mSlots), slot) != std::end(mSlots);
        if (!named || row.idx < 1 || row.count < 1 || subject.inventory.IsUsed(slot))
        {
            answer.fault = ResultFault::Inventory(row);
            return answer;
        }
        // A row without a definition is reported and left out of the bag, while the remaining rows
        // and the money still go through.
        if (!InventoryDefine(row))
        {
            answer.unknown.push_back(row);
            continue;
        }
        TB_INVENTORY held = row;
        // A record with a mark counts as engaged, and PostWrite would refuse to attach it.
        held.useMark = 0;
        stored.push_back({slot, held});
        answer.stored.push_back(held);
    }
    // Checked before Apply, so that a sum the purse cannot take stops the items as well.
    if (record.money > 0 && !subject.purse.CanAddMoney(record.money))
    {
        answer.fault = ResultFault::RetValue(record.money);
        return answer;
    }
    subject.inventory.Apply(subject.ledger, stored);
    if (record.money > 0)
        subject.purse.Settle(record.money);
    answer.money = std::max(record.money, 0);
    return answer;
}

std::uint32_t cPlayerPost::PostDelete(const PostSubject& subject, std::uint32_t page,
                                      std::span<const std::uint32_t> mails, cSQLPort& posts)
{
    if (subject.dead)
        return REFUSED;
    if (subject.itemLocked)
        return DELETE_ITEM_LOCKED;
    if (mails.size() > POST_DELETE_MAX)
        return REFUSED;
    sPostDeleteRecord record{};
    record.characterIdx = subject.characterIdx;
    // The size check above keeps this within the array; entries beyond the list stay 0.
    for (std::size_t i = 0; i < mails.size(); ++i)
        record.posts[i] = static_cast<std::int32_t>(mails[i]);
    record.page = PageOf(page);
    return posts.Post<SQL_GAME_PROCESS_POST_DELETE>(record) ? 0 : REFUSED;
}
