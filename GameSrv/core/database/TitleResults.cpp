// The owned titles' load at the selection and the save of a title gained.
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/TitleRecords.h"
#include "GameSrv/player/Player.h"

namespace
{
// The list goes out with the per-connection pass once the load is in.
void TitlesLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    clientInfo& session = *r.session;
    session.request.title = 1;
    session.complete.title = 1;
    cPlayer* player = PlayerOf(session.characterIdx);
    if (!player)
        return;
    player->Titles().ClearTitles();
    // A failed load lists nothing: its count is no count.
    if (r.context.requestResult != 0)
        return;
    for (const TitleRow& row :
         LoadedRows<TitleRow>(record, r.context, "SQL_GAME_PROCESS_TITLE_SELECT", TITLE_LIST_MOST))
    {
        if (!player->Titles().CbTitleSelect(static_cast<std::uint32_t>(row.titleIdx)))
            cGameProcess::WriteLog("SQL_GAME_PROCESS_TITLE_SELECT, heroIdx = %d titleIdx = %d", player->GetObjectId(),
                                   row.titleIdx);
    }
}

// Only a stored gain is the character's: a failed save would be gone at the next login.
void TitleInserted(const sTitleInsertRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_TITLE_INSERT ERROR[%d][%d,%d]",
                               static_cast<std::int32_t>(r.context.requestResult),
                               record.characterIdx, record.titleIdx);
        return;
    }
    cPlayer* player = PlayerOf(r.session->characterIdx);
    const auto title = static_cast<std::uint32_t>(record.titleIdx);
    if (player && player->Titles().CbTitleSelect(title))
        player->Titles().CbTitleInsert(title);
}
} // namespace

GAME_RESULTS(gTitleResults, LoadingRequest<SQL_GAME_PROCESS_TITLE_SELECT, TitlesLoaded>(9),
             ConnectionRequest<SQL_GAME_PROCESS_TITLE_INSERT, TitleInserted>());
