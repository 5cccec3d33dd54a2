#pragma once
// One ODBC connection outside the pools, for one-shot work: the captcha upload, the operator's account tool and
// the database tests. Owns its environment, connection and statement.
#include <sql.h>

#include <memory>
#include <string>

#include "common/db/SQLConnection.h"
#include "common/db/SQLEnvironment.h"
#include "common/db/SQLStatement.h"

class cSQLSession
{
public:
    cSQLSession() = default;
    ~cSQLSession();
    cSQLSession(const cSQLSession&) = delete;
    cSQLSession& operator=(const cSQLSession&) = delete;

    // ODBC 3 environment, connection to the data source, and the statement (a request statement class when its
    // handlers are to run here); false (with the reason) on any failure.
    bool Open(const std::string& dataSource, const std::string& user, const std::string& password, std::string& error,
              std::unique_ptr<cSQLStatement> statement = std::make_unique<cSQLStatement>());
    // A fixed statement text (never built from input) executed directly; its result.
    SQLRETURN ExecFixed(const char* text);

    // The statement given to Open; SetRecordCapacity is the caller's.
    cSQLStatement& Statement() { return *mStatement; }
    std::string LastError() const;

private:
    cSQLEnvironment mEnvironment;
    std::unique_ptr<cSQLConnection> mConnection;
    std::unique_ptr<cSQLStatement> mStatement;
};
