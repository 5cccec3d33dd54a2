#pragma once
// The web member database's calls of the login server: one handler per procedure, on the job's record.
#include <sql.h>

#include "common/db/SQLStatement.h"

class cSQLWebStmt : public cSQLStatement
{
public:
    SQLRETURN Launcher(char* record);   // 4097 GameLogin_SessionLog_Proc
    SQLRETURN LoginCode(char* record);  // 4098 sp_member_check
    SQLRETURN Login(char* record);      // 4099 sp_member_login_ver2
    SQLRETURN Sms(char* record);        // 4100 TP_SMS_insert
};
