// The game shop: opening it (NM_PLAYEREXT 29) holds the character in STOP, sub-state 18, and asks the game
// database for a one-time login key, which the answer (0x204D) hands to the client; closing it (31) lets the
// character go again.
#include <algorithm>
#include <cstring>
#include <string>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/db/ItemPasswordRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// 29 open the shop: no body -> 30 [u32 0][32-byte key] from the database's answer
HandlerOutcome ShopOpen(cGameProcess& game, const ClientRequest& request, const MsgExtPlain&)
{
    cPlayer& player = *request.player;
    // Both tests come before anything is written, so a Busy refusal leaves the character and the
    // session flag as they were and posts nothing.
    if (!player.States().IsChangeState(eOBJECT_STATE_STOP, 0) || player.States().IsRequestRejection())
        return Refuse(eGameShopRefusal::Busy);
    sGameShopLoginRecord record{};
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    const std::string address = Inetnum(request.connection->addr);
    // The record starts zeroed and the copy stops one byte short of the field, so the text stays
    // zero-terminated: a longer address is cut, a shorter one is followed by zeros.
    std::memcpy(record.address, address.data(), std::min(address.size(), sizeof(record.address) - 1));
    // A post that fails leaves the character as he was.
    const std::uint8_t state = player.States().GetState();
    const std::uint8_t stopState = player.States().GetStopState();
    player.States().ChangeState(eOBJECT_STATE_STOP);
    player.States().SetStopState(eSTOP_ITEM_SHOP);
    const bool posted = game.Post<SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN>(request.connection, record);
    // The flag takes the outcome of the post, so a failed post does not leave it set. Returning
    // true below means only that the request is under way; the key reaches the client later,
    // through GameShopLoggedIn.
    request.client.gameInDb.gameShop = posted;
    if (!posted)
    {
        player.States().RestoreState(state, stopState);
        return Refuse(eGameShopRefusal::Refused);
    }
    return true;
}

// 31 close the shop: no body -> 32 u32 result
HandlerOutcome ShopClose(cGameProcess& game, const ClientRequest& request, const MsgExtPlain&)
{
    cPlayer& player = *request.player;
    // STOP alone does not show that the shop is what holds the character, so the sub-state must
    // match too. A second close finds IDLE and is refused.
    if (player.States().GetState() != eOBJECT_STATE_STOP || player.States().GetStopState() != eSTOP_ITEM_SHOP)
        return Refuse(eGameShopRefusal::Refused);
    player.States().ChangeState(eOBJECT_STATE_IDLE);
    player.States().SetStopState(eSTOP_NONE);
    game.Sessions().SendResult(request.connection, NM_PLAYEREXT, NM_PLAYEREXT_SHOP_CLOSE_RESULT, 0);
    return true;
}

constexpr HandlerRow GAME_SHOP_ROWS[] = {
    MakeRow<ShopOpen>(NM_PLAYEREXT, NM_PLAYEREXT_SHOP_OPEN, 0,
                      "NM_PLAYEREXT 29 open the game shop: no body -> 30 [u32 0][32-byte key]"),
    MakeRow<ShopClose>(NM_PLAYEREXT, NM_PLAYEREXT_SHOP_CLOSE, 0,
                       "NM_PLAYEREXT 31 close the game shop: no body -> 32 u32 result"),
};
} // namespace

bool AddGameShopHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(GAME_SHOP_ROWS, error);
}

// Takes the answer to ShopOpen's post. Success leaves the character in STOP until ShopClose
// releases him; a failure releases him here, since the client got no key.
void cGameProcess::GameShopLoggedIn(PerSocketContext* connection, clientInfo& session,
                                    const sGameShopLoginRecord& record, const PerIoContext& context)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    // A call that succeeded but brought an empty key counts as a failure as well.
    if (context.requestResult != 0 || record.key[0] == 0)
    {
        Sessions().SendResult(session.memberIdx, NM_PLAYEREXT, NM_PLAYEREXT_SHOP_OPEN_RESULT,
                   static_cast<std::uint32_t>(eGameShopRefusal::Refused));
        // The player may be gone, or may have closed the shop while the request was under way.
        // Only a character still in the shop sub-state goes back to IDLE, so a state taken since
        // then is not overwritten.
        if (player != nullptr && player->States().GetStopState() == eSTOP_ITEM_SHOP)
        {
            player->States().ChangeState(eOBJECT_STATE_IDLE);
            player->States().SetStopState(eSTOP_NONE);
        }
        return;
    }
    MsgExtShopLogin reply{};
    reply.head = {NM_PLAYEREXT, NM_PLAYEREXT_SHOP_OPEN_RESULT};
    std::memcpy(reply.key, record.key, sizeof(reply.key));
    MsgRoot msg;
    if (char* payload = Sessions().GetMsgRoot(msg, connection, NM_PLAYEREXT, NM_PLAYEREXT_SHOP_OPEN_RESULT))
    {
        std::memcpy(payload, &reply, sizeof(reply));
        Sessions().SendPacket(msg, sizeof(reply));
    }
}

// ApplyResult finds a result's handler by its code; this entry joins the code ShopOpen posts to
// GameShopLoggedIn.
GAME_RESULTS(gGameShopResults,
             LoadingRequest<SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, &cGameProcess::GameShopLoggedIn>(15));
