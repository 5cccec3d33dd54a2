#include "GameSrv/player/PlayerPurse.h"

#include <algorithm>

#include "GameSrv/core/GameProcess.h"

std::int64_t cPlayerPurse::AddMoney(std::uint32_t characterIdx, const MoneyCounterpart& who, std::int64_t amount,
                                    bool log, cMoneyPosts& posts)
{
    if (amount < 0 && IsBusy())
        return 0;
    return Change(mMoney, NM_PLAYER_MONEY, characterIdx, who, amount, log, posts);
}

std::int64_t cPlayerPurse::AddDepositMoney(std::uint32_t characterIdx, const MoneyCounterpart& who,
                                           std::int64_t amount, cMoneyPosts& posts)
{
    return Change(mWarehouseMoney, NM_PLAYER_WAREHOUSE_MONEY, characterIdx, who, amount, true, posts);
}

std::int64_t cPlayerPurse::Change(std::uint32_t& sum, std::uint8_t protocol, std::uint32_t characterIdx,
                                  const MoneyCounterpart& who, std::int64_t amount, bool log, cMoneyPosts& posts)
{
    if (amount < 0 && -amount > std::int64_t{sum})
        return 0;
    if (amount > 0)
        amount = std::min<std::int64_t>(amount, std::int64_t{MONEY_CAP} - std::min(sum, MONEY_CAP));
    if (amount == 0)
        return 0;
    const std::uint32_t before = sum;
    sum = static_cast<std::uint32_t>(std::int64_t{sum} + amount);
    if (log)
    {
        sCharacterMoneyRecord record{};
        record.characterIdx = static_cast<std::int32_t>(characterIdx);
        record.amount = amount;
        record.kind = who.type;
        record.otherIdx = static_cast<std::int32_t>(who.id);
        record.npcIdx = static_cast<std::int32_t>(who.classIdx);
        record.value28 = static_cast<std::int32_t>(before);
        record.value32 = static_cast<std::int32_t>(sum);
        const bool posted = protocol == NM_PLAYER_MONEY ? posts.Money(record) : posts.Deposit(record);
        // Memory never runs ahead of a change the database was not asked for.
        if (!posted)
        {
            sum = before;
            return 0;
        }
    }
    posts.Notice(MsgMoneyNotice{{NM_PLAYER, protocol}, sum, who.type, static_cast<std::int32_t>(amount)});
    return amount;
}

bool cPlayerPurse::Hold(std::int64_t amount)
{
    if ((amount < 0 && IsBusy()) || !Fits(mMoney, amount))
        return false;
    mMoney = static_cast<std::uint32_t>(std::int64_t{mMoney} + amount);
    return true;
}

void cPlayerPurse::GiveBack(std::int64_t amount)
{
    const std::int64_t back = std::clamp<std::int64_t>(std::int64_t{mMoney} - amount, 0, MONEY_CAP);
    mMoney = static_cast<std::uint32_t>(back);
}

bool cPlayerPurse::Settle(std::int64_t amount)
{
    if (!Fits(mMoney, amount))
        return false;
    mMoney = static_cast<std::uint32_t>(std::int64_t{mMoney} + amount);
    return true;
}

eWarehouseMoneyResult cPlayerPurse::Deposit(std::uint32_t characterIdx, const MoneyCounterpart& who,
                                            std::uint32_t amount, cMoneyPosts& posts)
{
    if (IsBusy())
        return eWarehouseMoneyResult::NotAtWarehouse;
    if (amount == 0 || amount > mMoney || amount > MONEY_HANDOVER_CAP)
        return eWarehouseMoneyResult::Amount;
    if (!Fits(mWarehouseMoney, amount))
        return eWarehouseMoneyResult::ReceiverFull;
    if (AddMoney(characterIdx, who, -std::int64_t{amount}, true, posts) != -std::int64_t{amount})
    {
        cGameProcess::WriteLog("WARNING - NM_NPC_DEPOSIT_REQ - CharacterIdx(%u) Money(%u)", characterIdx, mMoney);
        return eWarehouseMoneyResult::NotAtWarehouse;
    }
    if (AddDepositMoney(characterIdx, who, amount, posts) != amount)
    {
        cGameProcess::WriteLog("WARNING - NM_NPC_DEPOSIT_REQ - CharacterIdx(%u) Deposit(%u) AddMoney(%u)",
                               characterIdx, mWarehouseMoney, amount);
        // The purse gives back what the warehouse did not take.
        AddMoney(characterIdx, who, amount, true, posts);
        return eWarehouseMoneyResult::NotAtWarehouse;
    }
    return eWarehouseMoneyResult::Done;
}

eWarehouseMoneyResult cPlayerPurse::Withdraw(std::uint32_t characterIdx, const MoneyCounterpart& who,
                                             std::uint32_t amount, cMoneyPosts& posts)
{
    if (IsBusy())
        return eWarehouseMoneyResult::NotAtWarehouse;
    if (amount == 0 || amount > mWarehouseMoney || amount > MONEY_HANDOVER_CAP)
        return eWarehouseMoneyResult::Amount;
    if (!CanAddMoney(amount))
        return eWarehouseMoneyResult::ReceiverFull;
    if (AddMoney(characterIdx, who, amount, true, posts) != amount)
    {
        cGameProcess::WriteLog("WARNING - NM_NPC_WITHDRAW_REQ - CharacterIdx(%u) Money(%u)", characterIdx, mMoney);
        return eWarehouseMoneyResult::NotAtWarehouse;
    }
    if (AddDepositMoney(characterIdx, who, -std::int64_t{amount}, posts) != -std::int64_t{amount})
    {
        cGameProcess::WriteLog("WARNING - NM_NPC_WITHDRAW_REQ - CharacterIdx(%u) Deposit(%u)", characterIdx,
                               mWarehouseMoney);
        // The purse gives back what the warehouse did not pay.
        AddMoney(characterIdx, who, -std::int64_t{amount}, true, posts);
        return eWarehouseMoneyResult::NotAtWarehouse;
    }
    return eWarehouseMoneyResult::Done;
}
