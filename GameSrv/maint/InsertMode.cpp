/*
 * Loads the game data, then runs a fixed list of table uploads, printing a result for each and
 * counting the failures. Every step is wrapped in one callable type, so a single loop serves both
 * the uploads driven by a row format and those that are methods of cSQLGame. A failure does not
 * end the run: the later steps are still tried, and the loaded data is released only after the
 * last of them.
 */
#include "GameSrv/maint/InsertMode.h"

#include <functional>
#include <vector>

#include "GameSrv/db/SQLGame.h"
#include "common/FileSystem.h"

namespace
{
using Upload = std::function<bool(cSQLGame&, const MaintenanceConsole&)>;

// The success text brings its own line ends, while the failure text has none because PressAnyKey
// adds one.
struct InsertStep
{
    const char* success;
    const char* failure;
    Upload upload;
};

// Keeps the pointer to the format function and calls it only when the step runs, so building the
// list asks for no format.
Upload Rows(const RowFileFormat& (*format)())
{
    return [format](cSQLGame& game, const MaintenanceConsole& console) {
        return game.UploadItemRows(format(), console.dataSource.c_str(), console.user.c_str(),
                                   console.password.c_str());
    };
}

// Wraps a member function pointer, so each method given here must take the data source, user and
// password in that order and return whether it succeeded.
Upload Calls(bool (cSQLGame::*upload)(const char*, const char*, const char*))
{
    return [upload](cSQLGame& game, const MaintenanceConsole& console) {
        return (game.*upload)(console.dataSource.c_str(), console.user.c_str(), console.password.c_str());
    };
}

// The list is built on the first call and then reused. Its order is the order of the uploads and
// of the printed results, which the tests compare as one text.
const std::vector<InsertStep>& Steps()
{
    static const std::vector<InsertStep> steps = {
        {"\nTB_ITEM_DEFINE table has been completed.\n", "TB_ITEM_DEFINE table was not complete!!!",
         Rows(ItemDefineFormat)},
        {"\nTB_ITEM_ABILITY table has been completed.\n", "TB_ITEM_ABILITY table was not complete!!!",
         Rows(ItemAbilityFormat)},
        {"\nTB_ITEM_LIMIT table has been completed.\n", "TB_ITEM_LIMIT table was not complete!!!",
         Rows(ItemLimitFormat)},
        {"\nTB_ITEM_CARD table has been completed.\n", "TB_ITEM_CARD table was not complete!!!",
         Rows(ItemCardFormat)},
        {"\nTB_ITEM_CARD_SLOT table has been completed.\n", "TB_ITEM_CARD_SLOT table was not complete!!!",
         Rows(ItemCardSlotFormat)},
        {"\nTB_ITEM_TAROT table has been completed.\n", "TB_ITEM_TAROT table was not complete!!!",
         Rows(ItemTarotFormat)},
        {"\nTB_ITEM_TAROT_RESULT table has been completed.\n", "TB_ITEM_TAROT_RESULT table was not complete!!!",
         Rows(ItemTarotResultFormat)},
        {"\nTB_ITEM_SPREAD table has been completed.\n", "TB_ITEM_SPREAD table was not complete!!!",
         Rows(ItemSpreadFormat)},
        {"\nTB_ITEM_DISJOINT table has been completed.\n", "TB_ITEM_DISJOINT table was not complete!!!",
         Rows(ItemDisjointFormat)},
        {"\nTB_ITEM_ENHANCED table has been completed.\n", "TB_ITEM_ENHANCED table was not complete!!!",
         Calls(&cSQLGame::UploadItemEnhanced)},
        {"\nTB_ITEM_ENHANCED_RATE table has been completed.\n", "TB_ITEM_ENHANCED_RATE table was not complete!!!",
         Calls(&cSQLGame::UploadItemEnhancedRate)},
        {"\nTB_ITEM_CHANGE table has been completed.\n", "TB_ITEM_CHANGE table was not complete!!!",
         Calls(&cSQLGame::UploadItemChange)},
        {"\nTB_DEFAULT_ITEMS table has been completed.\n", "TB_DEFAULT_ITEMS table was not complete!!!",
         Rows(DefaultItemsFormat)},
        {"\nTB_SKILLLIST_PC table has been completed.\n", "TB_SKILLLIST_PC table was not complete!!!",
         Calls(&cSQLGame::UploadSkillListPC)},
        {"\nTB_DEFAULT_SKILL table has been completed.\n", "TB_DEFAULT_SKILL table was not complete!!!",
         Calls(&cSQLGame::UploadDefaultSkill)},
        {"\nTB_JOBTREE table has been completed.\n", "nTB_JOBTREE table was not complete!!!",
         Calls(&cSQLGame::UploadJobTree)},
        {"\nTB_QUEST table has been completed.\n", "TB_QUEST table was not complete!!!",
         Calls(&cSQLGame::UploadQuestDefine)},
        {"\nTB_ITEMDROP_LIMIT table has been completed.\n", "TB_ITEMDROP_LIMIT table was not complete!!!",
         Calls(&cSQLGame::UploadItemDropLimit)},
        {"\nTB_GUILD_EXP table has been completed.\n", "TB_GUILD_EXP table was not complete!!!",
         Calls(&cSQLGame::UploadGuildExp)},
    };
    return steps;
}
} // namespace

int RunInsertMode(cSQLGame& game, const MaintenanceConsole& console)
{
    // The data managers' loaders open their files through the process's file system.
    cFileSystem fileSystem;
    std::fputs("\n=============== INSERT START ===============\n", console.out);
    int errors = 0;
    // A failed load counts as one error but does not return: with the 19 uploads, the count can
    // reach 20.
    if (game.LoadData())
        std::fputs("\nSQLGame Initialization & Data loading success.\n", console.out);
    else
    {
        console.PressAnyKey("SQLGame Initialization & Data loading failed!!!");
        errors = 1;
    }
    for (const InsertStep& step : Steps())
    {
        if (step.upload(game, console))
            std::fputs(step.success, console.out);
        else
        {
            console.PressAnyKey(step.failure);
            ++errors;
        }
    }
    // Must stay after the loop, because the uploads of the managers' tables need the loaded data.
    // It also runs when the load failed.
    game.ReleaseData();
    console.Complete("\nINSERT - ERROR(=%d)\n", errors);
    return errors;
}
