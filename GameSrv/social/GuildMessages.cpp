/*
 * Turns guild state into the raw bytes a client reads. Single records start zeroed and are filled
 * field by field; list messages are a head with a count, followed by one raw record per item.
 * ShownInfo, GuildMemberEntryOf, UnionEntryOf and GuildMarkTime supply the parts that several
 * messages share. The builders only read the guild, except GuildUpdateMessage, which clears the
 * marks of the changes it reports, so its result has to be sent or those changes are not reported
 * again. The time helpers all work in the process's local time zone.
 */
#include "GameSrv/social/GuildMessages.h"

#include <cstring>
#include <ctime>

namespace
{
// Copies the record's memory as it stands, so its layout is the wire layout: a record must be
// plain data without pointers.
template <class Record>
void Append(std::string& bytes, const Record& record)
{
    bytes.append(reinterpret_cast<const char*>(&record), sizeof(record));
}
} // namespace

// The copies are sized by the destination arrays, so the name, master name and notice in
// sGuildInfo must be at least as long as those in GuildShownInfo.
GuildShownInfo ShownInfo(const sGuildInfo& info)
{
    GuildShownInfo shown{};
    shown.guildIdx = info.guildIdx;
    std::memcpy(shown.name, info.name, sizeof(shown.name));
    shown.masterIdx = info.masterIdx;
    std::memcpy(shown.masterName, info.masterName, sizeof(shown.masterName));
    shown.kind = info.kind;
    shown.level = info.level;
    shown.exp = info.exp;
    shown.remainPoint = info.remainPoint;
    shown.totalPoint = info.totalPoint;
    shown.capacity = info.capacity;
    shown.money = info.money;
    shown.finance = info.finance;
    shown.invenLimit = info.invenLimit;
    shown.moneyGrade = info.moneyGrade;
    shown.itemGrade = info.itemGrade;
    std::memcpy(shown.notice, info.notice, sizeof(shown.notice));
    return shown;
}

// `tm` counts years from 1900 and months from 0, so 2024-03-05 goes in as 124, 2, 5. The fraction
// of a second is dropped, and a time that mktime cannot express comes back as -1.
std::int64_t CalendarSeconds(TIMESTAMP_STRUCT time)
{
    std::tm local{};
    local.tm_year = time.year - 1900;
    local.tm_mon = time.month - 1;
    local.tm_mday = time.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    // -1 lets mktime work out whether daylight saving applies on that date; a fixed 0 would shift
    // summer times by an hour.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

TIMESTAMP_STRUCT LocalTimestamp(std::int64_t seconds)
{
    const std::time_t at = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&at, &local);
    return {static_cast<SQLSMALLINT>(local.tm_year + 1900), static_cast<SQLUSMALLINT>(local.tm_mon + 1),
            static_cast<SQLUSMALLINT>(local.tm_mday), static_cast<SQLUSMALLINT>(local.tm_hour),
            static_cast<SQLUSMALLINT>(local.tm_min), static_cast<SQLUSMALLINT>(local.tm_sec), 0};
}

TIMESTAMP_STRUCT NextDayCheck(std::int64_t now)
{
    const std::time_t seconds = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Hour 24 is out of range on purpose: mktime normalizes it to 00:00 of the following day,
    // across month and year ends too. 31 March 15:20 becomes 1 April 00:00.
    local.tm_hour = 24;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    std::time_t next = std::mktime(&local);
    if (next < seconds)
        next += 86400;
    return LocalTimestamp(next);
}

GuildCalendarTime GuildMarkTime(const cGuild& guild, std::uint8_t& valid)
{
    GuildCalendarTime calendar{};
    valid = 1;
    // A beginner guild leaves before its mark date is read, with `valid` already 1.
    if (guild.IsBeginner())
        return calendar;
    const std::time_t seconds = static_cast<std::time_t>(CalendarSeconds(guild.Info().markDate));
    std::tm local{};
    // A date before 1970, or one mktime rejects with -1, gives a negative number; `valid` is then
    // 0 and the calendar stays all zero.
    valid = seconds >= 0 && localtime_r(&seconds, &local) ? 1 : 0;
    if (valid)
        calendar = {{local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon, local.tm_year,
                     local.tm_wday, local.tm_yday, local.tm_isdst}};
    return calendar;
}

std::string GuildInfoMessage(const cGuild& guild, std::uint32_t receiverIdx)
{
    const sGuildInfo& info = guild.Info();
    MsgGuildInfo message{};
    message.head = {NM_GUILD, NM_GUILD_INFO};
    message.memberCount = static_cast<std::uint8_t>(guild.MemberCount());
    message.guild = ShownInfo(info);
    std::uint8_t valid = 0;
    message.markDate = GuildMarkTime(guild, valid);
    message.markValid = valid;
    for (std::size_t slot = 0; slot < cGuild::KEEP_SLOTS; ++slot)
        message.keep[slot] = guild.Keep(slot);
    // A receiver who is not in the member list still gets the message, with grade and day check
    // left at zero.
    const auto receiver = guild.Members().find(receiverIdx);
    if (receiver != guild.Members().end())
    {
        message.grade = receiver->second.grade;
        message.dayCheck = CalendarSeconds(receiver->second.dayCheck);
    }
    std::string bytes;
    Append(bytes, message);
    // The entries follow the fixed part directly, in the order of the member map; `memberCount`
    // tells the reader how many there are.
    for (const auto& [index, member] : guild.Members())
        Append(bytes, GuildMemberEntryOf(member));
    return bytes;
}

GuildMemberEntry GuildMemberEntryOf(const sGuildUserInfo& member)
{
    GuildMemberEntry entry{};
    entry.characterIdx = member.characterIdx;
    std::memcpy(entry.name, member.name, sizeof(entry.name));
    entry.level = member.level;
    entry.job = static_cast<std::uint16_t>(member.job);
    entry.mapIdx = member.mapIdx;
    entry.grade = member.grade;
    entry.channelNo = member.channelNo;
    return entry;
}

MsgGuildSummary GuildSummaryMessage(const cGuild& guild)
{
    const sGuildInfo& info = guild.Info();
    MsgGuildSummary message{};
    message.head = {NM_GUILD, NM_GUILD_SUMMARY};
    message.guild = ShownInfo(info);
    message.one = 1;
    std::uint8_t valid = 0;
    message.markDate = GuildMarkTime(guild, valid);
    message.markValid = valid;
    for (std::size_t slot = 0; slot < cGuild::KEEP_SLOTS; ++slot)
        message.keep[slot] = guild.Keep(slot);
    return message;
}

std::string GuildSkillMessage(const cGuild& guild)
{
    MsgGuildListCount head{{NM_GUILD, NM_GUILD_SKILL_LIST}, static_cast<std::uint32_t>(guild.Skills().size())};
    std::string bytes;
    Append(bytes, head);
    for (const auto& [skill, step] : guild.Skills())
        Append(bytes, GuildSkillEntry{skill, step});
    return bytes;
}

GuildUnionEntry UnionEntryOf(const cGuild& guild)
{
    GuildUnionEntry entry{};
    entry.guildIdx = guild.Index();
    std::memcpy(entry.name, guild.Info().name, sizeof(entry.name));
    std::memcpy(entry.masterName, guild.Info().masterName, sizeof(entry.masterName));
    entry.level = guild.Info().level;
    entry.memberCount = static_cast<std::uint16_t>(guild.MemberCount());
    std::uint8_t valid = 0;
    entry.markDate = GuildMarkTime(guild, valid);
    entry.markValid = valid;
    return entry;
}

std::string GuildUnionMessage(const cGuild& guild, const std::function<const cGuild*(std::uint32_t)>& find)
{
    // The entries are gathered apart from the head because the count is known only after each ally
    // has been looked up. With three allies of which `find` knows two, the head says 2 and two
    // entries follow.
    std::string entries;
    std::uint32_t count = 0;
    for (const std::uint32_t ally : guild.Unions())
    {
        const cGuild* other = find(ally);
        if (!other)
            continue;
        GuildUnionEntry entry = UnionEntryOf(*other);
        // The index the ally is listed under wins over the one its own record gives.
        entry.guildIdx = ally;
        Append(entries, entry);
        ++count;
    }
    std::string bytes;
    Append(bytes, MsgGuildListCount{{NM_GUILD, NM_GUILD_UNION_LIST}, count});
    return bytes + entries;
}

// Collects up to GUILD_UPDATE_ENTRIES changed members. Those beyond the limit keep their mark and
// go out with a later call, so a caller can repeat until the result is empty.
std::string GuildUpdateMessage(cGuild& guild)
{
    MsgGuildUserUpdate message{};
    message.head = {NM_GUILD, NM_GUILD_USER_UPDATE};
    for (const auto& [index, member] : guild.Members())
    {
        if (!member.changed || message.count == GUILD_UPDATE_ENTRIES)
            continue;
        // The mark is cleared through the guild's own record; this changes a field, not the map,
        // so the loop may go on.
        sGuildUserInfo& changed = *guild.Member(index);
        changed.changed = 0;
        message.entries[message.count++] = {index, changed.level, static_cast<std::uint16_t>(changed.job),
                                            changed.mapIdx, changed.channelNo};
    }
    if (message.count == 0)
        return {};
    // Only the used part is sent: the 3 bytes before the entries plus the filled ones, so two
    // changed members make 3 + 2 * sizeof(GuildMemberUpdate) bytes.
    return std::string(reinterpret_cast<const char*>(&message), 3 + message.count * sizeof(GuildMemberUpdate));
}
