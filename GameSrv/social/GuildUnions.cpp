// Alliances between guilds: one master invites another, who accepts or refuses; the database confirms; either
// master breaks it. Both guilds' members here are told, and the other channels mirror it. Members ask for an
// ally's details and members.
#include <cstdio>
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/GuildFeatureRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/services/ServerLog.h"

using namespace guildhere;

namespace
{
// Goes by the guild's own record rather than the grade kept with the character.
bool IsMasterOf(const cGuild& guild, const cPlayer& player)
{
    return guild.Info().masterIdx == player.GetCharacterIdx();
}
} // namespace

// Runs the checks in order and returns the first refusal; nothing is stored or sent until all have
// passed. The invitation then waits in memory, and no database request is made before AnswerUnion.
std::uint32_t cGuildManager::InviteUnion(cPlayer& inviter, const char16_t* name)
{
    const std::uint32_t self = inviter.GetCharacterIdx();
    if (inviter.Character().GetGuildIdx() == 0)
        return GUILD_FEATURE_REFUSED;
    if (inviter.Character().GetExrInfo().guildGrade != GUILD_GRADE_MASTER)
        return GUILD_FEATURE_NOT_MASTER;
    if (inviter.States().IsRequestRejection())
        return GUILD_UNION_REJECTING;
    if (IsInvitePending(self))
        return GUILD_UNION_PENDING;
    const cGuild* own = FindGuild(inviter.Character().GetGuildIdx());
    if (!own)
        return GUILD_FEATURE_REFUSED;
    const cGuild* other = FindGuildByName(name);
    if (!other)
        return GUILD_UNION_NO_GUILD;
    // Both lookups yield the guild object itself, so comparing pointers is enough to keep a guild
    // from inviting itself.
    if (other == own)
        return GUILD_FEATURE_REFUSED;
    if (own->IsAllied(other->Index()))
        return GUILD_UNION_ALLIED;
    // An alliance adds an entry on both sides, so both guilds need room. If Keep(3) is 2, a guild
    // with one ally may go on and one with two is full.
    if (own->Unions().size() >= own->Keep(3))
        return GUILD_UNION_FULL;
    if (other->Unions().size() >= other->Keep(3))
        return GUILD_UNION_OTHER_FULL;
    // The other master must be found on this channel, be in the game and still belong to that
    // guild, as the invitation is shown directly and answered here.
    cPlayer* master = MemberHere(other->Info().masterIdx);
    if (!master || !master->IsGameIn() || master->Character().GetGuildIdx() != other->Index())
        return GUILD_FEATURE_REFUSED;
    if (master->States().IsRequestRejection())
        return GUILD_UNION_TARGET_BUSY;
    MsgGuildUnionInvited shown{};
    shown.head = {NM_GUILD, NM_GUILD_UNION_INVITED};
    std::memcpy(shown.guildName, own->Info().name, sizeof(shown.guildName));
    SendTo(*master, &shown, sizeof(shown));
    Reply(inviter, NM_GUILD_UNION_INVITE_RESULT, GUILD_FEATURE_DONE);
    mPendingInviters.insert(self);
    // Keyed by the invited master with the inviter as value, which is how AnswerUnion finds its
    // way back from the answer. A second entry for the same master would replace the first; the
    // rejection state started below makes the earlier check turn further invitations away.
    mInvitations[master->GetCharacterIdx()] = self;
    master->States().StartRequestRejection(eREJECTION_GUILD);
    return GUILD_FEATURE_DONE;
}

// Uses up the invitation before checking anything else, so it can be answered once, however the
// checks turn out. A return of GUILD_FEATURE_DONE means the request was posted, not that the
// alliance exists; that comes with UnionAddResult.
std::uint32_t cGuildManager::AnswerUnion(cPlayer& player, std::uint8_t answer)
{
    const std::uint32_t self = player.GetCharacterIdx();
    // Ends the state only if it is the guild one, so a different request the player is busy with
    // stays untouched.
    if (player.States().GetRequestRejection() == eREJECTION_GUILD)
        player.States().EndRequestRejection(eREJECTION_GUILD);
    std::uint32_t inviterIdx = 0;
    if (const auto found = mInvitations.find(self); found != mInvitations.end())
    {
        inviterIdx = found->second;
        mInvitations.erase(found);
    }
    // Index 0 stands for no invitation found. An inviter who can no longer be found on this
    // channel also ends in a refusal.
    cPlayer* inviter = inviterIdx != 0 && inviterIdx != self ? MemberHere(inviterIdx) : nullptr;
    if (!inviter)
        return GUILD_FEATURE_REFUSED;
    // Cleared before the guild and master checks, so a refusal from those does not leave the
    // inviter barred from inviting again.
    mPendingInviters.erase(inviterIdx);
    // Looked up afresh, since either player may have left the guild or lost its mastership between
    // invitation and answer.
    const cGuild* own = FindGuild(player.Character().GetGuildIdx());
    const cGuild* theirs = FindGuild(inviter->Character().GetGuildIdx());
    if (!own || !theirs)
        return GUILD_FEATURE_REFUSED;
    if (!IsMasterOf(*own, player))
        return GUILD_FEATURE_NOT_MASTER;
    if (!IsMasterOf(*theirs, *inviter))
        return GUILD_UNION_INVITER_NOT_MASTER;
    // The two masters get different codes for the same answer: the inviter through Reply, the one
    // answering through the return value. Any answer other than these two counts as acceptance.
    if (answer == GUILD_ANSWER_REFUSE || answer == GUILD_ANSWER_BUSY)
    {
        const bool busy = answer == GUILD_ANSWER_BUSY;
        Reply(*inviter, NM_GUILD_UNION_INVITE_RESULT, busy ? GUILD_UNION_BUSY_ANSWER : GUILD_UNION_DECLINED);
        return busy ? GUILD_UNION_ANSWERED_BUSY : GUILD_UNION_ANSWERED_REFUSED;
    }
    sGuildUnionAddRecord record{};
    // The answering guild goes in guildIdx and the inviting one in otherIdx. UnionAddResult relies
    // on this order to find the inviter.
    record.guildIdx = static_cast<std::int32_t>(own->Index());
    record.otherIdx = static_cast<std::int32_t>(theirs->Index());
    if (WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILDUNION_ADD>(ForMember{player.GetConnectionKey()}, record))
        return GUILD_FEATURE_DONE;
    // The inviter has no other way to learn that an accepted invitation came to nothing, so it is
    // told here.
    Reply(*inviter, NM_GUILD_UNION_INVITE_RESULT, GUILD_FEATURE_REFUSED);
    return GUILD_FEATURE_REFUSED;
}

// Takes up the database's answer to the request AnswerUnion posted; player is the master who
// accepted. The ally lists change here, and only on result 0.
void cGuildManager::UnionAddResult(cPlayer& player, const sGuildUnionAddRecord& record)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const std::uint32_t otherIdx = static_cast<std::uint32_t>(record.otherIdx);
    const std::uint32_t self = player.GetCharacterIdx();
    const std::uint8_t grade = player.Character().GetExrInfo().guildGrade;
    char text[96];
    if (record.result == GUILD_UNION_WAITING)
    {
        // A waiting time runs: both masters learn until when.
        const std::int64_t until = CalendarSeconds(record.until);
        const MsgGuildInviteBlocked answer{{NM_GUILD, NM_GUILD_UNION_ANSWER_RESULT}, GUILD_UNION_WAITING, until};
        SendTo(player, &answer, sizeof(answer));
        // The invitation was already used up by AnswerUnion, so the inviter is reached as the
        // present master of the other guild and is skipped when not found here.
        const cGuild* other = FindGuild(otherIdx);
        if (cPlayer* inviter = other ? MemberHere(other->Info().masterIdx) : nullptr)
        {
            const MsgGuildInviteBlocked told{{NM_GUILD, NM_GUILD_UNION_INVITE_RESULT}, GUILD_UNION_WAIT, until};
            SendTo(*inviter, &told, sizeof(told));
        }
        return;
    }
    if (record.result != 0)
    {
        // Other failure codes are passed to the client unchanged, so the database's values have to
        // be ones it knows.
        Reply(player, NM_GUILD_UNION_ANSWER_RESULT, static_cast<std::uint32_t>(record.result));
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILDUNION_ADD retvalue(%d,%u)", record.result,
                      otherIdx);
        Event(self, guildIdx, grade, text);
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILDUNION_ADD - retvalue(%u,%u,%u,%d)", self, guildIdx, otherIdx,
                               record.result);
        return;
    }
    std::snprintf(text, sizeof(text), "SUCCESS - SQL_GAME_PROCESS_GUILDUNION_ADD(%u,%u)", guildIdx, otherIdx);
    Event(self, guildIdx, grade, text);
    Reply(player, NM_GUILD_UNION_ANSWER_RESULT, GUILD_FEATURE_DONE);
    // Each call changes one guild's list and tells that guild's members, so the pair is needed to
    // keep the alliance mutual.
    SendGuildAddUnion(guildIdx, otherIdx);
    SendGuildAddUnion(otherIdx, guildIdx);
    const GuildSyncUnion sync{{NM_GUILD, GUILD_SYNC_UNION_ADD}, guildIdx, otherIdx};
    // The alliance stands here even if the mirroring fails; the failure is just recorded as an
    // event.
    if (!PostSync(&sync, sizeof(sync)))
        Event(self, guildIdx, grade, "FAIL - PostGuildUnionAdd()");
}

// Checks and posts the request only. The ally list stays as it is until UnionBreakResult brings
// the database's confirmation, and the ally's own consent is not asked.
std::uint32_t cGuildManager::BreakUnion(cPlayer& player, std::uint32_t allyIdx)
{
    const cGuild* own = FindGuild(player.Character().GetGuildIdx());
    if (!own)
        return GUILD_FEATURE_REFUSED;
    if (!IsMasterOf(*own, player))
        return GUILD_FEATURE_NOT_MASTER;
    if (!own->IsAllied(allyIdx))
        return GUILD_UNION_NOT_ALLIED;
    sGuildUnionBreakRecord record{};
    record.guildIdx = static_cast<std::int32_t>(own->Index());
    record.otherIdx = static_cast<std::int32_t>(allyIdx);
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILDUNION_BREAK>(ForMember{player.GetConnectionKey()}, record)
               ? GUILD_FEATURE_DONE
               : GUILD_FEATURE_REFUSED;
}

// On result 0 removes the alliance from both lists, tells both guilds' members and mirrors it with
// one message. On any other result the lists stay unchanged and the code goes to the player.
void cGuildManager::UnionBreakResult(cPlayer& player, const sGuildUnionBreakRecord& record)
{
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const std::uint32_t otherIdx = static_cast<std::uint32_t>(record.otherIdx);
    const std::uint32_t self = player.GetCharacterIdx();
    const std::uint8_t grade = player.Character().GetExrInfo().guildGrade;
    char text[96];
    if (record.result != 0)
    {
        Reply(player, NM_GUILD_UNION_BREAK_RESULT, static_cast<std::uint32_t>(record.result));
        std::snprintf(text, sizeof(text), "FAIL - SQL_GAME_PROCESS_GUILDUNION_BREAK retvalue(%d,%u)", record.result,
                      otherIdx);
        Event(self, guildIdx, grade, text);
        cServerLog::WriteLog("SQL_GAME_PROCESS_GUILDUNION_BREAK - retvalue(%u,%u,%u,%d)", self, guildIdx, otherIdx,
                               record.result);
        return;
    }
    std::snprintf(text, sizeof(text), "SUCCESS - SQL_GAME_PROCESS_GUILDUNION_BREAK(%u,%u)", guildIdx, otherIdx);
    Event(self, guildIdx, grade, text);
    Reply(player, NM_GUILD_UNION_BREAK_RESULT, GUILD_FEATURE_DONE);
    SendGuildBreakUnion(guildIdx, otherIdx);
    SendGuildBreakUnion(otherIdx, guildIdx);
    const GuildSyncUnion sync{{NM_GUILD, GUILD_SYNC_UNION_BREAK}, guildIdx, otherIdx};
    if (!PostSync(&sync, sizeof(sync)))
        Event(self, guildIdx, grade, "FAIL - PostGuildUnionBreak()");
}

std::uint32_t cGuildManager::SendUnionInfo(cPlayer& player, std::uint32_t allyIdx, bool force, std::uint32_t now)
{
    const cGuild* own = FindGuild(player.Character().GetGuildIdx());
    if (!own || !own->IsAllied(allyIdx))
        return GUILD_FEATURE_REFUSED;
    const std::uint32_t self = player.GetCharacterIdx();
    const auto last = mUnionInfoAt.find(self);
    // An ordinary request is refused until GUILD_UNION_INFO_MS has passed since the player's last
    // accepted one. With force the wait is skipped, yet the time is still recorded below, so it
    // delays the next ordinary request.
    if (!force && last != mUnionInfoAt.end() && now - last->second < GUILD_UNION_INFO_MS)
        return GUILD_UNION_INFO_TOO_SOON;
    mUnionInfoAt[self] = now;
    const cGuild* ally = FindGuild(allyIdx);
    // The guild lists this ally but no copy of it is held here. The request still counts as done,
    // with a log entry and no message to the player.
    if (!ally)
    {
        cServerLog::WriteLog("cGuildManager::SendGuildUnionInfo(%u)", allyIdx);
        return GUILD_FEATURE_DONE;
    }
    MsgGuildUnionInfo head{};
    head.head = {NM_GUILD, NM_GUILD_UNION_INFO};
    head.memberCount = static_cast<std::uint8_t>(ally->MemberCount());
    head.ally = UnionEntryOf(*ally);
    // The message is the head followed directly by one fixed-size entry per member, so entry i
    // starts at sizeof(head) + i * sizeof(member), counting from 0.
    std::string message(reinterpret_cast<const char*>(&head), sizeof(head));
    for (const auto& entry : ally->Members())
    {
        const GuildMemberEntry member = GuildMemberEntryOf(entry.second);
        message.append(reinterpret_cast<const char*>(&member), sizeof(member));
    }
    SendTo(player, message.data(), message.size());
    return GUILD_FEATURE_DONE;
}

// Handles one side only: guildIdx gains allyIdx, not the reverse. Both guilds must be held here,
// because the notice carries the ally's own details; if either is missing, nothing changes.
void cGuildManager::SendGuildAddUnion(std::uint32_t guildIdx, std::uint32_t allyIdx)
{
    cGuild* guild = FindGuild(guildIdx);
    const cGuild* ally = FindGuild(allyIdx);
    if (!guild || !ally)
    {
        cServerLog::WriteLog("cGuildManager::SendGuildAddUnion(%u,%u)", guildIdx, allyIdx);
        return;
    }
    guild->AddUnion(allyIdx);
    const MsgGuildUnionAdded notice{{NM_GUILD, NM_GUILD_UNION_ADDED}, UnionEntryOf(*ally)};
    SendToMembers(*guild, &notice, sizeof(notice));
}

// Needs only the guild whose list shrinks. The notice names the ally by index alone, so this works
// even when the ally is no longer held here.
void cGuildManager::SendGuildBreakUnion(std::uint32_t guildIdx, std::uint32_t allyIdx)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        cServerLog::WriteLog("cGuildManager::SendGuildBreakUnion(%u,%u)", guildIdx, allyIdx);
        return;
    }
    guild->RemoveUnion(allyIdx);
    const MsgGuildValue notice{{NM_GUILD, NM_GUILD_UNION_BROKEN}, allyIdx};
    SendToMembers(*guild, &notice, sizeof(notice));
}
