/*
 * Describes as data how each member database job becomes a procedure call: the job code, the
 * procedure's name, and the fields of the job's record that are sent or filled in. The same record
 * therefore carries the request in and the answer back. cSQLAccount hands this table to its pool.
 */
#include "LoginSrv/SQLAccountStmt.h"

#include "LoginSrv/LoginJobs.h"

// The table is built on the first call and lives until the process ends, so the returned reference
// stays valid; C++ makes that first initialisation happen once even when threads race for it.
const cSQLCatalogue& LoginAccountRequests()
{
    using J = sServerListJob;
    using R = sServerListRow;
    using C = sCaptchaRecord;
    // The order of the fields is the order of the procedure's parameters, so moving one changes
    // the call: GP_MEMBER_LOGIN takes three inputs first and then fills six outputs. Fields are
    // located by their place in the job's record, which means an entry must name the record type
    // its job really carries. The server list differs: its rows are written behind the record,
    // starting at sizeof(J), and stop at kServerListMaxRows.
    static const cSQLCatalogue catalogue{
        {SQL_SERVER_PROC_MATRIX_CREATE, "GP_MATRIX_CREATE", SQL_FIELDS(SQL_OUT(sMatrixJob, result)), SQL_PREPARED},
        // Rows of 512 bytes after the count, at most what the job's context holds.
        {SQL_SERVER_PROC_SERVER_LIST, "GP_SERVER_LIST", {}, 0,
         SQL_ROWS(J, count, sizeof(J), R,
                  SQL_FIELDS(SQL_COL(R, number), SQL_COL(R, name), SQL_COL(R, description), SQL_COL(R, status),
                             SQL_COL(R, ageLimit)),
                  kServerListMaxRows)},
        {SQL_SERVER_PROC_CHANNEL_UPDATE, "GP_CHANNEL_UPDATE",
         SQL_FIELDS(SQL_IN(sChannelUpdateJob, server), SQL_IN(sChannelUpdateJob, channel),
                    SQL_IN(sChannelUpdateJob, status), SQL_OUT(sChannelUpdateJob, result)),
         SQL_PREPARED},
        {SQL_SERVER_PROC_CONCURRENT_USER, "GP_CONCURRENT_USER",
         SQL_FIELDS(SQL_IN(sConcurrentUserJob, server), SQL_OUT(sConcurrentUserJob, users)), SQL_PREPARED},
        {SQL_SERVER_PROC_SERVER_DOWN, "GP_SERVERDOWN",
         SQL_FIELDS(SQL_IN(sServerDownJob, server), SQL_IN(sServerDownJob, channel)), SQL_PREPARED},
        {SQL_CLIENT_PROC_MEMBER_LOGIN, "GP_MEMBER_LOGIN",
         SQL_FIELDS(SQL_IN(sMemberLoginJob, memberIdx), SQL_IN(sMemberLoginJob, level),
                    SQL_IN(sMemberLoginJob, pcBang), SQL_OUT(sMemberLoginJob, loginIdx),
                    SQL_OUT(sMemberLoginJob, lastServer), SQL_OUT(sMemberLoginJob, lastChannel),
                    SQL_OUT(sMemberLoginJob, twitterId), SQL_OUT(sMemberLoginJob, twitterPassword),
                    SQL_OUT(sMemberLoginJob, errorCode))},
        {SQL_CLIENT_PROC_MEMBER_LOGOUT, "GP_MEMBER_LOGOUT",
         SQL_FIELDS(SQL_IN(sMemberLogoutJob, loginIdx), SQL_IN(sMemberLogoutJob, memberIdx),
                    SQL_OUT(sMemberLogoutJob, errorCode)),
         SQL_PREPARED},
        {SQL_CLIENT_PROC_LOGIN_UPDATE, "GP_LOGIN_UPDATE", SQL_FIELDS(SQL_IN(sLoginUpdateJob, loginIdx)), SQL_PREPARED},
        {SQL_CLIENT_PROC_COMEIN_GAME, "GP_GAME_TO_GAME",
         SQL_FIELDS(SQL_IN(sComeInGameJob, loginIdx), SQL_IN(sComeInGameJob, server),
                    SQL_IN(sComeInGameJob, channel), SQL_IN(sComeInGameJob, zero[0]),
                    SQL_IN(sComeInGameJob, zero[1]), SQL_IN(sComeInGameJob, zero[2]),
                    SQL_OUT(sComeInGameJob, address), SQL_OUT(sComeInGameJob, port),
                    SQL_OUT(sComeInGameJob, errorCode)),
         SQL_PREPARED},
        // The answer goes as NULL when empty; the image is sent with the byte count at imageSize.
        {SQL_SERVER_PROC_CAPTCHA_INSERT, "GP_CAPTCHA_INSERT",
         SQL_FIELDS(SQL_IN(C, answer).NullIfEmpty(), SQL_IN(C, imageSize),
                    SQL_IN(C, image).SizedBy(offsetof(C, imageSize)), SQL_OUT(C, unused))},
    };
    return catalogue;
}
