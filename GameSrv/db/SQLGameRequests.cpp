#include "GameSrv/db/SQLGameRequests.h"

#include "GameSrv/db/SQLGame.h"

// 0x20CB to 0x20CE, 0x20D1 and 0x20D2: the guild storage and the finance's withdrawal (SQLGuildStorageRequests.cpp).
std::vector<SQLRequest> GuildStorageRequests();
// 0x208D to 0x208F: the event mails (SQLEventPostRequests.cpp).
std::vector<SQLRequest> EventPostRequests();
// 0x2065: a change item opened, one transaction with the purse's gain (SQLItemChangeRequests.cpp).
std::vector<SQLRequest> ItemChangeRequests();
// 0x206E and 0x206F: the album's collection, each one transaction (SQLItemCollectRequests.cpp).
std::vector<SQLRequest> ItemCollectRequests();

const cSQLCatalogue& GameRequests()
{
    static const cSQLCatalogue catalogue = [] {
        std::vector<SQLRequest> requests;
        for (auto list : {RoomRequests, ItemRequests, CharacterRequests, CharacterValueRequests, InventoryRequests,
                          TalkRequests, ItemPasswordRequests, CharacterResetRequests, GuildRequests,
                          PartyRequests, TradeRequests, SkillRequests, GuildStorageRequests, InfluenceRequests,
                          PostRequests, ExperienceRequests, ConsignRequests,
                          EventPostRequests, ItemGetRequests, ItemGrantRequests, ItemConsumeRequests,
                          ItemChangeRequests, ItemCollectRequests})
        {
            std::vector<SQLRequest> group = list();
            requests.insert(requests.end(), group.begin(), group.end());
        }
        return cSQLCatalogue(std::move(requests));
    }();
    return catalogue;
}
