/*
 * Counts the rows marked for removal in a list of tables, asks the user about each table that has
 * some, and runs three stored procedures on the ones agreed to. RunClearMode goes over the list
 * three times: to count, to operate and to show the new totals. One flag per table carries the
 * first pass into the second, so a table with nothing marked is never asked about. Each database
 * call gets the data source and login from the console.
 */
#include "GameSrv/maint/ClearMode.h"

#include <cstdint>

#include "GameSrv/db/SQLGame.h"

namespace
{
// The strings are joined from adjacent literals, so each argument must itself be a literal. The
// initializers are positional and must keep the member order of CleanupTable.
#define CLEANUP_TABLE(number, quarter, name, dots, mark, procedure)                                                   \
    CleanupTable                                                                                                      \
    {                                                                                                                 \
        number "/6 " name dots ": ", "\n" quarter " " name dots ": Operations do? 'Y' or 'N' = ",                    \
            number "/6 " name dots ": %8d\n", "SELECT COUNT(*) FROM " name, "SELECT COUNT(*) FROM " name " WHERE " mark, \
            "sp_remove_" procedure, "sp_delete_" procedure, "sp_db_reindex_" procedure                                \
    }

// Shorter names carry more dots, so that the numbers printed after the labels line up.
const std::vector<CleanupTable> TABLES = {
    CLEANUP_TABLE("1", "1/4", "TB_INVENTORY", "..................", "APPLY=1", "inventory"),
    CLEANUP_TABLE("2", "2/4", "TB_CHARACTER_INFLUENCE", "........", "IS_DEL=1", "influence"),
    CLEANUP_TABLE("3", "3/4", "TB_POST", ".......................", "STATUS=2", "post"),
    CLEANUP_TABLE("4", "4/4", "TB_ITEM_AGENT", ".................", "APPLY=1", "agent"),
    CLEANUP_TABLE("5", "5/6", "TB_QUEST_PROGRESS", ".............", "DELETEWAIT=1", "quest_progress"),
    CLEANUP_TABLE("6", "6/6", "TB_QUEST_VALID", "................", "DELETEWAIT=1", "quest_valid"),
};
#undef CLEANUP_TABLE

// Must exceed the longest label: "Call sp_db_reindex_quest_progress" has 33 characters and so
// still gets one dot.
constexpr std::size_t PROCEDURE_LABEL_WIDTH = 34;

// RunClearMode sets both numbers to zero before the call and does not look at the result.
bool Count(cSQLGame& game, const MaintenanceConsole& console, const CleanupTable& table, std::int32_t& total,
           std::int32_t& marked)
{
    return game.CountRows(table.countTotal, table.countMarked, total, marked, console.dataSource.c_str(),
                          console.user.c_str(), console.password.c_str());
}

// Prints the step's line and runs it when `run` holds; its outcome.
bool Step(cSQLGame& game, const MaintenanceConsole& console, const char* procedure, bool run)
{
    // Printed even when the step is not run, so a skipped step also shows as failed.
    std::fputs(ProcedureLabel(procedure).c_str(), console.out);
    // The short circuit keeps the procedure from being called when `run` is false.
    const bool done = run && game.RunProcedure(procedure, console.dataSource.c_str(), console.user.c_str(),
                                               console.password.c_str());
    std::fputs(done ? "completed \n" : "failed \n", console.out);
    return done;
}

void Operate(cSQLGame& game, const MaintenanceConsole& console, const CleanupTable& table)
{
    std::fputs(table.prompt, console.out);
    // The prompt has no line end, so without the flush it could stay in the buffer while the key
    // is awaited.
    std::fflush(console.out);
    if (!console.AskYes())
    {
        std::fputs("Ignore.\n", console.out);
        return;
    }
    std::fputs("Continue\n", console.out);
    const bool removed = Step(game, console, table.remove, true);
    // Both later steps depend on the removal alone: a failed delete still lets the reindexing run.
    Step(game, console, table.deleteRows, removed);
    Step(game, console, table.reindex, removed);
}
} // namespace

const std::vector<CleanupTable>& CleanupTables()
{
    return TABLES;
}

std::string ProcedureLabel(const char* procedure)
{
    std::string label = std::string("Call ") + procedure;
    // The sizes are unsigned, so the check keeps the subtraction from wrapping on a longer label,
    // which stays uncut. "Call sp_remove_inventory" has 24 characters and gets 10 dots.
    if (label.size() < PROCEDURE_LABEL_WIDTH)
        label.append(PROCEDURE_LABEL_WIDTH - label.size(), '.');
    return label + ": ";
}

void RunClearMode(cSQLGame& game, const MaintenanceConsole& console, const std::vector<CleanupTable>& tables)
{
    std::fputs("\n=============== CLEAR START ===============\n", console.out);
    std::fputs("\nWould you like to go? 'Y' or 'N' = ", console.out);
    std::fflush(console.out);
    if (!console.AskYes())
        std::fputs("To cancel the operation.\n", console.out);
    else
    {
        std::fputs("Operation starts.\n\n", console.out);
        std::fprintf(console.out, "NUM TABLE NAME                      ROW   REMOVE   RESULT (%%)\n");
        std::vector<bool> done(tables.size(), false);
        for (std::size_t i = 0; i < tables.size(); ++i)
        {
            std::fputs(tables[i].label, console.out);
            std::int32_t total = 0, marked = 0;
            // A count that fails shows as nothing to remove.
            Count(game, console, tables[i], total, marked);
            if (marked > 0)
            {
                // With 1000 rows and 250 marked, 750 remain and the share shown is 75.00%.
                const std::int32_t remaining = total - marked;
                const double share = total != 0 ? remaining * 100.0 / total : 0.0;
                std::fprintf(console.out, "%8d %8d %8d (%5.2f%%).\n", total, marked, remaining, share);
            }
            else
            {
                // Ends the line that the label began, as the numbers do in the other branch.
                std::fputs("Optimization completed.\n", console.out);
                done[i] = true;
            }
        }
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (!done[i])
                Operate(game, console, tables[i]);
        std::fputs("\nResults.\n", console.out);
        for (const CleanupTable& table : tables)
        {
            std::int32_t total = 0, marked = 0;
            Count(game, console, table, total, marked);
            // The table's own text is the format here, so it must hold exactly one integer
            // conversion.
            std::fprintf(console.out, table.resultLine, total);
        }
    }
    console.Complete();
}
