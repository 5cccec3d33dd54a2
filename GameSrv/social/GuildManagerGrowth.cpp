// Guild growth on this channel: experience from members, influences and day checks, the levels it reaches stored
// with their points, points earned by members, the finance's share of their money; each confirmed change told to the
// members and the other channels.
#include <cmath>
#include <cstdio>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/services/ServerLog.h"

using namespace guildhere;

namespace
{
// Points granted by a level-up, however many levels it reached.
constexpr std::uint32_t LEVELUP_POINTS = 2;

} // namespace

// A table set in mLevelTable replaces the script completely: a level it lacks is not looked up in
// GUILDSCRIPT. The result is null when neither source exists, so callers test it before reading a
// field.
const GuildManageRecord* cGuildManager::LevelRecord(std::int8_t level) const
{
    if (mLevelTable)
        return mLevelTable(level);
    return GUILDSCRIPT ? GUILDSCRIPT->GetGuildManage(level) : nullptr;
}

// Shared end of the three experience paths. The free GrowGuild works out the new total and the
// levels reached; this method applies them. The text in line is a format string and must take the
// guild index, the old level and the levels reached, in that order.
void cGuildManager::GrowGuild(cGuild& guild, std::uint32_t gain, const char* line)
{
    sGuildInfo& info = guild.Info();
    // The leading :: selects the free function, since the plain name would find this method. The
    // lambda keeps its lookups going through LevelRecord, so a table set in mLevelTable counts
    // here too.
    const GuildGrowthStep step =
        ::GrowGuild(info.level, info.exp, gain, [this](std::int8_t level) { return LevelRecord(level); });
    // Logged before info.level changes, so the line shows the level the guild started from beside
    // the number of levels reached.
    if (step.pastTable)
        cServerLog::WriteLog(line, info.guildIdx, info.level, step.levels);
    if (step.levels == 0)
    {
        // step.exp is a total while AddExp takes a difference: with 500 stored and 620 in
        // step.exp, 120 is added.
        guild.AddExp(step.exp - info.exp);
        return;
    }
    // Both values must be in place before SaveGuildLevelup, which finds the guild again by index
    // and copies level and experience from it. The save's return value is not used, so the new
    // level stands in memory even when the request could not be posted.
    info.exp = step.exp;
    info.level = static_cast<std::int8_t>(info.level + step.levels);
    SaveGuildLevelup(info.guildIdx, LEVELUP_POINTS, false);
}

// Experience earned by a member is scaled by GuildExpGain from the guild's Keep(4), the party
// factor and the divisor in the row of the guild's own level. Beginner guilds are skipped without
// a log line, because not growing is normal for them.
void cGuildManager::UpdateGuildExp(std::uint32_t guildIdx, std::uint32_t exp, float partyFactor)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildExp[%u], Exp[%u], GuildCount[%zu]", guildIdx, exp,
                               mGuilds.size());
        return;
    }
    if (guild->IsBeginner())
        return;
    const GuildManageRecord* record = LevelRecord(guild->Info().level);
    if (!record)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildExp - script is null[%u]", guildIdx);
        return;
    }
    GrowGuild(*guild, GuildExpGain(exp, guild->Keep(4), partyFactor, record->mDivisor),
              "cPlayer::UpdateGuildExp next == NULL [%u,%d,%d]");
}

// The amount is added as it comes, with no divisor or party factor, unlike in UpdateGuildExp.
void cGuildManager::UpdateGuildExpByInfluence(std::uint32_t guildIdx, std::uint32_t amount)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildExpByInfluence[%u], Exp[%u], GuildCount[%zu]", guildIdx,
                               amount, mGuilds.size());
        return;
    }
    if (guild->IsBeginner())
        return;
    // The row is tested for existence alone; none of its values enter the gain. A guild whose
    // level has no row gets nothing.
    if (!(LevelRecord(guild->Info().level)))
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildExpByInfluence - script is null[%u]", guildIdx);
        return;
    }
    GrowGuild(*guild, amount, "cPlayer::UpdateGuildExpByInfluence next == NULL [%u,%d,%d]");
}

// Returns true for a beginner guild although nothing is added, and false when the guild or a row
// is missing. True does not tell whether a level was reached or a save was posted.
bool cGuildManager::UpdateGuildExpDayCheck(std::uint32_t guildIdx, std::uint8_t characterLevel)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildExpDayCheck[%u], GuildCount[%zu]", guildIdx,
                               mGuilds.size());
        return false;
    }
    if (guild->IsBeginner())
        return true;
    // Two rows of the same table are needed: one picked by the character's level, which supplies
    // the base value, and one by the guild's level, which supplies divisor and factor.
    const GuildManageRecord* member = LevelRecord(static_cast<std::int8_t>(characterLevel));
    const GuildManageRecord* own = LevelRecord(guild->Info().level);
    if (!member || !own)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildExpDayCheck - script is null[%u]", guildIdx);
        return false;
    }
    GrowGuild(*guild, GuildDayCheckGain(member->mValue3, own->mDivisor, own->mFactor),
              "cPlayer::UpdateGuildExpDayCheck next == NULL [%u,%d,%d]");
    return true;
}

// Posts a snapshot of the guild's present level and experience, so callers change the guild first.
// True means the request was posted, not stored; the database's answer arrives in LevelupResult.
bool cGuildManager::SaveGuildLevelup(std::uint32_t guildIdx, std::uint32_t granted, bool byGm)
{
    const cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::SaveGuildLevelup (%u,%u)", guildIdx, granted);
        return false;
    }
    // Value initialisation clears the fields not set below, such as the result and the point
    // totals that LevelupResult reads from the answer.
    sGuildLevelUpRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guildIdx);
    record.level = guild->Info().level;
    record.exp = guild->Info().exp;
    record.granted = granted;
    record.byGm = byGm ? 1 : 0;
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILD_LEVELUP>(record);
}

// Raises the level first and saves afterwards, because SaveGuildLevelup reads the guild itself. A
// request that cannot be posted is undone here, which GrowGuild does not do.
eCheatGuildLevel cGuildManager::CheatGuildLevelUp(std::uint32_t guildIdx, std::uint8_t levels)
{
    if (levels == 0)
        return eCheatGuildLevel::Refused;
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
        return eCheatGuildLevel::NoGuild;
    if (guild->IsBeginner())
        return eCheatGuildLevel::Beginner;
    sGuildInfo& info = guild->Info();
    // The sum is made as int so that it can be checked before narrowing: level 100 plus 50 gives
    // 150, above INT8_MAX (127), and is refused instead of turning negative in the cast. Only the
    // target level needs a row; levels skipped on the way are not checked.
    const int target = info.level + levels;
    if (target > INT8_MAX || !LevelRecord(static_cast<std::int8_t>(target)))
        return eCheatGuildLevel::PastTop;
    // Copies the whole info, so a failed post restores level and experience together.
    const sGuildInfo before = info;
    info.level = static_cast<std::int8_t>(target);
    info.exp = 0;
    if (SaveGuildLevelup(guildIdx, LEVELUP_POINTS, true))
        return eCheatGuildLevel::Done;
    info = before;
    return eCheatGuildLevel::Refused;
}

// Applies a stored level-up. The early returns leave the guild as it is, including a level that
// GrowGuild or the cheat already raised in memory.
void cGuildManager::LevelupResult(const sGuildLevelUpRecord& record, bool transportOk)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const bool gm = record.byGm != 0;
    char text[128];
    if (!transportOk)
    {
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILD_LEVELUP - IOCP_REQUEST_ERROR (%u,%d)", guildIdx, record.level);
        return;
    }
    // A result other than 0 is the database's refusal. The event carries 0 as character, since a
    // level-up belongs to the guild and not to one member.
    if (record.result != 0)
    {
        std::snprintf(text, sizeof(text), gm ? "FAIL CHEAT - SQL_GAME_PROCESS_GUILD_LEVELUP retvalue(%d)"
                                             : "FAIL - SQL_GAME_PROCESS_GUILD_LEVELUP retvalue(%d)",
                      record.result);
        Event(0, guildIdx, 0, text);
        return;
    }
    cGuild* guild = FindGuild(guildIdx);
    // The database has stored the level by now, but the guild may have left mGuilds between
    // request and answer, so there is nothing here to update.
    if (!guild)
    {
        std::snprintf(text, sizeof(text), gm ? "FAIL CHEAT- SQL_GAME_PROCESS_GUILD_LEVELUP (%d,%u)"
                                             : "FAIL - SQL_GAME_PROCESS_GUILD_LEVELUP (%d,%u)",
                      record.level, record.exp);
        Event(0, guildIdx, 0, text);
        cServerLog::WriteLog(gm ? "CHEAT SQL_GAME_PROCESS_GUILD_LEVELUP CHEAT(%u,%d,%u)"
                                  : "SQL_GAME_PROCESS_GUILD_LEVELUP (%u,%d,%u)",
                               guildIdx, record.level, record.exp);
        return;
    }
    std::snprintf(text, sizeof(text), gm ? "SUCCESS CHEAT - SQL_GAME_PROCESS_GUILD_LEVELUP (%d,%u)"
                                         : "SUCCESS - SQL_GAME_PROCESS_GUILD_LEVELUP (%d,%u)",
                  record.level, record.exp);
    Event(0, guildIdx, 0, text);
    sGuildInfo& info = guild->Info();
    // The guild may have grown while the request was under way, so an older answer must not pull
    // it back. Level 5 with 300 experience in memory stays when the answer says level 5 with 0; an
    // answer of level 6 with 0 replaces level 5 with 900.
    if (record.level > info.level || (record.level == info.level && record.exp > info.exp))
    {
        info.level = record.level;
        info.exp = record.exp;
    }
    // Points are taken as the answer gives them, without a comparison, because they are totals
    // this method does not compute itself.
    info.remainPoint = record.remainPoint;
    info.totalPoint = record.totalPoint;
    // Level and experience come from info after the merge, so members see the guild's present
    // state and not a possibly older record.
    const MsgGuildLevelUp notice{{NM_GUILD, NM_GUILD_LEVELUP}, info.level, info.exp, record.granted,
                                 info.remainPoint, info.totalPoint};
    SendToMembers(*guild, &notice, sizeof(notice));
    const GuildSyncLevelup sync{{NM_GUILD, GUILD_SYNC_LEVELUP}, guildIdx, info.level, info.exp, record.granted,
                                info.remainPoint, info.totalPoint};
    PostSync(&sync, sizeof(sync));
}

// Asks the database to add points and changes nothing in memory; PointAddResult does that. A
// beginner guild gives false here, whereas UpdateGuildExpDayCheck answers true for one.
bool cGuildManager::PostServerEvent(std::uint32_t characterIdx, std::uint32_t guildIdx, std::uint32_t points)
{
    const cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::PostServerEvent (%u,%u,%u,%zu)", characterIdx, guildIdx, points,
                               mGuilds.size());
        return false;
    }
    if (guild->IsBeginner())
        return false;
    sGuildPointAddRecord record{};
    record.characterIdx = characterIdx;
    record.guildIdx = static_cast<std::int32_t>(guildIdx);
    record.added = points;
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILD_POINT_ADD>(record);
}

// Applies the totals the database returns and names the character who earned the points in the
// events and messages.
void cGuildManager::PointAddResult(const sGuildPointAddRecord& record, bool transportOk)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    char text[128];
    if (!transportOk)
    {
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILD_POINT_ADD - IOCP_REQUEST_ERROR (%u,%u)", guildIdx,
                               record.added);
        return;
    }
    if (record.result != 0)
    {
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILD_POINT_ADD retvalue(%d)", record.result);
        Event(record.characterIdx, guildIdx, 0, text);
        return;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILD_POINT_ADD (%u,%u,%u)", record.added,
                      record.remainPoint, record.totalPoint);
        Event(record.characterIdx, guildIdx, 0, text);
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILD_POINT_ADD (%u,%u,%u,%u)", guildIdx, record.added,
                               record.remainPoint, record.totalPoint);
        return;
    }
    std::snprintf(text, sizeof(text), "SUCCESS - SQL_GAME_PROCESS_GUILD_POINT_ADD (%u,%u,%u)", record.added,
                  record.remainPoint, record.totalPoint);
    Event(record.characterIdx, guildIdx, 0, text);
    // These are new totals, not increments. Adding record.added on top would count the points
    // twice.
    guild->Info().remainPoint = record.remainPoint;
    guild->Info().totalPoint = record.totalPoint;
    const MsgGuildPointAdd notice{{NM_GUILD, NM_GUILD_POINT_ADD}, record.characterIdx, record.remainPoint,
                                  record.totalPoint, record.added};
    SendToMembers(*guild, &notice, sizeof(notice));
    // The character index is the last field here but the first after the head in the notice above;
    // both are filled by position, so the orders must not be mixed up.
    const GuildSyncPointAdd sync{{NM_GUILD, GUILD_SYNC_POINT_ADD}, guildIdx, record.added, record.remainPoint,
                                 record.totalPoint, record.characterIdx};
    PostSync(&sync, sizeof(sync));
}

// Posts the guild's part of a sum of money. The finance in memory stays unchanged until
// FinanceResult brings the new total.
void cGuildManager::UpdateGuildFinance(std::uint32_t guildIdx, std::uint32_t money)
{
    const cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildFinance[%u], money[%u], GuildCount[%zu]", guildIdx, money,
                               mGuilds.size());
        return;
    }
    if (guild->IsBeginner())
        return;
    const GuildManageRecord* record = LevelRecord(guild->Info().level);
    if (!record)
    {
        cServerLog::WriteLog("cGuildManager::UpdateGuildFinance - script is null[%u]", guildIdx);
        return;
    }
    // The share depends on the finance already held, the money and mValue6 of the guild's level
    // row. A share of 0 ends the call without a request.
    const std::uint32_t share = GuildFinanceShare(guild->Info().finance, money, record->mValue6);
    if (share == 0)
        return;
    sGuildFinanceRecord finance{};
    finance.guildIdx = static_cast<std::int32_t>(guildIdx);
    finance.amount = share;
    // The method returns nothing, so this log line is the sole trace of a share that was not
    // posted; it is not tried again here.
    if (!WorldServices() || !WorldServices()->Post<SQL_GAME_PROCESS_GUILD_FINANCE>(finance))
        cServerLog::WriteLog("cGuildManager::UpdateGuildFinance - SendSQL error [%u,%u]", guildIdx, share);
}

// Sets the guild's finance to the total from the answer and passes that total on to the other
// channels.
void cGuildManager::FinanceResult(const sGuildFinanceRecord& record, bool transportOk)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    char text[128];
    if (!transportOk)
    {
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILD_FINANCE - IOCP_REQUEST_ERROR (%u,%u)", guildIdx,
                               record.amount);
        return;
    }
    if (record.result != 0)
    {
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILD_FINANCE retvalue(%d)", record.result);
        Event(0, guildIdx, 0, text);
        return;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILD_FINANCE (%u,%u)", record.amount,
                      record.finance);
        Event(0, guildIdx, 0, text);
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILD_FINANCE (%u,%u,%u)", guildIdx, record.amount, record.finance);
        return;
    }
    guild->SetFinance(record.finance, true);
    const GuildSyncValue sync{{NM_GUILD, GUILD_SYNC_FINANCE}, guildIdx, record.finance};
    // A failed sync is reported as an event, while the value set on this channel stays.
    if (!PostSync(&sync, sizeof(sync)))
        Event(0, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILD_FINANCE PostGuildFinance()");
}
