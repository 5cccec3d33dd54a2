// The status, monster, level and skill tables, loaded in the world server's order, then the ids they name in
// each other.
#include <memory>
#include <string>

#include "GameSrv/data/LevelScript.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StatusTable.h"
#include "tools/tablecheck/CoreReferences.h"
#include "tools/tablecheck/TableList.h"

namespace
{
// Makes the detail text and the total in one pass: {"entries", 3} and {"groups", 2} give "(3
// entries, 2 groups)" and add 5 to the total. The total is added to and not reset, so it should
// start at zero. At least one pair is needed, because the opening bracket is written with the
// first.
std::string Counts(std::initializer_list<std::pair<const char*, size_t>> counts, size_t& total)
{
    std::string detail;
    for (const auto& [name, count] : counts)
    {
        // The still empty text marks the first pair, which gets the bracket; every later one gets
        // a comma.
        detail += (detail.empty() ? "(" : ", ") + std::to_string(count) + " " + name;
        total += count;
    }
    return detail + ")";
}
} // namespace

// Only builds the list; the loading happens when each entry is called. The entries share the table
// objects through captured pointers, so the tables outlive this function and the last entry sees
// what the earlier ones loaded. The list must therefore be run from front to back.
TableList CoreTables()
{
    auto status = std::make_shared<cStatusTable>();
    auto monsters = std::make_shared<cMonsterTable>();
    auto levels = std::make_shared<LevelScript>();
    auto skills = std::make_shared<cSkillScript>();
    TableList list;

    // The counts are taken whether or not the load succeeded, so the detail can be filled in
    // beside an error. mCount receives the sum of all the numbers shown.
    list.push_back({"status tables", [status] {
                        TableResult result;
                        result.mLoaded = status->LoadAll();
                        result.mError = status->GetLoadError();
                        result.mDetail = Counts({{"base", status->GetStatusBaseCount()},
                                                 {"per-level", status->GetStatusMultiplCount()},
                                                 {"extended", status->GetStatusExtBaseCount()},
                                                 {"multiplier rows", status->GetStatusExtMultiplCount()},
                                                 {"damage constants", status->GetDamageCalcCount()},
                                                 {"job tree", status->GetJobTreeMap().size()}},
                                                result.mCount);
                        return result;
                    }});
    // Loads the tables that do not depend on a zone. The regeneration data comes in the next
    // entry, into the same object.
    list.push_back({"monster tables", [monsters] {
                        TableResult result;
                        result.mLoaded = monsters->LoadAll();
                        result.mError = monsters->GetLoadError();
                        result.mDetail = Counts({{"monsters", monsters->GetMonsterScriptMap().size()},
                                                 {"speech", monsters->GetMonsterSpeechCount()},
                                                 {"generation patterns", monsters->GetGenPatternMap().size()},
                                                 {"summon lists", monsters->GetSummonMonsterMap().size()}},
                                                result.mCount);
                        return result;
                    }});
    // Adds zone 0 to the monster object of the entry before. The core reference check reads its
    // entries and groups, so this has to run before that check.
    list.push_back({"monster regeneration, zone 0", [monsters] {
                        TableResult result;
                        result.mLoaded = monsters->LoadZone(0, 0);
                        result.mError = monsters->GetLoadError();
                        // Unlike in the other entries, the counts wait for success: these three
                        // getters return pointers, and a zone that failed to load may have no maps
                        // behind them.
                        if (result.mLoaded)
                            result.mDetail = Counts({{"entries", monsters->GetRegenInfoMap(0)->size()},
                                                     {"groups", monsters->GetRegenGroupMap(0)->size()},
                                                     {"movement patterns", monsters->GetMonsterPatternMap(0)->size()}},
                                                    result.mCount);
                        return result;
                    }});
    // Nothing else here uses the level table, so this entry's closure is all that keeps it alive;
    // the core reference check does not take it.
    list.push_back({"level tables", [levels] {
                        TableResult result;
                        result.mLoaded = levels->Load();
                        result.mError = levels->GetLoadError();
                        result.mDetail = Counts({{"levels", levels->GetExpCount()}, {"SXP levels", levels->GetSxpCount()}},
                                                result.mCount);
                        return result;
                    }});
    // One load fills all the skill tables. The player skills, monster skills and trees counted
    // here are also the maps that the core reference check walks.
    list.push_back({"skill tables", [skills] {
                        TableResult result;
                        result.mLoaded = skills->Load();
                        result.mError = skills->GetLoadError();
                        result.mDetail = Counts({{"player skills", skills->GetPlayerSkillMap().size()},
                                                 {"steps", skills->GetStepCount()},
                                                 {"monster skills", skills->GetSkillMap().size()},
                                                 {"influences", skills->GetInfluenceCount()},
                                                 {"active", skills->GetActiveSkillCount()},
                                                 {"class rows", skills->GetSkillClassCount()},
                                                 {"trees", skills->GetSkillTreeMap().size()},
                                                 {"overlaps", skills->GetOverlapCount()}},
                                                result.mCount);
                        return result;
                    }});
    // Has to stay last: it reads the status, monster and skill tables that the entries above fill,
    // and on empty tables it would find little to check. Its count is the number of references and
    // not of records.
    list.push_back({"core references", [status, monsters, skills] {
                        return CheckCoreReferences(*status, *monsters, *skills);
                    }});
    return list;
}
