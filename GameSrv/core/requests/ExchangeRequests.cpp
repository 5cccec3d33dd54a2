// NM_ITEM 26 to 44: the item exchange between two characters in the world. The checks that need the world (who,
// where, which state) are here; the offers, locks and the trade are the character's exchange (ItemExchange.cpp),
// and the trade's answer is in ExchangeResults.cpp.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ExchangeProtocol.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// Sends the object's own bytes, with the length taken from its type. Message must therefore be a
// plain struct in wire layout, passed itself and not as a pointer.
template <class Message>
void Send(const cPlayer& player, const Message& message)
{
    SendToConnection(player.GetConnectionKey(), &message, sizeof(message));
}

void SendCode(const cPlayer& player, std::uint8_t protocol, std::uint32_t code)
{
    Send(player, MsgResult{{NM_ITEM, protocol}, code});
}

// Lets the result enums be sent without a cast at each call. The cast to u32 picks the plain
// overload above, which C++ prefers to a template on an equal match, so this does not call itself.
template <class Code>
void SendCode(const cPlayer& player, std::uint8_t protocol, Code code)
{
    SendCode(player, protocol, static_cast<std::uint32_t>(code));
}

// Only standing idle, moving and sitting count as free. Every other state, eOBJECT_STATE_STOP
// among them, blocks an ask for both the asker and the asked.
bool IsFree(const cPlayer& player)
{
    const std::uint8_t state = player.States().GetState();
    return state == eOBJECT_STATE_IDLE || state == eOBJECT_STATE_MOVE || state == ePLAYER_STATE_SITDOWN;
}

// Tests one bit of the client's options. It is read at the ask and again at the acceptance, since
// a player may change it in between.
bool RefusesExchange(const cPlayer& player)
{
    return (player.Looks().GetClientOptions() & OPTION_REFUSE_EXCHANGE) != 0;
}

// The partner of an exchange under way, when it still names the character back.
cPlayer* PartnerOf(const cPlayer& player)
{
    // The link must hold from both ends. If A still names B but B has reset or now names C, the
    // result is null, so A's requests cannot disturb B's new exchange.
    cPlayer* partner = player.Trade().ExchangePartner();
    return partner && partner->Exchange().Partner() == player.GetObjectKey() ? partner : nullptr;
}

// 26 ask: u8 object type, u32 object id -> 27; the asked character gets 27 [u32 6][u32 the asker's id]
HandlerOutcome ExchangeAsk(cGameProcess& game, const ClientRequest& request, const MsgExchangeAskReq& message)
{
    using R = eExchangeAskResult;
    cPlayer& player = *request.player;
    // On these two server types an ask ends as if no such player existed, before any state is
    // looked at.
    if (game.GetServerType() == _E_ST_ID_PVP_ || game.GetServerType() == _E_ST_ID_TUTORIAL_)
        return Refuse(R::NotFound);
    // An ask that is still open also counts as an exchange, so a second ask before the first is
    // settled is Busy.
    if (player.IsGMHide() || player.Exchange().State() != EXCHANGE_NONE)
        return Refuse(R::Busy);
    if (message.objectType != eOBJECTTYPE_PLAYER)
        return Refuse(R::NotFound);
    if (player.ItemPassword().CheckItemPwdLock(1) != 0)
        return Refuse(R::ItemLocked);
    if (!IsFree(player))
        return Refuse(R::Busy);
    const cGridManager* grid = GRIDMANAGER;
    // A missing grid, an unknown id and an object that is not a cPlayer all end as null, and so as
    // NotFound.
    auto* other = grid ? dynamic_cast<cPlayer*>(grid->GetPlayer(message.objectId)) : nullptr;
    // Asking oneself would trade a bag with itself.
    if (!other || other == &player)
        return Refuse(R::NotFound);
    if (RefusesExchange(player))
        return Refuse(R::AskerRefuses);
    // The maps are compared before the reach, because a distance between positions on two maps
    // says nothing.
    if (other->GetMapIndex() != player.GetMapIndex())
        return Refuse(R::NotFound);
    if (!player.Trade().WithinExchangeReach(*other))
        return Refuse(R::TooFar);
    // A request rejection means he is already being asked something. The party code uses the same
    // mark, so a pending party invitation makes him OtherBusy here too.
    if (other->States().IsRequestRejection() || other->GetStateDie() || !IsFree(*other) || other->IsGMHide())
        return Refuse(R::OtherBusy);
    if (RefusesExchange(*other))
        return Refuse(R::OtherRefuses);
    if (other->Exchange().State() != EXCHANGE_NONE)
        return Refuse(R::OtherBusy);
    // All checks are done before this point, because from here both characters change. The
    // rejection mark keeps other asks away and is what ExchangeAnswer demands before it accepts an
    // answer.
    other->States().StartRequestRejection(eREJECTION_EXCHANGE);
    other->Exchange().Ask(player.GetObjectKey());
    Send(*other, MsgExchangeAsked{{NM_ITEM, NM_ITEM_EXCHANGE_ASK}, EXCHANGE_ASKED_CODE, player.GetObjectId()});
    // Each side now names the other, which PartnerOf needs in order to find the asker when the
    // answer comes.
    player.Exchange().Ask(other->GetObjectKey());
    // Refuse carries any result code, so in this file success is returned through it as well, as
    // Done.
    return Refuse(R::Done);
}

// 28 answer: u8 0 accept, 1 refuse, 2 no answer -> 29; the asker gets 30 with the outcome
HandlerOutcome ExchangeAnswer(cGameProcess&, const ClientRequest& request, const MsgExchangeAnswerReq& message)
{
    using R = eExchangeAnswerResult;
    cPlayer& player = *request.player;
    cItemExchange& own = player.Exchange();
    // Only a character marked by an exchange ask may answer; a mark from a party invitation does
    // not count.
    if (player.States().GetRequestRejection() != eREJECTION_EXCHANGE)
        return Refuse(R::NotAsked);
    // The mark goes before the other checks, so whichever way the answer ends he can be asked
    // again. A repeated answer then stops at NotAsked.
    player.States().EndRequestRejection(eREJECTION_EXCHANGE);
    // Resets the own side only while it is still waiting for the answer, so a failure here does
    // not wipe an exchange that has moved to another state.
    const auto endOwn = [&] {
        if (own.State() == EXCHANGE_ASKED)
            own.Reset();
    };
    cPlayer* asker = PartnerOf(player);
    // The asker may have left, reset or gone further meanwhile. He is then left untouched and only
    // the answering side is cleaned up.
    if (!asker || asker->Exchange().State() != EXCHANGE_ASKED)
    {
        endOwn();
        return Refuse(R::AskerGone);
    }
    // Ends the ask for both: the asker is reset and told the code, the own side is ended, and the
    // same code becomes the reply. Returning its result is enough to leave the handler.
    const auto fail = [&](R code) {
        asker->Exchange().Reset();
        SendCode(*asker, NM_ITEM_EXCHANGE_ANSWERED, code);
        endOwn();
        return Refuse(code);
    };
    if (asker->MapChange().IsMapChange())
    {
        // The two sides hear different codes here: the asker gets AskerBusy from fail, while the
        // answering player gets AskerGone, so fail's return value is dropped.
        fail(R::AskerBusy);
        return Refuse(R::AskerGone);
    }
    // Time has passed since the ask, so death, item lock, options and reach are tested again
    // before the exchange opens.
    if (message.answer == 0)
    {
        if (player.IsGMHide() || player.GetStateDie())
            return fail(R::NotAsked);
        if (player.States().GetState() == eOBJECT_STATE_STOP)
            return fail(R::Stopped);
        if (player.ItemPassword().CheckItemPwdLock(1) != 0)
            return fail(R::ItemLocked);
        if (RefusesExchange(player))
            return fail(R::Refuses);
        // The ask must still be the current one. In another state fail resets the asker, while
        // endOwn leaves this side alone.
        if (own.State() != EXCHANGE_ASKED)
            return fail(R::NotAsked);
        if (asker->States().GetState() == eOBJECT_STATE_STOP || asker->GetStateDie())
            return fail(R::AskerBusy);
        if (RefusesExchange(*asker))
            return fail(R::AskerRefuses);
        if (!player.Trade().WithinExchangeReach(*asker))
            return fail(R::FarAway);
        // Both sides open in the same step, after the last check, so neither can offer while the
        // other is still waiting.
        own.Open();
        asker->Exchange().Open();
        SendCode(*asker, NM_ITEM_EXCHANGE_ANSWERED, R::Done);
        return Refuse(R::Done);
    }
    // Reached for each answer other than 0. Both sides are reset before anyone is told.
    asker->Exchange().Reset();
    own.Reset();
    // An answer of 2 gives both NoAnswer. Any other non-zero value counts as a refusal: 1 gives
    // this player Refused and the asker the partner notice.
    if (message.answer == 2)
    {
        SendCode(*asker, NM_ITEM_EXCHANGE_ANSWERED, R::NoAnswer);
        return Refuse(R::NoAnswer);
    }
    SendCode(*asker, NM_ITEM_EXCHANGE_ANSWERED, EXCHANGE_PARTNER_NOTICE);
    return Refuse(R::Refused);
}

// The partner of an open exchange, free of item requests in flight; none refuses the step.
cPlayer* OpenPartner(const cPlayer& player)
{
    // Used by adding and locking. The steps that undo (taking back, unlocking, cancelling) use
    // PartnerOf, so a busy partner does not hold them up.
    cPlayer* partner = PartnerOf(player);
    return partner && !partner->Purse().IsBusy() ? partner : nullptr;
}

// 31 add: u8 kind 0 and u16 bag slot, or kind 1 and u32 money -> 32; the partner gets 33
HandlerOutcome ExchangeAdd(cGameProcess&, const ClientRequest& request, const MsgExchangeAddReq& message)
{
    using R = eExchangeAddResult;
    cPlayer& player = *request.player;
    cPlayer* partner = OpenPartner(player);
    // Offers are taken only while the own side is EXCHANGE_OPEN, so nothing can be added before
    // the acceptance.
    if (!partner || player.Exchange().State() != EXCHANGE_OPEN)
        return Refuse(R::Refused);
    // The kind is echoed because the same item field holds either a record or a sum; it starts
    // zeroed.
    MsgExchangeAdded notice{{NM_ITEM, NM_ITEM_EXCHANGE_ADDED}, message.kind, {}};
    if (message.kind == 0)
    {
        TB_INVENTORY offered{};
        // The exchange decides whether the slot may be offered and hands back the record, so the
        // partner sees the server's copy of the item and not data from the client.
        const R result = player.Exchange().OfferItem(message.slot, offered);
        if (result != R::Done)
            return Refuse(result);
        CopyInventoryRecord(&notice.item, &offered);
    }
    else if (message.kind == 1 && request.length >= sizeof(MsgExchangeMoneyReq))
    {
        // The message was declared as the item form, so the length test in the condition above
        // must come before this read. A money request that is too short falls to the last branch
        // and is Refused.
        const std::uint32_t sum = request.As<MsgExchangeMoneyReq>().money;
        const R result = player.Exchange().OfferMoney(sum);
        if (result != R::Done)
            return Refuse(result);
        // The sum takes the first four bytes of the item field and the rest stays zero. An offer
        // of 1000 reaches the partner as kind 1 with 1000 at the start of the field.
        std::memcpy(&notice.item, &sum, sizeof(sum));
    }
    else
        return Refuse(R::Refused);
    // The partner hears of the offer only after the own exchange has accepted it, so a refused
    // offer never shows in his window.
    Send(*partner, notice);
    return Refuse(R::Done);
}

// 34 take back: u16 bag slot -> 35; the partner gets 36 with the record
HandlerOutcome ExchangeRemove(cGameProcess&, const ClientRequest& request, const MsgExchangeRemoveReq& message)
{
    using R = eExchangeStepResult;
    cPlayer& player = *request.player;
    cPlayer* partner = PartnerOf(player);
    TB_INVENTORY taken{};
    if (!partner)
        return Refuse(R::Refused);
    // TakeBack decides by the own exchange whether the slot can be withdrawn, and fills the record
    // that the notice carries.
    const R result = player.Exchange().TakeBack(message.slot, taken);
    if (result != R::Done)
        return Refuse(result);
    MsgExchangeRemoved notice{{NM_ITEM, NM_ITEM_EXCHANGE_REMOVED}, {}};
    CopyInventoryRecord(&notice.item, &taken);
    Send(*partner, notice);
    return Refuse(R::Done);
}

// 37 lock: no body -> 38; the partner gets 38 with 2
HandlerOutcome ExchangeLock(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    using R = eExchangeStepResult;
    cPlayer& player = *request.player;
    cPlayer* partner = OpenPartner(player);
    // Without a partner Lock() is not called at all. Done therefore implies a partner, which the
    // notice below relies on.
    const R result = partner ? player.Exchange().Lock() : R::Refused;
    if (result != R::Done)
        return Refuse(result);
    SendCode(*partner, NM_ITEM_EXCHANGE_LOCK_RESULT, EXCHANGE_PARTNER_NOTICE);
    return Refuse(R::Done);
}

// 39 unlock: no body -> 40; both sides open again, the partner gets 40 with 2
HandlerOutcome ExchangeUnlock(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    using R = eExchangeStepResult;
    cPlayer& player = *request.player;
    cPlayer* partner = PartnerOf(player);
    // Unlock also gets the partner's exchange because it changes both sides: a lock must not stand
    // on an offer that can change again.
    const R result = partner ? player.Exchange().Unlock(partner->Exchange()) : R::Refused;
    if (result != R::Done)
        return Refuse(result);
    SendCode(*partner, NM_ITEM_EXCHANGE_UNLOCK_RESULT, EXCHANGE_PARTNER_NOTICE);
    return Refuse(R::Done);
}

// 41 cancel: no body -> 42; the partner gets 42 with 2
HandlerOutcome ExchangeCancel(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    using R = eExchangeStepResult;
    cPlayer& player = *request.player;
    // A posted trade ends with its answer.
    if (player.Exchange().State() == EXCHANGE_NONE || player.Exchange().IsPosted())
        return Refuse(R::Refused);
    // The partner has to be found before the own reset, since PartnerOf follows the own side's
    // link. If the link no longer holds from both ends, only the own side is reset.
    if (cPlayer* partner = PartnerOf(player))
    {
        SendCode(*partner, NM_ITEM_EXCHANGE_CANCEL_RESULT, EXCHANGE_PARTNER_NOTICE);
        partner->Exchange().Reset();
    }
    player.Exchange().Reset();
    return Refuse(R::Done);
}

// 43 confirm: no body -> 44 with 3 while the partner has not confirmed; once both have, nothing until the trade is
// stored, then both get 44 with what they received
HandlerOutcome ExchangeConfirm(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    using R = eExchangeConfirmResult;
    cPlayer& player = *request.player;
    cPlayer* partner = PartnerOf(player);
    if (!partner)
        return Refuse(R::Refused);
    // The port is made for the server and not for this connection: the trade belongs to two
    // characters, and its answer concerns both.
    cGamePort posts = cGamePort::ForServer(&game);
    // Static because neither side leads: each exchange comes with its character index, and the two
    // must stay paired in this order.
    const R result = cItemExchange::Confirm(player.Exchange(), static_cast<std::int32_t>(player.GetCharacterIdx()),
                                            partner->Exchange(),
                                            static_cast<std::int32_t>(partner->GetCharacterIdx()), posts);
    // Posted is the one result without a reply here. The others, waiting for the partner's
    // confirmation included, go back as a code.
    if (result != R::Posted)
        return Refuse(result);
    return true;
}

constexpr HandlerRow EXCHANGE_ROWS[] = {
    MakeRow<ExchangeAsk>(NM_ITEM, NM_ITEM_EXCHANGE_ASK_REQ, 0, "NM_ITEM 26 ask: u8 object type, u32 object id -> 27"),
    MakeRow<ExchangeAnswer>(NM_ITEM, NM_ITEM_EXCHANGE_ANSWER_REQ, 0, "NM_ITEM 28 answer: u8 answer -> 29, 30"),
    MakeRow<ExchangeAdd>(NM_ITEM, NM_ITEM_EXCHANGE_ADD_REQ, 0,
                         "NM_ITEM 31 offer: u8 kind, u16 bag slot or u32 money -> 32, 33 to the partner"),
    MakeRow<ExchangeRemove>(NM_ITEM, NM_ITEM_EXCHANGE_REMOVE_REQ, 0,
                            "NM_ITEM 34 take back: u16 bag slot -> 35, 36 to the partner"),
    MakeRow<ExchangeLock>(NM_ITEM, NM_ITEM_EXCHANGE_LOCK_REQ, 0, "NM_ITEM 37 lock: no body -> 38"),
    MakeRow<ExchangeUnlock>(NM_ITEM, NM_ITEM_EXCHANGE_UNLOCK_REQ, 0, "NM_ITEM 39 unlock: no body -> 40"),
    MakeRow<ExchangeCancel>(NM_ITEM, NM_ITEM_EXCHANGE_CANCEL_REQ, 0, "NM_ITEM 41 cancel: no body -> 42"),
    MakeRow<ExchangeConfirm>(NM_ITEM, NM_ITEM_EXCHANGE_CONFIRM_REQ, 0, "NM_ITEM 43 confirm: no body -> 44"),
};
} // namespace

bool AddExchangeHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(EXCHANGE_ROWS, error);
}
