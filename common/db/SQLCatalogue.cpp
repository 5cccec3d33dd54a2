/*
 * Holds a pool's request declarations sorted by code and runs one of them on a statement. Run
 * looks the code up and passes a job, directly or inside a transaction, to the request's handler
 * or to RunDeclared, which makes one call or, through RunEntries, one call per entry. The job's
 * offset refers to the caller's variable: it is the record's length on the way in and grows by the
 * rows that are read. A call that fails is returned before its drain, so that its diagnostics stay
 * on the statement.
 */
#include "common/db/SQLCatalogue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

std::string SQLCallText(std::string_view procedure, std::size_t parameters)
{
    std::string text = "{call ";
    text += procedure;
    if (parameters > 0)
    {
        text += '(';
        for (std::size_t i = 0; i < parameters; ++i)
            text += i ? ", ?" : "?";
        text += ')';
    }
    return text + "}";
}

cSQLCatalogue::cSQLCatalogue(std::vector<SQLRequest> requests) : mRequests(std::move(requests))
{
    // Find's binary search needs this order, and it puts equal codes side by side, so comparing
    // neighbours finds every duplicate.
    std::sort(mRequests.begin(), mRequests.end(),
              [](const SQLRequest& a, const SQLRequest& b) { return a.code < b.code; });
    for (std::size_t i = 1; i < mRequests.size(); ++i)
    {
        if (mRequests[i].code == mRequests[i - 1].code)
            throw std::logic_error("a request code is declared twice");
    }
    for (SQLRequest& request : mRequests)
    {
        // Each text has its own heap string because callText points into it: a short string may
        // keep its characters inside the object, and these would move when mTexts grows.
        mTexts.push_back(std::make_unique<std::string>(SQLCallText(request.procedure, request.params.size())));
        request.callText = mTexts.back()->c_str();
    }
}

const SQLRequest* cSQLCatalogue::Find(std::uint32_t code) const
{
    // The search stops at the first code not below the wanted one. With codes 10 and 30, looking
    // for 20 stops at 30, and the comparison below turns that into null.
    const auto found = std::lower_bound(mRequests.begin(), mRequests.end(), code,
                                        [](const SQLRequest& request, std::uint32_t c) { return request.code < c; });
    return found != mRequests.end() && found->code == code ? &*found : nullptr;
}

namespace
{
SQLRETURN RunCalls(const SQLRequest& request, SQLJob& job)
{
    return request.handler ? request.handler(request, job) : RunDeclared(request, job);
}

SQLRETURN SetAutocommit(SQLHDBC connection, std::uintptr_t mode)
{
    // The attribute is an integer, which ODBC takes in the pointer argument itself.
    return SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), 0);
}

// The calls between autocommit off and the end of the transaction. The failed call's diagnostics stay on the
// statement: the transaction ends on the connection handle.
SQLRETURN RunOnceInTransaction(const SQLRequest& request, SQLJob& job)
{
    const SQLHDBC connection = job.statement.GetConnectionHandle();
    const SQLRETURN begun = SetAutocommit(connection, SQL_AUTOCOMMIT_OFF);
    if (!SQL_SUCCEEDED(begun))
        return begun;
    const SQLRETURN result = RunCalls(request, job);
    // The transaction ends before autocommit comes back, since switching autocommit on would
    // commit whatever is still open, even after a failed call.
    const SQLRETURN ended = SQLEndTran(SQL_HANDLE_DBC, connection, SQL_SUCCEEDED(result) ? SQL_COMMIT : SQL_ROLLBACK);
    SetAutocommit(connection, SQL_AUTOCOMMIT_ON);
    // A commit that fails turns a successful run into a failure; a failed call keeps its own
    // result whatever the rollback answers.
    return SQL_SUCCEEDED(result) && !SQL_SUCCEEDED(ended) ? ended : result;
}

// A transaction the database chose as a deadlock's victim was rolled back whole and may simply run again (two
// transactions inserting into the same gap of an index can meet so however their procedures are written). It
// runs again from the record it started with (its length on the way in), since its calls may have written their
// outputs into it.
constexpr int DEADLOCK_ATTEMPTS = 5;

SQLRETURN RunInTransaction(const SQLRequest& request, SQLJob& job)
{
    const std::uint32_t length = std::min(job.offset, job.statement.GetRecordCapacity());
    const std::vector<char> start(job.record, job.record + length);
    const std::uint32_t startOffset = job.offset;
    for (int attempt = 1;; ++attempt)
    {
        const SQLRETURN result = RunOnceInTransaction(request, job);
        if (SQL_SUCCEEDED(result) || attempt == DEADLOCK_ATTEMPTS || !IsDeadlock(job.statement.ReadDiagnostic()))
            return result;
        // The failed attempt's scratch area and call object are gone by now, so the next attempt
        // must not meet bindings that point into them.
        job.statement.ClearBindings();
        std::memcpy(job.record, start.data(), length);
        // FetchRows may have added row sizes to the offset, which the next attempt would take for
        // a longer record.
        job.offset = startOffset;
        // A pause of a random few milliseconds, longer each time, so that two victims do not meet again in step.
        thread_local std::minstd_rand jitter{std::random_device{}()};
        // The wait is 1 to 8 ms after the first attempt and 1 to 32 ms after the fourth, the last
        // one that can be followed by another.
        std::this_thread::sleep_for(std::chrono::milliseconds(jitter() % (8u * static_cast<unsigned>(attempt)) + 1));
    }
}
} // namespace

SQLRETURN cSQLCatalogue::Run(cSQLStatement& statement, std::uint32_t code, char* record, std::uint32_t& offset) const
{
    const SQLRequest* request = Find(code);
    if (!request)
        return SQL_ERROR;
    SQLJob job{statement, record, offset};
    return (request->flags & SQL_TRANSACTION) ? RunInTransaction(*request, job) : RunCalls(*request, job);
}

namespace
{
std::uint32_t EntriesToStore(const SQLEntrySet& entries, const char* record, std::uint32_t length)
{
    // The sum is made in 64 bits so that a large offset can't wrap past the check; the second test
    // keeps the subtraction below from wrapping.
    if (std::uint64_t{entries.countOffset} + SQLField{0, entries.countType}.Size() > length ||
        entries.firstEntry > length)
        return 0;
    std::int64_t declared = 0;
    switch (entries.countType)
    {
    case SQL_FIELD_I8: declared = static_cast<std::int8_t>(record[entries.countOffset]); break;
    case SQL_FIELD_U8: declared = static_cast<std::uint8_t>(record[entries.countOffset]); break;
    case SQL_FIELD_I16:
    case SQL_FIELD_U16:
    {
        std::uint16_t raw;
        // Copied rather than read through a pointer, as a packed record may hold the count at an
        // unaligned offset.
        std::memcpy(&raw, record + entries.countOffset, sizeof(raw));
        declared = entries.countType == SQL_FIELD_I16 ? std::int64_t{static_cast<std::int16_t>(raw)} : raw;
        break;
    }
    default:
    {
        std::uint32_t raw;
        std::memcpy(&raw, record + entries.countOffset, sizeof(raw));
        declared = entries.countType == SQL_FIELD_I32 ? std::int64_t{static_cast<std::int32_t>(raw)} : raw;
        break;
    }
    }
    // With a length of 100, a first entry at 8 and entries of 24 bytes, 3 fit: a declared 5
    // becomes 3, and -1 becomes 0. The entry size is not 0 here, as RunDeclared checks it first.
    const std::int64_t fit = (length - entries.firstEntry) / entries.entrySize;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(declared, 0, fit));
}

// One prepared call run per entry; the first failure ends it with its diagnostics kept.
SQLRETURN RunEntries(const SQLRequest& request, SQLJob& job, cSQLCall& call, std::uint32_t length)
{
    const std::uint32_t count = EntriesToStore(request.entries, job.record, length);
    SQLRETURN result = call.Prepare(request.callText);
    for (std::uint32_t i = 0; i < count && SQL_SUCCEEDED(result); ++i)
    {
        // The entry is set before Bind, which resolves the FromEntry fields against it.
        call.SetEntry(job.record + request.entries.firstEntry + std::size_t{i} * request.entries.entrySize);
        // The result needs no check here: after a refused binding Execute fails without running.
        call.Bind(request.params);
        result = call.Execute();
        if (SQL_SUCCEEDED(result))
            result = call.Drain(result);
    }
    // Skipped after a failure, because another call on the handle would replace the diagnostics.
    if (SQL_SUCCEEDED(result))
        SQLFreeStmt(job.statement.GetHandle(), SQL_CLOSE);
    return result;
}
} // namespace

SQLRETURN RunDeclared(const SQLRequest& request, SQLJob& job)
{
    // Taken before any row is read, while the offset still means the record's length.
    const std::uint32_t length = std::min(job.offset, job.statement.GetRecordCapacity());
    // Declared before the call object, so that the bound memory outlives it.
    std::vector<char> scratch(request.scratch.size);
    if (request.scratch.fill)
        request.scratch.fill(job.record, length, scratch.data());
    cSQLCall call(job.statement, job.record);
    call.UseScratch(scratch.data(), request.scratch.size);
    call.SetRecordLength(length);
    if (request.entries.entrySize > 0)
        return RunEntries(request, job, call, length);
    const SQLRETURN result = call.Start(request.callText, request.params, (request.flags & SQL_PREPARED) != 0);
    if (!SQL_SUCCEEDED(result))
        return result;
    if (!request.columns.empty())
    {
        // A missing row is no failure: the drain must still run to complete the outputs.
        const SQLRETURN row = call.FetchRow(request.columns, job.record);
        if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
            return row;
    }
    else if (request.rows.rowSize > 0)
    {
        const SQLRETURN fetched = call.FetchRows(request.rows, job.offset);
        if (!SQL_SUCCEEDED(fetched))
            return fetched;
    }
    return call.Drain(result);
}
