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

namespace
{
constexpr std::int32_t CHECK_WAIT = 2;
constexpr std::int32_t PICTURE_WAIT_S = 180;

cPlayer* PlayerOf(std::uint32_t characterIdx)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}

// The picture's answer from the record's bytes at `at`: the stored code, up to its terminator.
void ReadAnswer(const char* at, char16_t (&answer)[TRIAL_ANSWER_UNITS + 1])
{
    std::memcpy(answer, at, sizeof(answer));
}

// A picture the accused can answer: some bytes, none past the slot, and an answer of exactly four characters.
bool UsablePicture(std::uint16_t size, const char16_t (&answer)[TRIAL_ANSWER_UNITS + 1])
{
    for (std::size_t i = 0; i < TRIAL_ANSWER_UNITS; ++i)
        if (answer[i] == 0)
            return false;
    return size > 0 && size <= CAPTCHA_IMAGE_BYTES && answer[TRIAL_ANSWER_UNITS] == 0;
}

// 0x100D: the accuser may go on; the picture is asked for through his connection.
void TrialChecked(cGameProcess& game, PerSocketContext* connection, clientInfo& session, const PerIoContext& context)
{
    const auto& record = RecordOf<sMemberTrialCheckRecord>(context);
    cPlayer* accuser = PlayerOf(session.characterIdx);
    cPlayer* suspect = PlayerOf(static_cast<std::uint32_t>(record.suspectIdx));
    std::uint32_t code = TRIAL_REFUSED;
    // A check the database could not run is refused too, so that the reservation does not outlast it.
    if (context.requestResult == 0 && record.result == 0 && suspect)
    {
        sTrialCaptchaSelectRecord select{};
        select.captchaNo = game.GetCaptchaOffset();
        select.trialIdx = static_cast<std::int32_t>(session.memberIdx);
        select.autoIdx = record.suspectIdx;
        if (game.PostRequest<SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT>(connection, select, COMMONDB_TRIAL))
            code = TRIAL_OK;
    }
    else if (context.requestResult == 0 && record.result == CHECK_WAIT)
        code = TRIAL_WAIT;
    if (accuser)
        accuser->Trial().SendTrialReqResult(connection, code, suspect);
    else if (code != TRIAL_OK && suspect && !suspect->Trial().IsTrialRunning())
        suspect->Trial().TrialRelease();
}

// 0x100A: the picture goes to the accused, whose trial runs from now.
void PictureSelected(cGameProcess& game, clientInfo& session, const PerIoContext& context)
{
    const auto& record = RecordOf<sTrialCaptchaSelectRecord>(context);
    game.NextCaptchaOffset();
    cPlayer* suspect = PlayerOf(static_cast<std::uint32_t>(record.autoIdx));
    const std::uint16_t size = record.imageSize;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
    ReadAnswer(context.buffer + offsetof(sTrialCaptchaSelectRecord, answer), answer);
    bool shown = false;
    if (context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - %s, heroIdx=%d, trialIdx=%d, autoIdx=%d, "
                               "retval=%d",
                               SQLCodeName(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT), session.characterIdx,
                               record.trialIdx, record.autoIdx, record.result);
    else if (!UsablePicture(size, answer))
        cGameProcess::WriteLog("FAIL - %s, heroIdx=%d, trialIdx=%d, autoIdx=%d, "
                               "offset=%d,size=%d,retval=%d",
                               SQLCodeName(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT), session.characterIdx,
                               record.trialIdx, record.autoIdx, record.captchaNo, size, record.result);
    else if (suspect)
    {
        std::vector<char> message(sizeof(MsgTrialPicture) + size);
        const MsgTrialPicture head{{NM_PLAYER, NM_PLAYER_TRIAL_PICTURE}, size};
        std::memcpy(message.data(), &head, sizeof(head));
        std::memcpy(message.data() + sizeof(head), record.image, size);
        game.Sessions().SendData(suspect->GetConnectionKey(), message.data(),
                                 static_cast<std::uint32_t>(message.size()));
        suspect->Trial().CbTrialCaptchaSelect(static_cast<std::uint32_t>(record.trialIdx), answer);
        shown = true;
    }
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
    const auto& record = RecordOf<sCaptchaReloadRecord>(context);
    game.NextCaptchaOffset();
    cPlayer* player = PlayerOf(session.characterIdx);
    MsgTrialReload head{{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT}, TRIAL_RELOAD_REFUSED, 0, 0};
    const std::uint16_t size = record.imageSize;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
    ReadAnswer(context.buffer + offsetof(sCaptchaReloadRecord, answer), answer);
    if (size > CAPTCHA_IMAGE_BYTES)
        cGameProcess::WriteLog("FAIL - %s, heroIdx(%d), offset(%d),captchaSize(%d)",
                               SQLCodeName(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD), session.characterIdx,
                               record.captchaNo, size);
    else if (context.requestResult == 0 && player && player->Trial().IsTrialRunning() && UsablePicture(size, answer))
    {
        player->Trial().CbTrialCaptchaReload(answer);
        head.code = 0;
        head.reloads = player->Trial().GetTrialReloads();
        head.size = size;
    }
    std::vector<char> message(sizeof(head) + head.size);
    std::memcpy(message.data(), &head, sizeof(head));
    std::memcpy(message.data() + sizeof(head), record.image, head.size);
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT))
    {
        std::memcpy(payload, message.data(), message.size());
        game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(message.size()));
    }
}
} // namespace

namespace
{
void TrialSelected(const GameResult& r)
{
    const auto& record = RecordOf<sMemberTrialSelectRecord>(r.context);
    if (r.context.offset > SQL_REQUEST_BUFFER)
        cGameProcess::WriteLog("BUFFER OVER - %s::[iParam:%d][offset:%d][memberIdx:%d]", SQLCodeName(r.context.iParam),
                               r.context.iParam, r.context.offset, r.session->characterIdx);
    if (cPlayer* player = PlayerOf(r.session->characterIdx))
    {
        player->Trial().SetTrialWait(record.cooldown);
        player->Trial().SetTrialImmunity(record.protection);
    }
}

void TrialUpdated(const GameResult& r)
{
    const auto& record = RecordOf<sMemberTrialUpdateRecord>(r.context);
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - %s, heroIdx=%d, autoIdx=%d, retval=%d", SQLCodeName(r.context.iParam),
                               r.session->characterIdx, record.suspectIdx, record.result);
    else if (cPlayer* player = PlayerOf(r.session->characterIdx))
        player->Trial().SetTrialWait(record.seconds);
}

void RejectUpdated(const GameResult& r)
{
    const auto& record = RecordOf<sMemberTrialRejectRecord>(r.context);
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("%s - memberIdx(=%d), retval(=%d)", SQLCodeName(r.context.iParam), record.memberIdx,
                               record.result);
    else if (cPlayer* player = PlayerOf(r.session->characterIdx); player && record.seconds > 0)
        player->Trial().SetTrialImmunity(record.seconds);
}

void LoginLimited(const GameResult& r)
{
    const auto& record = RecordOf<sMemberLoginLimitRecord>(r.context);
    if (r.context.requestResult != 0 || record.result != 0)
        cGameProcess::WriteLog("FAIL - %s, heroIdx(%d) count(%d) retvalue(=%d)", SQLCodeName(r.context.iParam),
                               r.session->memberIdx, record.flag & 0xFF, record.result);
    r.game.Sessions().CloseSocketByIndex(r.session->memberIdx);
}
} // namespace

std::vector<GameRequest> TrialRequestList()
{
    return {
        MarkedRequest(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, COMMONDB_TRIAL,
                      [](const GameResult& r) { PictureSelected(r.game, *r.session, r.context); }),
        ConnectionRequest(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD,
                          [](const GameResult& r) { PictureReloaded(r.game, r.connection, *r.session, r.context); }),
        LoadingRequest(SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT, 13, TrialSelected),
        MarkedRequest(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, COMMONDB_TRIAL,
                      [](const GameResult& r) { TrialChecked(r.game, r.connection, *r.session, r.context); }),
        MarkedRequest(SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, COMMONDB_TRIAL, TrialUpdated),
        MarkedRequest(SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, COMMONDB_TRIAL, RejectUpdated),
        ConnectionRequest(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, LoginLimited),
    };
}
