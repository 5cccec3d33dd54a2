#include "LoginSrv/SQLAccountStmt.h"

#include <cstddef>

#include "LoginSrv/LoginJobs.h"
#include "common/db/SQLBinding.h"

using namespace sqlrec;

// 8193 GP_MATRIX_CREATE: +0 i32 out
SQLRETURN cSQLAccountStmt::MatrixCreate(char* record)
{
    static constexpr SQLField kParams[] = {Out(0, i32)};
    return RunProcedure(*this, "{call GP_MATRIX_CREATE(?)}", record, kParams, true);
}

// 8194 GP_SERVER_LIST: no parameters; rows {i32 number, wtext50 name, wtext200 description, u8 status, u8 age}
// of 512 bytes after the u32 count, at most 127
SQLRETURN cSQLAccountStmt::ServerList(char* record, std::uint32_t& offset)
{
    using R = sServerListRow;
    static constexpr SQLField kColumns[] = {Col(offsetof(R, number), i32), Col(offsetof(R, name), wtext(50)),
                                            Col(offsetof(R, description), wtext(200)),
                                            Col(offsetof(R, status), u8), Col(offsetof(R, ageLimit), u8)};
    static constexpr SQLRowSet kRows =
        Rows(0, u32, sizeof(sServerListJob), sizeof(sServerListRow), kColumns, kServerListMaxRows);
    return RunProcedure(*this, "{call GP_SERVER_LIST}", record, {}, kRows, offset);
}

// 8195 GP_CHANNEL_UPDATE: +0 i32 in server; +4 i32 in channel; +8 u8 in status; +12 i32 out value
SQLRETURN cSQLAccountStmt::ChannelUpdate(char* record)
{
    using J = sChannelUpdateJob;
    static constexpr SQLField kParams[] = {In(offsetof(J, server), i32), In(offsetof(J, channel), i32),
                                           In(offsetof(J, status), u8), Out(offsetof(J, result), i32)};
    return RunProcedure(*this, "{call GP_CHANNEL_UPDATE(?, ?, ?, ?)}", record, kParams, true);
}

// 8196 GP_CONCURRENT_USER: +0 i32 in server; +4 i32 out users
SQLRETURN cSQLAccountStmt::ConcurrentUser(char* record)
{
    static constexpr SQLField kParams[] = {In(0, i32), Out(4, i32)};
    return RunProcedure(*this, "{call GP_CONCURRENT_USER(?, ?)}", record, kParams, true);
}

// 8197 GP_SERVERDOWN: +0 i32 in server; +4 i32 in channel
SQLRETURN cSQLAccountStmt::ServerDown(char* record)
{
    static constexpr SQLField kParams[] = {In(0, i32), In(4, i32)};
    return RunProcedure(*this, "{call GP_SERVERDOWN(?, ?)}", record, kParams, true);
}

// 8200 GP_MEMBER_LOGIN: +0 i32 in member; +4 i8 in level; +8 i32 in pc; +12 i32 out login; +16 i32 out last server;
// +20 i32 out last channel; +24 text100 out linked id; +125 text100 out linked password; +248 i32 out error
SQLRETURN cSQLAccountStmt::MemberLogin(char* record)
{
    using J = sMemberLoginJob;
    static constexpr SQLField kParams[] = {
        In(offsetof(J, memberIdx), i32),          In(offsetof(J, level), i8),
        In(offsetof(J, pcBang), i32),             Out(offsetof(J, loginIdx), i32),
        Out(offsetof(J, lastServer), i32),        Out(offsetof(J, lastChannel), i32),
        Out(offsetof(J, twitterId), text(100)),   Out(offsetof(J, twitterPassword), text(100)),
        Out(offsetof(J, errorCode), i32)};
    return RunProcedure(*this, "{call GP_MEMBER_LOGIN(?, ?, ?, ?, ?, ?, ?, ?, ?)}", record, kParams);
}

// 8201 GP_MEMBER_LOGOUT: +0 i32 in login; +4 i32 in member; +8 i32 out error
SQLRETURN cSQLAccountStmt::MemberLogout(char* record)
{
    static constexpr SQLField kParams[] = {In(0, i32), In(4, i32), Out(8, i32)};
    return RunProcedure(*this, "{call GP_MEMBER_LOGOUT(?, ?, ?)}", record, kParams, true);
}

// 8202 GP_LOGIN_UPDATE: +0 i32 in login
SQLRETURN cSQLAccountStmt::LoginUpdate(char* record)
{
    static constexpr SQLField kParams[] = {In(0, i32)};
    return RunProcedure(*this, "{call GP_LOGIN_UPDATE(?)}", record, kParams, true);
}

// 8203 GP_GAME_TO_GAME: +0 i32 in login; +4 i32 in server; +8 i32 in channel; +12, +16, +20 i32 in 0;
// +24 i32 out address; +28 i16 out port; +32 i32 out error
SQLRETURN cSQLAccountStmt::ComeInGame(char* record)
{
    using J = sComeInGameJob;
    static constexpr SQLField kParams[] = {
        In(offsetof(J, loginIdx), i32), In(offsetof(J, server), i32),   In(offsetof(J, channel), i32),
        In(offsetof(J, zero), i32),     In(offsetof(J, zero) + 4, i32), In(offsetof(J, zero) + 8, i32),
        Out(offsetof(J, address), i32), Out(offsetof(J, port), i16),    Out(offsetof(J, errorCode), i32)};
    return RunProcedure(*this, "{call GP_GAME_TO_GAME(?, ?, ?, ?, ?, ?, ?, ?, ?)}", record, kParams, true);
}

// GP_CAPTCHA_INSERT: +4 wtext50 in answer (NULL when empty); +108 i32 in size; +112 binary in image of that size;
// +0 i32 out result
SQLRETURN cSQLAccountStmt::CaptchaInsert(char* record)
{
    using R = sCaptchaRecord;
    static constexpr SQLField kParams[] = {In(offsetof(R, answer), wtext(50)).NullIfEmpty(),
                                           In(offsetof(R, imageSize), i32),
                                           In(offsetof(R, image), binary(8000)).SizedBy(offsetof(R, imageSize)),
                                           Out(offsetof(R, unused), i32)};
    return RunProcedure(*this, "{call GP_CAPTCHA_INSERT(?, ?, ?, ?)}", record, kParams);
}
