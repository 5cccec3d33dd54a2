#pragma once
// The web member database's calls of the login server: one handler per procedure, on the job's record.
#include <sql.h>

#include <span>
#include <string>

#include "common/db/SQLBinding.h"
#include "common/db/SQLStatement.h"

class cSQLWebStmt : public cSQLStatement
{
public:
    SQLRETURN Launcher(char* record);   // 4097 GameLogin_SessionLog_Proc
    SQLRETURN LoginCode(char* record);  // 4098 sp_member_check
    SQLRETURN Login(char* record);      // 4099 sp_member_login_ver2
    SQLRETURN Sms(char* record);        // 4100 TP_SMS_insert

private:
    // The stored text the account's password matched (checked here; the password never goes to the database),
    // stored anew with today's parameters first when it was stale; empty when there is no match.
    SQLRETURN MatchedText(const char* accountId, const char* password, std::string& matched);
    // sp_member_check and sp_member_login_ver2: the record's fields, with the matched text in place of the
    // password.
    SQLRETURN PasswordCall(char* record, const char* callText, std::span<const SQLField> first,
                           std::span<const SQLField> rest);
};
