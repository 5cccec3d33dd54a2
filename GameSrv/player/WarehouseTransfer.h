#pragma once
// A transfer between the purse and the warehouse money in flight: one database request moves both sums or neither,
// and the character's memory and notices follow its answer. While it is in flight the character is busy (its bit
// is one of the item requests'): no second transfer and no purse debit.
#include <cstdint>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/player/PlayerPurse.h"

inline constexpr std::uint32_t INVENTORY_PENDING_WAREHOUSE_MONEY = 1u << 29;

// GP_CHARACTER_DEPOSIT's refusals: the paying sum does not hold the amount; the receiving sum would pass the cap.
inline constexpr std::int32_t WAREHOUSE_TRANSFER_SHORT = 1;
inline constexpr std::int32_t WAREHOUSE_TRANSFER_FULL = 3;

struct WarehouseMoneyAnswer
{
    bool applied = false;    // false: no transfer in flight (a late or repeated answer, dropped)
    PlayerResult fault;      // a failed request, or sums memory cannot take: the connection closes
    std::int32_t result = 0; // the database's code
    eWarehouseMoneyResult code = eWarehouseMoneyResult::NotAtWarehouse; // for NM_NPC 12 or 14
};

// The purse's checks, then the transfer of `amount` (`deposit`: from the purse into the warehouse) posted; Done
// marks it in flight in `pending`.
eWarehouseMoneyResult StartWarehouseTransfer(cPlayerPurse& purse, std::uint32_t& pending, bool deposit,
                                             std::uint32_t characterIdx, const MoneyCounterpart& who,
                                             std::uint32_t amount, cSQLPort& posts);

// The database's answer to the transfer in flight: after a move both sums follow it and the character is told the
// purse (NM_PLAYER 68), then the warehouse money (69); a refusal changes nothing.
WarehouseMoneyAnswer WarehouseTransferred(cPlayerPurse& purse, std::uint32_t& pending,
                                          const sCharacterMoneyRecord& record, std::uint32_t requestResult,
                                          cMoneyNotices& notices);
