// The mailbox's answers: the new-mail check, the list (NM_CHAT 12) and the list after a delete (22), the read mark
// (16), a written mail (18) with the items and money it took and the receiver told of it, and a download (20) with
// the items and money it brought, their inventory, money and post logs. A failed or mismatching write or download
// closes the connection; a late one is dropped.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/MoneyLogText.h"
#include "GameSrv/core/database/PostArrival.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/core/database/SummonedLists.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPostSubject.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/database/PlayerOf.h"

namespace
{
// List kinds: with a title and a body, and with a mail item.
constexpr std::int8_t KIND_TEXT = 0;
// Handled like KIND_TEXT: the title and the body are copied into the entry's content.
constexpr std::int8_t KIND_EVENT_TEXT = 5;
// Kind 2 carries two values in front of its item. Kind 3 uses the same layout but leaves those
// eight bytes zero.
constexpr std::int8_t KIND_ITEM_VALUES = 2;
constexpr std::int8_t KIND_ITEM = 3;

// One list entry from a mail row; `withItem3`: a kind-3 entry carries its mail item (the list, not the delete's).
MsgPostEntry EntryOf(const PostRow& row, bool withItem3)
{
    // Starts zeroed, so whatever a kind does not fill goes to the client as zeros and not as old
    // memory.
    MsgPostEntry entry{};
    entry.mailIdx = static_cast<std::uint32_t>(row.postIdx);
    // Eight 16-bit words in the order of the Windows SYSTEMTIME, with the day of the week and the
    // milliseconds left 0. A mail sent on 2 March 2010 at 14:05:09 becomes 2010, 3, 0, 2, 14, 5,
    // 9, 0.
    const std::uint16_t date[8] = {static_cast<std::uint16_t>(row.sentAt.year), row.sentAt.month, 0, row.sentAt.day,
                                   row.sentAt.hour, row.sentAt.minute, row.sentAt.second, 0};
    std::memcpy(entry.date, date, sizeof(date));
    entry.value20 = static_cast<std::uint32_t>(row.value20);
    entry.kind = static_cast<std::uint8_t>(row.kind);
    // The order is crossed: status2 goes to the first byte and status to the second.
    entry.status[0] = static_cast<std::uint8_t>(row.status2);
    entry.status[1] = static_cast<std::uint8_t>(row.status);
    std::memcpy(entry.sender, row.sender, sizeof(entry.sender));
    if (row.kind == KIND_TEXT || row.kind == KIND_EVENT_TEXT)
    {
        std::memcpy(entry.content, row.title, sizeof(row.title));
        // The body starts at the full width of the title field, not behind the title's last
        // character, so its place does not depend on the title's length.
        std::memcpy(entry.content + sizeof(row.title), row.body, sizeof(row.body));
    }
    else if (row.kind == KIND_ITEM_VALUES || (row.kind == KIND_ITEM && withItem3))
    {
        if (row.kind == KIND_ITEM_VALUES)
        {
            std::memcpy(entry.content, &row.value428, sizeof(row.value428));
            std::memcpy(entry.content + 4, &row.value432, sizeof(row.value432));
        }
        ItemWireRecord item{};
        // The database row is first turned into its wire form; the raw TB_INVENTORY never goes
        // into the message.
        CopyInventoryRecord(&item, &row.item1);
        std::memcpy(entry.content + 8, &item, sizeof(item));
        // Written after the item, at byte 18 of the content, so that this value stands wherever
        // the item's record reaches that far.
        std::memcpy(entry.content + 8 + 10, &row.value484, sizeof(row.value484));
    }
    const TB_INVENTORY* attached[POST_ATTACHMENTS] = {&row.item2, &row.item3, &row.item4};
    // Each attachment keeps its own slot, and an empty one stays zeroed. A mail with only item3
    // fills attachments[1] and leaves the slots beside it at 0.
    for (std::size_t i = 0; i < POST_ATTACHMENTS; ++i)
        if (attached[i]->idx != 0)
            CopyInventoryRecord(&entry.attachments[i], attached[i]);
    entry.money = static_cast<std::uint32_t>(row.money);
    return entry;
}

// A list message: its head, then one entry per row the result holds.
template <class Head>
void SendList(const GameResult& r, Head head, const PostRow* rows, std::uint32_t count, bool withItem3)
{
    // Head and entries are laid end to end: entry i starts at sizeof(head) + i *
    // sizeof(MsgPostEntry). They are copied in bytewise, because these places need not be aligned.
    std::vector<char> reply(sizeof(head) + count * sizeof(MsgPostEntry));
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const MsgPostEntry entry = EntryOf(rows[i], withItem3);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(entry), &entry, sizeof(entry));
    }
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, head.head.category, head.head.protocol))
    {
        // A list larger than the message's room is not sent at all. The message already taken must
        // then be released, since no SendPacket follows to use it.
        if (reply.size() > msg.Room())
        {
            r.game.Sessions().ReleaseMsgRoot(msg, 0);
            return;
        }
        std::memcpy(payload, reply.data(), reply.size());
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(reply.size()));
    }
}

void MailListed(const sPostSelectRecord& record, const GameResult& r)
{
    SendMailList(r, record);
}

} // namespace

// A template, so that a mail select and a summoned mailbox, whose records have the same field
// names, give the same list message. The entries of kind 3 carry their item here.
template <class R>
void SendMailList(const GameResult& r, const R& record)
{
    // The row count is limited by the record's count, by what the result holds behind the offset
    // of `rows`, and by one page of mails. The head sends this limited count, which matches the
    // entries that follow.
    const std::uint32_t count = RowsHeld(r.context, offsetof(R, rows), sizeof(PostRow), record.count, POST_PAGE_MAILS);
    const MsgPostList head{{NM_CHAT, NM_CHAT_POST_LIST},
                           0,
                           {static_cast<std::uint32_t>(record.page), static_cast<std::uint32_t>(record.pages),
                            static_cast<std::uint32_t>(record.total)},
                           count};
    SendList(r, head, record.rows, count, true);
}
// The template's body is visible in this source file only, so the summoned mailbox's version must
// be instantiated here for others to link to. MailListed instantiates the other one by using it.
template void SendMailList(const GameResult& r, const sItemSummonPostRecord& record);

namespace
{
void MailDeleted(const sPostDeleteRecord& record, const GameResult& r)
{
    // A failed delete sends no list, so the client is not shown a page from a record that holds no
    // answer.
    if (r.context.requestResult != 0 || record.result != 0)
        return;
    const std::uint32_t count =
        RowsHeld(r.context, offsetof(sPostDeleteRecord, rows), sizeof(PostRow), record.count, POST_PAGE_MAILS);
    const MsgPostDeleteList head{{NM_CHAT, NM_CHAT_POST_DELETE_LIST},
                                 0,
                                 {static_cast<std::uint32_t>(record.page), static_cast<std::uint32_t>(record.pages),
                                  static_cast<std::uint32_t>(record.total)},
                                 static_cast<std::uint8_t>(count)};
    // The delete's list leaves a kind-3 entry's item out, which is the one difference in how the
    // entries are built.
    SendList(r, head, record.rows, count, false);
}

void MailChecked(const sPostCheckRecord& record, const GameResult& r)
{
    // The receiver is found by the record's character and reached by his own connection key,
    // because a server request is not tied to a connection. The notice goes out only for a count
    // above 0.
    cPlayer* player = PlayerOf(static_cast<std::uint32_t>(record.characterIdx));
    if (player && r.context.requestResult == 0 && record.newMails > 0)
        r.game.Sessions().SendAck(player->GetConnectionKey(), NM_CHAT, NM_CHAT_POST_ARRIVAL);
}

void MailRead(const sPostStatusRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(static_cast<std::uint32_t>(record.characterIdx));
    if (!player)
        return;
    // The reader's client gets the procedure's result unchanged, through the connection key of the
    // character named in the record.
    const MsgPostReadResult reply{{NM_CHAT, NM_CHAT_POST_READ_RESULT}, 0, record.result};
    r.game.Sessions().SendData(player->GetConnectionKey(), &reply, sizeof(reply));
}

// The purse at `after` once a change the request's transaction made: the notice and the money log.
void MoneyMoved(const GameResult& r, cPlayer& player, std::int64_t amount, std::uint32_t after, const char* text)
{
    // The amount is signed, so the purse before the change is after - amount. A download of 500
    // that leaves 1500 is logged from 1000 to 1500; a payment of -300 that leaves 700 also starts
    // at 1000.
    player.MoneyNotices().Notice(
        MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, after, eOBJECTTYPE_PLAYER, static_cast<std::int32_t>(amount)});
    r.game.LogWriter().LogMoneyEvent(player.GetCharacterIdx(),
                                     static_cast<std::uint32_t>(std::int64_t{after} - amount), after, "%s", text);
}

// The mailbox's answer to a written mail or a download: true, with the outcome, when it is to be told.
template <class Record, class Answer>
bool Answered(const Record& record, const GameResult& r, cPlayer*& player, Answer& outcome,
              Answer (cPlayerPost::*answer)(const PostSubject&, const Record&, std::uint32_t))
{
    // The player is handed back through the reference and is set whenever this returns true, so
    // callers use it without a test of their own.
    player = PlayerOf(r.session->characterIdx);
    if (!player)
        return false;
    const PostSubject subject = PostSubjectOf(*player, r.game.GetServerType());
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             // The member function chosen by the caller,
                                             // PostWritten or PostDownloaded, gets the record and
                                             // the call's result and so judges failures itself.
                                             // Its fault is what the lambda returns to
                                             // RunPlayerResult.
                                             outcome = (player->Talk().Post().*answer)(subject, record,
                                                                                        r.context.requestResult);
                                             return outcome.fault;
                                         });
    // Both must hold: the result was accepted for this player, and the mailbox reports that it
    // applied the answer. Otherwise the caller sends and logs nothing.
    return applied && outcome.applied;
}

void MailWritten(const sPostInsertRecord& record, const GameResult& r)
{
    cPlayer* player = nullptr;
    PostWriteAnswer outcome;
    if (!Answered(record, r, player, outcome, &cPlayerPost::PostWritten))
        return;
    // A refusal is told to the client as well; what comes after the next test is for a written
    // mail only.
    r.game.Sessions().SendResult(r.connection, NM_CHAT, NM_CHAT_POST_WRITE_RESULT,
                                 static_cast<std::uint32_t>(outcome.result));
    if (outcome.result != 0)
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    // One inventory log entry for each item that left with the mail, naming the receiver.
    for (const TB_INVENTORY& item : outcome.removed)
        r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, item,
                                             "Post Write - Items attached (TB_CHARACTER::IDX=%d)", record.receiverIdx);
    // The money first, then the postage, each told with the purse it left.
    const std::uint32_t after = player->Purse().Money();
    if (outcome.money > 0)
    {
        sCharacterMoneyRecord change{};
        change.characterIdx = static_cast<std::int32_t>(characterIdx);
        // Negative, because the money leaves the writer; the receiver is named as the other side
        // of the change.
        change.amount = -outcome.money;
        change.kind = eOBJECTTYPE_PLAYER;
        change.otherIdx = record.receiverIdx;
        // MoneyLogText may give no text for a change. The fallback keeps this payment in the log.
        const std::string text = MoneyLogText(change).value_or("Post Write");
        // The fee is added back to show the purse between the two payments. With 1000 at first,
        // 300 sent and a postage of 10, `after` is 690: this step reports 700, the postage then
        // 690.
        MoneyMoved(r, *player, -outcome.money, static_cast<std::uint32_t>(after + outcome.fee), text.c_str());
    }
    if (outcome.fee > 0)
        MoneyMoved(r, *player, -outcome.fee, after, "Post Write - Fee");
    // The receiver is told last, and only of a mail that was written.
    TellPostArrival(r.game, static_cast<std::uint32_t>(record.receiverIdx));
}

void MailDownloaded(const sPostUpdateRecord& record, const GameResult& r)
{
    cPlayer* player = nullptr;
    PostDownloadAnswer outcome;
    if (!Answered(record, r, player, outcome, &cPlayerPost::PostDownloaded))
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    // Sized by the items that were stored, so a download that stored none sends the head alone.
    std::vector<char> reply(sizeof(MsgPostDownloadResult) + outcome.stored.size() * sizeof(ItemWireRecord));
    const MsgPostDownloadResult head{{NM_CHAT, NM_CHAT_POST_DOWNLOAD_RESULT},
                                     static_cast<std::uint32_t>(outcome.result),
                                     static_cast<std::uint8_t>(outcome.money > 0 ? 1 : 0),
                                     static_cast<std::uint8_t>(outcome.stored.size())};
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.stored.size(); ++i)
    {
        // Zeroed anew for each item, so nothing of the previous one is left in its record.
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &outcome.stored[i]);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
        r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, outcome.stored[i],
                                             "Post Download (TB_POST::IDX=%d)", record.postIdx);
    }
    // One line for each unknown item. The text names the mail and not the item, so two unknown
    // items give the same line twice.
    for (std::size_t i = 0; i < outcome.unknown.size(); ++i)
        cGameProcess::WriteLog("Error - cPlayer::CbPostDownload - TB_POST::IDX(%d).", record.postIdx);
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_CHAT, NM_CHAT_POST_DOWNLOAD_RESULT))
    {
        std::memcpy(payload, reply.data(), reply.size());
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(reply.size()));
    }
    // The client has its answer by now; a download that was refused writes no money or post log.
    if (outcome.result != 0)
        return;
    if (outcome.money > 0)
    {
        const std::string text = "Post Download (TB_POST::IDX=" + std::to_string(record.postIdx) +
                                 ", MONEY=" + std::to_string(outcome.money) + ")";
        // The purse already includes the mail's money, so its present amount is the `after` value,
        // and MoneyMoved works out the earlier one.
        MoneyMoved(r, *player, outcome.money, player->Purse().Money(), text.c_str());
    }
    // The order is fixed: the mail, the character, the item indexes from place 2 on, and the money
    // in the last place. Places without an item stay 0.
    std::uint32_t values[6] = {static_cast<std::uint32_t>(record.postIdx), characterIdx, 0, 0, 0,
                               static_cast<std::uint32_t>(outcome.money)};
    // Bounded by the attachments as well as by the stored items, so that a longer list does not
    // write over the money. Two stored items fill places 2 and 3.
    for (std::size_t i = 0; i < outcome.stored.size() && i < POST_ATTACHMENTS; ++i)
        values[2 + i] = static_cast<std::uint32_t>(outcome.stored[i].idx);
    r.game.LogWriter().LogPostEvent(values);
}
} // namespace

// The new-mail check and the read mark are server requests, whose handlers find the player by the
// record's character. The others answer on the connection that asked.
GAME_RESULTS(gPostResults, ServerRequest<SQL_GAME_PROCESS_POST_CHECK, MailChecked>(),
             ConnectionRequest<SQL_GAME_PROCESS_POST_SELECT, MailListed>(),
             ConnectionRequest<SQL_GAME_PROCESS_POST_INSERT, MailWritten>(),
             ServerRequest<SQL_GAME_PROCESS_POST_UPDATE_STATUS, MailRead>(),
             ConnectionRequest<SQL_GAME_PROCESS_POST_UPDATE, MailDownloaded>(),
             ConnectionRequest<SQL_GAME_PROCESS_POST_DELETE, MailDeleted>());
