#include "GameSrv/db/SQLGameRequests.h"

#include "GameSrv/db/SQLGame.h"

// 0x20CB to 0x20CE, 0x20D1 and 0x20D2: the guild storage and the finance's withdrawal (SQLGuildStorageRequests.cpp).
std::vector<SQLRequest> GuildStorageRequests();
// 0x208D to 0x208F: the event mails (SQLEventPostRequests.cpp).
std::vector<SQLRequest> EventPostRequests();

const cSQLCatalogue& GameRequests()
{
    static const cSQLCatalogue catalogue = [] {
        std::vector<SQLRequest> requests;
        for (auto list : {RoomRequests, ItemRequests, CharacterRequests, CharacterValueRequests, InventoryRequests,
                          TalkRequests, ItemPasswordRequests, CharacterResetRequests, GuildRequests,
                          PartyRequests, TradeRequests, SkillRequests, GuildStorageRequests, InfluenceRequests,
                          PostRequests, ExperienceRequests, ConsignRequests,
                          EventPostRequests, ItemGetRequests, ItemGrantRequests, ItemConsumeRequests})
        {
            std::vector<SQLRequest> group = list();
            requests.insert(requests.end(), group.begin(), group.end());
        }
        return cSQLCatalogue(std::move(requests));
    }();
    return catalogue;
}
