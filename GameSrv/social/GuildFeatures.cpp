// The guild's features as its members ask for them: the day check, guild skills, the storage's settings, marks and
// unions. Each request is checked here and posted; the database's answer is applied, told to the members and
// mirrored.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/db/GuildFeatureRecords.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSkills.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/services/ServerLog.h"

using namespace guildhere;

namespace
{
std::uint8_t GradeIn(cGuild& guild, std::uint32_t characterIdx)
{
    const sGuildUserInfo* member = guild.Member(characterIdx);
    return member ? member->grade : static_cast<std::uint8_t>(GUILD_GRADE_NONE);
}
} // namespace

// True while the member's next allowed check still lies ahead. An unknown guild or member is
// logged and gives false, so DayCheck then goes on to post and leaves the decision to the
// database.
bool cGuildManager::IsCompleteDayCheck(std::uint32_t guildIdx, std::uint32_t characterIdx, std::int64_t now)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::IsCompleteDayCheck(%u)", guildIdx);
        return false;
    }
    const sGuildUserInfo* member = guild->Member(characterIdx);
    if (!member)
    {
        cServerLog::WriteLog("cGuildManager::IsCompleteDayCheck - user null (%u,%u)", guildIdx, characterIdx);
        return false;
    }
    // At exactly the stored second the check is allowed again.
    return CalendarSeconds(member->dayCheck) > now;
}

// GUILD_FEATURE_DONE here says only that the request was posted. Nothing changes in the guild
// until DayCheckResult takes the database's answer, so a refusal can still follow.
std::uint32_t cGuildManager::DayCheck(cPlayer& player)
{
    cGuild* guild = FindGuild(player.Character().GetGuildIdx());
    if (!guild || guild->IsBeginner())
        return GUILD_FEATURE_REFUSED;
    const std::int64_t now = std::time(nullptr);
    if (IsCompleteDayCheck(guild->Index(), player.GetCharacterIdx(), now))
        return GUILD_DAYCHECK_DONE_TODAY;
    sGuildDayCheckRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guild->Index());
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    // The next allowed time is fixed when the request is made and travels in the record;
    // DayCheckResult stores and announces that same value instead of working it out again.
    record.next = NextDayCheck(now);
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILDUSER_DAYCHECK>(ForMember{player.GetConnectionKey()},
                                                                           record)
               ? GUILD_FEATURE_DONE
               : GUILD_FEATURE_REFUSED;
}

void cGuildManager::DayCheckResult(cPlayer& player, const sGuildDayCheckRecord& record)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const std::uint32_t characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    cGuild* guild = FindGuild(guildIdx);
    const std::uint8_t grade = guild ? GradeIn(*guild, characterIdx) : static_cast<std::uint8_t>(GUILD_GRADE_NONE);
    // The database's refusal (a check already made, a member gone) grants nothing.
    if (record.result != 0 || !guild || !UpdateGuildExpDayCheck(guildIdx, player.GetLevel()))
    {
        Event(characterIdx, guildIdx, grade, "FAIL - SQL_GAME_PROCESS_GUILDUSER_DAYCHECK");
        Reply(player, NM_GUILD_DAYCHECK_RESULT, GUILD_FEATURE_REFUSED);
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILDUSER_DAYCHECK(%u,%u) - UpdateGuildExpDayCheck", guildIdx,
                               characterIdx);
        return;
    }
    Event(characterIdx, guildIdx, grade, "SUCCESS - SQL_GAME_PROCESS_GUILDUSER_DAYCHECK");
    // The member's next check time moves only on this success path, after the experience was
    // given. The return value is not needed for the answer, which takes its time from the record.
    guild->UpdateDayCheck(characterIdx, record.next);
    const MsgGuildDayChecked answer{{NM_GUILD, NM_GUILD_DAYCHECK_RESULT}, GUILD_FEATURE_DONE,
                                    CalendarSeconds(record.next)};
    SendTo(player, &answer, sizeof(answer));
    // The other channels hold their own copies of the guild and learn of the check through this
    // message. When it cannot be posted, the change here stays and the failure is only recorded.
    const GuildSyncDayCheck sync{{NM_GUILD, GUILD_SYNC_DAYCHECK}, guildIdx, characterIdx, record.next};
    if (!PostSync(&sync, sizeof(sync)))
        Event(characterIdx, guildIdx, grade, "FAIL - PostGuildDayCheck()");
}

// Checks a request against this channel's copy and posts it without changing the guild; points and
// skill move when SkillAddResult gets the answer. The tests run from membership and grade to the
// step's cost, so the first one that fails decides the code the player sees.
std::uint32_t cGuildManager::LearnSkill(cPlayer& player, std::uint32_t skillIdx, std::uint16_t step)
{
    cGuild* guild = player.Character().GetGuildIdx() ? FindGuild(player.Character().GetGuildIdx()) : nullptr;
    if (!guild || guild->IsBeginner())
        return GUILD_FEATURE_REFUSED;
    if (GradeIn(*guild, player.GetCharacterIdx()) != GUILD_GRADE_MASTER)
        return GUILD_FEATURE_NOT_MASTER;
    GuildSkillStepCost cost;
    // The cost may be read only after GUILD_FEATURE_DONE; other codes go back to the caller
    // unchanged.
    if (const std::uint32_t refused = GuildSkillStepOf(skillIdx, step, cost); refused != GUILD_FEATURE_DONE)
        return refused;
    const sGuildInfo& info = guild->Info();
    if (info.level < cost.level)
        return GUILD_SKILL_LEVEL_LOW;
    // Points equal to the cost are enough: 5 remaining points pay for a cost of 5, while 4 give
    // GUILD_SKILL_POINTS_LOW. The comparison is signed to match the type of the cost.
    if (static_cast<std::int32_t>(info.remainPoint) < cost.cost)
        return GUILD_SKILL_POINTS_LOW;
    // SkillStep gives -1 for a skill the guild has not learned, so a kept step 0 already counts as
    // learned and asking for it again is refused.
    if (step == 0 && guild->SkillStep(skillIdx) >= 0)
        return GUILD_SKILL_KEPT;
    sGuildSkillAddRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guild->Index());
    record.skillIdx = skillIdx;
    record.step = step;
    record.slot = cost.slot;
    record.value = cost.value;
    // The change is signed and spends points: a cost of 5 is posted as -5.
    record.pointChange = -cost.cost;
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILDSKILL_ADD>(ForMember{player.GetConnectionKey()}, record)
               ? GUILD_FEATURE_DONE
               : GUILD_FEATURE_REFUSED;
}

// Handles the database's answer to LearnSkill. A nonzero result goes to the player as it is and
// leaves the guild alone; on success the asker gets his reply first, then the members here get the
// notice, then the other channels are told.
void cGuildManager::SkillAddResult(cPlayer& player, const sGuildSkillAddRecord& record)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    char text[160];
    if (record.result != 0)
    {
        Reply(player, NM_GUILD_SKILL_ADD_RESULT, static_cast<std::uint32_t>(record.result));
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILDSKILL_ADD retvalue(%u,%u,%d,%d)",
                      record.skillIdx, record.step, record.pointChange, record.result);
        Event(player.GetCharacterIdx(), guildIdx, GUILD_GRADE_MASTER, text);
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILDSKILL_ADD - retvalue(%u,%u,%u,%d,%d)", guildIdx,
                               record.skillIdx, record.step, record.pointChange, record.result);
        return;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        Event(player.GetCharacterIdx(), guildIdx, GUILD_GRADE_MASTER,
              "FAIL - SQL_GAME_PROCESS_GUILDSKILL_ADD not exist guild");
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILDSKILL_ADD - null (%u,%u,%u,%d)", guildIdx, record.skillIdx,
                               record.step, record.pointChange);
        return;
    }
    std::snprintf(text, sizeof(text), "SUCCESS - SQL_GAME_PROCESS_GUILDSKILL_ADD(%u,%u,%d,%u,%u)", record.skillIdx,
                  record.step, record.pointChange, record.remainPoint, record.totalPoint);
    Event(player.GetCharacterIdx(), guildIdx, GUILD_GRADE_MASTER, text);
    Reply(player, NM_GUILD_SKILL_ADD_RESULT, GUILD_FEATURE_DONE);
    // The remaining and total points are the database's values after the change, so they replace
    // the local ones; subtracting pointChange here as well would count the cost twice.
    SendGuildAddSkill(*guild, record.skillIdx, record.step, record.remainPoint, record.totalPoint);
    const GuildSyncSkillAdd sync{{NM_GUILD, GUILD_SYNC_SKILL_ADD}, guildIdx,           record.skillIdx,
                                 record.step,                      record.pointChange, record.remainPoint,
                                 record.totalPoint};
    if (!PostSync(&sync, sizeof(sync)))
        Event(player.GetCharacterIdx(), guildIdx, GUILD_GRADE_MASTER, "FAIL - PostGuildSkillAdd()");
}

// Applies a learned step to this channel's copy and tells the members who are here. The script
// records are checked before anything is written, so an unknown skill, or an unknown step of a
// kind 0 skill, leaves the guild as it was.
bool cGuildManager::SendGuildAddSkill(cGuild& guild, std::uint32_t skillIdx, std::uint16_t step,
                                      std::uint32_t remainPoint, std::uint32_t totalPoint)
{
    const GuildSkillRecord* skill = GUILDSCRIPT ? GUILDSCRIPT->GetGuildSkill(skillIdx) : nullptr;
    if (!skill || (skill->mKind == 0 && !GUILDSCRIPT->GetGuildSkillInfo(skillIdx, step)))
    {
        cServerLog::WriteLog("cGuildManager::SendGuildAddSkill GetSkill null(%u,%u,%u)", guild.Index(), skillIdx,
                               step);
        return false;
    }
    // Must come before the loop below: the notice reads the slot's new value, and the members'
    // status and looks are to be taken from the guild with the new step.
    guild.AddKeepSkill(skillIdx, step);
    guild.Info().remainPoint = remainPoint;
    guild.Info().totalPoint = totalPoint;
    // A skill without a slot is still announced. A slot of -1 becomes 65535 here, which Keep
    // answers with 0 because it lies beyond KEEP_SLOTS.
    const std::uint16_t slot = static_cast<std::uint16_t>(skill->mValue8);
    const MsgGuildSkillAdded notice{{NM_GUILD, NM_GUILD_SKILL_ADD}, skillIdx, step, remainPoint, totalPoint, slot,
                                    guild.Keep(slot)};
    for (const auto& entry : guild.Members())
        if (cPlayer* player = MemberHere(entry.first))
        {
            // A skill of the skill tables changes what the guild adds to its members' status.
            if (skill->mKind != GUILD_SKILL_KIND_SCRIPT)
                player->Combat().RecalcPlayerStatus();
            SendTo(*player, &notice, sizeof(notice));
            // The mark step shows on the members to those around them.
            if (slot == 1 && player->Character().GetExrInfo().guildMarkStep != static_cast<std::uint8_t>(guild.Keep(1)))
            {
                TakeGuildLooks(*player, &guild);
                player->Character().ShowGuildMarkStepAround();
            }
        }
    return true;
}

// Posts new withdrawal settings after checking them here; the guild's row keeps the old ones until
// StorageSettingsResult. The caller gets a code for the request, not for the stored change.
std::uint32_t cGuildManager::ChangeStorageSettings(cPlayer& player, const GuildStorageSettings& settings)
{
    cGuild* guild = FindGuild(player.Character().GetGuildIdx());
    if (!guild)
        return GUILD_FEATURE_REFUSED;
    // Both records of the master must agree, the member's grade and the row's masterIdx; either
    // one alone is not enough.
    if (GradeIn(*guild, player.GetCharacterIdx()) != GUILD_GRADE_MASTER ||
        guild->Info().masterIdx != player.GetCharacterIdx())
        return GUILD_FEATURE_NOT_MASTER;
    const sGuildInfo& info = guild->Info();
    if (settings.limit == info.invenLimit && settings.moneyGrade == info.moneyGrade &&
        settings.itemGrade == info.itemGrade)
        return GUILD_SETTINGS_UNCHANGED;
    // While a money lock runs, the settings stay as they are, so a higher limit cannot be set
    // until the lock's 600 s are over. Settings equal to the present ones were already answered
    // above, lock or not.
    if (guild->IsMoneyLocked(Tick()))
        return GUILD_SETTINGS_LOCKED;
    sGuildStorageSettingsRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guild->Index());
    record.limit = settings.limit;
    record.moneyGrade = settings.moneyGrade;
    record.itemGrade = settings.itemGrade;
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILDINVEN_GRADE>(ForMember{player.GetConnectionKey()}, record)
               ? GUILD_FEATURE_DONE
               : GUILD_FEATURE_REFUSED;
}

void cGuildManager::StorageSettingsResult(cPlayer& player, const sGuildStorageSettingsRecord& record)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    cGuild* guild = FindGuild(guildIdx);
    const std::uint8_t grade =
        guild ? GradeIn(*guild, player.GetCharacterIdx()) : static_cast<std::uint8_t>(GUILD_GRADE_NONE);
    if (record.result != 0 || !guild)
    {
        // The database's own code is passed on when there is one. A result of 0 without a guild
        // here would otherwise carry no failure, so it is sent as GUILD_FEATURE_REFUSED.
        Reply(player, NM_GUILD_STORAGE_SETTINGS_RESULT,
              record.result != 0 ? static_cast<std::uint32_t>(record.result) : GUILD_FEATURE_REFUSED);
        Event(player.GetCharacterIdx(), guildIdx, grade, "FAIL - SQL_GAME_PROCESS_GUILDINVEN_GRADE");
        return;
    }
    Reply(player, NM_GUILD_STORAGE_SETTINGS_RESULT, GUILD_FEATURE_DONE);
    Event(player.GetCharacterIdx(), guildIdx, grade, "SUCCESS - SQL_GAME_PROCESS_GUILDINVEN_GRADE");
    // Built from the answer's record, so members here and the other channels receive the same
    // three values the database handled.
    const GuildStorageSettings settings{record.limit, record.moneyGrade, record.itemGrade};
    SendGuildMoney(*guild, settings);
    const GuildSyncStorageSettings sync{{NM_GUILD, GUILD_SYNC_STORAGE_SETTINGS}, guildIdx, settings};
    if (!PostSync(&sync, sizeof(sync)))
        Event(player.GetCharacterIdx(), guildIdx, grade, "FAIL - PostGuildInvenGrade()");
}

// Stores the settings in the row before telling the members. CountWithdrawal reads invenLimit from
// that row, so a new limit counts from the next withdrawal on, against the total already
// withdrawn.
void cGuildManager::SendGuildMoney(cGuild& guild, const GuildStorageSettings& settings)
{
    sGuildInfo& info = guild.Info();
    info.invenLimit = settings.limit;
    info.moneyGrade = settings.moneyGrade;
    info.itemGrade = settings.itemGrade;
    const MsgGuildStorageSettings notice{{NM_GUILD, NM_GUILD_STORAGE_SETTINGS}, settings};
    SendToMembers(guild, &notice, sizeof(notice));
}

// Judges by the guild data shown on the player, not by the guild's member list, so that data must
// be kept up to date by TakeGuildLooks. It changes nothing and posts nothing; the caller acts on
// the code.
std::uint32_t cGuildManager::CheckMarkUpdate(cPlayer& player)
{
    const PlayerExrInfo& shown = player.Character().GetExrInfo();
    if (!FindGuild(player.Character().GetGuildIdx()) || shown.guildKind != 0)
        return GUILD_FEATURE_REFUSED;
    return shown.guildGrade == GUILD_GRADE_MASTER ? GUILD_FEATURE_DONE : GUILD_FEATURE_NOT_MASTER;
}

// The player may be null, for instance when he is no longer here: the mark is still applied and
// mirrored, and events then carry character 0 and GUILD_GRADE_NONE. False means only that the
// guild is unknown here; a database refusal is fully handled and returns true.
bool cGuildManager::MarkUpdateResult(cPlayer* player, const sGuildMarkUpdateRecord& record)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const std::uint32_t characterIdx = player ? player->GetCharacterIdx() : 0;
    const std::uint8_t grade = player ? player->Character().GetExrInfo().guildGrade : static_cast<std::uint8_t>(GUILD_GRADE_NONE);
    if (record.result != 0)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILDMARK_UPDATE retvalue(%d)", record.result);
        Event(characterIdx, guildIdx, grade, text);
        if (player)
            Reply(*player, NM_GUILD_MARK_UPDATE_RESULT, GUILD_FEATURE_REFUSED);
        cServerLog::WriteLog("2: SQL_GAME_PROCESS_GUILDMARK_UPDATE, heroIdx = %u guildIndex = %u", characterIdx,
                               guildIdx);
        return true;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        Event(characterIdx, guildIdx, grade, "FAIL - SQL_GAME_PROCESS_GUILDMARK_UPDATE not exist guild");
        cServerLog::WriteLog("1: SQL_GAME_PROCESS_GUILDMARK_UPDATE, heroIdx = %u guildIndex = %u", characterIdx,
                               guildIdx);
        return false;
    }
    Event(characterIdx, guildIdx, grade, "SUCCESS - SQL_GAME_PROCESS_GUILDMARK_UPDATE");
    const TIMESTAMP_STRUCT date = record.date;
    SendGuildMarkUpdate(*guild, date, record.mark);
    GuildSyncMark sync{};
    sync.head = {NM_GUILD, GUILD_SYNC_MARK};
    sync.guildIdx = guildIdx;
    sync.date = date;
    // The size comes from the message's array, so the record's mark must hold at least as many
    // bytes.
    std::memcpy(sync.mark, record.mark, sizeof(sync.mark));
    if (!PostSync(&sync, sizeof(sync)))
        Event(characterIdx, guildIdx, grade, "FAIL - PostGuildUpdateMark()");
    return true;
}

// `mark` must point to at least as many bytes as the row's mark array holds. Date and mark are
// written before the loop, because each member's looks are taken from the guild there and the date
// is then shown to those around him.
void cGuildManager::SendGuildMarkUpdate(cGuild& guild, const TIMESTAMP_STRUCT& date, const std::uint8_t* mark)
{
    guild.Info().markDate = date;
    std::memcpy(guild.Info().mark, mark, sizeof(guild.Info().mark));
    for (const auto& entry : guild.Members())
        if (cPlayer* player = MemberHere(entry.first))
        {
            TakeGuildLooks(*player, &guild);
            player->Character().ShowGuildMarkDateAround();
        }
}

// Answers one player who asks for a guild's mark; he need not be a member. An unknown or beginner
// guild returns false with nothing sent, so the caller decides what the player hears.
bool cGuildManager::SendGuildMark(std::uint32_t guildIdx, cPlayer& player)
{
    const cGuild* guild = FindGuild(guildIdx);
    if (!guild || guild->IsBeginner())
        return false;
    MsgGuildMark message{};
    message.head = {NM_GUILD, NM_GUILD_MARK_RESULT};
    message.guildIdx = guildIdx;
    std::uint8_t valid = 0;
    // The time comes from GuildMarkTime, which also fills `valid`; the message carries the time
    // alone.
    message.markDate = GuildMarkTime(*guild, valid);
    std::memcpy(message.mark, guild->Info().mark, sizeof(message.mark));
    SendTo(player, &message, sizeof(message));
    return true;
}
