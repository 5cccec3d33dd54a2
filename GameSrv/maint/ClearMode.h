#pragma once
// "/CLEAR": counts the rows marked for removal in six tables, then asks table by table whether to remove them,
// give their space back and rebuild the index statistics.
#include <vector>

#include "GameSrv/maint/MaintenanceConsole.h"

class cSQLGame;

struct CleanupTable
{
    const char* label;       // count phase
    const char* prompt;      // operation phase
    const char* resultLine;  // results, with the new row count
    const char* countTotal;  // the two count queries
    const char* countMarked;
    const char* remove;      // the three procedures, in their order
    const char* deleteRows;
    const char* reindex;
};

// The six tables in their order.
const std::vector<CleanupTable>& CleanupTables();
// "Call " and the procedure name padded with dots to 34 characters, then ": ".
std::string ProcedureLabel(const char* procedure);
void RunClearMode(cSQLGame& game, const MaintenanceConsole& console,
                  const std::vector<CleanupTable>& tables = CleanupTables());
