#pragma once
// The purse's change as one step of a request that moves money between a character and another owner: it runs on
// the request's statement, inside the request's transaction.
#include <cstdint>

#include "common/db/SQLCatalogue.h"

// GP_CHARACTER_MONEY with `amount`; a purse that cannot pay (or no such character) fails the step, so the request's
// transaction rolls back.
SQLRETURN PayCharacterMoney(SQLJob& job, std::int32_t characterIdx, std::int64_t amount);
