#pragma once
// The guild storage as one member uses it at the guild-storage NPC: the list of the storage and the guild log
// (NM_NPC 59), moves inside the storage (61), moves between the bag and the storage (64) and the storage money
// (67 in, 69 out). The character keeps its copy of the storage in its records 458 to 607. A move between the
// member and the guild writes the bag through the item ledger (its slots stay pending) and posts one request that
// the database runs in one transaction with the purse or bag row and the log line. Money taken out reaches the purse
// only with the database's answer; money paid in leaves it at the request and comes back on a refusal. While a
// money request is in flight no debit of the purse and no other money request passes.
#include <cstdint>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/GuildStoragePort.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"

// A guild storage money request in flight (the character's item request word).
inline constexpr std::uint32_t INVENTORY_PENDING_GUILD_MONEY = 1u << 31;
// The storage money's cap.
inline constexpr std::uint32_t GUILD_MONEY_CAP = 100'000'000u;
// A list without the refresh flag waits this long after the previous one.
inline constexpr std::uint32_t GUILD_LIST_INTERVAL_MS = 2000;

// The storage requests in flight, one bit each; any of them refuses the storage requests.
enum eGuildStoragePending : std::uint8_t
{
    GUILD_PENDING_LIST = 1,
    GUILD_PENDING_MOVE = 2,
    GUILD_PENDING_MOVE2 = 4,
};

// NM_NPC 60 (or 71 for the log's post).
enum class eGuildSelectResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, or a post failed
    Pending = 2,
    ItemLocked = 4,
    NpcRefused = 5,
    NoGuild = 6,
    TooSoon = 7, // within 2,000 ms of the previous list without the refresh flag
};

// NM_NPC 62 and 65.
enum class eGuildMoveResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, a slot outside its range, an empty or unknown item, a taken bag slot, a post failed
    Pending = 2,
    NpcRefused = 3,
    NoGuild = 4,
    ItemLocked = 5,
    Grade = 6, // an equipment slot, or a grade that may not take items out
    NotTradeable = 7,
};

// NM_NPC 68 and 70.
enum class eGuildMoneyResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // not at the NPC's talk, a money request in flight, the purse busy, a post failed
    NpcRefused = 2,
    Amount = 3, // 0, more than the purse holds (in) or the storage money holds (out)
    ItemLocked = 4,
    NoGuild = 5,
    Limit = 6,  // in: the storage money would pass 100,000,000; out: the member's grade may not
    Locked = 7, // out: the withdrawals reached the guild's limit, and the member is not the master
    PurseFull = 8,
};

// NM_GUILD 61: the master's withdrawal from the guild's finance.
enum class eGuildFinanceResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // no guild, a money request in flight, the purse could not take it, a post failed
    NotMaster = 2,
    Amount = 3, // 0 or less, or more than the finance holds
};
// The finance's cap.
inline constexpr std::uint32_t GUILD_FINANCE_CAP = 3'000'000'000u;

// What the checks read of the member.
struct GuildStorageMember
{
    ItemRequester requester;
    std::uint8_t grade = 0;
    const char16_t* name = nullptr; // 17 units
    std::uint32_t now = 0;          // the game tick
};

// The storage list as it is kept and shown, and the rows the database is to forget.
struct GuildListAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> shown;
    // Rows without an item (warning 2) or of an unknown item (1), each to be deleted.
    std::vector<std::pair<eInventoryWarning, TB_INVENTORY>> refused;
    // Rows beyond the storage's size (kept and shown) and past its last record (left out).
    std::uint32_t beyondSize = 0;
    std::uint32_t outside = 0;
};

struct GuildMoveAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    TB_INVENTORY items[2]{}; // the moved item at its new slot, the other at the source slot (empty: none)
};

struct GuildMove2Answer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    std::uint16_t from = 0;
    TB_INVENTORY item{}; // as stored at its new slot
};

struct GuildMoneyAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    std::int32_t amount = 0;
    std::uint32_t guildMoney = 0;
    // The purse's change the answer completed (a withdrawal paid), or gave back (a deposit refused).
    std::int64_t purseChange = 0;
};

struct GuildFinanceAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    std::uint32_t finance = 0;  // cut at 3,000,000,000
    std::int64_t purseChange = 0;
};

class cGuildStorage
{
public:
    cGuildStorage(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& itemRequests, cPlayerPurse& purse)
        : mInventory(inventory), mLedger(ledger), mItemRequests(itemRequests), mPurse(purse)
    {
    }

    // `guild`: the member's guild as the guild manager holds it, or none; its values are read through the guild
    // storage port.
    eGuildSelectResult Select(const GuildStorageMember& member, const cGuild* guild, bool refresh, cSQLPort& posts);
    eGuildMoveResult Move(const GuildStorageMember& member, const cGuild* guild, std::uint16_t from, std::uint16_t to,
                          std::int32_t value1, std::int32_t value2, cSQLPort& posts);
    eGuildMoveResult Move2(const GuildStorageMember& member, const cGuild* guild, std::uint16_t from, std::uint16_t to,
                           std::int32_t count, cSQLPort& posts);
    eGuildMoneyResult Deposit(const GuildStorageMember& member, const cGuild* guild, std::uint32_t amount,
                              cSQLPort& posts);
    eGuildMoneyResult Withdraw(const GuildStorageMember& member, const cGuild* guild, std::uint32_t amount,
                               cSQLPort& posts);

    // The answers; `size` the guild's storage size now.
    GuildListAnswer Listed(const sGuildListRecord& record, const TB_INVENTORY* rows, std::uint32_t count,
                           std::uint32_t size, std::uint32_t requestResult);
    GuildMoveAnswer Moved(const sGuildInvenMoveRecord& record, std::uint32_t requestResult);
    GuildMove2Answer Moved2(const sGuildInvenMove2Record& record, std::uint32_t requestResult);
    GuildMoneyAnswer MoneyAnswered(const sGuildDepositRecord& record, std::uint32_t requestResult);

    // The master's withdrawal from the guild's finance (NM_GUILD 60): paid by the answer only. A failed request
    // changed nothing in the database and only ends the wait.
    eGuildFinanceResult FinanceWithdraw(const GuildStorageMember& member, const cGuild* guild, std::int32_t amount,
                                        cSQLPort& posts);
    GuildFinanceAnswer FinanceAnswered(const sGuildFinanceGetRecord& record, std::uint32_t requestResult);

    std::uint8_t Pending() const { return mPending; }
    // A new character: nothing in flight, no list yet.
    void Forget();

private:
    // `terms`: none without a guild.
    eGuildMoveResult CheckMove(const GuildStorageMember& member, const GuildStorageTerms* terms) const;
    eGuildMoneyResult CheckMoney(const GuildStorageTerms* terms, std::uint32_t amount) const;
    sGuildDepositRecord MoneyRecord(const GuildStorageMember& member, const GuildStorageTerms& terms,
                                    std::int32_t amount) const;

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mItemRequests;
    cPlayerPurse& mPurse;
    std::uint8_t mPending = 0;
    std::uint32_t mNextList = 0;
    bool mListed = false;
    // The bag-and-storage move in flight: its slots and the item's row.
    std::uint16_t mMoveFrom = 0;
    std::uint16_t mMoveTo = 0;
    std::int32_t mMoveIdx = 0;
    // The deposit's amount held from the purse (0 for a withdrawal).
    std::int64_t mHeld = 0;
};

// Whether the slot is one of the guild's storage slots: 458 to 458 + size, never past the last record (607).
bool IsGuildStorageSlot(std::uint32_t slot, std::uint32_t size);
