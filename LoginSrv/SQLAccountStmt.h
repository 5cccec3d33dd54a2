#pragma once
// The member database's calls of the login server: one handler per procedure, on the job's record.
#include <sql.h>

#include "common/db/SQLStatement.h"

class cSQLAccountStmt : public cSQLStatement
{
public:
    SQLRETURN MatrixCreate(char* record);             // 8193 GP_MATRIX_CREATE
    SQLRETURN ServerList(char* record, std::uint32_t& offset); // 8194 GP_SERVER_LIST
    SQLRETURN ChannelUpdate(char* record);            // 8195 GP_CHANNEL_UPDATE
    SQLRETURN ConcurrentUser(char* record);           // 8196 GP_CONCURRENT_USER
    SQLRETURN ServerDown(char* record);               // 8197 GP_SERVERDOWN
    SQLRETURN MemberLogin(char* record);              // 8200 GP_MEMBER_LOGIN
    SQLRETURN MemberLogout(char* record);             // 8201 GP_MEMBER_LOGOUT
    SQLRETURN LoginUpdate(char* record);              // 8202 GP_LOGIN_UPDATE
    SQLRETURN ComeInGame(char* record);               // 8203 GP_GAME_TO_GAME
    SQLRETURN CaptchaInsert(char* record);            // GP_CAPTCHA_INSERT of "/INSERT"
};
