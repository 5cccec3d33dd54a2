// The character's side of its mailbox: what the mailbox sees of it, the list a mail NPC opens and the frame
// update's new-mail check and the level-up mails.
#include "GameSrv/services/WorldServices.h"
#include "common/net/SocketContextPool.h"
#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/player/EventPostsInFlight.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPostSubject.h"

// The dead and item-lock flags are taken from the requester built for this server type, so they
// show the character as it was at the call.
PostSubject PostSubjectOf(cPlayer& player, std::uint32_t serverType)
{
    const ItemRequester requester = player.GetItemRequester(serverType);
    return {static_cast<std::int32_t>(player.GetCharacterIdx()),
            player.Talk().GetName(),
            requester.dead,
            requester.itemLocked,
            player.Inventory(),
            player.Items(),
            player.Purse(),
            player.InventoryRequests()};
}

// False when there are no world services or the post is not accepted. No connection goes with this
// request, unlike the level-up mail.
bool cPlayerDuties::PostMailCheck()
{
    cWorldServices* game = WorldServices();
    return game && game->Post<SQL_GAME_PROCESS_POST_CHECK>(sPostCheckRecord{static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), 0});
}

bool cPlayer::PostOpen(cSQLPort& posts)
{
    // Fields not set here stay zero; the list opens at page 1.
    sPostSelectRecord record{};
    record.characterIdx = static_cast<std::int32_t>(GetCharacterIdx());
    record.page = 1;
    return posts.Post<SQL_GAME_PROCESS_POST_SELECT>(record);
}

// The connection is looked up only when world services exist, so a null connection covers both
// failures.
bool PostLevelUpMail(cPlayer& player, const sEventLevelUpPostRecord& record)
{
    cWorldServices* game = WorldServices();
    PerSocketContext* connection = game ? game->MemberConnection(player.GetConnectionKey()) : nullptr;
    if (!connection || !game->Post<SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG>(connection, record))
        return false;
    // Noted as in flight only after the post was accepted. Noting it earlier would leave an entry
    // for a mail that was never requested.
    cEventPostsInFlight::Instance().StartLevelUp(player.GetCharacterIdx(), connection->socket);
    return true;
}
