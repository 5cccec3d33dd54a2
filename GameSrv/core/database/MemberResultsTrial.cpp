// The member database's answers of the anti-macro trial: the accuser's check, the picture for the accused and its
// reloads, the trial state loaded at the world entry, the verdict's wait and immunity, and the login limit that
// ends a failed accused's session.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/requests/PlayerTrial.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/database/PlayerOf.h"

namespace
{
// Runs the anti-macro trial on the database's answers. A passed check of the accuser posts the
// request for a picture, and the picture's answer sends it to the accused and starts his trial.
// When no picture can be shown, his reservation is released, unless a trial already runs. Reloads
// replace the picture and its answer during the trial, while the other answers set waiting times
// and immunity on the player's Trial(). A login limit's answer closes the member's connection.
constexpr std::int32_t CHECK_WAIT = 2;
// The accuser's wait after a picture request that ran: 180 seconds, or three minutes.
constexpr std::int32_t PICTURE_WAIT_S = 180;

// The picture's answer from the record's bytes at `at`: the stored code, up to its terminator.
void ReadAnswer(const char* at, char16_t (&answer)[TRIAL_ANSWER_UNITS + 1])
{
    // Copies the unit after the last character as well, because UsablePicture tests that it is the
    // terminator.
    std::memcpy(answer, at, sizeof(answer));
}

// A picture the accused can answer: some bytes, none past the slot, and an answer of exactly four characters.
bool UsablePicture(std::uint16_t size, const char16_t (&answer)[TRIAL_ANSWER_UNITS + 1])
{
    // A zero inside the first TRIAL_ANSWER_UNITS units means a shorter answer, which is refused; a
    // longer one fails below, where the terminator is missing.
    for (std::size_t i = 0; i < TRIAL_ANSWER_UNITS; ++i)
        if (answer[i] == 0)
            return false;
    // The upper bound also protects the copies of record.image, which take `size` bytes from the
    // record.
    return size > 0 && size <= CAPTCHA_IMAGE_BYTES && answer[TRIAL_ANSWER_UNITS] == 0;
}

// 0x100D: the accuser may go on; the picture is asked for through his connection.
void TrialChecked(const sMemberTrialCheckRecord& record, const GameResult& r)
{
    cPlayer* accuser = PlayerOf(r.session->characterIdx);
    cPlayer* suspect = PlayerOf(static_cast<std::uint32_t>(record.suspectIdx));
    // The refusal is the starting value, and only a picture request that was really posted turns
    // it into TRIAL_OK. A suspect who has left therefore ends in a refusal too.
    std::uint32_t code = TRIAL_REFUSED;
    // A check the database could not run is refused too, so that the reservation does not outlast it.
    if (r.context.requestResult == 0 && record.result == 0 && suspect)
    {
        sTrialCaptchaSelectRecord select{};
        // The picture is chosen by the server's running offset, which moves on when the picture's
        // answer arrives.
        select.captchaNo = r.game.GetCaptchaOffset();
        select.trialIdx = static_cast<std::int32_t>(r.session->memberIdx);
        select.autoIdx = record.suspectIdx;
        if (r.game.PostRequest<SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT>(r.connection, select, COMMONDB_TRIAL))
            code = TRIAL_OK;
    }
    else if (r.context.requestResult == 0 && record.result == CHECK_WAIT)
        code = TRIAL_WAIT;
    // With the accuser gone nobody can be told, so the suspect's reservation is released here. It
    // stays when the picture was asked for, since PictureSelected then decides, or when a trial
    // already runs.
    if (accuser)
        accuser->Trial().SendTrialReqResult(r.connection, code, suspect);
    else if (code != TRIAL_OK && suspect && !suspect->Trial().IsTrialRunning())
        suspect->Trial().TrialRelease();
}

// 0x100A: the picture goes to the accused, whose trial runs from now.
void PictureSelected(const sTrialCaptchaSelectRecord& record, const GameResult& r)
{
    // Moved before any test, so that a failed call or an unusable picture does not leave the next
    // request at the same offset.
    r.game.NextCaptchaOffset();
    cPlayer* suspect = PlayerOf(static_cast<std::uint32_t>(record.autoIdx));
    const std::uint16_t size = record.imageSize;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
    ReadAnswer(r.context.buffer + offsetof(sTrialCaptchaSelectRecord, answer), answer);
    // Stays false on each path that sends no picture: a failed call, an unusable picture or a
    // suspect who has left. The release at the end depends on it.
    bool shown = false;
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - %s, heroIdx=%d, trialIdx=%d, autoIdx=%d, "
                               "retval=%d",
                               SQLCodeName(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT), r.session->characterIdx,
                               record.trialIdx, record.autoIdx, record.result);
    else if (!UsablePicture(size, answer))
        cGameProcess::WriteLog("FAIL - %s, heroIdx=%d, trialIdx=%d, autoIdx=%d, "
                               "offset=%d,size=%d,retval=%d",
                               SQLCodeName(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT), r.session->characterIdx,
                               record.trialIdx, record.autoIdx, record.captchaNo, size, record.result);
    else if (suspect)
    {
        // The message is the head followed directly by the picture's bytes, so a picture of 2000
        // bytes makes a message of sizeof(MsgTrialPicture) + 2000.
        std::vector<char> message(sizeof(MsgTrialPicture) + size);
        const MsgTrialPicture head{{NM_PLAYER, NM_PLAYER_TRIAL_PICTURE}, size};
        std::memcpy(message.data(), &head, sizeof(head));
        std::memcpy(message.data() + sizeof(head), record.image, size);
        r.game.Sessions().SendData(suspect->GetConnectionKey(), message.data(),
                                   static_cast<std::uint32_t>(message.size()));
        // The expected answer is handed to the trial on the server; the message to the client
        // carries only the size and the picture.
        suspect->Trial().CbTrialCaptchaSelect(static_cast<std::uint32_t>(record.trialIdx), answer);
        shown = true;
    }
    // The wait depends on the call alone, so the accuser gets it even when the picture was
    // unusable or the suspect had gone.
    if (cPlayer* accuser = PlayerOf(r.session->characterIdx); accuser && r.context.requestResult == 0)
        accuser->Trial().SetTrialWait(PICTURE_WAIT_S);
    // Without a picture the accused cannot answer: his reservation goes instead of ending in a penalty.
    if (!shown && suspect && !suspect->Trial().IsTrialRunning())
        suspect->Trial().TrialRelease();
}

// 0x100B: a new picture for the accused, or the refusal.
void PictureReloaded(const sCaptchaReloadRecord& record, const GameResult& r)
{
    // As in PictureSelected, the offset moves on whatever the answer holds.
    r.game.NextCaptchaOffset();
    cPlayer* player = PlayerOf(r.session->characterIdx);
    // Begins as a refusal with size 0. Unless the checks below pass, the client gets just this
    // head and no picture.
    MsgTrialReload head{{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT}, TRIAL_RELOAD_REFUSED, 0, 0};
    const std::uint16_t size = record.imageSize;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
    ReadAnswer(r.context.buffer + offsetof(sCaptchaReloadRecord, answer), answer);
    if (size > CAPTCHA_IMAGE_BYTES)
        cGameProcess::WriteLog("FAIL - %s, heroIdx(%d), offset(%d),captchaSize(%d)",
                               SQLCodeName(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD), r.session->characterIdx,
                               record.captchaNo, size);
    else if (r.context.requestResult == 0 && player && player->Trial().IsTrialRunning() && UsablePicture(size, answer))
    {
        // The new answer is stored before the reload count is read, so the head reports the count
        // as it stands after this reload.
        player->Trial().CbTrialCaptchaReload(answer);
        head.code = 0;
        head.reloads = player->Trial().GetTrialReloads();
        head.size = size;
    }
    // Sized by head.size and not by the record's size: after a refusal the second copy takes 0
    // bytes, however large the size the record claims.
    std::vector<char> message(sizeof(head) + head.size);
    std::memcpy(message.data(), &head, sizeof(head));
    std::memcpy(message.data() + sizeof(head), record.image, head.size);
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT))
    {
        std::memcpy(payload, message.data(), message.size());
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(message.size()));
    }
}
void TrialSelected(const sMemberTrialSelectRecord& record, const GameResult& r)
{
    if (r.context.offset > SQL_REQUEST_BUFFER)
        cGameProcess::WriteLog("BUFFER OVER - %s::[iParam:%d][offset:%d][memberIdx:%d]", SQLCodeName(r.context.iParam),
                               r.context.iParam, r.context.offset, r.session->characterIdx);
    // One character can be accuser and accused, so both values go to the same Trial(): the
    // cooldown as his wait, the protection as his immunity.
    if (cPlayer* player = PlayerOf(r.session->characterIdx))
    {
        player->Trial().SetTrialWait(record.cooldown);
        player->Trial().SetTrialImmunity(record.protection);
    }
}

// The seconds come from the record and go to the player of the requesting session; after a failed
// call his wait stays unchanged.
void TrialUpdated(const sMemberTrialUpdateRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - %s, heroIdx=%d, autoIdx=%d, retval=%d", SQLCodeName(r.context.iParam),
                               r.session->characterIdx, record.suspectIdx, record.result);
    else if (cPlayer* player = PlayerOf(r.session->characterIdx))
        player->Trial().SetTrialWait(record.seconds);
}

void RejectUpdated(const sMemberTrialRejectRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("%s - memberIdx(=%d), retval(=%d)", SQLCodeName(r.context.iParam), record.memberIdx,
                               record.result);
    else if (cPlayer* player = PlayerOf(r.session->characterIdx); player && record.seconds > 0)
        player->Trial().SetTrialImmunity(record.seconds);
}

void LoginLimited(const sMemberLoginLimitRecord& record, const GameResult& r)
{
    // A failure is only logged, and the close below follows in either case. The count is the low
    // byte of flag: 0x0103 is logged as 3.
    if (r.context.requestResult != 0 || record.result != 0)
        cGameProcess::WriteLog("FAIL - %s, heroIdx(%d) count(%d) retvalue(=%d)", SQLCodeName(r.context.iParam),
                               r.session->memberIdx, record.flag & 0xFF, record.result);
    // The connection is found by member index, the key registered when the member check passed.
    r.game.Sessions().CloseSocketByIndex(r.session->memberIdx);
}
} // namespace

// The four requests marked COMMONDB_TRIAL share one mark. TrialChecked posts the picture request
// under the mark its own request had, so a changed mark must be changed in both places.
GAME_RESULTS(gMemberResultsTrial, MarkedRequest<SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, PictureSelected>(COMMONDB_TRIAL),
             ConnectionRequest<SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, PictureReloaded>(),
             LoadingRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT, TrialSelected>(13),
             MarkedRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, TrialChecked>(COMMONDB_TRIAL),
             MarkedRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, TrialUpdated>(COMMONDB_TRIAL),
             MarkedRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, RejectUpdated>(COMMONDB_TRIAL),
             ConnectionRequest<SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, LoginLimited>());
