#pragma once
// The texts of the money and warehouse-money logs of a change, by the change's source.
#include <optional>
#include <string>

#include "GameSrv/db/CharacterValueRecords.h"

enum eMoneySource : std::int32_t
{
    MONEY_SOURCE_HERO = 1,
    MONEY_SOURCE_PLAYER = 2,
    MONEY_SOURCE_MONSTER = 3,
    MONEY_SOURCE_NPC = 4,
    MONEY_SOURCE_ITEM = 5,
};

// None when the change is not logged (a monster's money named by its NPC index).
std::optional<std::string> MoneyLogText(const sCharacterMoneyRecord& record);
// Only changes at an NPC (the warehouse keeper) or a summoned warehouse (the character itself) are logged.
std::optional<std::string> DepositLogText(const sCharacterMoneyRecord& record);
