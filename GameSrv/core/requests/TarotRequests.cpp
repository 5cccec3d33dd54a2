// NM_TAROT: the tarot readings. The readings themselves are the player's (player/Tarot.h); a refusal answers the
// request's protocol plus one with its code. Nobody in a PvP room reads or is read.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/protocol/TarotProtocol.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/GamePort.h"

namespace
{
// Done answers `protocol` with 0.
template <class Result>
HandlerOutcome TarotAnswered(cPlayer& player, std::uint8_t protocol, Result result)
{
    if (result != Result::Done)
        return Refuse(result);
    const MsgResult answer{{NM_TAROT, protocol}, 0};
    SendToConnection(player.GetConnectionKey(), &answer, sizeof(answer));
    return true;
}

// Done is answered later, or was answered by the reading itself.
template <class Result>
HandlerOutcome TarotKept(Result result)
{
    return result == Result::Done ? HandlerOutcome(true) : Refuse(result);
}

// 0 ask: u32 reader -> 1 the reader's stall
HandlerOutcome SeekerAsk(cGameProcess&, const ClientRequest& request, const MsgTarotAskReq& message)
{
    if (request.client.complete.pvpJoin)
        return Refuse(eTarotSeekerResult::Refused);
    return TarotKept(cTarot(*request.player).Ask(message.readerIdx));
}

// 2 cancel: no body -> 3
HandlerOutcome SeekerCancel(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return TarotAnswered(*request.player, NM_TAROT_SEEKER_LEFT, cTarot(*request.player).Cancel());
}

// 4 pay: no body -> 5 the cards, once paid
HandlerOutcome SeekerPay(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).Pay(posts));
}

// 6 offering: u32 offering -> 7 the spread, once drawn
HandlerOutcome SeekerOffer(cGameProcess& game, const ClientRequest& request, const MsgTarotOfferReq& message)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).Offer(message.offeringId, posts));
}

// 8 finish: no body -> 9 once the influences are given
HandlerOutcome SeekerFinish(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).Finish(posts));
}

// 10 prepare: no body -> 11, 12 to the others
HandlerOutcome ReaderPrepare(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    if (request.client.complete.pvpJoin)
        return Refuse(eTarotSeekerResult::Refused);
    return TarotAnswered(*request.player, NM_TAROT_READER_PREPARE_RESULT, cTarot(*request.player).Prepare());
}

// 13 open: 51 UTF-16 message, u32 price -> 14, 15 to the others; game masters only
HandlerOutcome ReaderOpen(cGameProcess&, const ClientRequest& request, const MsgTarotOpenReq& message)
{
    if (request.client.slevel != 1)
        return Refuse(eTarotOpenResult::NotPrepared);
    char16_t text[TAROT_MESSAGE_UNITS];
    std::memcpy(text, message.message, sizeof(text));
    return TarotKept(cTarot(*request.player).Open(text, message.price));
}

// 18 close: no body -> 19, 20 to the others
HandlerOutcome ReaderClose(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return TarotKept(cTarot(*request.player).Close());
}

// 21 NPC reading: u32 NPC -> 22, once the NPC's window is its tarot's
HandlerOutcome NpcReadingOpen(cGameProcess&, const ClientRequest& request, const MsgTarotNpcReq& message)
{
    cPlayer& player = *request.player;
    if (request.client.complete.pvpJoin || cTarot(player).NpcOpen() != eTarotResult::Done)
        return Refuse(eTarotResult::Refused);
    const std::uint32_t talk = IsNpcTalk(message.npcId, &player, NPCTALK_TAROT, 0, request.connection);
    if (talk != 0)
    {
        cGameProcess::WriteLog("player[%d,%d,%d,%d] return[%d] NM_TAROT_TUTORIAL_SEEKER_OPEN_REQ retValue != "
                               "ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(),
                               message.npcId, talk);
        return Refuse(eTarotResult::NoReadingItem);
    }
    return TarotAnswered(player, NM_TAROT_NPC_OPEN_RESULT, eTarotResult::Done);
}

// 23 NPC reading ends: no body -> 24
HandlerOutcome NpcReadingClose(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return TarotAnswered(*request.player, NM_TAROT_NPC_CLOSE_RESULT, cTarot(*request.player).NpcClose());
}

// 25 NPC shuffles: no body -> 26 the first ten cards
HandlerOutcome NpcReadingShuffle(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return TarotKept(cTarot(*request.player).NpcShuffle());
}

// 27 NPC offering: u32 offering -> 28 the spread, once drawn
HandlerOutcome NpcReadingOffer(cGameProcess& game, const ClientRequest& request, const MsgTarotOfferReq& message)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).NpcOffer(message.offeringId, posts));
}

// 29 NPC reading finishes: no body -> 24, then 30 once the influences are given
HandlerOutcome NpcReadingFinish(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).NpcFinish(posts));
}

// 31 self reading starts: no body -> 32
HandlerOutcome SelfStart(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    if (request.client.complete.pvpJoin)
        return Refuse(eTarotResult::Refused);
    return TarotAnswered(*request.player, NM_TAROT_SELF_START_RESULT, cTarot(*request.player).SelfStart());
}

// 33 self reading ends: no body -> 34
HandlerOutcome SelfEnd(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return TarotAnswered(*request.player, NM_TAROT_SELF_END_RESULT, cTarot(*request.player).SelfEnd());
}

// 35 deck: u8 deck -> 36 the first ten cards
HandlerOutcome SelfDeck(cGameProcess&, const ClientRequest& request, const MsgTarotDeckReq& message)
{
    return TarotKept(cTarot(*request.player).SelfDeck(message.deck));
}

// 37 offering: u32 offering -> 38 the spread, once drawn
HandlerOutcome SelfOffer(cGameProcess& game, const ClientRequest& request, const MsgTarotOfferReq& message)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).SelfOffer(message.offeringId, posts));
}

// 39 finish: no body -> 40 once the influences are given
HandlerOutcome SelfFinish(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cGamePort posts(game, request.connection);
    return TarotKept(cTarot(*request.player).SelfFinish(posts));
}

constexpr HandlerRow TAROT_ROWS[] = {
    MakeRow<SeekerAsk>(NM_TAROT, NM_TAROT_SEEKER_ASK_REQ, 0, "NM_TAROT 0 ask: u32 reader -> 1"),
    MakeRow<SeekerCancel>(NM_TAROT, NM_TAROT_SEEKER_CANCEL_REQ, 0, "NM_TAROT 2 cancel: no body -> 3"),
    MakeRow<SeekerPay>(NM_TAROT, NM_TAROT_SEEKER_PAY_REQ, 0, "NM_TAROT 4 pay: no body -> 5 cards, 16 to the reader"),
    MakeRow<SeekerOffer>(NM_TAROT, NM_TAROT_SEEKER_OFFER_REQ, 0, "NM_TAROT 6 offering: u32 item -> 7 spread"),
    MakeRow<SeekerFinish>(NM_TAROT, NM_TAROT_SEEKER_FINISH_REQ, 0, "NM_TAROT 8 finish: no body -> 9, 17 to the reader"),
    MakeRow<ReaderPrepare>(NM_TAROT, NM_TAROT_READER_PREPARE_REQ, 0, "NM_TAROT 10 prepare: no body -> 11, 12"),
    MakeRow<ReaderOpen>(NM_TAROT, NM_TAROT_READER_OPEN_REQ, 0, "NM_TAROT 13 open (game master): 51 UTF-16, u32 price -> 14, 15"),
    MakeRow<ReaderClose>(NM_TAROT, NM_TAROT_READER_CLOSE_REQ, 0, "NM_TAROT 18 close: no body -> 19, 20"),
    MakeRow<NpcReadingOpen>(NM_TAROT, NM_TAROT_NPC_OPEN_REQ, 0, "NM_TAROT 21 NPC reading: u32 NPC -> 22"),
    MakeRow<NpcReadingClose>(NM_TAROT, NM_TAROT_NPC_CLOSE_REQ, 0, "NM_TAROT 23 NPC reading ends: no body -> 24"),
    MakeRow<NpcReadingShuffle>(NM_TAROT, NM_TAROT_NPC_SHUFFLE_REQ, 0, "NM_TAROT 25 NPC shuffles: no body -> 26 cards"),
    MakeRow<NpcReadingOffer>(NM_TAROT, NM_TAROT_NPC_OFFER_REQ, 0, "NM_TAROT 27 NPC offering: u32 item -> 28 spread"),
    MakeRow<NpcReadingFinish>(NM_TAROT, NM_TAROT_NPC_FINISH_REQ, 0, "NM_TAROT 29 NPC finish: no body -> 24, 30"),
    MakeRow<SelfStart>(NM_TAROT, NM_TAROT_SELF_START_REQ, 0, "NM_TAROT 31 self reading: no body -> 32"),
    MakeRow<SelfEnd>(NM_TAROT, NM_TAROT_SELF_END_REQ, 0, "NM_TAROT 33 self reading ends: no body -> 34"),
    MakeRow<SelfDeck>(NM_TAROT, NM_TAROT_SELF_DECK_REQ, 0, "NM_TAROT 35 deck: u8 deck -> 36 cards"),
    MakeRow<SelfOffer>(NM_TAROT, NM_TAROT_SELF_OFFER_REQ, 0, "NM_TAROT 37 offering: u32 item -> 38 spread"),
    MakeRow<SelfFinish>(NM_TAROT, NM_TAROT_SELF_FINISH_REQ, 0, "NM_TAROT 39 finish: no body -> 40"),
};
} // namespace

bool AddTarotHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(TAROT_ROWS, error);
}
