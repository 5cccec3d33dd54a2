#pragma once
// A character's mailbox. The mails live in the game database: the list, the read mark and the delete are requests
// whose answers the dispatcher sends. Writing and downloading check the request against memory and post one
// request, whose transaction moves the attached rows and the money; memory changes only when the answer comes,
// as the database stored it. While either is in flight its bit of the pending word holds every other item
// request and every debit of the purse. An operation's result is 0, or the refusal code the request answers.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/protocol/ChatProtocol.h"

class cPlayerInventory;
class cItemLedger;
class cPlayerPurse;

// The mailbox's requests in flight (a written mail, a download).
inline constexpr std::uint32_t INVENTORY_PENDING_POST_WRITE = 1u << 26;
inline constexpr std::uint32_t INVENTORY_PENDING_POST_DOWNLOAD = 1u << 27;
// The postage: a mail, and each attached item.
inline constexpr std::uint32_t POST_FEE = 100;
inline constexpr std::uint32_t POST_FEE_PER_ITEM = 300;

// The character the mailbox acts for.
struct PostSubject
{
    std::int32_t characterIdx;
    const char16_t* name;
    bool dead;
    bool itemLocked; // the item password is on and not opened in this login
    cPlayerInventory& inventory;
    cItemLedger& ledger;
    cPlayerPurse& purse;
    std::uint32_t& pending;
};

// What a written mail's answer came to: dropped (nothing in flight), a fault that closes the connection, or the
// database's result with, when it is 0, the records that left the bag and the money and postage paid.
struct PostWriteAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    std::vector<TB_INVENTORY> removed;
    std::int64_t money = 0;
    std::int64_t fee = 0;
};

// A download's answer: the records written into the bag (those of unknown items are left out and named in
// `unknown`) and the money that came with them.
struct PostDownloadAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    std::vector<TB_INVENTORY> stored;
    std::vector<TB_INVENTORY> unknown;
    std::int64_t money = 0;
};

class cPlayerPost
{
public:
    // NM_CHAT 11: the list's page (1 at least).
    std::uint32_t PostOpen(const PostSubject& subject, std::uint32_t page, cSQLPort& posts);
    // NM_CHAT 15: the mail marked read.
    std::uint32_t PostRead(const PostSubject& subject, std::uint32_t mailIdx, cSQLPort& posts);
    // NM_CHAT 17. `toSelf`: the receiver's name is the character's own.
    std::uint32_t PostWrite(const PostSubject& subject, const MsgPostWriteReq& mail, bool toSelf, cSQLPort& posts);
    // NM_CHAT 19.
    std::uint32_t PostDownload(const PostSubject& subject, const MsgPostDownloadReq& request, cSQLPort& posts);
    // NM_CHAT 21: the mail indexes are the request's, at most 10.
    std::uint32_t PostDelete(const PostSubject& subject, std::uint32_t page, std::span<const std::uint32_t> mails,
                             cSQLPort& posts);

    PostWriteAnswer PostWritten(const PostSubject& subject, const sPostInsertRecord& record,
                                std::uint32_t requestResult);
    PostDownloadAnswer PostDownloaded(const PostSubject& subject, const sPostUpdateRecord& record,
                                      std::uint32_t requestResult);

    // The postage of a mail with `items` attachments.
    static std::int64_t Fee(std::uint32_t items) { return POST_FEE + std::int64_t{POST_FEE_PER_ITEM} * items; }

private:
    // The bag slots of the request in flight (0: none), and what a written mail takes.
    std::uint16_t mSlots[POST_ATTACHMENTS] = {};
    std::int32_t mRecords[POST_ATTACHMENTS] = {};
    std::int64_t mMoney = 0;
    std::int64_t mFee = 0;
};
