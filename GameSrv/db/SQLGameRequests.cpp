#include "GameSrv/db/SQLGameRequests.h"

#include "GameSrv/db/SQLGame.h"

const cSQLCatalogue& GameRequests()
{
    static const cSQLCatalogue catalogue = [] {
        std::vector<SQLRequest> requests;
        for (auto list : {RoomRequests, ItemRequests, CharacterRequests, CharacterValueRequests, InventoryRequests,
                          TalkRequests, ItemPasswordRequests, CharacterResetRequests, GuildRequests,
                          PartyRequests, TradeRequests, SkillRequests, PostRequests})
        {
            std::vector<SQLRequest> group = list();
            requests.insert(requests.end(), group.begin(), group.end());
        }
        return cSQLCatalogue(std::move(requests));
    }();
    return catalogue;
}
