// The character's exchange as the rest of the player sees it: the partner, the reach, and the cancellations of the
// state machine, the logout, the grid's leave steps and the frame update's distance check.
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/monster/AIRange.h"

namespace
{
// The range the contact distance of two trading characters adds to their radii.
constexpr float EXCHANGE_RANGE = 400.0f;

void SendCode(const cPlayer& player, std::uint8_t protocol, std::uint32_t code)
{
    const MsgResult message{{NM_ITEM, protocol}, code};
    SendToConnection(player.GetConnectionKey(), &message, sizeof(message));
}
} // namespace

cPlayer* cPlayerTrade::ExchangePartner() const
{
    const ObjectKey& key = mPlayer.mExchange->Partner();
    const cGridManager* grid = GRIDMANAGER;
    if (key.type != eOBJECTTYPE_PLAYER || !grid)
        return nullptr;
    return dynamic_cast<cPlayer*>(grid->GetPlayer(key.id));
}

bool cPlayerTrade::WithinExchangeReach(cPlayer& other)
{
    return mPlayer.GetMapIndex() == other.GetMapIndex() &&
           Within2D(&mPlayer, &other, GetContactDistance(&mPlayer, &other, EXCHANGE_RANGE));
}

void cPlayerTrade::CancelItemExchange(std::uint8_t notifySelf)
{
    // A posted trade ends with its answer only: both sides' bags already hold what it moved.
    if (mPlayer.mExchange->State() <= EXCHANGE_ASKED || mPlayer.mExchange->IsPosted())
        return;
    if (cPlayer* partner = ExchangePartner(); partner && partner->Exchange().Partner() == mPlayer.GetObjectKey() &&
                                              !partner->Exchange().IsPosted())
    {
        SendCode(*partner, NM_ITEM_EXCHANGE_CANCEL_RESULT, EXCHANGE_PARTNER_NOTICE);
        partner->Exchange().Reset();
    }
    mPlayer.mExchange->Reset();
    if (notifySelf != 0)
        SendCode(mPlayer, NM_ITEM_EXCHANGE_CANCEL_RESULT, 0);
}

void cPlayerTrade::CancelExchangeAsk()
{
    if (cPlayer* asker = ExchangePartner();
        asker && asker->Exchange().State() == EXCHANGE_ASKED && asker->Exchange().Partner() == mPlayer.GetObjectKey())
    {
        asker->Exchange().Reset();
        SendCode(*asker, NM_ITEM_EXCHANGE_ANSWERED, static_cast<std::uint32_t>(eExchangeAnswerResult::NotAsked));
    }
    if (mPlayer.mExchange->State() == EXCHANGE_ASKED)
        mPlayer.mExchange->Reset();
}

void cPlayerTrade::CheckExchangeDistance()
{
    if (mPlayer.mExchangeState <= EXCHANGE_ASKED)
        return;
    if (cPlayer* partner = ExchangePartner(); partner && !WithinExchangeReach(*partner))
        CancelItemExchange(1);
}
