#pragma once
// The common first step of an answer to an item request in flight: dropped when its pending bit is clear (a late
// or repeated answer), the bit cleared otherwise; a failed request is a fault. True when the database's result is
// 0 and the answer is to be applied. `Answer` has `applied`, `fault` and `result`.
#include <cstdint>

#include "GameSrv/services/ResultFault.h"

template <class Answer>
bool TakePendingAnswer(std::uint32_t& pending, std::uint32_t bit, std::uint32_t requestResult, std::int32_t result,
                       Answer& answer)
{
    if ((pending & bit) == 0)
        return false;
    pending &= ~bit;
    answer.applied = true;
    if (requestResult != 0)
    {
        answer.fault = ResultFault::RequestError(requestResult);
        return false;
    }
    answer.result = result;
    return result == 0;
}
