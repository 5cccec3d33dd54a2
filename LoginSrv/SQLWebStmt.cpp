#include "LoginSrv/SQLWebStmt.h"

#include <cstddef>

#include "LoginSrv/LoginJobs.h"
#include "common/db/SQLBinding.h"

using namespace sqlrec;

// 4097 GameLogin_SessionLog_Proc: +0 text32 in id; P2 the constant 1; +33 text20 in address; +54 text4 in key;
// +59 u8 in mode-0 flag; +60 i32 out value; +64 i32 out member; +68 i8 out level; +72 i32 out age; +76 i32 out pc
SQLRETURN cSQLWebStmt::Launcher(char* record)
{
    using J = sWebLauncherJob;
    static constexpr SQLField kFirst[] = {In(offsetof(J, accountId), text(32))};
    static constexpr SQLField kKind[] = {In(0, i32)};
    static constexpr SQLField kRest[] = {
        In(offsetof(J, address), text(20)), In(offsetof(J, launcherKey), text(4)), In(offsetof(J, mode0), u8),
        Out(offsetof(J, retValue), i32),    Out(offsetof(J, memberIdx), i32),      Out(offsetof(J, level), i8),
        Out(offsetof(J, age), i32),         Out(offsetof(J, pcBang), i32)};
    std::int32_t kind = 1;
    cSQLCall call(*this, record);
    call.Bind(kFirst);
    call.Bind(kKind, reinterpret_cast<char*>(&kind), 2);
    call.Bind(kRest, nullptr, 3);
    const SQLRETURN result = call.ExecDirect("{call GameLogin_SessionLog_Proc( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )}");
    return SQL_SUCCEEDED(result) ? call.Drain(result) : result;
}

// 4098 sp_member_check: +0 i32 out member; +4 text20 in id; +25 text20 in password; +46 text4 in code;
// +72 i8 out level; +73 u8 in mode-0 flag; +76 i32 out error
SQLRETURN cSQLWebStmt::LoginCode(char* record)
{
    using J = sWebLoginJob;
    static constexpr SQLField kParams[] = {
        Out(offsetof(J, memberIdx), i32), In(offsetof(J, accountId), text(20)), In(offsetof(J, password), text(20)),
        In(offsetof(J, code), text(4)),   Out(offsetof(J, level), i8),          In(offsetof(J, mode0), u8),
        Out(offsetof(J, errorCode), i32)};
    return RunProcedure(*this, "{call sp_member_check(?, ?, ?, ?, ?, ?, ?)}", record, kParams);
}

// 4099 sp_member_login_ver2: +0 i32 out member; +4 text20 in id; +25 text20 in password; +46 text4 in code;
// +51 text20 in address; +72 i8 out level; +73 u8 in mode-0 flag; +76 i32 out error; +80 i32 out age; +84 i32 out pc
SQLRETURN cSQLWebStmt::Login(char* record)
{
    using J = sWebLoginJob;
    static constexpr SQLField kParams[] = {
        Out(offsetof(J, memberIdx), i32), In(offsetof(J, accountId), text(20)), In(offsetof(J, password), text(20)),
        In(offsetof(J, code), text(4)),   In(offsetof(J, address), text(20)),   Out(offsetof(J, level), i8),
        In(offsetof(J, mode0), u8),       Out(offsetof(J, errorCode), i32),     Out(offsetof(J, age), i32),
        Out(offsetof(J, pcBang), i32)};
    return RunProcedure(*this, "{call sp_member_login_ver2(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}", record, kParams);
}

// 4100 TP_SMS_insert: +0 text31 in the text
SQLRETURN cSQLWebStmt::Sms(char* record)
{
    static constexpr SQLField kParams[] = {In(0, text(31))};
    return RunProcedure(*this, "{call TP_SMS_insert(?)}", record, kParams);
}
