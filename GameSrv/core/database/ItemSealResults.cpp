// The answer of an item sealed with seal papers opened (NM_ITEMEXT 16): the record written as stored, logged and
// sent. A failed or mismatching answer puts the record back and closes the connection; a late one is dropped.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/player/ItemSeal.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemSealProtocol.h"

namespace
{
void SealOpened(const sInventorySealOffRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    ItemSealAnswer outcome;
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = cItemSeal(player->Inventory(), player->Items(),
                                                                 player->InventoryRequests())
                                                           .Opened(record, r.context.requestResult);
                                             return outcome.fault;
                                         });
    if (!applied || !outcome.applied)
        return;
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.item, "SEAL-OFF");
    MsgItemSealOffResult answer{};
    answer.head = {NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_RESULT};
    CopyInventoryRecord(&answer.item, &outcome.item);
    r.game.Sessions().SendData(player->GetConnectionKey(), &answer, sizeof(answer));
}
} // namespace

GAME_RESULTS(gItemSealResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF, SealOpened>());
