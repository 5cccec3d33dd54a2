/*
 * Runs the money procedure on the caller's statement with a local record and turns a refusal by
 * the procedure into an SQL error, so the caller has one return code to test.
 */
#include "GameSrv/db/SQLMoneyStep.h"

#include <string>

#include "GameSrv/db/CharacterValueRecords.h"

SQLRETURN PayCharacterMoney(SQLJob& job, std::int32_t characterIdx, std::int64_t amount)
{
    static const std::string kMoney = SQLCallText("GP_CHARACTER_MONEY", 3);
    static constexpr SQLField kMoneyParams[] = {SQL_IN(sCharacterMoneyRecord, characterIdx),
                                                SQL_IN(sCharacterMoneyRecord, amount),
                                                SQL_OUT(sCharacterMoneyRecord, result)};
    sCharacterMoneyRecord money{};
    money.characterIdx = characterIdx;
    money.amount = amount;
    // Starts as a refusal: a call that succeeds without setting result still ends as SQL_ERROR,
    // since only 0 passes.
    money.result = -1;
    job.statement.ClearBindings();
    const SQLRETURN paid =
        RunProcedure(job.statement, kMoney.c_str(), reinterpret_cast<char*>(&money), kMoneyParams);
    return SQL_SUCCEEDED(paid) && money.result != 0 ? SQL_ERROR : paid;
}
