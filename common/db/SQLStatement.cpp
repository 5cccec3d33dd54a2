#include "common/db/SQLStatement.h"

#include <sqlext.h>

#include <cstring>

#include "common/db/SQLConnection.h"

bool IsDeadlock(const SQLDiagnostic& diagnostic)
{
    return diagnostic.present && std::strcmp(diagnostic.state, "40001") == 0;
}

bool IsConnectionLost(const SQLDiagnostic& diagnostic)
{
    if (!diagnostic.present)
        return false;
    if (std::strncmp(diagnostic.state, "08", 2) == 0)
        return true;
    switch (diagnostic.nativeError)
    {
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055: // lost connection at reading
    case 4031: // disconnected by the server because of inactivity
        return true;
    default:
        return false;
    }
}

cSQLStatement::~cSQLStatement()
{
    FreeStmt();
}

bool cSQLStatement::AllocStmt(SQLHDBC connection)
{
    mConnection = connection;
    return SQLAllocHandle(SQL_HANDLE_STMT, connection, &mHandle) == SQL_SUCCESS;
}

bool cSQLStatement::AllocStmt(const cSQLConnection& connection)
{
    return AllocStmt(connection.GetHandle());
}

void cSQLStatement::FreeStmt()
{
    if (mHandle == SQL_NULL_HSTMT)
        return;
    SQLFreeHandle(SQL_HANDLE_STMT, mHandle);
    mHandle = SQL_NULL_HSTMT;
    mConnection = SQL_NULL_HDBC;
}

bool cSQLStatement::IsSequenceError()
{
    const SQLDiagnostic diagnostic = ReadDiagnostic();
    return diagnostic.present && std::strcmp(diagnostic.state, "HY010") == 0;
}

SQLRETURN cSQLStatement::Echo(const char* text)
{
    SQLLEN indicator = SQL_NTS;
    SQLBindParameter(mHandle, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::strlen(text), 0,
                     const_cast<char*>(text), 0, &indicator);
    const SQLRETURN result = SQLExecDirect(mHandle, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT ?")), SQL_NTS);
    if (!SQL_SUCCEEDED(result))
        return result;
    if (SQL_SUCCEEDED(SQLFetch(mHandle)))
    {
        char echoed[260];
        SQLLEN length = 0;
        SQLGetData(mHandle, 1, SQL_C_CHAR, echoed, sizeof(echoed), &length);
    }
    DrainResults();
    SQLFreeStmt(mHandle, SQL_RESET_PARAMS);
    return result;
}

SQLDiagnostic cSQLStatement::ReadDiagnostic() const
{
    SQLDiagnostic diagnostic;
    SQLSMALLINT length = 0;
    const SQLRETURN result = SQLGetDiagRec(SQL_HANDLE_STMT, mHandle, 1, reinterpret_cast<SQLCHAR*>(diagnostic.state),
                                           &diagnostic.nativeError, reinterpret_cast<SQLCHAR*>(diagnostic.message),
                                           sizeof(diagnostic.message), &length);
    // The driver leaves an empty "00000" record behind successful calls: no diagnostic at all.
    diagnostic.present = SQL_SUCCEEDED(result) && std::strcmp(diagnostic.state, "00000") != 0;
    if (!diagnostic.present)
        diagnostic = SQLDiagnostic{};
    else
        SQLGetDiagField(SQL_HANDLE_STMT, mHandle, 1, SQL_DIAG_ROW_NUMBER, &diagnostic.rowNumber, 0, nullptr);
    return diagnostic;
}

void cSQLStatement::ClearBindings()
{
    // A call that failed while its data at execution was sent is still open: nothing else is accepted before
    // it is cancelled.
    SQLCancel(mHandle);
    SQLFreeStmt(mHandle, SQL_CLOSE);
    SQLFreeStmt(mHandle, SQL_RESET_PARAMS);
    SQLFreeStmt(mHandle, SQL_UNBIND);
}

void cSQLStatement::Reset()
{
    ClearBindings();
    mRowsStopped = false;
    mRowsRead = 0;
    mExecuted = false;
}

SQLRETURN cSQLStatement::DrainResults()
{
    for (;;)
    {
        const SQLRETURN next = SQLMoreResults(mHandle);
        if (next == SQL_SUCCESS || next == SQL_SUCCESS_WITH_INFO)
            continue;
        // After an error the cursor stays as it is, so that the error's diagnostics can still be read; the
        // caller drains again after reading them.
        if (next != SQL_NO_DATA)
            return next;
        break;
    }
    SQLFreeStmt(mHandle, SQL_CLOSE);
    return SQL_SUCCESS;
}
