// The member database's answers of the anti-macro trial: the accuser's check, the picture for the accused and its
// reloads, the trial state loaded at the world entry, the verdict's wait and immunity, and the login limit that
// ends a failed accused's session.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/PlayerTrial.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// These three values must stay equal to TRIAL_OK, TRIAL_REFUSED and TRIAL_WAIT in PlayerTrial.cpp:
// SendTrialReqResult compares the code with its own enumeration to fill in the time left and to
// decide whether the reservation goes.
constexpr std::uint32_t CODE_POSTED = 0;
constexpr std::uint32_t CODE_REFUSED = 1;
constexpr std::uint32_t CODE_WAIT = 3;
// The check's own result for an accuser who must still wait. It is a database value, not a client
// code: TrialChecked turns this 2 into CODE_WAIT, 3.
constexpr std::int32_t CHECK_WAIT = 2;
// Seconds the accuser waits after a picture request was answered. A right answer from the accused
// later replaces it with the longer wait stored by the trial update.
constexpr std::int32_t PICTURE_WAIT_S = 180;

// Views the request buffer as the record that was posted with it. The reference points into the
// context and does not outlive it, and the record type must match the request code in iParam,
// which nothing here verifies; only the size is checked, at compile time.
template <class Record>
const Record& RecordOf(const PerIoContext& context)
{
    static_assert(sizeof(Record) <= SQL_REQUEST_BUFFER);
    return *reinterpret_cast<const Record*>(context.buffer);
}

// Null when the object manager does not exist or does not find the character. A database answer
// arrives later than its request, so each caller has to expect that the character has left the
// world.
cPlayer* PlayerOf(std::uint32_t characterIdx)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}

// The picture's answer from the record's bytes at `at`: the stored code, up to its terminator.
void ReadAnswer(const char* at, char16_t (&answer)[TRIAL_ANSWER_UNITS + 1])
{
    // Copies all five units, whatever they hold; whether the fifth is really a terminator is
    // tested by UsablePicture. Copying bytes also avoids reading the record's text through a
    // possibly unaligned pointer.
    std::memcpy(answer, at, sizeof(answer));
}

// A picture the accused can answer: some bytes, none past the slot, and an answer of exactly four characters.
bool UsablePicture(std::uint16_t size, const char16_t (&answer)[TRIAL_ANSWER_UNITS + 1])
{
    // A zero among the first four units means a shorter answer, which TrialAnswer could never
    // accept because it demands exactly four characters.
    for (std::size_t i = 0; i < TRIAL_ANSWER_UNITS; ++i)
        if (answer[i] == 0)
            return false;
    return size > 0 && size <= CAPTCHA_IMAGE_BYTES && answer[TRIAL_ANSWER_UNITS] == 0;
}

// 0x100D: the accuser may go on; the picture is asked for through his connection.
void TrialChecked(cGameProcess& game, PerSocketContext* connection, clientInfo& session, const PerIoContext& context)
{
    // Runs on the accuser's connection, so session is his, while the accused is known only by the
    // index in the record. The accused is already reserved by TrialCheck at this point, so each
    // path must either post the picture request or lead to the release of the reservation.
    const auto& record = RecordOf<sMemberTrialCheckRecord>(context);
    cPlayer* accuser = PlayerOf(session.characterIdx);
    cPlayer* suspect = PlayerOf(static_cast<std::uint32_t>(record.suspectIdx));
    std::uint32_t code = CODE_REFUSED;
    // A check the database could not run is refused too, so that the reservation does not outlast it.
    if (context.requestResult == 0 && record.result == 0 && suspect)
    {
        // trialIdx carries the accuser's member index, not his character index. It comes back with
        // the picture and is stored as the trial's accuser, through which the outcome message and
        // his later wait find him.
        sTrialCaptchaSelectRecord select{};
        select.captchaNo = game.GetCaptchaOffset();
        select.trialIdx = static_cast<std::int32_t>(session.memberIdx);
        select.autoIdx = record.suspectIdx;
        if (game.PostRequest(connection, SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, &select, sizeof(select),
                             COMMONDB_TRIAL))
            code = CODE_POSTED;
    }
    else if (context.requestResult == 0 && record.result == CHECK_WAIT)
        code = CODE_WAIT;
    // With the accuser present, SendTrialReqResult both answers him and drops his reservation on a
    // refusal. If he has left, nobody needs an answer, but the accused must still be freed, unless
    // a trial is already running for him.
    if (accuser)
        accuser->Trial().SendTrialReqResult(connection, code, suspect);
    else if (code != CODE_POSTED && suspect && !suspect->Trial().IsTrialRunning())
        suspect->Trial().TrialRelease();
}

// 0x100A: the picture goes to the accused, whose trial runs from now.
void PictureSelected(cGameProcess& game, clientInfo& session, const PerIoContext& context)
{
    const auto& record = RecordOf<sTrialCaptchaSelectRecord>(context);
    // Done before the outcome is examined, so a failed or unusable picture moves the offset on as
    // well and the next request does not ask with the same one.
    game.NextCaptchaOffset();
    cPlayer* suspect = PlayerOf(static_cast<std::uint32_t>(record.autoIdx));
    // Size and answer are copied out first because both are validated before any picture byte is
    // copied: the size later sets the length of the copy from record.image.
    const std::uint16_t size = record.imageSize;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
    ReadAnswer(context.buffer + offsetof(sTrialCaptchaSelectRecord, answer), answer);
    bool shown = false;
    // The order matters: a failed request says nothing reliable about the picture, so its result
    // is tested first, then the picture itself, and only then whether the accused is still in the
    // world.
    if (context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, heroIdx=%d, trialIdx=%d, autoIdx=%d, "
                               "retval=%d",
                               session.characterIdx, record.trialIdx, record.autoIdx, record.result);
    else if (!UsablePicture(size, answer))
        cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, heroIdx=%d, trialIdx=%d, autoIdx=%d, "
                               "offset=%d,size=%d,retval=%d",
                               session.characterIdx, record.trialIdx, record.autoIdx, record.captchaNo, size,
                               record.result);
    else if (suspect)
    {
        // The header and the picture go out as one block, so a picture of 3000 bytes makes a
        // message of sizeof(MsgTrialPicture) + 3000 bytes.
        std::vector<char> message(sizeof(MsgTrialPicture) + size);
        const MsgTrialPicture head{{NM_PLAYER, NM_PLAYER_TRIAL_PICTURE}, size};
        std::memcpy(message.data(), &head, sizeof(head));
        std::memcpy(message.data() + sizeof(head), record.image, size);
        game.SendData(suspect->GetConnectionKey(), message.data(), static_cast<std::uint32_t>(message.size()));
        // From here the reservation is a running trial with its own deadline, tries and reloads.
        // The answer stays on the server; the client receives only the picture.
        suspect->Trial().CbTrialCaptchaSelect(static_cast<std::uint32_t>(record.trialIdx), answer);
        shown = true;
    }
    // The wait starts for any request the database answered, even when the picture was unusable or
    // the accused had gone.
    if (cPlayer* accuser = PlayerOf(session.characterIdx); accuser && context.requestResult == 0)
        accuser->Trial().SetTrialWait(PICTURE_WAIT_S);
    // Without a picture the accused cannot answer: his reservation goes instead of ending in a penalty.
    if (!shown && suspect && !suspect->Trial().IsTrialRunning())
        suspect->Trial().TrialRelease();
}

// 0x100B: a new picture for the accused, or the refusal.
void PictureReloaded(cGameProcess& game, PerSocketContext* connection, clientInfo& session,
                     const PerIoContext& context)
{
    // Runs on the accused's own connection, so here session and player are the accused, unlike in
    // the two handlers above.
    const auto& record = RecordOf<sCaptchaReloadRecord>(context);
    game.NextCaptchaOffset();
    cPlayer* player = PlayerOf(session.characterIdx);
    // The reply starts as a refusal with size 0. Every path that does not accept the picture
    // therefore sends the bare header, and the picture copy below moves no bytes.
    MsgTrialReload head{{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT}, CODE_REFUSED, 0, 0};
    const std::uint16_t size = record.imageSize;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
    ReadAnswer(context.buffer + offsetof(sCaptchaReloadRecord, answer), answer);
    if (size > CAPTCHA_IMAGE_BYTES)
        cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, heroIdx(%d), offset(%d),captchaSize(%d)",
                               session.characterIdx, record.captchaNo, size);
    else if (context.requestResult == 0 && player && player->Trial().IsTrialRunning() && UsablePicture(size, answer))
    {
        // The callback must come before the count is read, since it uses up one reload: after the
        // first of five the client is told 4. A refused picture never reaches it and costs
        // nothing.
        player->Trial().CbTrialCaptchaReload(answer);
        head.code = 0;
        head.reloads = player->Trial().GetTrialReloads();
        head.size = size;
    }
    std::vector<char> message(sizeof(head) + head.size);
    std::memcpy(message.data(), &head, sizeof(head));
    std::memcpy(message.data() + sizeof(head), record.image, head.size);
    MsgRoot msg;
    if (char* payload = game.GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT))
    {
        std::memcpy(payload, message.data(), message.size());
        game.SendPacket(msg, static_cast<std::uint32_t>(message.size()));
    }
}
} // namespace

// Dispatches on the request code the answer belongs to. True means the answer was one of the
// trial's, even if the request failed or the character has left; false tells the caller that it
// belongs elsewhere.
bool TrialResult(cGameProcess& game, PerSocketContext* connection, clientInfo& session, const PerIoContext& context)
{
    switch (context.iParam)
    {
    case SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK: TrialChecked(game, connection, session, context); return true;
    case SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT: PictureSelected(game, session, context); return true;
    case SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD: PictureReloaded(game, connection, session, context); return true;
    case SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT: {
        const auto& record = RecordOf<sMemberTrialSelectRecord>(context);
        if (context.offset > SQL_REQUEST_BUFFER)
            cGameProcess::WriteLog("BUFFER OVER - SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT::[iParam:%d][offset:%d][memberIdx:%d]",
                                   context.iParam, context.offset, session.characterIdx);
        if (cPlayer* player = PlayerOf(session.characterIdx))
        {
            // Both values are seconds counted from now, which the setters turn into end times.
            // Zero or less clears the wait or the immunity.
            player->Trial().SetTrialWait(record.cooldown);
            player->Trial().SetTrialImmunity(record.protection);
        }
        return true;
    }
    // TrialAnswerRequest posts this through the accuser's connection, so the player found by
    // session is the accuser and the wait falls on him, although the record also names the
    // accused.
    case SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE: {
        const auto& record = RecordOf<sMemberTrialUpdateRecord>(context);
        if (context.requestResult != 0)
            cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, heroIdx=%d, autoIdx=%d, retval=%d",
                                   session.characterIdx, record.suspectIdx, record.result);
        else if (cPlayer* player = PlayerOf(session.characterIdx))
            player->Trial().SetTrialWait(record.seconds);
        return true;
    }
    // Posted by TrialReject for an accused who passed. Zero seconds are skipped because
    // SetTrialImmunity would take them as a request to clear an immunity that still runs.
    case SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE: {
        const auto& record = RecordOf<sMemberTrialRejectRecord>(context);
        if (context.requestResult != 0)
            cGameProcess::WriteLog("SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE - memberIdx(=%d), retval(=%d)",
                                   record.memberIdx, record.result);
        else if (cPlayer* player = PlayerOf(session.characterIdx); player && record.seconds > 0)
            player->Trial().SetTrialImmunity(record.seconds);
        return true;
    }
    case SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT: {
        const auto& record = RecordOf<sMemberLoginLimitRecord>(context);
        if (context.requestResult != 0 || record.result != 0)
            cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, heroIdx(%d) count(%d) retvalue(=%d)",
                                   session.memberIdx, record.flag & 0xFF, record.result);
        // The session is closed whether or not the database stored the limit; a failure is only
        // logged. The socket is found by member index, not by character index.
        game.CloseSocketByIndex(session.memberIdx);
        return true;
    }
    default: return false;
    }
}
