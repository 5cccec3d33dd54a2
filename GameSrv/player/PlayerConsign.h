#pragma once
// A character's side of the consignment agent. The entries live in the game database; the lists are requests whose
// answers the dispatcher sends. Consigning, taking back and buying check the request against memory and post one
// request, whose transaction moves the stack and the money; memory changes only when the answer comes, as the
// database stored it. While one is in flight its bit of the pending word holds every other item request and every
// debit of the purse. An operation's result is 0, or the refusal code the request answers.
#include <cstdint>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/PlayerPost.h"
#include "GameSrv/protocol/ConsignProtocol.h"

// The agent's requests in flight (consign, take back, buy).
inline constexpr std::uint32_t INVENTORY_PENDING_CONSIGN = 1u << 23;
inline constexpr std::uint32_t INVENTORY_PENDING_CONSIGN_TAKE_BACK = 1u << 24;
inline constexpr std::uint32_t INVENTORY_PENDING_CONSIGN_BUY = 1u << 25;
// The fee of each day a stack is consigned for.
inline constexpr std::int64_t CONSIGN_FEE_PER_DAY = 500;

// The agent acts for the same view of the character as the mailbox.
using ConsignSubject = PostSubject;

// What an answer came to: dropped (nothing in flight), a fault that closes the connection, or the database's
// result with, when it is 0, the record that left or entered the bag and the money paid.
struct ConsignAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::int32_t result = 0;
    TB_INVENTORY item{};
    std::int64_t money = 0;
};

// The frame update's expiry check: whether it runs, when it is due next, and whether mail came back.
struct ConsignCheck
{
    bool enabled = true;
    std::uint32_t next = 0;
    bool mailed = false;
};

class cPlayerConsign
{
public:
    // NM_NPC 39.
    std::uint32_t Add(const ConsignSubject& subject, const MsgItemAgentAddReq& request, cSQLPort& posts);
    // NM_NPC 41.
    std::uint32_t TakeBack(const ConsignSubject& subject, const MsgItemAgentDelReq& request, cSQLPort& posts);
    // NM_NPC 43.
    std::uint32_t Buy(const ConsignSubject& subject, const MsgItemAgentGetReq& request, cSQLPort& posts);

    ConsignAnswer Added(const ConsignSubject& subject, const sItemAgentInsertRecord& record,
                        std::uint32_t requestResult);
    ConsignAnswer TakenBack(const ConsignSubject& subject, const sItemAgentDeleteRecord& record,
                            std::uint32_t requestResult);
    ConsignAnswer Bought(const ConsignSubject& subject, const sItemAgentUpdateRecord& record,
                         std::uint32_t requestResult);

    // The check after the database's answer (a consignment's milliseconds to its expiry, or the check's result).
    static ConsignCheck AfterAdd(std::int32_t nextMs, std::uint32_t now);
    static ConsignCheck AfterCheck(const sItemAgentCheckRecord& record, std::uint32_t now);

    static std::int64_t Fee(std::uint8_t hours) { return CONSIGN_FEE_PER_DAY * (hours / 24); }
    // The market search of a request: the name cut to its 50 characters.
    static ConsignSearch SearchOf(std::int32_t page, const MsgItemAgentSearch& search);

private:
    // The bag slot and record of the request in flight, and the fee or price it pays.
    std::uint16_t mSlot = 0;
    std::int32_t mRecord = 0;
    std::int64_t mFee = 0;
};
