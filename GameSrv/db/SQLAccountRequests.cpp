/*
 * Describes the world server's member-database requests as catalogue entries and runs the two that
 * take more than one procedure call. An entry binds fields of the job's record to a procedure's
 * parameters and columns, so input and answer travel in the same record. The two handlers get
 * their own entry as `request` and take one call's text and fields from it, while the other call
 * is spelled out in the handler. Both calls of a handler share the job's statement, so its
 * bindings have to be cleared between them.
 */
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLCodes.h"

// Two calls on one record: the update writes `result`, then the select adds the captcha's answer
// and image. Only the return codes decide whether the select runs; the value the update leaves in
// `result` is not looked at here. If the update fails, its return code goes back and the captcha
// fields are not fetched.
SQLRETURN cSQLAccountStmt::TrialCaptchaSelect(const SQLRequest& request, SQLJob& job)
{
    using R = sTrialCaptchaSelectRecord;
    // The trial update's second parameter is the constant 180, an in-out value whose answer is dropped.
    static const std::string kUpdate = SQLCallText("GP_MEMBER_TRIAL_UPDATE", 3);
    // Not static: the procedure writes its answer into this variable, so each run needs its own,
    // starting again at 180.
    std::int32_t seconds = 180;
    {
        // The block ends the update's call object before the statement is used for the select.
        cSQLCall update(job.statement, job.record);
        update.Bind(SQL_FIELDS(SQL_IN(R, trialIdx)));
        // This parameter lives outside the record: offset 0 from the address of `seconds`, bound
        // as number 2. The next line goes on with number 3, back among the record's fields.
        update.Bind(SQL_FIELDS(::sqlrec::InOut(0, ::sqlrec::i32)), reinterpret_cast<char*>(&seconds), 2);
        update.Bind(SQL_FIELDS(SQL_INOUT(R, result)), nullptr, 3);
        SQLRETURN result = update.Prepare(kUpdate.c_str());
        if (SQL_SUCCEEDED(result))
            result = update.Execute();
        if (!SQL_SUCCEEDED(result))
            return result;
        // ODBC may deliver output parameters only when the results are used up, so the call is
        // drained before `result` can count as answered.
        const SQLRETURN drained = update.Drain(result);
        if (!SQL_SUCCEEDED(drained))
            return drained;
    }
    // The statement still points at three parameters, one of them the local `seconds` whose block
    // has ended. The select has a single parameter and must not inherit them.
    job.statement.ClearBindings();
    return RunProcedureRow(job.statement, request.callText, job.record, request.params, request.columns);
}

// With `flag` 0 this is one call and the count's answer stands. With `flag` 1 a count that
// succeeded is followed by the time call, whose return code then becomes the request's.
SQLRETURN cSQLAccountStmt::MemberLoginLimitCount(const SQLRequest& request, SQLJob& job)
{
    using R = sMemberLoginLimitRecord;
    const SQLRETURN counted = RunProcedure(job.statement, request.callText, job.record, request.params, true);
    if (!SQL_SUCCEEDED(counted) || job.record[offsetof(R, flag)] == 0)
        return counted;
    static const std::string kTime = SQLCallText("GP_MEMBER_LOGIN_LIMIT_TIME", 2);
    job.statement.ClearBindings();
    // `result` is in-out in both calls: what the count wrote goes in as the time call's input and
    // is overwritten by its answer.
    return RunProcedure(job.statement, kTime.c_str(), job.record,
                        SQL_FIELDS(SQL_IN(R, memberIdx), SQL_INOUT(R, result)));
}

// The catalogue is built on the first call and lives until the program ends, so a pool may keep
// referring to it. C++ makes that first construction happen once even if several threads arrive
// together.
const cSQLCatalogue& AccountRequests()
{
    using Check = sChannelCheckRecord;
    using Member = sMemberCheckRecord;
    using Logout = sMemberLogoutRecord;
    using Move = sGameToGameRecord;
    using Twitter = sMemberTwitterRecord;
    using Trial = sTrialCaptchaSelectRecord;
    using Reload = sCaptchaReloadRecord;
    using TrialSelect = sMemberTrialSelectRecord;
    using TrialCheck = sMemberTrialCheckRecord;
    using TrialUpdate = sMemberTrialUpdateRecord;
    using Reject = sMemberTrialRejectRecord;
    using Limit = sMemberLoginLimitRecord;
    // The fields of an entry stand in the order of the procedure's parameters, so moving one sends
    // its value to another parameter. The two captcha selects name the same procedure but differ
    // in record and handler: only the first runs the trial update beforehand.
    static const cSQLCatalogue catalogue{
        {SQL_GAME_PROCESS_SERVERDOWN, "GP_SERVERDOWN",
         SQL_FIELDS(SQL_IN(sServerDownRecord, serverNo), SQL_IN(sServerDownRecord, channelNo)), SQL_PREPARED},
        // The address is always passed as text, never as NULL.
        {SQL_GAME_PROCESS_CHANNEL_CHECK, "GP_CHANNEL_CHECK",
         SQL_FIELDS(SQL_IN(Check, serverNo), SQL_OUT(Check, channelName), SQL_OUT(Check, description),
                    SQL_INOUT(Check, channelNo), SQL_IN(Check, address), SQL_IN(Check, addressNumber),
                    SQL_IN(Check, port), SQL_OUT(Check, result)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_CHECK, "GP_MEMBER_CHECK",
         SQL_FIELDS(SQL_IN(Member, loginIdx), SQL_IN(Member, memberIdx), SQL_IN(Member, serverNo),
                    SQL_IN(Member, channelNo), SQL_OUT(Member, lastChannel), SQL_OUT(Member, characterIdx),
                    SQL_OUT(Member, moveFlag), SQL_OUT(Member, slevel), SQL_OUT(Member, pc), SQL_OUT(Member, result)),
         // One transaction: a deadlock's victim runs again rather than refusing the connection.
         SQL_PREPARED | SQL_TRANSACTION},
        {SQL_GAME_PROCESS_MEMBER_LOGOUT, "GP_MEMBER_LOGOUT",
         SQL_FIELDS(SQL_IN(Logout, loginIdx), SQL_IN(Logout, memberIdx), SQL_OUT(Logout, result)), SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_OUT, "GP_MEMBER_OUT",
         SQL_FIELDS(SQL_IN(Logout, loginIdx), SQL_IN(Logout, memberIdx)), SQL_PREPARED},
        {SQL_GAME_PROCESS_LOGIN_UPDATE, "GP_LOGIN_UPDATE", SQL_FIELDS(SQL_IN(sLoginUpdateRecord, loginIdx)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_GAME_TO_GAME, "GP_GAME_TO_GAME",
         SQL_FIELDS(SQL_IN(Move, loginIdx), SQL_IN(Move, serverNo), SQL_IN(Move, channelNo),
                    SQL_IN(Move, fromChannel), SQL_IN(Move, characterIdx), SQL_IN(Move, flag), SQL_OUT(Move, address),
                    SQL_OUT(Move, port), SQL_OUT(Move, result)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_TWITTER, "GP_MEMBER_TWITTER",
         SQL_FIELDS(SQL_IN(Twitter, memberIdx), SQL_IN(Twitter, userId).NullIfEmpty(),
                    SQL_IN(Twitter, password).NullIfEmpty()),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_CAPTCHA_OFFSET, "GP_CAPTCHA_OFFSET", SQL_FIELDS(SQL_OUT(sCaptchaOffsetRecord, maximum)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, "GP_CAPTCHA_SELECT", SQL_FIELDS(SQL_IN(Trial, captchaNo)), 0, {},
         SQL_FIELDS(SQL_COL(Trial, answer), SQL_COL(Trial, imageSize), SQL_COL(Trial, image)),
         cSQLAccountStmt::TrialCaptchaSelect},
        {SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, "GP_CAPTCHA_SELECT", SQL_FIELDS(SQL_IN(Reload, captchaNo)), 0, {},
         SQL_FIELDS(SQL_COL(Reload, answer), SQL_COL(Reload, imageSize), SQL_COL(Reload, image))},
        {SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT, "GP_MEMBER_TRIAL_SELECT",
         SQL_FIELDS(SQL_IN(TrialSelect, memberIdx), SQL_INOUT(TrialSelect, cooldown),
                    SQL_INOUT(TrialSelect, protection)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, "GP_MEMBER_TRIAL_CHECK",
         SQL_FIELDS(SQL_IN(TrialCheck, memberIdx), SQL_OUT(TrialCheck, value), SQL_OUT(TrialCheck, result)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, "GP_MEMBER_TRIAL_UPDATE",
         SQL_FIELDS(SQL_IN(TrialUpdate, memberIdx), SQL_INOUT(TrialUpdate, seconds), SQL_INOUT(TrialUpdate, result)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, "GP_MEMBER_TRIAL_REJECT_UPDATE",
         SQL_FIELDS(SQL_IN(Reject, memberIdx), SQL_IN(Reject, seconds), SQL_INOUT(Reject, result)), SQL_PREPARED},
        {SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, "GP_MEMBER_LOGIN_LIMIT_COUNT",
         SQL_FIELDS(SQL_IN(Limit, memberIdx), SQL_IN(Limit, flag), SQL_INOUT(Limit, result)), SQL_PREPARED, {}, {},
         cSQLAccountStmt::MemberLoginLimitCount},
    };
    return catalogue;
}
