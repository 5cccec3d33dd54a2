/*
 * Starts a transfer between purse and warehouse money and carries its answer into memory. The two
 * functions are joined by one bit in the caller's pending mask: the first sets it once the request
 * is posted, the second hands it to TakePendingAnswer before touching any sum.
 */
#include "GameSrv/player/WarehouseTransfer.h"

#include "GameSrv/player/PendingAnswer.h"

eWarehouseMoneyResult StartWarehouseTransfer(cPlayerPurse& purse, std::uint32_t& pending, bool deposit,
                                             std::uint32_t characterIdx, const MoneyCounterpart& who,
                                             std::uint32_t amount, cSQLPort& posts)
{
    const eWarehouseMoneyResult result = deposit ? purse.Deposit(characterIdx, who, amount, posts)
                                                 : purse.Withdraw(characterIdx, who, amount, posts);
    // A refused start leaves the bit clear, so the character is not kept busy waiting for an
    // answer that will not come.
    if (result == eWarehouseMoneyResult::Done)
        pending |= INVENTORY_PENDING_WAREHOUSE_MONEY;
    return result;
}

WarehouseMoneyAnswer WarehouseTransferred(cPlayerPurse& purse, std::uint32_t& pending,
                                          const sCharacterMoneyRecord& record, std::uint32_t requestResult,
                                          cMoneyNotices& notices)
{
    WarehouseMoneyAnswer answer;
    if (!TakePendingAnswer(pending, INVENTORY_PENDING_WAREHOUSE_MONEY, requestResult, record.result, answer))
    {
        // Only these two refusals get a code of their own; any other result leaves the code as it
        // stands.
        if (answer.result == WAREHOUSE_TRANSFER_SHORT)
            answer.code = eWarehouseMoneyResult::Amount;
        else if (answer.result == WAREHOUSE_TRANSFER_FULL)
            answer.code = eWarehouseMoneyResult::ReceiverFull;
        return answer;
    }
    const MoneyCounterpart who{static_cast<std::uint8_t>(record.kind), static_cast<std::uint32_t>(record.otherIdx),
                               static_cast<std::uint32_t>(record.npcIdx)};
    // Memory follows the database; a sum it cannot take means the two parted ways.
    if (!purse.Settle(-record.amount))
    {
        answer.fault = ResultFault::RetValue(record.result);
        return answer;
    }
    notices.Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, purse.Money(), who.type,
                                  static_cast<std::int32_t>(-record.amount)});
    if (purse.AddDepositMoney(static_cast<std::uint32_t>(record.characterIdx), who, record.amount, notices) !=
        record.amount)
    {
        answer.fault = ResultFault::RetValue(record.result);
        return answer;
    }
    answer.code = eWarehouseMoneyResult::Done;
    return answer;
}
