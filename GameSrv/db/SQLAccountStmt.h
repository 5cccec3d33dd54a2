#pragma once
// The member database's statement of the world server. The requests are declarations of the member catalogue
// (SQLAccountRequests.cpp); the two of more than one call are handlers here, named after their procedure.
#include "common/db/SQLCatalogue.h"
#include "common/db/SQLStatement.h"

class cSQLAccountStmt : public cSQLStatement
{
public:
    // 0x100A: the trial update, then the captcha select.
    static SQLRETURN TrialCaptchaSelect(const SQLRequest& request, SQLJob& job);
    // 0x1010: the login-limit count, then (flag set) the login-limit time.
    static SQLRETURN MemberLoginLimitCount(const SQLRequest& request, SQLJob& job);
};
