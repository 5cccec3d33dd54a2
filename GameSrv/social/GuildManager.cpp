/*
 * Keeps this channel's copy of the guilds in one map by guild index and carries the shared helpers
 * that find members here and send to them. StartLoad asks for the rows, GuildRowLoaded registers
 * each guild and then posts for its lists, and MembersLoaded, SkillsLoaded and UnionsLoaded fill
 * it, so the guild must be registered before its lists arrive. Process then runs on the game
 * thread and drives refreshes, notices, lost members and saves from tick marks kept in each guild.
 * GuildMapIn and ClearRequest follow players in and out of the world, the latter clearing their
 * pending invitations.
 */
#include "GameSrv/social/GuildManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSkills.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"

namespace
{
// The mark date of a guild whose mark was never registered.
constexpr TIMESTAMP_STRUCT NO_MARK_DATE{1900, 1, 1, 0, 0, 0, 0};
// The database keeps 40 characters of a notice with each save.
constexpr std::size_t SAVED_NOTICE_UNITS = 40;
// These periods are in ticks and are compared with a strict greater-than, so a duty runs on the
// first step after its period has passed.
constexpr std::uint32_t MEMBER_UPDATE_MS = 60000;
constexpr std::uint32_t NOTICE_MS = 90000;
constexpr std::uint32_t HOURLY_SAVE_MS = 3600000;
constexpr std::uint32_t FIVE_MINUTE_SAVE_MS = 300000;

// Equality ends at the first terminator both names share. Names that fill all `limit` units
// without a terminator count as equal too, so a full-length name needs no room for one.
bool SameName(const char16_t* a, const char16_t* b, std::size_t limit)
{
    for (std::size_t i = 0; i < limit; ++i)
    {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}
} // namespace

using namespace guildhere;

// Null means either that the character is not in the world here or that there is no object
// manager; callers treat both as a member to pass over.
cPlayer* guildhere::MemberHere(std::uint32_t characterIdx)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}

// Without world services the message is dropped silently, so callers cannot learn from here
// whether anything went out.
void guildhere::SendTo(cPlayer& player, const void* message, std::size_t length)
{
    if (WorldServices())
        WorldServices()->Sessions().SendData(player.GetConnectionKey(), message, static_cast<std::uint32_t>(length));
}

void guildhere::Reply(cPlayer& player, std::uint8_t protocol, std::uint32_t code)
{
    const MsgResult result{{NM_GUILD, protocol}, code};
    SendTo(player, &result, sizeof(result));
}

// Members not in the world here are skipped. `except` is compared with the character index, which
// lets a notice about a member leave out that member.
void guildhere::SendToMembers(const cGuild& guild, const void* message, std::size_t length, std::uint32_t except)
{
    for (const auto& [index, member] : guild.Members())
        if (index != except)
            if (cPlayer* player = MemberHere(index))
                SendTo(*player, message, length);
}

// The clock is cut to 32 bits and so wraps around. Ages must be taken as the unsigned difference
// `now - then`, not by comparing two ticks directly. Without services the tick is 0.
std::uint32_t guildhere::Tick()
{
    return WorldServices() ? static_cast<std::uint32_t>(WorldServices()->GetClock()) : 0;
}

std::uint32_t guildhere::ChannelNo()
{
    return WorldServices() ? WorldServices()->GetChannelNo() : 0;
}

// `value` is narrowed to one byte for the log, so only 0 to 255 survive unchanged.
void guildhere::Event(std::uint32_t characterIdx, std::uint32_t guildIdx, std::uint32_t value, const char* text)
{
    if (WorldServices())
        WorldServices()->LogWriter().LogGuildEvent(characterIdx, guildIdx, static_cast<std::uint8_t>(value), text);
}

bool cGuildManager::Init()
{
    return true;
}

void cGuildManager::Release()
{
    mGuilds.clear();
}

// Both time arguments go unused; every period is measured with Tick(), read once so that all
// guilds of a step share the same `now`.
void cGuildManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
    const std::uint32_t now = Tick();
    for (const auto& [index, guild] : mGuilds)
    {
        // The unsigned difference holds across a tick wrap: a last update at 0xFFFFF000 and a
        // `now` of 0x0000F000 give 65536, which is over 60000, so the refresh still runs.
        if (now - guild->mLastUpdate > MEMBER_UPDATE_MS)
        {
            // The members here first take their level, job and map from their characters.
            for (const auto& [characterIdx, member] : guild->Members())
                if (cPlayer* player = MemberHere(characterIdx); player && member.changed)
                {
                    // Members() gives read-only entries in this loop, so the entry is fetched
                    // again through Member() to be written.
                    sGuildUserInfo& entry = *guild->Member(characterIdx);
                    entry.level = player->GetLevel();
                    entry.job = TalkJob(*player);
                }
            // Built after the loop above so that it carries the fresh levels and jobs. An empty
            // message means there is nothing to tell.
            const std::string update = GuildUpdateMessage(*guild);
            if (!update.empty())
                SendToMembers(*guild, update.data(), update.size());
            PostGuildTTL(*guild);
            guild->mLastUpdate = now;
        }
        // One member lost on another channel per guild and frame.
        if (const std::uint32_t lost = guild->GetLostPlayer(now))
            SendGuildUserConnect(index, lost, 0, 0, 1);
        // Beginner guilds get the refresh and the lost-member check above, but no experience or
        // finance notices and no periodic saves.
        if (!guild->IsBeginner())
            GuildDuties(*guild, now);
    }
}

// Runs three independent timers for one guild: notices, the hourly save with the notice text, and
// the five-minute save without it. Each timer's mark moves to `now` only when its own duty ran.
void cGuildManager::GuildDuties(cGuild& guild, std::uint32_t now)
{
    sGuildInfo& info = guild.Info();
    if (now - guild.mLastNotice > NOTICE_MS)
    {
        // The flags gather changes between notices, so several gains within 90 seconds go out as
        // one message with the latest level and experience.
        if (guild.mExpChanged)
        {
            const MsgGuildExp notice{{NM_GUILD, NM_GUILD_EXP}, info.level, info.exp};
            SendToMembers(guild, &notice, sizeof(notice));
            const GuildSyncExp sync{{NM_GUILD, GUILD_SYNC_EXP}, info.guildIdx, info.level, info.exp};
            PostSync(&sync, sizeof(sync));
            guild.mExpChanged = false;
        }
        if (guild.mFinanceChanged)
        {
            SendGuildFinance(guild, info.finance);
            guild.mFinanceChanged = false;
        }
        // The mark moves even when neither flag was set, so a change made just after this point
        // waits for the next period.
        guild.mLastNotice = now;
    }
    if (now - guild.mLastHourlySave > HOURLY_SAVE_MS)
    {
        SaveDBGuild(guild, false);
        guild.mLastHourlySave = now;
    }
    // Without services the kind is taken as 0. PvP and tutorial servers skip the five-minute save
    // below but still do the hourly one.
    const std::uint32_t kind = WorldServices() ? WorldServices()->GetServerType() : 0;
    // A guild loaded at start may have its first five-minute save still ahead of now.
    if (kind != _E_ST_ID_PVP_ && kind != _E_ST_ID_TUTORIAL_ &&
        static_cast<std::int32_t>(now - guild.mLastFiveMinuteSave) >= 0 &&
        now - guild.mLastFiveMinuteSave > FIVE_MINUTE_SAVE_MS)
    {
        SaveDBGuild(guild, true);
        char text[160];
        std::snprintf(text, sizeof(text), "Lv(=%d),Exp(=%u),Money(=%u),Finance(=%u),RemainP(=%u),TotalP(=%u)",
                      info.level, info.exp, info.money, info.finance, info.remainPoint, info.totalPoint);
        // The record is filed under the guild master's character index, as no single member caused
        // this save.
        Event(info.masterIdx, info.guildIdx, 1, text);
        guild.mLastFiveMinuteSave = now;
    }
}

// Unlike the periodic saves this takes beginner guilds too, and it writes the notice along with
// level and experience.
void cGuildManager::SaveAllDb()
{
    for (const auto& [index, guild] : mGuilds)
        SaveDBGuild(*guild, false);
}

// Does nothing for a player without a guild, for a guild not held here, or for a character missing
// from its member list. In the last two cases the player's own guild index is left as it is.
void cGuildManager::GuildMapIn(cPlayer* player)
{
    if (!player || player->Character().GetGuildIdx() == 0)
        return;
    cGuild* guild = FindGuild(player->Character().GetGuildIdx());
    sGuildUserInfo* member = guild ? guild->Member(player->GetCharacterIdx()) : nullptr;
    if (!member)
        return;
    member->channelNo = WorldServices() ? WorldServices()->GetChannelNo() : 0;
    member->mapIdx = player->MapChange().GetFriendMapIndex();
    // Marks the entry so that the next member refresh in Process takes his level and job from the
    // character.
    member->changed = 1;
    // The looks go on the player before the guild information is sent to him.
    SetPlayerGuild(*player, guild, member->grade);
    SendGuildInfo(*guild, *player);
}

// Sends three messages in a fixed order: information, skills, alliances. The alliance builder gets
// a lookup into the registry because it needs the allied guilds as well; that lookup gives null
// for an ally this channel does not hold.
void cGuildManager::SendGuildInfo(const cGuild& guild, cPlayer& player)
{
    const std::string info = GuildInfoMessage(guild, player.GetCharacterIdx());
    const std::string skills = GuildSkillMessage(guild);
    const std::string unions =
        GuildUnionMessage(guild, [this](std::uint32_t guildIdx) -> const cGuild* { return FindGuild(guildIdx); });
    for (const std::string* message : {&info, &skills, &unions})
        SendTo(player, message->data(), message->size());
}

// Covers both sides of an invitation: the player's own pending mark as inviter is dropped first,
// then any invitation he has received is declined for him.
void cGuildManager::ClearRequest(cPlayer* player)
{
    if (!player)
    {
        cServerLog::WriteLog("cGuildManager::ClearRequest");
        return;
    }
    const std::uint32_t self = player->GetCharacterIdx();
    // An inviter who leaves has no invitation pending any more.
    mPendingInviters.erase(self);
    mUnionInfoAt.erase(self);
    const auto found = mInvitations.find(self);
    if (found == mInvitations.end())
        return;
    // The inviter is freed to invite again and gets the same declined result as for a refusal.
    // When he is no longer here nobody is told, but the invitation is still removed below.
    if (cPlayer* inviter = MemberHere(found->second))
    {
        mPendingInviters.erase(found->second);
        const MsgGuildInviteBlocked cancel{{NM_GUILD, NM_GUILD_INVITE_RESULT}, GUILD_INVITE_DECLINED, 0};
        SendTo(*inviter, &cancel, sizeof(cancel));
    }
    mInvitations.erase(found);
    // Ended only when a guild request set it, so a rejection state held for another kind of
    // request stays.
    if (player->States().GetRequestRejection() == eREJECTION_GUILD)
        player->States().EndRequestRejection(eREJECTION_GUILD);
}

// Reaches the members in the world here, the speaker included, since no one is excepted. `length`
// counts bytes, not characters.
void cGuildManager::SendGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length,
                                  const ItemWireRecord& item)
{
    cGuild* guild = player ? FindGuild(player->Character().GetGuildIdx()) : nullptr;
    if (!guild)
        return;
    MsgChatItem relay{};
    relay.head = {NM_CHAT, NM_CHAT_GUILD};
    relay.item = item;
    relay.job = TalkJob(*player);
    std::memcpy(relay.name, player->Talk().GetName(), sizeof(relay.name));
    // Leaves at least one char16_t of the zeroed text field unwritten. The bytes sent end with the
    // text itself: ten characters give the offset of `text` plus 20, without a terminator.
    length = std::min<std::uint32_t>(length, sizeof(relay.text) - sizeof(char16_t));
    std::memcpy(relay.text, text, length);
    SendToMembers(*guild, &relay, offsetof(MsgChatItem, text) + length);
}

void cGuildManager::DeleteGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    if (cGuild* guild = FindGuild(guildIdx))
        guild->StorageViewers().erase(characterIdx);
    else
        cServerLog::WriteLog("cGuildManager::DeleteGuildInvenUser(%d)", guildIdx);
}

// Updates the member's entry when there is one, then tells the others if asked. The notice goes
// out even when the character is not in the member list.
void cGuildManager::SendGuildUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                                         std::uint32_t channelNo, std::uint8_t notify)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::SendGuildUserConnect(%u,%u)", guildIdx, characterIdx);
        return;
    }
    if (sGuildUserInfo* member = guild->Member(characterIdx))
    {
        // Zero stands for no deadline. That is why a deadline set below is raised to at least 1: a
        // tick sum that wraps to exactly 0 would otherwise read as none.
        member->deadline = 0;
        member->channelNo = connected ? channelNo : 0;
        // A member on another channel stays online here only while that channel keeps announcing him.
        if (connected && WorldServices() && channelNo != WorldServices()->GetChannelNo())
            member->deadline = std::max<std::uint32_t>(Tick() + cGuild::PRESENCE_MS, 1);
        member->changed = 1;
    }
    if (notify)
    {
        const MsgGuildUserConnect notice{{NM_GUILD, NM_GUILD_USER_CONNECT}, characterIdx, connected,
                                         connected ? channelNo : 0};
        SendToMembers(*guild, &notice, sizeof(notice), characterIdx);
    }
}

// The registry keeps ownership. The pointer ends with DeleteGuild or Release, so it must not be
// stored across them.
cGuild* cGuildManager::FindGuild(std::uint32_t guildIdx)
{
    const auto found = mGuilds.find(guildIdx);
    return found == mGuilds.end() ? nullptr : found->second.get();
}

// False leaves `adds` untouched; true replaces its whole content, even when the guild gives no
// bonus.
bool cGuildManager::GuildSkillAdds(std::uint32_t guildIdx, const GuildSkillWearer& wearer,
                                   std::vector<StatusPlusAdd>& adds)
{
    const cGuild* guild = FindGuild(guildIdx);
    if (!guild)
        return false;
    adds = GuildSkillStatusAdds(*guild, wearer);
    return true;
}

// A snapshot by value: later changes of money, grades or master do not reach it, and the money
// lock is judged at `now` only.
GuildStorageTerms cGuildManager::StorageTerms(const cGuild& guild, std::uint32_t now) const
{
    const sGuildInfo& info = guild.Info();
    return {.guildIdx = guild.Index(),
            .size = guild.Keep(5),
            .money = info.money,
            .moneyGrade = info.moneyGrade,
            .itemGrade = info.itemGrade,
            .masterIdx = info.masterIdx,
            .finance = info.finance,
            .moneyLocked = guild.IsMoneyLocked(now)};
}

// Scans every guild and compares exactly, so upper and lower case differ. A null or empty name
// finds nothing.
cGuild* cGuildManager::FindGuildByName(const char16_t* name)
{
    if (!name || name[0] == 0)
        return nullptr;
    for (const auto& [index, guild] : mGuilds)
        if (SameName(guild->Info().name, name, std::size(guild->Info().name)))
            return guild.get();
    return nullptr;
}

// Refuses index 0 and an index already held, so a reload never overwrites a guild in memory; it
// has to be deleted first.
bool cGuildManager::AddLoadedGuild(const sGuildInfo& row, std::uint32_t now)
{
    const std::uint32_t index = row.guildIdx; // read out of the packed row before any reference binds it
    if (index == 0 || mGuilds.count(index))
        return false;
    auto guild = std::make_unique<cGuild>();
    guild->LoadRow(row);
    if (guild->Info().markDate.year == 0)
        guild->Info().markDate = NO_MARK_DATE;
    // Spreads the saves by one second per guild held. With two guilds held and `now` at 10000 the
    // mark is 12000, so the first save falls after 312000. Until 12000 the unsigned age would look
    // huge, which the signed test in GuildDuties catches.
    guild->mLastFiveMinuteSave = static_cast<std::uint32_t>(mGuilds.size() * 1000) + now;
    guild->mLastUpdate = now;
    mGuilds.emplace(index, std::move(guild));
    return true;
}

// Erasing destroys the guild object with its members and viewers. Players are not touched here and
// keep whatever guild data they carry.
bool cGuildManager::DeleteGuild(std::uint32_t guildIdx)
{
    if (mGuilds.erase(guildIdx) == 0)
    {
        cServerLog::WriteLog("cGuild::DeleteGuild[%u], GuildCount[%zu]", guildIdx, mGuilds.size());
        return false;
    }
    return true;
}

std::uint32_t cGuildManager::FindBeginnerGuild() const
{
    std::uint32_t chosen = 0;
    // The starting value is also a limit: a guild with 100 members or more is not chosen, whatever
    // its capacity.
    std::size_t best = 100;
    for (const auto& [index, guild] : mGuilds)
    {
        const std::size_t members = guild->MemberCount();
        // The strict comparison over ascending indexes settles ties for the lowest index: with 30
        // members in guild 4 and 12 each in guilds 7 and 9, guild 7 is chosen.
        if (guild->IsBeginner() && static_cast<std::int64_t>(members) < guild->Info().capacity && members < best)
        {
            best = members;
            chosen = index;
        }
    }
    return chosen;
}

// A larger grade number is a lower rank. The master may change anyone below him and the new grade
// is not limited here. An officer may act only on members below officer and only give grades below
// officer, so he cannot raise anyone to his own rank.
bool cGuildManager::CheckChangePosition(std::uint8_t requesterGrade, std::uint8_t targetGrade, std::uint8_t grade)
{
    switch (requesterGrade)
    {
    case GUILD_GRADE_MASTER: return targetGrade > GUILD_GRADE_MASTER;
    case GUILD_GRADE_OFFICER: return targetGrade > GUILD_GRADE_OFFICER && grade > GUILD_GRADE_OFFICER;
    default: return false;
    }
}

// Asks for the rows 1 to `rows` one by one; a negative count is taken as none. The return value is
// true at once when there are no rows or no post succeeded.
bool cGuildManager::StartLoad(std::uint32_t expected, std::int32_t rows)
{
    mSelectLength = expected;
    mTotalLength = rows > 0 ? static_cast<std::uint32_t>(rows) : 0;
    mTotalOffset = 0;
    for (std::uint32_t row = 1; row <= mTotalLength; ++row)
    {
        // The zeroed `restore` marks a start-up row, which GuildRowLoaded counts towards the load.
        sGuildSelectRecord record{};
        record.guildIdx = static_cast<std::int32_t>(row);
        if (!WorldServices()->Post<SQL_GAME_PROCESS_GUILD_SELECT>(record))
        {
            cServerLog::WriteLog("SQL_GAME_PROCESS_VERIFY_GUILD - SQL call failed.");
            // A row never asked for never comes back.
            ++mTotalOffset;
        }
    }
    return LoadComplete();
}

// Tries each list even after an earlier post failed, so one failure costs only that list. The
// result is false if any of them failed.
bool cGuildManager::PostLists(std::uint32_t guildIdx, std::uint8_t restore, bool skills)
{
    sGuildListSelectRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guildIdx);
    record.restore = restore;
    bool posted = true;
    if (!WorldServices()->Post<SQL_GAME_PROCESS_GUILDUSER_SELECT>(record))
        posted = false, cServerLog::WriteLog("SQL_GAME_PROCESS_VERIFY_GUILD GuildUserSelect- SQL call failed(%u)",
                                               guildIdx);
    if (!WorldServices()->Post<SQL_GAME_PROCESS_GUILDUNION_SELECT>(record))
        posted = false, cServerLog::WriteLog("SQL_GAME_PROCESS_VERIFY_GUILD GuildUnionSelect- SQL call failed(%u)",
                                               guildIdx);
    if (skills && !WorldServices()->Post<SQL_GAME_PROCESS_GUILDSKILL_SELECT>(record))
        posted = false, cServerLog::WriteLog("SQL_GAME_PROCESS_VERIFY_GUILD GuildSkillSelect- SQL call failed(%u)",
                                               guildIdx);
    return posted;
}

// Registers the guild first and only then posts for its lists, because their handlers look it up
// by index and drop rows for an unknown one.
void cGuildManager::GuildRowLoaded(const sGuildSelectRecord& record, bool transportOk, std::uint32_t now)
{
    const sGuildInfo& row = record.guild;
    // A row index without a guild (a gap, or a deleted guild) comes back with index 0.
    if (transportOk && row.guildIdx != 0 && row.deleted == 0)
    {
        if (AddLoadedGuild(row, now))
        {
            // A beginner guild's skills come from the guild script instead of the database, so its
            // skill list is not asked for.
            PostLists(row.guildIdx, record.restore, row.kind != GUILD_KIND_BEGINNER);
            if (row.kind == GUILD_KIND_BEGINNER && !AddBeginnerGuildSkill(row.guildIdx))
                cServerLog::WriteLog("FAIL - SQL_GAME_PROCESS_GUILD_SELECT - GUILD_IDX(=%u), RESTORE(=%d)",
                                       row.guildIdx, record.restore);
        }
        else
            cServerLog::WriteLog("SQL_GAME_PROCESS_GUILD_SELECT - Failed to create a guild information(%u)",
                                   row.guildIdx);
    }
    // Counts every start-up answer, also a gap, a deleted guild or a failed one; otherwise
    // LoadComplete would never turn true. With 5 rows asked for and one failed post the count
    // starts at 1 and four answers finish it. Reloads are not counted.
    if (record.restore == 0 && mTotalOffset < mTotalLength)
        ++mTotalOffset;
}

bool cGuildManager::AddBeginnerGuildSkill(std::uint32_t guildIdx)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuild::AddBeginnerGuildSkill[guild:%u], GuildCount[%zu]", guildIdx, mGuilds.size());
        return false;
    }
    const cGuildScript* script = GUILDSCRIPT;
    if (!script)
        return false;
    bool added = true;
    // Capped at the script's array size so that the loop cannot read past its entries.
    const std::uint8_t count = std::min<std::uint8_t>(script->GetSpecialSkillCount(), cGuildScript::kMaxSpecialSkills);
    for (std::uint8_t i = 0; i < count; ++i)
    {
        const GuildSpecialSkill& skill = script->GetSpecialSkills()[i];
        // AddKeepSkill stands before the `&&` so that it still runs after an earlier failure; the
        // other way round, one refused skill would stop the rest.
        added = guild->AddKeepSkill(skill.mSkillId, static_cast<std::uint16_t>(skill.mLevel)) && added;
    }
    return added;
}

void cGuildManager::MembersLoaded(const sGuildListSelectRecord& record, const sGuildUserInfo* rows,
                                  std::uint32_t count)
{
    cGuild* guild = FindGuild(static_cast<std::uint32_t>(record.guildIdx));
    if (!guild)
        return;
    // An empty list is logged as an error, and the guild stays registered without members.
    if (count == 0)
    {
        cServerLog::WriteLog("Error - SQL_GAME_PROCESS_GUILDUSER_SELECT - RowCount(%d,%u,%d)", record.guildIdx, count,
                               record.restore);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Works on a copy with the presence fields cleared: a loaded member counts as offline
        // until GuildMapIn or SendGuildUserConnect sets his channel.
        sGuildUserInfo member = rows[i];
        member.channelNo = 0;
        member.changed = 0;
        member.deadline = 0;
        if (!guild->AddMember(member))
            cServerLog::WriteLog(
                "Warning - SQL_GAME_PROCESS_GUILDUSER_SELECT - GUILD_IDX(=%d), CHARACTER_IDX(=%u), RESTORE(=%d)",
                record.guildIdx, member.characterIdx, record.restore);
    }
}

// Rows for a guild no longer held are dropped without a log line, while a skill the guild refuses
// is logged and the rest go on.
void cGuildManager::SkillsLoaded(const sGuildListSelectRecord& record, const sGuildSkillRow* rows,
                                 std::uint32_t count)
{
    cGuild* guild = FindGuild(static_cast<std::uint32_t>(record.guildIdx));
    for (std::uint32_t i = 0; guild && i < count; ++i)
        if (!guild->AddKeepSkill(rows[i].skillIdx, rows[i].step))
            cServerLog::WriteLog(
                "Warning - SQL_GAME_PROCESS_GUILDSKILL_SELECT - GUILD_IDX(=%d), GUILDSKILL_IDX(=%u), RESTORE(=%d)",
                record.guildIdx, rows[i].skillIdx, record.restore);
}

// Only the allies' indexes are kept, so an ally may be listed before its own guild has loaded.
void cGuildManager::UnionsLoaded(const sGuildListSelectRecord& record, const std::uint32_t* rows,
                                 std::uint32_t count)
{
    cGuild* guild = FindGuild(static_cast<std::uint32_t>(record.guildIdx));
    for (std::uint32_t i = 0; guild && i < count; ++i)
        guild->AddUnion(rows[i]);
}

// `restore` 1 keeps the answer out of the start-up count. True means the request was posted, not
// that the guild exists.
bool cGuildManager::RequestRestore(std::uint32_t guildIdx)
{
    sGuildSelectRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guildIdx);
    record.restore = 1;
    return WorldServices()->Post<SQL_GAME_PROCESS_GUILD_SELECT>(record);
}

// True means the save was posted; the database's outcome is not known here. Only level, experience
// and, if wanted, the notice are in this record.
bool cGuildManager::SaveDBGuild(const cGuild& guild, bool withoutNotice)
{
    sGuildUpdateRecord record{};
    const sGuildInfo& info = guild.Info();
    record.guildIdx = static_cast<std::int32_t>(info.guildIdx);
    record.level = info.level;
    record.exp = info.exp;
    // Tells the database to leave its stored notice alone, since the notice field is then all
    // zeros. With the notice included, copying stops at its terminator or after 40 units.
    record.noticeKept = withoutNotice ? 1 : 0;
    if (!withoutNotice)
        for (std::size_t i = 0; i < SAVED_NOTICE_UNITS && info.notice[i] != 0; ++i)
            record.notice[i] = info.notice[i];
    if (WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILD_UPDATE>(record))
        return true;
    cServerLog::WriteLog("cGuildManager::SaveDBGuild[%u]", info.guildIdx);
    return false;
}
