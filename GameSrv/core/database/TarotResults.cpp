// The tarot's database answers: a seeker's payment, a drawn spread shown (its fortune kept for the finish), the
// influences a fortune grants, and the fortune's load at the selection and save at the logout. A spread or a grant
// the database could not make answers its protocol with 1: nothing was drawn or granted. The payment is the
// server's: the reader's side is applied even when the seeker's connection has gone (the payment is stored either
// way), the seeker's only while the connection that posted it still serves him.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/core/database/PostingConnection.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/TarotRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/protocol/TarotProtocol.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
void TarotRefused(cPlayer& player, std::uint8_t protocol)
{
    const MsgResult answer{{NM_TAROT, protocol}, static_cast<std::uint32_t>(eTarotResult::Refused)};
    SendToConnection(player.GetConnectionKey(), &answer, sizeof(answer));
}

template <std::uint8_t Protocol>
void SpreadDrawn(const sTarotSpreadRecord& spread, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    if (r.context.requestResult != 0)
        return TarotRefused(*player, Protocol);
    cTarot(*player).Spread(spread, Protocol);
}

template <std::uint8_t Protocol>
void FortuneGranted(const sTarotResultRecord& granted, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    if (r.context.requestResult != 0)
        return TarotRefused(*player, Protocol);
    cTarot(*player).Grant(granted, Protocol, Protocol == NM_TAROT_SELF_FINISH_RESULT);
}

void TarotPaid(const sTarotPayRecord& record, const GameResult& r)
{
    cPlayer* seeker = nullptr;
    PostingConnection(r.game, r.context, static_cast<std::uint32_t>(record.seekerIdx), seeker);
    const bool stored = r.context.requestResult == 0 && record.result == 0;
    cTarot::Paid(record, stored, PlayerOf(static_cast<std::uint32_t>(record.readerIdx)), seeker);
    if (!stored)
        return;
    if (cPlayer* reader = PlayerOf(static_cast<std::uint32_t>(record.readerIdx)))
    {
        const std::uint32_t after = reader->Purse().Money();
        r.game.LogWriter().LogMoneyEvent(static_cast<std::uint32_t>(record.readerIdx), after - record.price, after,
                                         "TAROT_PAY(READER)::Character(=%d):Money(=%u)", record.seekerIdx,
                                         record.price);
    }
    if (seeker)
    {
        const std::uint32_t after = seeker->Purse().Money();
        r.game.LogWriter().LogMoneyEvent(static_cast<std::uint32_t>(record.seekerIdx), after + record.price, after,
                                         "TAROT_PAY(SEEKER)::Character(=%d):Money(=%u)", record.readerIdx,
                                         record.price);
    }
}

// Only a load that came back is saved again at the logout: a failed one would overwrite the stored fortune.
void FortuneLoaded(const sFortuneSelectRecord& stored, const GameResult& r)
{
    if (r.context.requestResult != 0)
        return;
    r.session->complete.fortuneData = 1;
    if (r.context.offset > 32'768)
        cGameProcess::WriteLog("BUFFER OVER - SQL_GAME_PROCESS_FORTUNE_SELECT::[iParam:%d][offset:%d][characterIdx:%d]",
                               r.context.iParam, r.context.offset, r.session->characterIdx);
    if (cPlayer* player = PlayerOf(r.session->characterIdx))
        player->Looks().LoadFortune(stored);
}

void FortuneSaved(const sFortuneUpdateRecord& saved, const GameResult& r)
{
    if (r.context.requestResult != 0 || saved.result != 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_FORTUNE_UPDATE - fail, heroIdx = %d", saved.fortune.characterIdx);
}
} // namespace

GAME_RESULTS(gTarotResults, ServerRequest<SQL_GAME_PROCESS_TAROT_PAY, TarotPaid>(),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE, SpreadDrawn<NM_TAROT_SEEKER_SPREAD>>(COMMONDB_TAROT_SPREAD),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2, SpreadDrawn<NM_TAROT_NPC_SPREAD>>(COMMONDB_TAROT_SPREAD),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE3, SpreadDrawn<NM_TAROT_SELF_SPREAD>>(COMMONDB_TAROT_SPREAD),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_TAROT_RESULT, FortuneGranted<NM_TAROT_SEEKER_FINISH_RESULT>>(
                 COMMONDB_TAROT_RESULT),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_TAROT_RESULT2, FortuneGranted<NM_TAROT_NPC_FINISH_RESULT>>(
                 COMMONDB_TAROT_RESULT),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_TAROT_RESULT3, FortuneGranted<NM_TAROT_SELF_FINISH_RESULT>>(
                 COMMONDB_TAROT_RESULT),
             LoadingRequest<SQL_GAME_PROCESS_FORTUNE_SELECT, FortuneLoaded>(11),
             ServerRequest<SQL_GAME_PROCESS_FORTUNE_UPDATE, FortuneSaved>());
