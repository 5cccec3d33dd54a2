/*
 * Opens an ODBC environment, a connection and a statement in that order, and runs fixed texts on
 * the statement. Open has to succeed before ExecFixed or Statement is used; LastError also works
 * without a statement.
 */
#include "LoginSrv/SQLSession.h"

#include <sqlext.h>

cSQLSession::~cSQLSession()
{
    // The reverse of the order in Open: ODBC does not free an environment that still has a
    // connection.
    mStatement.reset();
    mConnection.reset();
    if (mEnvironment.mHandle != SQL_NULL_HENV)
    {
        SQLFreeHandle(SQL_HANDLE_ENV, mEnvironment.mHandle);
        mEnvironment.mHandle = SQL_NULL_HENV;
    }
}

bool cSQLSession::Open(const std::string& dataSource, const std::string& user, const std::string& password,
                       std::string& error, std::unique_ptr<cSQLStatement> statement)
{
    // ODBC wants the version set before a connection is allocated on the environment.
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mEnvironment.mHandle) != SQL_SUCCESS ||
        SQLSetEnvAttr(mEnvironment.mHandle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
            SQL_SUCCESS)
    {
        error = "no ODBC environment";
        return false;
    }
    mConnection = std::make_unique<cSQLConnection>();
    if (!mConnection->AllocConnect(mEnvironment) ||
        !mConnection->Connect(dataSource.c_str(), user.c_str(), password.c_str()))
    {
        error = "cannot connect to " + dataSource;
        return false;
    }
    mStatement = std::move(statement);
    if (!mStatement->AllocStmt(*mConnection))
    {
        error = "no statement on " + dataSource;
        return false;
    }
    return true;
}

SQLRETURN cSQLSession::ExecFixed(const char* text)
{
    mStatement->Reset();
    const SQLRETURN result = SQLExecDirect(mStatement->GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                                           SQL_NTS);
    // Unread results would keep the statement's cursor open for the next text. After a failure
    // nothing is drained, and LastError can read the diagnostic.
    if (SQL_SUCCEEDED(result))
        mStatement->DrainResults();
    return result;
}

std::string cSQLSession::LastError() const
{
    if (!mStatement)
        return "not connected";
    const SQLDiagnostic diagnostic = mStatement->ReadDiagnostic();
    return diagnostic.present ? std::string(diagnostic.state) + " " + diagnostic.message : "no diagnostic";
}
