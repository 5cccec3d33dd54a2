// The game database's party requests.
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

std::vector<SQLRequest> PartyRequests()
{
    using Insert = sPartyInsertRecord;
    return {
        {SQL_GAME_PROCESS_PARTY_INSERT, "GP_PARTY_INSERT",
         SQL_FIELDS(SQL_INOUT(Insert, partyIdx), SQL_IN(Insert, leader.characterIdx))},
    };
}
