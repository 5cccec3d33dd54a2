// The party's database results: the index of a party two characters formed.
#include <cstring>

#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/social/PartyManager.h"
#include "common/IoContextPool.h"

std::vector<GameRequest> PartyRequestList()
{
    return {
        ServerRequest(SQL_GAME_PROCESS_PARTY_INSERT,
                      [](const GameResult& r) {
                          sPartyInsertRecord record{};
                          std::memcpy(&record, r.context.buffer, sizeof(record));
                          if (r.context.requestResult != 0)
                              record.partyIdx = 0; // a failed call made no party
                          if (PARTYMANAGER != nullptr)
                              PARTYMANAGER->PartyCreated(record.partyIdx, record.kind, record.leader, record.member);
                      }),
    };
}
