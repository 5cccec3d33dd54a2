#pragma once
// The record a request code is posted with, bound once next to the record: SQL_RECORD(code, record) or, when the
// pool reads a length other than the record's size (rows counted behind it, a shorter key),
// SQL_RECORD_LENGTH(code, record, length). The typed posts take SQLRecord<code>, so a code without a binding, or a
// record of another code, does not compile; a record or length beyond the request buffer does not either.
#include <cstdint>

#include "GameSrv/db/SQLCodes.h"

// Every request buffer of the game and member pools.
inline constexpr std::uint32_t SQL_REQUEST_BUFFER = 32'768;

template <std::uint32_t Code> struct SQLRecordOf;

template <std::uint32_t Code> using SQLRecord = typename SQLRecordOf<Code>::Type;

#define SQL_RECORD_LENGTH(CODE, RECORD, LENGTH)                                                                      \
    template <> struct SQLRecordOf<CODE>                                                                             \
    {                                                                                                                \
        using Type = RECORD;                                                                                         \
        static constexpr std::uint32_t length = LENGTH;                                                              \
        static_assert(sizeof(RECORD) <= SQL_REQUEST_BUFFER && length > 0 && length <= SQL_REQUEST_BUFFER,           \
                      "a request record fits its buffer");                                                           \
    }
#define SQL_RECORD(CODE, RECORD) SQL_RECORD_LENGTH(CODE, RECORD, sizeof(RECORD))
