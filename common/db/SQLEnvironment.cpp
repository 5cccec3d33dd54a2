/*
 * Frees the environment handle; ODBC requires its connections to be freed first.
 */
#include "common/db/SQLEnvironment.h"

cSQLEnvironment::~cSQLEnvironment()
{
    if (mHandle != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, mHandle);
}
