// Guild mirroring: the bodies this channel sends after a confirmed change, and the other channels' bodies applied
// to this channel's copies (never to the database). Only another channel of this server number is heard; growth
// is taken only when it is newer than the copy's.
#include <algorithm>
#include <cstring>
#include <string>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/services/ServerLog.h"
#include "common/net/ServerMessages.h"

using namespace guildhere;

namespace
{
// The body as its record when it holds it whole.
template <class Body>
const Body* Take(const char* body, std::uint32_t length)
{
    // A longer body is accepted, which the chat needs because its text follows the record. The
    // pointer looks into `body` itself and is valid only as long as that buffer; a body that is
    // too short gives null, which callers must check.
    return length >= sizeof(Body) ? reinterpret_cast<const Body*>(body) : nullptr;
}

// (level, experience) pairs: only a higher level, or the same level with more experience, is newer.
bool Newer(std::int8_t level, std::uint32_t exp, const sGuildInfo& info)
{
    // Against a copy at level 3 with 500 experience, (3, 600) and (4, 0) are newer, while (3, 500)
    // and (2, 9000) are not. A body that arrives twice or late therefore changes nothing the
    // second time.
    return level > info.level || (level == info.level && exp > info.exp);
}
} // namespace

// A set sink takes the body in place of the server link, and its result is returned. Without a
// sink, false means that there are no world services or that the link did not take the body.
bool cGuildManager::PostSync(const void* body, std::size_t length)
{
    if (mSyncSink)
        return mSyncSink(body, length);
    cWorldServices* game = WorldServices();
    return game && game->LinkSends().SendGuildSync(body, static_cast<std::uint32_t>(length));
}

// The body carries no channel number: the receiving side takes it from the sender's id in
// ApplySync.
bool cGuildManager::PostUserAdd(std::uint32_t guildIdx, const sGuildUserInfo& member)
{
    GuildSyncUserAdd sync{};
    sync.head = {NM_GUILD, GUILD_SYNC_USER_ADD};
    sync.guildIdx = guildIdx;
    sync.characterIdx = member.characterIdx;
    std::memcpy(sync.name, member.name, sizeof(sync.name));
    sync.level = member.level;
    sync.job = static_cast<std::uint16_t>(member.job);
    sync.mapIdx = member.mapIdx;
    sync.grade = member.grade;
    return PostSync(&sync, sizeof(sync));
}

// The result of the post is dropped, so a caller does not learn whether the other channels were
// reached.
void cGuildManager::SendSynUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                                       std::uint32_t channelNo, std::uint8_t notify)
{
    const GuildSyncConnect sync{{NM_GUILD, GUILD_SYNC_CONNECT}, guildIdx, characterIdx, channelNo, connected, notify};
    PostSync(&sync, sizeof(sync));
}

// Posts one body for each member whose player is on this channel and skips the rest, so a channel
// speaks only for the players it holds. Level and job come from the live player, not from the
// guild's member record.
void cGuildManager::PostGuildTTL(const cGuild& guild)
{
    for (const auto& [index, member] : guild.Members())
        if (cPlayer* player = MemberHere(index))
        {
            const GuildSyncTtl sync{{NM_GUILD, GUILD_SYNC_TTL}, guild.Index(), index, player->GetLevel(),
                                    TalkJob(*player), ChannelNo()};
            PostSync(&sync, sizeof(sync));
        }
}

bool cGuildManager::PostGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length,
                                  const ItemWireRecord& item)
{
    // Having no player or no guild counts as success: there is nothing to mirror, and false is
    // kept for a post that failed.
    if (!player || player->Character().GetGuildIdx() == 0)
        return true;
    GuildSyncChat head{};
    head.head = {NM_GUILD, GUILD_SYNC_CHAT};
    head.guildIdx = player->Character().GetGuildIdx();
    head.item = item;
    head.job = TalkJob(*player);
    std::memcpy(head.name, player->Talk().GetName(), sizeof(head.name));
    // `length` is in bytes. It is capped at CHAT_TEXT_UNITS - 1 characters and rounded down to
    // whole UTF-16 units, so 7 bytes become 6, or three characters. No terminator is added; the
    // receiver finds the end from the body's length.
    length = std::min<std::uint32_t>(length, (CHAT_TEXT_UNITS - 1) * sizeof(char16_t)) & ~1u;
    std::string body(reinterpret_cast<const char*>(&head), sizeof(head));
    body.append(reinterpret_cast<const char*>(text), length);
    return PostSync(body.data(), body.size());
}

// Rebuilds the client's chat message from a mirrored one and gives it to the guild's members. An
// unknown guild and a body shorter than its head end the same way, with a log line that shows 0
// for the short body.
void cGuildManager::SynGuildChat(const char* body, std::uint32_t length)
{
    const auto* head = Take<GuildSyncChat>(body, length);
    cGuild* guild = head ? FindGuild(head->guildIdx) : nullptr;
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::SynGuildChat[%u]", head ? static_cast<std::uint32_t>(head->guildIdx)
                                                                       : 0u);
        return;
    }
    MsgChatItem relay{};
    relay.head = {NM_CHAT, NM_CHAT_GUILD};
    relay.item = head->item;
    relay.job = head->job;
    std::memcpy(relay.name, head->name, sizeof(relay.name));
    // The name came over the link, so its last unit is forced to zero and a client reading it
    // always finds an end.
    relay.name[CHAT_NAME_UNITS - 1] = 0;
    // The text runs to the body's end or its first terminator.
    std::uint32_t units = 0;
    // The subtraction cannot wrap: `head` is set only when `length` covers GuildSyncChat. An odd
    // last byte is lost in the division, and the cap keeps the text inside `relay.text`.
    const std::uint32_t available =
        std::min<std::uint32_t>((length - sizeof(GuildSyncChat)) / 2, CHAT_TEXT_UNITS - 1);
    for (; units < available; ++units)
    {
        char16_t unit;
        // Copied bytewise because the text may start at an address that is not aligned for
        // char16_t.
        std::memcpy(&unit, body + sizeof(GuildSyncChat) + 2 * units, sizeof(unit));
        if (unit == 0)
            break;
        relay.text[units] = unit;
    }
    // Only the used text is sent: two characters add 4 bytes to the fixed part, and the terminator
    // is not included.
    SendToMembers(*guild, &relay, offsetof(MsgChatItem, text) + 2 * units);
}

// Entry point for the bodies of other channels. The first byte is the category and the second
// picks the case; unknown kinds are dropped. Most cases need both a body long enough for its
// record and a guild that this channel knows. The changes are handed to the same kind of Send and
// Add methods that keep the local copy and tell the players here; nothing in the switch posts a
// body itself.
void cGuildManager::ApplySync(std::uint32_t originId, std::uint32_t ownId, const char* body, std::uint32_t length,
                              std::uint32_t now)
{
    // Drops other server numbers and this channel's own bodies, so a change is not applied twice
    // where it was made. The length test stands before the read of `body[0]` and also covers the
    // later read of `body[1]`.
    if (ServerOfId(originId) != ServerOfId(ownId) || originId == ownId || length < sizeof(MsgHead) ||
        static_cast<std::uint8_t>(body[0]) != NM_GUILD)
        return;
    // The low 16 bits of the sender's id are its channel number: 0x00020005 gives 5.
    const std::uint32_t origin = originId & 0xFFFF;
    // Every body but the creations names its guild at offset 2.
    std::uint32_t guildIdx = 0;
    // Copied because offset 2 is not aligned for a 32-bit value. For the creations these bytes
    // mean something else, so their cases use neither `guildIdx` nor `guild`.
    if (length >= sizeof(GuildSyncGuild))
        std::memcpy(&guildIdx, body + 2, sizeof(guildIdx));
    cGuild* guild = FindGuild(guildIdx);
    switch (static_cast<std::uint8_t>(body[1]))
    {
    case GUILD_SYNC_CREATE:
        if (const auto* sync = Take<GuildSyncCreate>(body, length))
            AddGuildPostSyn(sync->guild, sync->level, sync->job, sync->mapIdx, sync->grade, origin);
        break;
    case GUILD_SYNC_DELETE:
        if (guild)
        {
            // The players here are released first, since the member list belongs to the guild and
            // is gone once DeleteGuild has run.
            for (const auto& [index, member] : guild->Members())
                if (cPlayer* player = MemberHere(index))
                    SetPlayerGuild(*player, nullptr, 0);
            DeleteGuild(guildIdx);
        }
        break;
    case GUILD_SYNC_USER_ADD:
        if (const auto* sync = Take<GuildSyncUserAdd>(body, length); sync && guild)
        {
            // Room for 16 characters and a terminator; the last unit is overwritten with zero
            // whatever the body holds there.
            char16_t name[17];
            std::memcpy(name, sync->name, sizeof(name));
            name[16] = 0;
            // AddMember decides whether the member is taken. ApplyUserAdd runs only after it
            // succeeds, because it needs the stored record that Member returns.
            if (guild->AddMember(sync->characterIdx, sync->level, sync->job, sync->mapIdx, name, sync->grade, origin))
                ApplyUserAdd(*guild, *guild->Member(sync->characterIdx));
            else
                Event(sync->characterIdx, guildIdx, 0, "FAIL - SynAddGuildUser()");
        }
        else if (sync)
            cServerLog::WriteLog("cGuildManager::SynAddGuildUser[%u], GuildCount[%zu]", guildIdx, mGuilds.size());
        break;
    case GUILD_SYNC_USER_CUT:
        if (const auto* sync = Take<GuildSyncMember>(body, length); sync && guild)
        {
            const std::uint32_t target = sync->characterIdx;
            // A cut for someone who is no longer a member is recorded as a failed event and ends
            // here, so a repeated body tells nobody anything.
            if (!guild->Member(target))
            {
                Event(target, guildIdx, 0, "FAIL - SynCutGuilduser()");
                break;
            }
            // The expelled player is told before the removal, and only if he is on this channel.
            if (cPlayer* expelled = MemberHere(target))
            {
                const MsgGuildMember notice{{NM_GUILD, NM_GUILD_CUT}, 0};
                SendTo(*expelled, &notice, sizeof(notice));
            }
            RemoveMember(*guild, target, NM_GUILD_USER_CUT);
        }
        break;
    case GUILD_SYNC_USER_OUT:
        if (const auto* sync = Take<GuildSyncUserOut>(body, length))
        {
            // This body's guild is read from its own field and looked up again, in place of the
            // index taken from offset 2.
            const std::uint32_t target = sync->characterIdx;
            guildIdx = sync->guildIdx;
            guild = FindGuild(guildIdx);
            if (guild && guild->Member(target))
                RemoveMember(*guild, target, NM_GUILD_USER_OUT);
            else if (guild)
                Event(target, guildIdx, 0, "FAIL - SynOutGuilduser()");
        }
        break;
    case GUILD_SYNC_POSITION:
        if (const auto* sync = Take<GuildSyncPosition>(body, length); sync && guild)
            SendGuildChangePosition(*guild, sync->characterIdx, sync->grade);
        break;
    case GUILD_SYNC_MARK:
        if (const auto* sync = Take<GuildSyncMark>(body, length); sync && guild)
        {
            // Copied to a local first because the field may lie unaligned inside the received
            // record.
            const TIMESTAMP_STRUCT date = sync->date;
            SendGuildMarkUpdate(*guild, date, sync->mark);
        }
        else if (sync)
            cServerLog::WriteLog("cGuildManager::SynUpdateMark[%u], GuildCount[%u]", guildIdx,
                                   static_cast<std::uint32_t>(GuildCount()));
        break;
    case GUILD_SYNC_NOTICE:
        if (guild)
        {
            // The text runs to the body's end or its first terminator.
            char16_t notice[GUILD_NOTICE_MAX + 1] = {};
            // At most GUILD_NOTICE_MAX characters are copied and half a character is dropped. The
            // buffer starts zeroed and its last unit is never written, so the notice is always
            // terminated.
            const std::size_t bytes = std::min<std::size_t>(length - sizeof(GuildSyncGuild), sizeof(notice) - 2);
            std::memcpy(notice, body + sizeof(GuildSyncGuild), bytes & ~std::size_t{1});
            SendGuildNotice(guildIdx, notice);
        }
        break;
    case GUILD_SYNC_CHAT:
        // A PvP server does not relay guild chat; without world services the chat is relayed.
        if (!WorldServices() || WorldServices()->GetServerType() != _E_ST_ID_PVP_)
            SynGuildChat(body, length);
        break;
    case GUILD_SYNC_CONNECT:
        if (const auto* sync = Take<GuildSyncConnect>(body, length); sync && guild)
            SendGuildUserConnect(guildIdx, sync->characterIdx, sync->login, sync->channelNo, sync->notify);
        break;
    case GUILD_SYNC_TTL:
        // The update is stamped with this channel's own `now`, as the body carries no time.
        if (const auto* sync = Take<GuildSyncTtl>(body, length); sync && guild)
            guild->UpdateInfo({sync->characterIdx, sync->level, sync->job, sync->channelNo}, now);
        break;
    case GUILD_SYNC_EXP:
        // Level and experience are compared and stored as a pair; taking one without the other
        // would break the next comparison. A body that is not newer is dropped without a notice.
        if (const auto* sync = Take<GuildSyncExp>(body, length); sync && guild && Newer(sync->level, sync->exp,
                                                                                         guild->Info()))
        {
            guild->Info().level = sync->level;
            guild->Info().exp = sync->exp;
            const MsgGuildExp notice{{NM_GUILD, NM_GUILD_EXP}, sync->level, sync->exp};
            SendToMembers(*guild, &notice, sizeof(notice));
        }
        break;
    case GUILD_SYNC_FINANCE:
        if (const auto* sync = Take<GuildSyncValue>(body, length); sync && guild)
            SendGuildFinance(*guild, sync->value);
        break;
    case GUILD_SYNC_LEVELUP:
        // Uses the same test as the experience body, so whichever of the two brings a given pair
        // second is ignored.
        if (const auto* sync = Take<GuildSyncLevelup>(body, length); sync && guild &&
                                                                     Newer(sync->level, sync->exp, guild->Info()))
        {
            sGuildInfo& info = guild->Info();
            info.level = sync->level;
            info.exp = sync->exp;
            // `granted` is only shown. The point totals in the notice are this copy's own and are
            // changed by the point and skill bodies, not here.
            const MsgGuildLevelUp notice{{NM_GUILD, NM_GUILD_LEVELUP}, info.level, info.exp, sync->granted,
                                         info.remainPoint, info.totalPoint};
            SendToMembers(*guild, &notice, sizeof(notice));
        }
        break;
    case GUILD_SYNC_POINT_ADD:
        if (const auto* sync = Take<GuildSyncPointAdd>(body, length); sync && guild)
        {
            // The body carries the resulting totals, so they are stored rather than added up, and
            // a repeated body leaves the same values. `added` serves only the notice.
            guild->Info().remainPoint = sync->remainPoint;
            guild->Info().totalPoint = sync->totalPoint;
            const MsgGuildPointAdd notice{{NM_GUILD, NM_GUILD_POINT_ADD}, sync->characterIdx, sync->remainPoint,
                                          sync->totalPoint, sync->added};
            SendToMembers(*guild, &notice, sizeof(notice));
        }
        break;
    case GUILD_SYNC_SKILL_ADD:
        if (const auto* sync = Take<GuildSyncSkillAdd>(body, length); sync && guild)
            SendGuildAddSkill(*guild, sync->skillIdx, sync->step, sync->remainPoint, sync->totalPoint);
        break;
    case GUILD_SYNC_DAYCHECK:
        if (const auto* sync = Take<GuildSyncDayCheck>(body, length); sync && guild)
            if (!guild->UpdateDayCheck(sync->characterIdx, sync->next))
                cServerLog::WriteLog("cGuild::UpdateDayCheck - user[%u,%u]", guildIdx,
                                       static_cast<std::uint32_t>(sync->characterIdx));
        break;
    case GUILD_SYNC_BEGINNER_CREATE:
        if (const auto* sync = Take<GuildSyncBeginnerCreate>(body, length))
        {
            // A local copy, so that the member can be passed on and logged without reaching into
            // the received record.
            const sGuildUserInfo member = sync->member;
            if (!AddBeginnerGuild(sync->guild, member))
                cServerLog::WriteLog("ERROR - cGuildManager::SynAddGuildBeginner [guild:%u][characterIdx:%u]",
                                       static_cast<std::uint32_t>(sync->guild.guildIdx), member.characterIdx);
        }
        break;
    case GUILD_SYNC_UNION_ADD:
    case GUILD_SYNC_UNION_BREAK:
        if (const auto* sync = Take<GuildSyncUnion>(body, length); sync && guild)
        {
            // An alliance is kept on both sides, so each change is made twice with the roles
            // swapped: for guilds 5 and 9, first 9 in the list of 5, then 5 in the list of 9.
            // Doing one half would leave the two copies in disagreement.
            const std::uint32_t other = sync->otherIdx;
            if (static_cast<std::uint8_t>(body[1]) == GUILD_SYNC_UNION_ADD)
            {
                SendGuildAddUnion(guildIdx, other);
                SendGuildAddUnion(other, guildIdx);
            }
            else
            {
                SendGuildBreakUnion(guildIdx, other);
                SendGuildBreakUnion(other, guildIdx);
            }
        }
        break;
    case GUILD_SYNC_STORAGE_SETTINGS:
        if (const auto* sync = Take<GuildSyncStorageSettings>(body, length); sync && guild)
            SendGuildMoney(*guild, sync->settings);
        break;
    case GUILD_SYNC_STORAGE_MONEY:
    case GUILD_SYNC_STORAGE_MOVE:
    // The three storage bodies go on unparsed, without the length and guild checks made for the
    // other cases; ApplyStorageSync gets the raw body and its length.
    case GUILD_SYNC_STORAGE_MOVE2: ApplyStorageSync(body, length); break;
    default: break;
    }
}

// With a copy at 1000, a value of 800 is ignored and 1200 is stored. An equal value passes the
// test as well, so the master is told again. Only the master gets the notice, and only when he is
// on this channel; the stored value changes either way.
void cGuildManager::SendGuildFinance(cGuild& guild, std::uint32_t finance)
{
    // The finance only grows this way: a lower value (a withdrawal elsewhere) is not taken.
    if (finance < guild.Info().finance)
        return;
    guild.Info().finance = finance;
    if (cPlayer* master = MemberHere(guild.Info().masterIdx))
    {
        const MsgGuildValue notice{{NM_GUILD, NM_GUILD_FINANCE}, finance};
        SendTo(*master, &notice, sizeof(notice));
    }
}
