#include "GameSrv/db/SQLGameRequests.h"

#include "GameSrv/db/SQLGame.h"

// 0x20CB to 0x20CE, 0x20D1 and 0x20D2: the guild storage and the finance's withdrawal (SQLGuildStorageRequests.cpp).
std::vector<SQLRequest> GuildStorageRequests();

const cSQLCatalogue& GameRequests()
{
    static const cSQLCatalogue catalogue = [] {
        std::vector<SQLRequest> requests;
        for (auto list : {RoomRequests, ItemRequests, CharacterRequests, CharacterValueRequests, InventoryRequests,
                          TalkRequests, ItemPasswordRequests, CharacterResetRequests, GuildRequests,
                          PartyRequests, TradeRequests, SkillRequests, GuildStorageRequests, InfluenceRequests,
                          PostRequests, ExperienceRequests, ConsignRequests})
        {
            std::vector<SQLRequest> group = list();
            requests.insert(requests.end(), group.begin(), group.end());
        }
        return cSQLCatalogue(std::move(requests));
    }();
    return catalogue;
}
