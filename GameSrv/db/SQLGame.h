#pragma once
// The world server's game-database pool (data source "NYRA_GAMEDB"): request codes 0x2001 to 0x20F3 as the game
// catalogue declares them; 0x20A5 has no declaration.
#include <memory>

#include "GameSrv/db/ItemRowFile.h"
#include "GameSrv/db/SQLGameStmt.h"
#include "common/db/SQLRequestPool.h"

// The data managers of the table upload (SQLGameData.cpp).
struct GameUploadData;
struct GameUploadDataDelete
{
    void operator()(GameUploadData* data) const;
};

// The game database's requests.
const cSQLCatalogue& GameRequests();

class cSQLGame : public cSQLRequestPoolOf<cSQLGameStmt>
{
public:
    explicit cSQLGame(const cSQLCatalogue& catalogue = GameRequests());
    ~cSQLGame() override;

    // The offline maintenance operations (SQLGameMaintenance.cpp), each on a connection of its own opened with
    // the data source and login and closed before it returns; the pool need not be started.
    // "{call <procedure>}"; true on success or success with information.
    bool RunProcedure(const char* procedure, const char* dataSource, const char* user, const char* password);
    // The first column of the first row of each query as a 32-bit integer; false unless both gave a row.
    bool CountRows(const char* totalQuery, const char* markedQuery, std::int32_t& total, std::int32_t& marked,
                   const char* dataSource, const char* user, const char* password);
    // Takes the members the database names out of their beginner guilds; true when the last call succeeded
    // exactly (no information).
    bool GuildAutoOut(const char* dataSource, const char* user, const char* password);
    // Fills the format's table from its row file: the whole file is read first, so a missing or broken file
    // leaves the table as it was; then the table is emptied and every row goes in. True when every row did.
    bool UploadItemRows(const RowFileFormat& format, const char* dataSource, const char* user, const char* password);
    // The same for the three item block files (SQLGameUpload.cpp).
    bool UploadItemEnhanced(const char* dataSource, const char* user, const char* password);
    bool UploadItemEnhancedRate(const char* dataSource, const char* user, const char* password);
    bool UploadItemChange(const char* dataSource, const char* user, const char* password);

    // Creates and loads the eight data managers of the table upload in order (random table, skill script, quest
    // script, quest manager, title script, status table, drop limits, guild script); false at the first that
    // fails, the ones after it not created (SQLGameData.cpp).
    bool LoadData();
    // Releases and deletes the managers that exist.
    void ReleaseData();
    // The uploads of the managers' rows, each emptying its table on its own connection first. A manager that
    // was not loaded fails its upload without touching the database (SQLGameDataUpload.cpp).
    bool UploadSkillListPC(const char* dataSource, const char* user, const char* password);
    bool UploadDefaultSkill(const char* dataSource, const char* user, const char* password);
    bool UploadJobTree(const char* dataSource, const char* user, const char* password);
    bool UploadQuestDefine(const char* dataSource, const char* user, const char* password);
    bool UploadItemDropLimit(const char* dataSource, const char* user, const char* password);
    bool UploadGuildExp(const char* dataSource, const char* user, const char* password);

private:
    std::unique_ptr<GameUploadData, GameUploadDataDelete> mData;
};
