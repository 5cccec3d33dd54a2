/*
 * Opens, closes and probes one ODBC connection and the statement allocated on it. Connect yields
 * both handles or neither: a failure at any step ends in the state Disconnect leaves, so
 * IsConnected can judge by the statement alone. The autocommit and commit calls need a connection
 * made first.
 */
#include "LogDemon/SQLLogConnection.h"

namespace
{
bool Succeeded(SQLRETURN ret) { return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO; }

SQLCHAR* Text(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }
} // namespace

bool cSQLLogConnection::Connect(const std::string& dataSource, const std::string& user, const std::string& password)
{
    Disconnect();
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, mEnvironment, &mConnection)))
    {
        mConnection = SQL_NULL_HDBC;
        return false;
    }
    // Has to precede SQLConnect, since the login timeout governs the connect attempt itself.
    SQLSetConnectAttr(mConnection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{LOGIN_TIMEOUT_S}), 0);
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLConnect(mConnection, Text(dataSource), SQL_NTS, Text(user), SQL_NTS, Text(password), SQL_NTS)) ||
        !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, mConnection, &statement)))
    {
        Disconnect();
        return false;
    }
    mStatement.SetHandle(statement);
    return true;
}

void cSQLLogConnection::Disconnect()
{
    // The statement goes first: SQLDisconnect frees the statements of its connection, which would
    // leave this handle stale.
    if (mStatement.GetHandle() != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, mStatement.GetHandle());
    mStatement.SetHandle(SQL_NULL_HSTMT);
    if (mConnection != SQL_NULL_HDBC)
    {
        SQLDisconnect(mConnection);
        SQLFreeHandle(SQL_HANDLE_DBC, mConnection);
    }
    mConnection = SQL_NULL_HDBC;
}

bool cSQLLogConnection::IsDead() const
{
    if (mConnection == SQL_NULL_HDBC)
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    // A driver that cannot answer the query gives false here, so only a definite SQL_CD_TRUE
    // counts as dead.
    return Succeeded(SQLGetConnectAttr(mConnection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

bool cSQLLogConnection::SetAutoCommit(bool on)
{
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return Succeeded(SQLSetConnectAttr(mConnection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0));
}

bool cSQLLogConnection::Commit()
{
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, mConnection, SQL_COMMIT));
}
