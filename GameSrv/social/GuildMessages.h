#pragma once
// The guild's client messages as bytes: the guild information a member receives (protocols 1, 34 and 45), the
// presence notice (28) and the member updates (17). Built here, sent by the guild manager.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/Guild.h"

// The mark date as a broken-down local time, and whether it is a valid time (a beginner guild's is all zero and
// counts as valid).
GuildCalendarTime GuildMarkTime(const cGuild& guild, std::uint8_t& valid);
// A timestamp as calendar seconds of its local date and time (by value: it may lie in a packed record).
std::int64_t CalendarSeconds(TIMESTAMP_STRUCT time);
// Calendar seconds as a timestamp of their local date and time.
TIMESTAMP_STRUCT LocalTimestamp(std::int64_t seconds);
// The next day check allowed after `now` (calendar seconds): the start of the next local day.
TIMESTAMP_STRUCT NextDayCheck(std::int64_t now);

// The guild's own fields as protocols 0 and 1 show them.
GuildShownInfo ShownInfo(const sGuildInfo& info);
// A member as protocols 1, 7 and 56 show him.
GuildMemberEntry GuildMemberEntryOf(const sGuildUserInfo& member);
// Protocol 0: a new guild as its creator sees it.
MsgGuildSummary GuildSummaryMessage(const cGuild& guild);
// Protocol 1 for the member `receiverIdx`: 373 bytes and 48 per member.
std::string GuildInfoMessage(const cGuild& guild, std::uint32_t receiverIdx);
// Protocol 34: the learned skills.
std::string GuildSkillMessage(const cGuild& guild);
// A guild as its allies see it (protocols 45, 46 and 56).
GuildUnionEntry UnionEntryOf(const cGuild& guild);
// Protocol 45: the allies that `find` knows here; the others are left out.
std::string GuildUnionMessage(const cGuild& guild, const std::function<const cGuild*(std::uint32_t)>& find);
// Protocol 17 for the members marked changed (their marks cleared), at most 50; empty when none changed.
std::string GuildUpdateMessage(cGuild& guild);
