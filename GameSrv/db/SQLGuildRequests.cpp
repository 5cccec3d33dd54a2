// The game database's guild requests: the start's count, the guild row with its members, skills and unions,
// creation and dissolution of ordinary and beginner guilds, members joining, leaving and changing grade, and the
// guild's save.
#include "GameSrv/db/GuildFeatureRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

namespace
{
using Info = sGuildInfo;
using Select = sGuildSelectRecord;
using Create = sGuildCreateRecord;
using Beginner = sGuildCreateBeginnerRecord;

// The guild row's columns; the creation's row has no kind.
constexpr SQLField kSelectColumns[] = {
    SQL_COL(Select, guild.guildIdx),   SQL_COL(Select, guild.name),        SQL_COL(Select, guild.masterIdx),
    SQL_COL(Select, guild.masterName), SQL_COL(Select, guild.kind),        SQL_COL(Select, guild.level),
    SQL_COL(Select, guild.capacity),   SQL_COL(Select, guild.storageSize), SQL_COL(Select, guild.exp),
    SQL_COL(Select, guild.remainPoint), SQL_COL(Select, guild.totalPoint), SQL_COL(Select, guild.money),
    SQL_COL(Select, guild.finance),    SQL_COL(Select, guild.invenLimit),  SQL_COL(Select, guild.moneyGrade),
    SQL_COL(Select, guild.itemGrade),  SQL_COL(Select, guild.notice),      SQL_COL(Select, guild.markDate),
    SQL_COL(Select, guild.mark),       SQL_COL(Select, guild.deleted),
};
// Columns are matched by position, so leaving out the kind moves everything after masterName up by
// one: level is column 5 here and column 6 in kSelectColumns, and deleted is column 19 instead of
// 20. Sharing one table between the two requests would put each later value into the wrong field.
constexpr SQLField kCreateColumns[] = {
    SQL_COL(Create, guild.guildIdx),   SQL_COL(Create, guild.name),        SQL_COL(Create, guild.masterIdx),
    SQL_COL(Create, guild.masterName), SQL_COL(Create, guild.level),       SQL_COL(Create, guild.capacity),
    SQL_COL(Create, guild.storageSize), SQL_COL(Create, guild.exp),        SQL_COL(Create, guild.remainPoint),
    SQL_COL(Create, guild.totalPoint), SQL_COL(Create, guild.money),       SQL_COL(Create, guild.finance),
    SQL_COL(Create, guild.invenLimit), SQL_COL(Create, guild.moneyGrade),  SQL_COL(Create, guild.itemGrade),
    SQL_COL(Create, guild.notice),     SQL_COL(Create, guild.markDate),    SQL_COL(Create, guild.mark),
    SQL_COL(Create, guild.deleted),
};
// The same twenty columns in the same order as kSelectColumns, with the kind in fifth place, but
// the offsets are those of the beginner record. The tables cannot stand in for one another even
// though the columns agree, and a column added to the guild row has to be added at the same
// position in each table whose procedure returns it.
constexpr SQLField kBeginnerColumns[] = {
    SQL_COL(Beginner, guild.guildIdx),   SQL_COL(Beginner, guild.name),        SQL_COL(Beginner, guild.masterIdx),
    SQL_COL(Beginner, guild.masterName), SQL_COL(Beginner, guild.kind),        SQL_COL(Beginner, guild.level),
    SQL_COL(Beginner, guild.capacity),   SQL_COL(Beginner, guild.storageSize), SQL_COL(Beginner, guild.exp),
    SQL_COL(Beginner, guild.remainPoint), SQL_COL(Beginner, guild.totalPoint), SQL_COL(Beginner, guild.money),
    SQL_COL(Beginner, guild.finance),    SQL_COL(Beginner, guild.invenLimit),  SQL_COL(Beginner, guild.moneyGrade),
    SQL_COL(Beginner, guild.itemGrade),  SQL_COL(Beginner, guild.notice),      SQL_COL(Beginner, guild.markDate),
    SQL_COL(Beginner, guild.mark),       SQL_COL(Beginner, guild.deleted),
};
// These fields are relative to one sGuildUserInfo, not to the request's record. SQL_ROWS places
// the rows behind the list header, so the member with index 2 starts at sizeof(List) plus twice
// sizeof(sGuildUserInfo). The order is that of the procedure's result columns, not necessarily
// that of the struct.
constexpr SQLField kUserColumns[] = {
    SQL_COL(sGuildUserInfo, characterIdx), SQL_COL(sGuildUserInfo, name),  SQL_COL(sGuildUserInfo, level),
    SQL_COL(sGuildUserInfo, job),          SQL_COL(sGuildUserInfo, mapIdx), SQL_COL(sGuildUserInfo, grade),
    SQL_COL(sGuildUserInfo, dayCheck),
};
// Relative to one sGuildSkillRow, laid out behind the list header in the same way as the members.
constexpr SQLField kSkillColumns[] = {SQL_COL(sGuildSkillRow, skillIdx), SQL_COL(sGuildSkillRow, step)};
// A union row is a bare 32-bit number with no struct member to name, so its column is given
// directly as offset 0 and type u32.
constexpr SQLField kUnionColumns[] = {sqlrec::Col(0, sqlrec::u32)};
// The level and exp are inputs of the same request as well. The returned row writes over the
// values that were sent, so after a row was read the record holds what the database answered,
// together with the two point totals.
constexpr SQLField kLevelUpColumns[] = {SQL_COL(sGuildLevelUpRecord, level), SQL_COL(sGuildLevelUpRecord, exp),
                                        SQL_COL(sGuildLevelUpRecord, remainPoint),
                                        SQL_COL(sGuildLevelUpRecord, totalPoint)};
// Only the two totals come back; the pointChange that was sent stays in the record untouched.
constexpr SQLField kSkillAddColumns[] = {SQL_COL(sGuildSkillAddRecord, remainPoint),
                                         SQL_COL(sGuildSkillAddRecord, totalPoint)};
// The same two columns as for the skill request, but at the offsets of sGuildPointAddRecord, so
// each record needs its own table.
constexpr SQLField kPointColumns[] = {SQL_COL(sGuildPointAddRecord, remainPoint),
                                      SQL_COL(sGuildPointAddRecord, totalPoint)};
} // namespace

// Several requests share a record: List serves the member, skill and union selects, Delete both
// kinds of dissolution, Position both joining and the change of grade, and Out both leaving and
// being cut. Changing the layout of one of these affects all its requests. The column tables are
// handed over as spans, which do not own their elements; they point at arrays of static storage,
// so they stay valid for as long as the catalogue built from this list. A table local to this
// function would not.
std::vector<SQLRequest> GuildRequests()
{
    using Verify = sVerifyGuildRecord;
    using List = sGuildListSelectRecord;
    using Delete = sGuildDeleteRecord;
    using Position = sGuildUserPositionRecord;
    using Out = sGuildUserOutRecord;
    using BeginnerAdd = sBeginnerGuildUserAddRecord;
    using Update = sGuildUpdateRecord;
    using LevelUp = sGuildLevelUpRecord;
    using Points = sGuildPointAddRecord;
    using Finance = sGuildFinanceRecord;
    using DayCheck = sGuildDayCheckRecord;
    using SkillAdd = sGuildSkillAddRecord;
    using Settings = sGuildStorageSettingsRecord;
    using Mark = sGuildMarkUpdateRecord;
    using UnionAdd = sGuildUnionAddRecord;
    using UnionBreak = sGuildUnionBreakRecord;
    // Each entry gives code, procedure and parameters, then where needed the flags, the row set
    // and the columns of a single row; an empty pair of braces holds the row set's place when only
    // columns follow. The four selects have no result parameter, and the other entries end their
    // parameters with one. Two procedures serve two codes each, GP_GUILDUSER_OUT and
    // GP_GUILDUSER_ADD, so a change to their parameters must be made in both entries. NullIfEmpty
    // sends an empty name or notice as NULL rather than as an empty string.
    return {
        {SQL_GAME_PROCESS_VERIFY_GUILD, "GP_VERIFY_GUILD",
         SQL_FIELDS(SQL_OUT(Verify, expected), SQL_OUT(Verify, rows), SQL_OUT(Verify, result))},
        {SQL_GAME_PROCESS_GUILDUSER_SELECT, "GP_GUILDUSER_SELECT", SQL_FIELDS(SQL_IN(List, guildIdx)), 0,
         SQL_ROWS(List, count, sizeof(List), sGuildUserInfo, std::span<const SQLField>(kUserColumns),
                  GUILD_USER_ROWS)},
        {SQL_GAME_PROCESS_GUILD_SELECT, "GP_GUILD_SELECT", SQL_FIELDS(SQL_IN(Select, guildIdx)), 0, {},
         std::span<const SQLField>(kSelectColumns)},
        {SQL_GAME_PROCESS_GUILD_CREATE, "GP_GUILD_CREATE",
         SQL_FIELDS(SQL_IN(Create, guildName).NullIfEmpty(), SQL_IN(Create, characterIdx),
                    SQL_IN(Create, masterName).NullIfEmpty(), SQL_IN(Create, moneyChange), SQL_OUT(Create, result)),
         0, {}, std::span<const SQLField>(kCreateColumns)},
        {SQL_GAME_PROCESS_GUILD_DELETE, "GP_GUILD_DELETE",
         SQL_FIELDS(SQL_IN(Delete, guildIdx), SQL_IN(Delete, characterIdx), SQL_OUT(Delete, result))},
        {SQL_GAME_PROCESS_GUILD_UPDATE, "GP_GUILD_UPDATE",
         SQL_FIELDS(SQL_IN(Update, guildIdx), SQL_IN(Update, level), SQL_IN(Update, exp), SQL_IN(Update, noticeKept),
                    SQL_IN(Update, notice).NullIfEmpty(), SQL_OUT(Update, result))},
        {SQL_GAME_PROCESS_GUILDUSER_ADD, "GP_GUILDUSER_ADD",
         SQL_FIELDS(SQL_IN(Position, guildIdx), SQL_IN(Position, characterIdx), SQL_IN(Position, position),
                    SQL_OUT(Position, result))},
        {SQL_GAME_PROCESS_GUILDUSER_OUT, "GP_GUILDUSER_OUT",
         SQL_FIELDS(SQL_IN(Out, guildIdx), SQL_IN(Out, characterIdx), SQL_OUT(Out, left), SQL_OUT(Out, result))},
        {SQL_GAME_PROCESS_GUILDUSER_CUT, "GP_GUILDUSER_OUT",
         SQL_FIELDS(SQL_IN(Out, guildIdx), SQL_IN(Out, characterIdx), SQL_OUT(Out, left), SQL_OUT(Out, result))},
        {SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, "GP_GUILDUSER_GIVEPOSITION",
         SQL_FIELDS(SQL_IN(Position, guildIdx), SQL_IN(Position, characterIdx), SQL_IN(Position, position),
                    SQL_OUT(Position, result))},
        {SQL_GAME_PROCESS_GUILDSKILL_SELECT, "GP_GUILDSKILL_SELECT", SQL_FIELDS(SQL_IN(List, guildIdx)), 0,
         SQL_ROWS(List, count, sizeof(List), sGuildSkillRow, std::span<const SQLField>(kSkillColumns),
                  GUILD_SKILL_ROWS)},
        {SQL_GAME_PROCESS_GUILDUNION_SELECT, "GP_GUILDUNION_SELECT", SQL_FIELDS(SQL_IN(List, guildIdx)), 0,
         SQL_ROWS(List, count, sizeof(List), std::uint32_t, std::span<const SQLField>(kUnionColumns),
                  GUILD_UNION_ROWS)},
        {SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE, "GP_GUILD_CREATE_BEGINNER",
         SQL_FIELDS(SQL_IN(Beginner, characterIdx), SQL_IN(Beginner, guild.masterIdx), SQL_IN(Beginner, guild.kind),
                    SQL_OUT(Beginner, result)),
         0, {}, std::span<const SQLField>(kBeginnerColumns)},
        {SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, "GP_GUILD_DELETE_BEGINNER",
         SQL_FIELDS(SQL_IN(Delete, guildIdx), SQL_IN(Delete, characterIdx), SQL_OUT(Delete, result))},
        {SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD, "GP_GUILDUSER_ADD",
         SQL_FIELDS(SQL_IN(BeginnerAdd, guildIdx), SQL_IN(BeginnerAdd, characterIdx), SQL_IN(BeginnerAdd, position),
                    SQL_OUT(BeginnerAdd, result))},
        {SQL_GAME_PROCESS_GUILD_LEVELUP, "GP_GUILD_LEVELUP",
         SQL_FIELDS(SQL_IN(LevelUp, guildIdx), SQL_IN(LevelUp, level), SQL_IN(LevelUp, exp), SQL_IN(LevelUp, granted),
                    SQL_OUT(LevelUp, result)),
         0, {}, std::span<const SQLField>(kLevelUpColumns)},
        {SQL_GAME_PROCESS_GUILD_POINT_ADD, "GP_GUILD_POINT_ADD",
         SQL_FIELDS(SQL_IN(Points, guildIdx), SQL_IN(Points, added), SQL_OUT(Points, result)), 0, {},
         std::span<const SQLField>(kPointColumns)},
        // One transaction: the finance is read under its lock and written back.
        {SQL_GAME_PROCESS_GUILD_FINANCE, "GP_GUILD_FINANCE_ADD",
         SQL_FIELDS(SQL_IN(Finance, guildIdx), SQL_IN(Finance, amount), SQL_OUT(Finance, result)), SQL_TRANSACTION, {},
         SQL_FIELDS(SQL_COL_LOW(Finance, finance))},
        {SQL_GAME_PROCESS_GUILDUSER_DAYCHECK, "GP_GUILDUSER_DAYCHECK",
         SQL_FIELDS(SQL_IN(DayCheck, guildIdx), SQL_IN(DayCheck, characterIdx), SQL_IN(DayCheck, next),
                    SQL_OUT(DayCheck, result))},
        {SQL_GAME_PROCESS_GUILDSKILL_ADD, "GP_GUILDSKILL_ADD",
         SQL_FIELDS(SQL_IN(SkillAdd, guildIdx), SQL_IN(SkillAdd, skillIdx), SQL_IN(SkillAdd, step),
                    SQL_IN(SkillAdd, slot), SQL_IN(SkillAdd, value), SQL_IN(SkillAdd, pointChange),
                    SQL_OUT(SkillAdd, result)),
         0, {}, std::span<const SQLField>(kSkillAddColumns)},
        {SQL_GAME_PROCESS_GUILDMARK_UPDATE, "GP_GUILDMARK_UPDATE",
         SQL_FIELDS(SQL_IN(Mark, guildIdx), SQL_IN(Mark, date), SQL_IN(Mark, mark), SQL_OUT(Mark, result))},
        {SQL_GAME_PROCESS_GUILDUNION_ADD, "GP_GUILDUNION_ADD",
         SQL_FIELDS(SQL_IN(UnionAdd, guildIdx), SQL_IN(UnionAdd, otherIdx), SQL_OUT(UnionAdd, until),
                    SQL_OUT(UnionAdd, result))},
        {SQL_GAME_PROCESS_GUILDUNION_BREAK, "GP_GUILDUNION_BREAK",
         SQL_FIELDS(SQL_IN(UnionBreak, guildIdx), SQL_IN(UnionBreak, otherIdx), SQL_OUT(UnionBreak, result))},
        {SQL_GAME_PROCESS_GUILDINVEN_GRADE, "GP_GUILDINVEN_GRADE",
         SQL_FIELDS(SQL_IN(Settings, guildIdx), SQL_IN(Settings, limit), SQL_IN(Settings, moneyGrade),
                    SQL_IN(Settings, itemGrade), SQL_OUT(Settings, result))},
    };
}
