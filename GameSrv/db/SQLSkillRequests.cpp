// The learned skills: their load at the selection, a learned skill or step with the points paid, a game master's
// grant, and the cool times saved at logout.
#include <cstddef>

#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

// Describes the skill requests as plain catalogue entries without a handler, so the parameters,
// rows and flags given here are all that sets them apart. SkillCoolTimeEntry is used both ways: as
// the row read at the load and as the entry sent when cool times are saved.
std::vector<SQLRequest> SkillRequests()
{
    using Load = sCharacterLoadRecord;
    using Row = SkillCoolTimeEntry;
    using Insert = sSkillInsertRecord;
    using Update = sSkillUpdateRecord;
    using Cool = sSkillCoolTimeRecord;
    using Cheat = sSkillCheatRecord;
    // Matched by position with the columns of the load. The save sends only skillIdx and coolTime
    // and leaves out step.
    static constexpr SQLField kRow[] = {SQL_COL(Row, skillIdx), SQL_COL(Row, step), SQL_COL(Row, coolTime)};
    // The loaded rows start right behind the load record and stop at SKILL_SELECT_MAX_ROWS. Insert
    // and update take points and run as transactions; the two cheat entries have neither. The save
    // takes characterIdx from the record and its other values from each of the count entries.
    return {
        {SQL_GAME_PROCESS_SKILL_SELECT, "GP_CHARACTER_SKILL_SELECT", SQL_FIELDS(SQL_IN(Load, characterIdx)), 0,
         ::sqlrec::Rows(offsetof(Load, count), ::sqlrec::u32, sizeof(Load), sizeof(Row), kRow, SKILL_SELECT_MAX_ROWS)},
        {SQL_GAME_PROCESS_SKILL_INSERT, "GP_CHARACTER_SKILL_INSERT",
         SQL_FIELDS(SQL_IN(Insert, characterIdx), SQL_IN(Insert, skillIdx), SQL_IN(Insert, points),
                    SQL_IN(Insert, value10), SQL_IN(Insert, value12), SQL_OUT(Insert, result)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_SKILL_UPDATE, "GP_CHARACTER_SKILL_UPDATE",
         SQL_FIELDS(SQL_IN(Update, characterIdx), SQL_IN(Update, skillIdx), SQL_IN(Update, level),
                    SQL_IN(Update, points), SQL_IN(Update, value16), SQL_OUT(Update, result)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, "GP_CHARACTER_SKILL_CHEAT_INSERT",
         SQL_FIELDS(SQL_IN(Cheat, characterIdx), SQL_IN(Cheat, skillIdx), SQL_IN(Cheat, level),
                    SQL_OUT(Cheat, result))},
        {SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, "GP_CHARACTER_SKILL_CHEAT_UPDATE",
         SQL_FIELDS(SQL_IN(Cheat, characterIdx), SQL_IN(Cheat, skillIdx), SQL_IN(Cheat, level),
                    SQL_OUT(Cheat, result))},
        {SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME, "GP_CHARACTER_SKILL_COOLTIME",
         SQL_FIELDS(SQL_IN(Cool, characterIdx), SQL_IN(Row, skillIdx).FromEntry(), SQL_IN(Row, coolTime).FromEntry()),
         0, {}, {}, nullptr, {}, SQL_ENTRIES(Cool, count, Row)},
    };
}
