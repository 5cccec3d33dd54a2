#pragma once
// Owner of one ODBC statement handle. Request statements of each program derive from it and add one
// non-virtual handler per stored procedure, written in the record notation of SQLBinding.h.
#include <sql.h>

#include <cstdint>
#include <string>

class cSQLConnection;

// The first diagnostic record of a handle.
struct SQLDiagnostic
{
    bool present = false;
    char state[6] = {};
    SQLINTEGER nativeError = 0;
    char message[512] = {};
    SQLLEN rowNumber = 0;
};

// The one test of every pool for a connection that is gone: SQLSTATE class 08 (connection exception) and the
// client library's lost-server codes, which the driver reports under a general state.
bool IsConnectionLost(const SQLDiagnostic& diagnostic);
// A transaction the database rolled back as a deadlock's victim (SQLSTATE 40001, serialization failure).
bool IsDeadlock(const SQLDiagnostic& diagnostic);

class cSQLStatement
{
public:
    cSQLStatement() = default;
    // Frees the statement (SQL_DROP) when set.
    virtual ~cSQLStatement();
    cSQLStatement(const cSQLStatement&) = delete;
    cSQLStatement& operator=(const cSQLStatement&) = delete;

    // True only when the allocation returns SQL_SUCCESS.
    virtual bool AllocStmt(SQLHDBC connection);
    virtual bool AllocStmt(const cSQLConnection& connection);
    virtual void FreeStmt();
    // The first diagnostic record is a function sequence error (HY010).
    virtual bool IsSequenceError();
    // Round trip "SELECT ?" with the text; answers the execute's result.
    virtual SQLRETURN Echo(const char* text);

    SQLHSTMT GetHandle() const { return mHandle; }
    // The connection the statement was allocated on (a transaction is begun and ended there).
    SQLHDBC GetConnectionHandle() const { return mConnection; }
    SQLDiagnostic ReadDiagnostic() const;

    // Ends a call left open (cancelled), closes an open cursor and forgets the bindings of the previous request;
    // the handle stays allocated. Its diagnostics are gone afterwards.
    void Reset();
    // Between two calls of one request: closes the cursor and forgets the bindings, keeping the request's marks.
    void ClearBindings();

    // Capacity of the request buffer that the handlers write rows into, set by the worker before each request.
    void SetRecordCapacity(std::uint32_t capacity) { mRecordCapacity = capacity; }
    std::uint32_t GetRecordCapacity() const { return mRecordCapacity; }
    // A handler left rows unread because the next one would not have fitted: rowCount rows were read.
    void SetRowsStopped(std::uint32_t rowCount)
    {
        mRowsStopped = true;
        mRowsRead = rowCount;
    }
    bool RowsStopped() const { return mRowsStopped; }
    std::uint32_t GetRowsRead() const { return mRowsRead; }
    // Whether the current request has run a call successfully (a lost connection before that can be retried).
    void SetExecuted() { mExecuted = true; }
    // The calls that ran left nothing behind (their transaction was rolled back or never committed): a request
    // whose connection is lost may then run again from its start.
    void ClearExecuted() { mExecuted = false; }
    bool WasExecuted() const { return mExecuted; }
    // Discards what is left of the results and closes the cursor: SQL_SUCCESS, or the error a result set raised
    // (its diagnostics still readable; drain again after reading them).
    SQLRETURN DrainResults();

private:
    SQLHSTMT mHandle = SQL_NULL_HSTMT;
    SQLHDBC mConnection = SQL_NULL_HDBC;
    std::uint32_t mRecordCapacity = 0;
    bool mRowsStopped = false;
    std::uint32_t mRowsRead = 0;
    bool mExecuted = false;
};
