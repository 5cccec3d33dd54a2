// Guild membership as players drive it: creation at the NPC, invitations and answers, leaving, expulsion, grades,
// disbanding and the beginner guilds. The checks answer refusal codes or post the request; the database's answers
// apply the confirmed change here, tell the members and mirror it to the other channels.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"

using namespace guildhere;

namespace
{
// InsertGuild writes this date into each guild it registers, replacing the mark date that came
// with the row.
constexpr TIMESTAMP_STRUCT NO_MARK_DATE{1900, 1, 1, 0, 0, 0, 0};

// Counts the units before the terminator and stops at limit without reading text[limit], so a full
// slot with no terminator can be passed. With a limit of 3, a text of four letters counts as 3.
std::size_t Units(const char16_t* text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

// A name into a fixed slot of `bytes` (it may lie in a packed record), cut to leave the terminator.
void CopyName(void* slot, std::size_t bytes, const char16_t* text)
{
    // Clearing the slot first supplies the terminator and leaves no old bytes behind a short name.
    // A slot of 34 bytes holds 17 units, of which at most 16 are copied. The slot must hold at
    // least one unit, or the unsigned subtraction would wrap.
    std::memset(slot, 0, bytes);
    std::memcpy(slot, text, Units(text, bytes / sizeof(char16_t) - 1) * sizeof(char16_t));
}

// Accepts a null player, because a database answer can arrive when the player who asked is gone;
// the reply is then dropped.
void Result(cPlayer* player, std::uint8_t category, std::uint8_t protocol, std::uint32_t code)
{
    if (player)
    {
        const MsgResult result{{category, protocol}, code};
        SendTo(*player, &result, sizeof(result));
    }
}

// Sends a bare head with no code after it, used where the protocol number already says everything.
void Head(cPlayer& player, std::uint8_t protocol)
{
    const MsgHead head{NM_GUILD, protocol};
    SendTo(player, &head, sizeof(head));
}

// A guild event with a formatted text.
template <class... Values>
void EventLine(std::uint32_t characterIdx, std::uint32_t guildIdx, std::uint32_t value, const char* format,
               Values... values)
{
    // A longer text is cut to 159 characters plus the terminator.
    char text[160];
    std::snprintf(text, sizeof(text), format, values...);
    Event(characterIdx, guildIdx, value, text);
}

// Builds the member row from the live player, so it can be used only while he is on this channel.
// The database answers for beginner guilds fill their rows from the record instead.
sGuildUserInfo MemberOf(cPlayer& player, std::uint8_t grade, std::uint32_t channelNo)
{
    sGuildUserInfo member{};
    member.characterIdx = player.GetCharacterIdx();
    CopyName(member.name, sizeof(member.name), player.Talk().GetName());
    member.level = player.GetLevel();
    member.job = player.Character().GetCharacterRecord().job;
    member.mapIdx = player.MapChange().GetFriendMapIndex();
    member.grade = grade;
    member.channelNo = channelNo;
    return member;
}

// A year of 0 means no time was stored and so no block. The comparison is strict: a block that
// ends in the current second no longer holds.
bool Blocked(const TIMESTAMP_STRUCT& until)
{
    return until.year != 0 && CalendarSeconds(until) > static_cast<std::int64_t>(std::time(nullptr));
}

// Someone who is not a member gets GUILD_GRADE_NONE, so callers can compare grades without a
// separate membership test.
std::uint8_t GradeOf(cGuild& guild, std::uint32_t characterIdx)
{
    const sGuildUserInfo* member = guild.Member(characterIdx);
    return member ? member->grade : static_cast<std::uint8_t>(GUILD_GRADE_NONE);
}
} // namespace

// Changes the player's side alone; the guild's member list is the caller's business. A null guild
// clears index, grade and looks, and the grade argument is then ignored. ShowGuildAround runs last
// of the three because it shows what the two calls before it have set.
void cGuildManager::SetPlayerGuild(cPlayer& player, const cGuild* guild, std::uint8_t grade)
{
    player.Character().SetGuild(guild ? guild->Index() : 0, guild ? grade : 0);
    TakeGuildLooks(player, guild);
    player.Character().ShowGuildAround();
    // The guild's skills enter (or leave) his status.
    player.Combat().MarkStatusRecalc();
}

// Copies name, kind, Keep(1) and mark time from the guild to the character, or clears them all
// when there is no guild.
void cGuildManager::TakeGuildLooks(cPlayer& player, const cGuild* guild)
{
    if (!guild)
    {
        static const char16_t NO_NAME[31] = {};
        const GuildCalendarTime none{};
        player.Character().SetGuildLooks(NO_NAME, 0, 0, &none, 0);
        return;
    }
    std::uint8_t valid = 0;
    // GuildMarkTime also fills valid by reference. It has to run as its own statement, since
    // inside the argument list below valid might be read before it is set.
    const GuildCalendarTime mark = GuildMarkTime(*guild, valid);
    player.Character().SetGuildLooks(guild->Info().name, guild->Info().kind, static_cast<std::uint8_t>(guild->Keep(1)), &mark,
                         valid);
}

// Checks the request and posts it. GUILD_CREATE_DONE means no more than that the request is on its
// way: the guild comes into being in CreateResult, which also passes on a refusal by the database.
std::uint32_t cGuildManager::RequestCreate(cPlayer& player, const char16_t* name)
{
    if (player.Character().GetGuildIdx() != 0)
        return GUILD_CREATE_IN_GUILD;
    // The limit is one unit above the allowed length so that a name that is too long shows itself:
    // it counts as GUILD_NAME_MAX + 1 and is refused rather than silently cut.
    const std::size_t length = Units(name, GUILD_NAME_MAX + 1);
    if (length == 0 || length > GUILD_NAME_MAX)
        return GUILD_CREATE_BAD_NAME;
    // The zeroed copy has a terminator whatever the caller's buffer holds after the name. Lookup
    // and record both use this copy, so they see the same name.
    char16_t cut[GUILD_NAME_MAX + 1] = {};
    std::memcpy(cut, name, length * sizeof(char16_t));
    if (FindGuildByName(cut))
        return GUILD_CREATE_NAME_TAKEN;
    // Level and money share one refusal code. The money test also keeps the purse from going below
    // zero in the subtraction further down.
    if (player.GetLevel() < GUILD_CREATE_MIN_LEVEL || player.GetMoney() < GUILD_CREATE_FEE)
        return GUILD_CREATE_POOR;
    sGuildCreateRecord record{};
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    std::memcpy(record.guildName, cut, sizeof(cut));
    CopyName(record.masterName, sizeof(record.masterName), player.Talk().GetName());
    // The change is stored as a signed difference: a fee of 1000 would be sent as -1000.
    record.moneyChange = -static_cast<std::int32_t>(GUILD_CREATE_FEE);
    // The fee leaves the purse now; the answer keeps it taken or puts it back.
    const std::uint32_t key = player.GetConnectionKey();
    // The post runs inside the item change, as its callback, so fee and request are handled as one
    // step. CreateResult closes it with Apply or Restore.
    const bool posted = player.Items().Change({}, player.GetMoney() - GUILD_CREATE_FEE, [&] {
        return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILD_CREATE>(ForMember{key}, record);
    });
    return posted ? GUILD_CREATE_DONE : GUILD_CREATE_BUSY;
}

// Runs all refusals before it touches any state, so a refused invitation leaves nothing to clean
// up. A sent one is kept in two places, mPendingInviters by inviter and mInvitations by invited
// player, and Answer uses both.
std::uint32_t cGuildManager::Invite(cPlayer& inviter, const char16_t* name)
{
    const std::uint32_t self = inviter.GetCharacterIdx();
    cGuild* guild = inviter.Character().GetGuildIdx() ? FindGuild(inviter.Character().GetGuildIdx()) : nullptr;
    if (!guild)
        return GUILD_INVITE_REFUSED;
    // The count is widened to a signed 64-bit value so that it compares with the capacity without
    // a sign conversion. With a capacity of 30, the thirtieth member already closes the guild.
    if (static_cast<std::int64_t>(guild->MemberCount()) >= guild->Capacity())
        return GUILD_INVITE_FULL;
    const std::uint8_t grade = GradeOf(*guild, self);
    // Beginner guilds skip the grade test, so a plain member may invite there; other guilds need
    // the master or one of the two officer grades.
    if (!guild->IsBeginner() && grade != GUILD_GRADE_MASTER && grade != GUILD_GRADE_OFFICER &&
        grade != GUILD_GRADE_OFFICER2)
        return GUILD_INVITE_REFUSED;
    if (inviter.States().IsRequestRejection())
        return GUILD_INVITE_REJECTING;
    // An inviter can have one open invitation at a time; the entry goes when it is answered or
    // when he leaves the guild.
    if (IsInvitePending(self))
        return GUILD_INVITE_PENDING;
    // The views compare the letters; comparing the two pointers would not detect that a player
    // typed his own name.
    if (name[0] == 0 || std::u16string_view(name) == std::u16string_view(inviter.Talk().GetName()))
        return GUILD_INVITE_REFUSED;
    // The search covers the players known to OBJECTMANAGER, so a player it does not hold is
    // reported as not here even if he is in the game elsewhere.
    cPlayer* invited = OBJECTMANAGER ? OBJECTMANAGER->GetPlayerByName(name) : nullptr;
    if (!invited)
        return GUILD_INVITE_NOT_HERE;
    if (!invited->IsGameIn())
        return GUILD_INVITE_REFUSED;
    if (invited->Character().GetGuildIdx() != 0)
        return GUILD_INVITE_IN_GUILD;
    if (invited->States().IsRequestRejection())
        return GUILD_INVITE_TARGET_BUSY;
    // The two kinds of guild have different entry rules. A beginner guild looks at level and map
    // and ignores the waiting time after leaving a guild, so someone who has just left one can
    // still be invited to it.
    if (guild->IsBeginner())
    {
        if (invited->GetLevel() > GUILD_BEGINNER_MAX_LEVEL)
            return GUILD_INVITE_TOO_HIGH;
        if (invited->Attack().IsFieldPVPMap())
            return GUILD_INVITE_FIELD_PVP;
    }
    else if (Blocked(invited->Character().GetGuildLeaveTime()))
    {
        // The end of the block goes out in a message of its own, because the returned code has no
        // room for a time.
        const MsgGuildInviteBlocked blocked{{NM_GUILD, NM_GUILD_INVITE_RESULT},
                                            GUILD_INVITE_BLOCK_END,
                                            CalendarSeconds(invited->Character().GetGuildLeaveTime())};
        SendTo(inviter, &blocked, sizeof(blocked));
        return GUILD_INVITE_REJOIN_BLOCK;
    }
    MsgGuildInvited shown{};
    shown.head = {NM_GUILD, NM_GUILD_INVITED};
    CopyName(shown.inviter, sizeof(shown.inviter), inviter.Talk().GetName());
    std::memcpy(shown.guildName, guild->Info().name, sizeof(shown.guildName));
    SendTo(*invited, &shown, sizeof(shown));
    // From here on the inviter counts as pending, and the invited player can be matched to him by
    // character index. Indexes are kept rather than pointers, since either player may leave before
    // the answer.
    mPendingInviters.insert(self);
    mInvitations[invited->GetCharacterIdx()] = self;
    // While this state lasts, another Invite for the same player stops at
    // GUILD_INVITE_TARGET_BUSY. Answer ends it.
    invited->States().StartRequestRejection(eREJECTION_GUILD);
    return GUILD_INVITE_SENT;
}

// Uses up the invitation before judging the answer, so one invitation cannot be answered twice.
// GUILD_ANSWER_ACCEPT means the join was posted; UserAddResult makes the player a member. The
// caller passes addInFlight when an earlier join is still unanswered, and a second one is then not
// posted.
std::uint32_t cGuildManager::Answer(cPlayer& player, std::uint8_t answer, bool addInFlight)
{
    const std::uint32_t self = player.GetCharacterIdx();
    std::uint32_t inviterIdx = 0;
    if (const auto found = mInvitations.find(self); found != mInvitations.end())
    {
        // The inviter's index is copied before the erase, which makes the iterator invalid.
        inviterIdx = found->second;
        mInvitations.erase(found);
    }
    // Ends the state only if it is the guild kind, so that a rejection started for another reason
    // is not lifted here.
    if (player.States().GetRequestRejection() == eREJECTION_GUILD)
        player.States().EndRequestRejection(eREJECTION_GUILD);
    // The inviter is looked up again because he may have gone since. An index of 0 means that no
    // invitation was found, and the answer then fails.
    cPlayer* inviter = inviterIdx != 0 && inviterIdx != self ? MemberHere(inviterIdx) : nullptr;
    if (!inviter)
        return GUILD_ANSWER_FAILED;
    mPendingInviters.erase(inviterIdx);
    // A refusal and a busy answer both end here: the inviter gets the matching invite result, and
    // the returned code goes to the player who answered.
    if (answer == GUILD_ANSWER_REFUSE || answer == GUILD_ANSWER_BUSY)
    {
        const bool busy = answer == GUILD_ANSWER_BUSY;
        Result(inviter, NM_GUILD, NM_GUILD_INVITE_RESULT, busy ? GUILD_INVITE_BUSY_ANSWER : GUILD_INVITE_DECLINED);
        return busy ? GUILD_ANSWERED_BUSY : GUILD_ANSWERED_REFUSED;
    }
    // What is left must be a plain acceptance with no join under way; unknown answer values end
    // here too.
    if (answer != GUILD_ANSWER_ACCEPT || addInFlight)
        return GUILD_ANSWER_FAILED;
    // The guild is read from the inviter now, not from the time of the invitation, so an inviter
    // without a guild by now makes the answer fail.
    cGuild* guild = FindGuild(inviter->Character().GetGuildIdx());
    if (!guild)
        return GUILD_ANSWER_FAILED;
    // Tested again although Invite did so, because the player may have gained levels before
    // answering.
    if (guild->IsBeginner() && player.GetLevel() > GUILD_BEGINNER_MAX_LEVEL)
        return GUILD_ANSWER_TOO_HIGH;
    sGuildUserPositionRecord record{};
    record.guildIdx = static_cast<std::int32_t>(guild->Index());
    // The position stays 0 in the request; UserAddResult enters the newcomer as GUILD_GRADE_MEMBER
    // without reading it.
    record.characterIdx = static_cast<std::int32_t>(self);
    return WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_GUILDUSER_ADD>(ForMember{player.GetConnectionKey()}, record)
               ? GUILD_ANSWER_ACCEPT
               : GUILD_ANSWER_FAILED;
}

namespace
{
// Posts the guild and character record of a membership request; its code or 1 when it did not go.
template <std::uint32_t Code, class Record>
std::uint32_t PostFor(cPlayer& player, std::uint32_t guildIdx, std::uint32_t characterIdx, Record record = {})
{
    // Both indexes are overwritten in the copied record, so a caller fills in just what is
    // particular to its request, as ChangeGrade does with the position.
    record.guildIdx = static_cast<std::int32_t>(guildIdx);
    record.characterIdx = static_cast<std::int32_t>(characterIdx);
    // The request carries the connection key and not the player's address, since he may be gone
    // when the answer comes; the result methods therefore take a pointer that can be null.
    return WorldServices() && WorldServices()->Post<Code>(ForMember{player.GetConnectionKey()}, record) ? GUILD_MEMBER_DONE
                                                                                          : GUILD_MEMBER_REFUSED;
}
} // namespace

// The master cannot leave this way: he has to hand over the grade or disband the guild. The member
// is removed in UserOutResult, not here.
std::uint32_t cGuildManager::Leave(cPlayer& player)
{
    cGuild* guild = FindGuild(player.Character().GetGuildIdx());
    const std::uint8_t grade =
        guild ? GradeOf(*guild, player.GetCharacterIdx()) : static_cast<std::uint8_t>(GUILD_GRADE_NONE);
    // This also covers a guild that was not found, because its grade was set to GUILD_GRADE_NONE
    // above; guild can be used from here on.
    if (grade == GUILD_GRADE_NONE)
        return GUILD_MEMBER_REFUSED;
    if (grade == GUILD_GRADE_MASTER)
        return GUILD_MEMBER_NOT_MASTER;
    return PostFor<SQL_GAME_PROCESS_GUILDUSER_OUT, sGuildUserOutRecord>(player, guild->Index(),
                                                                          player.GetCharacterIdx());
}

// Only the master may expel, and never himself. The record names the target while the connection
// key is the master's, so UserCutResult gets the master as its player and the target in
// characterIdx.
std::uint32_t cGuildManager::Expel(cPlayer& master, std::uint32_t target)
{
    cGuild* guild = FindGuild(master.Character().GetGuildIdx());
    if (!guild || target == master.GetCharacterIdx())
        return GUILD_MEMBER_REFUSED;
    if (GradeOf(*guild, master.GetCharacterIdx()) != GUILD_GRADE_MASTER)
        return GUILD_MEMBER_NOT_MASTER;
    if (!guild->Member(target))
        return GUILD_MEMBER_REFUSED;
    return PostFor<SQL_GAME_PROCESS_GUILDUSER_CUT, sGuildUserOutRecord>(master, guild->Index(), target);
}

// A guild can be disbanded only when it is empty in every respect: no member but the master, no
// unions and no money. Each obstacle has its own code, and the first one found is returned.
std::uint32_t cGuildManager::Disband(cPlayer& master)
{
    if (master.Character().GetGuildIdx() == 0)
        return GUILD_MEMBER_REFUSED;
    cGuild* guild = FindGuild(master.Character().GetGuildIdx());
    if (guild && GradeOf(*guild, master.GetCharacterIdx()) != GUILD_GRADE_MASTER)
        return GUILD_MEMBER_NOT_MASTER;
    if (!guild)
        return GUILD_MEMBER_REFUSED;
    // The count includes the master himself, so 1 passes and 2 is refused.
    if (guild->MemberCount() > 1)
        return GUILD_DELETE_MEMBERS;
    if (!guild->Unions().empty())
        return GUILD_DELETE_UNION;
    if (guild->Info().money != 0)
        return GUILD_DELETE_MONEY;
    return PostFor<SQL_GAME_PROCESS_GUILD_DELETE, sGuildDeleteRecord>(master, guild->Index(),
                                                                        master.GetCharacterIdx());
}

// CheckChangePosition decides from three grades: the asker's, the target's present one and the
// wanted one. A target outside the guild gives the same code as a forbidden change.
std::uint32_t cGuildManager::ChangeGrade(cPlayer& player, std::uint32_t target, std::uint8_t grade)
{
    cGuild* guild = FindGuild(player.Character().GetGuildIdx());
    if (!guild || target == player.GetCharacterIdx())
        return GUILD_MEMBER_REFUSED;
    const sGuildUserInfo* member = guild->Member(target);
    if (!member || !CheckChangePosition(GradeOf(*guild, player.GetCharacterIdx()), member->grade, grade))
        return GUILD_MEMBER_NOT_MASTER;
    sGuildUserPositionRecord record{};
    // PostFor adds both indexes to this record and leaves the position as set here.
    record.position = static_cast<std::int8_t>(grade);
    return PostFor<SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION>(player, guild->Index(), target, record);
}

// Tells the caller through disbanding which request went out, since the two have different
// answers. The flag is not written when the player has no guild or is not a member, so the caller
// must give it a starting value.
std::uint32_t cGuildManager::LeaveBeginner(cPlayer& player, bool& disbanding)
{
    cGuild* guild = FindGuild(player.Character().GetGuildIdx());
    if (!guild || GradeOf(*guild, player.GetCharacterIdx()) == GUILD_GRADE_NONE)
        return GUILD_MEMBER_REFUSED;
    // The last member takes the guild with him: with one member the guild is deleted, with two or
    // more he is simply taken out.
    disbanding = guild->MemberCount() <= 1;
    if (disbanding)
        return PostFor<SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, sGuildDeleteRecord>(player, guild->Index(),
                                                                                     player.GetCharacterIdx());
    return PostFor<SQL_GAME_PROCESS_GUILDUSER_OUT, sGuildUserOutRecord>(player, guild->Index(),
                                                                          player.GetCharacterIdx());
}

// Places the player in a beginner guild that FindBeginnerGuild offers, or has a new one created
// when there is none. The answer comes to BeginnerUserAddResult or BeginnerCreateResult
// accordingly.
std::uint32_t cGuildManager::JoinBeginner(cPlayer& player)
{
    if (player.Attack().IsFieldPVPMap())
        return GUILD_BEGINNER_FIELD_PVP;
    if (player.Character().GetGuildIdx() != 0)
        return GUILD_BEGINNER_REFUSED;
    if (player.GetLevel() > GUILD_BEGINNER_MAX_LEVEL)
        return GUILD_BEGINNER_TOO_HIGH;
    if (IsInvitePending(player.GetCharacterIdx()))
        return GUILD_BEGINNER_PENDING;
    const ForMember to{player.GetConnectionKey()};
    bool posted = false;
    // An index of 0 means no guild was found, which InsertGuild makes possible by never
    // registering a guild under 0.
    if (const std::uint32_t guildIdx = FindBeginnerGuild())
    {
        sBeginnerGuildUserAddRecord record{};
        record.guildIdx = static_cast<std::int32_t>(guildIdx);
        record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
        // Copies up to 16 units and adds no terminator. A shorter name is followed by the zeros of
        // the cleared record; a name of exactly 16 relies on BeginnerUserAddResult, which copies
        // it into a buffer of 17.
        std::memcpy(record.name, player.Talk().GetName(), Units(player.Talk().GetName(), 16) * sizeof(char16_t));
        record.job = player.Character().GetCharacterRecord().job;
        record.level = player.GetLevel();
        // The answer does not read this field back; BeginnerUserAddResult enters the player as
        // GUILD_GRADE_MEMBER.
        record.position = 1;
        posted = WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD>(to, record);
    }
    else
    {
        sGuildCreateBeginnerRecord record{};
        // The founder does not become master: the row gets a fixed index instead of his, and
        // BeginnerCreateResult enters him as GUILD_GRADE_MEMBER.
        record.guild.masterIdx = 3;
        record.guild.kind = GUILD_KIND_BEGINNER;
        record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
        CopyName(record.name, sizeof(record.name), player.Talk().GetName());
        record.level = player.GetLevel();
        record.job = player.Character().GetCharacterRecord().job;
        posted = WorldServices() && WorldServices()->Post<SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE>(to, record);
    }
    return posted ? GUILD_BEGINNER_DONE : GUILD_BEGINNER_REFUSED;
}

// Checks the master's right, lets SendGuildNotice apply the text on this channel and then sends it
// to the others. An empty text is refused by SendGuildNotice, so a notice cannot be cleared this
// way.
std::uint32_t cGuildManager::ChangeNotice(cPlayer& player, const char16_t* text)
{
    cGuild* guild = FindGuild(player.Character().GetGuildIdx());
    if (!guild)
        return GUILD_MEMBER_REFUSED;
    if (GradeOf(*guild, player.GetCharacterIdx()) != GUILD_GRADE_MASTER)
        return GUILD_MEMBER_NOT_MASTER;
    if (!SendGuildNotice(guild->Index(), text))
        return GUILD_MEMBER_REFUSED;
    // Uses the same limit as SendGuildNotice, so the other channels get the text cut at the same
    // place.
    const std::size_t units = Units(text, GUILD_NOTICE_MAX);
    GuildSyncGuild head{{NM_GUILD, GUILD_SYNC_NOTICE}, guild->Index()};
    // The message is the head followed by the bare units, without terminator or length field, so
    // its size alone tells where the text ends. Five units add 10 bytes to the head.
    std::string body(reinterpret_cast<const char*>(&head), sizeof(head));
    body.append(reinterpret_cast<const char*>(text), units * sizeof(char16_t));
    // The notice already holds on this channel, so a failed sync is recorded and the player still
    // gets success.
    if (!PostSync(body.data(), body.size()))
        Event(player.GetCharacterIdx(), guild->Index(), GUILD_GRADE_MASTER, "FAIL - PostGuildUpdateMark()");
    return GUILD_MEMBER_DONE;
}

// Stores the notice and shows it to the members on this channel. It tests no grade; a caller
// acting for a player has to do that first, as ChangeNotice does.
bool cGuildManager::SendGuildNotice(std::uint32_t guildIdx, const char16_t* text)
{
    cGuild* guild = FindGuild(guildIdx);
    const std::size_t units = Units(text, GUILD_NOTICE_MAX);
    if (!guild || units == 0)
    {
        cServerLog::WriteLog("cGuildManager::SendGuildNotice[%u]", guildIdx);
        return false;
    }
    // The text may fill the whole limit without a terminator, so SetNotice gets a zeroed copy that
    // is one unit longer.
    char16_t notice[GUILD_NOTICE_MAX + 1] = {};
    std::memcpy(notice, text, units * sizeof(char16_t));
    guild->SetNotice(notice);
    // The braces make a string of exactly two bytes, the category and the protocol. With
    // parentheses the first value would be taken as a repeat count.
    std::string message{char(NM_GUILD), char(NM_GUILD_NOTICE)};
    message.append(reinterpret_cast<const char*>(notice), units * sizeof(char16_t));
    SendToMembers(*guild, message.data(), message.size());
    return true;
}

// ======== Guilds coming and going ========

bool cGuildManager::InsertGuild(std::unique_ptr<cGuild> guild)
{
    // The index is read before the guild is moved into the map, after which the pointer is empty.
    // Index 0 and an index already present are refused, and the new guild is then destroyed with
    // its pointer.
    const std::uint32_t index = guild->Index();
    if (index == 0 || mGuilds.count(index))
        return false;
    guild->Info().markDate = NO_MARK_DATE;
    // Both times start at the current tick, so the intervals for this guild are measured from its
    // entry.
    guild->mLastFiveMinuteSave = guild->mLastUpdate = Tick();
    mGuilds.emplace(index, std::move(guild));
    return true;
}

// Builds the guild with the creator as member and master before it is inserted, so it never stands
// in mGuilds without him. False means that its index was 0 or already taken.
bool cGuildManager::AddGuild(const sGuildInfo& row, cPlayer& creator)
{
    auto guild = std::make_unique<cGuild>();
    guild->LoadRow(row);
    guild->AddMember(MemberOf(creator, GUILD_GRADE_MASTER, ChannelNo()));
    guild->SetMaster(creator.GetCharacterIdx(), creator.Talk().GetName());
    if (InsertGuild(std::move(guild)))
        return true;
    cServerLog::WriteLog("cGuild::AddGuild[%u], GuildCount[%zu]", row.guildIdx, mGuilds.size());
    return false;
}

// Does the work of AddGuild from plain values, for a creator who is not at hand as a cPlayer. The
// channel is therefore an argument and not ChannelNo().
bool cGuildManager::AddGuildPostSyn(const sGuildInfo& row, std::uint8_t level, std::uint16_t job,
                                    std::uint16_t mapIdx, std::uint8_t grade, std::uint32_t channelNo)
{
    auto guild = std::make_unique<cGuild>();
    guild->LoadRow(row);
    const std::uint32_t master = row.masterIdx;
    char16_t name[17];
    std::memcpy(name, guild->Info().masterName, sizeof(name));
    // The terminator is set by hand, so the name ends within the buffer even if the row's field
    // was full.
    name[16] = 0;
    guild->AddMember(master, level, job, mapIdx, name, grade, channelNo);
    guild->SetMaster(master, name);
    if (InsertGuild(std::move(guild)))
        return true;
    cServerLog::WriteLog("cGuild::AddGuildPostSyn[%u], GuildCount[%zu]", master, mGuilds.size());
    return false;
}

// The member row comes ready from the caller, and the master from the guild row; the two need not
// be the same character.
bool cGuildManager::AddBeginnerGuild(const sGuildInfo& row, const sGuildUserInfo& member)
{
    auto guild = std::make_unique<cGuild>();
    guild->LoadRow(row);
    guild->AddMember(member);
    char16_t name[17];
    std::memcpy(name, guild->Info().masterName, sizeof(name));
    guild->SetMaster(row.masterIdx, name);
    if (!InsertGuild(std::move(guild)))
    {
        cServerLog::WriteLog("cGuild::AddBeginnerGuild[%u], GuildCount[%zu]", row.guildIdx, mGuilds.size());
        return false;
    }
    // Runs after the insertion because it is given the guild by index. A failure is logged, but
    // the guild stays and the method returns true.
    if (!AddBeginnerGuildSkill(row.guildIdx))
        cServerLog::WriteLog("FAIL - Beginner Guild Skill - cGuild::AddBeginnerGuild[%u], GuildCount[%zu]",
                               row.guildIdx, mGuilds.size());
    return true;
}

// Tells the others and changes nothing: the caller has added the member already. The newcomer is
// left out, since he gets his own join message and the guild's information.
void cGuildManager::ApplyUserAdd(cGuild& guild, const sGuildUserInfo& member)
{
    const MsgGuildUserAdd added{{NM_GUILD, NM_GUILD_USER_ADD}, GuildMemberEntryOf(member)};
    SendToMembers(guild, &added, sizeof(added), member.characterIdx);
}

// Common end of leaving and expulsion; the protocol number tells the members which of the two it
// was. The member is deleted first, so the notice goes to those who remain.
void cGuildManager::RemoveMember(cGuild& guild, std::uint32_t characterIdx, std::uint8_t protocol)
{
    guild.DeletePlayer(characterIdx);
    if (cPlayer* player = MemberHere(characterIdx))
        SetPlayerGuild(*player, nullptr, 0);
    // An invitation he sent must not keep him marked as pending after he is out of the guild.
    mPendingInviters.erase(characterIdx);
    const MsgGuildMember notice{{NM_GUILD, protocol}, characterIdx};
    SendToMembers(guild, &notice, sizeof(notice));
}

// Applies a confirmed grade. Making someone master is a handover and involves two players, while
// other grades touch the target alone.
void cGuildManager::SendGuildChangePosition(cGuild& guild, std::uint32_t characterIdx, std::uint8_t grade)
{
    sGuildUserInfo* member = guild.Member(characterIdx);
    if (!member)
    {
        cServerLog::WriteLog("cGuildManager::SendGuildChangePosition[%u, %u, %u]", guild.Index(), characterIdx,
                               grade);
        return;
    }
    if (grade == GUILD_GRADE_MASTER)
    {
        // Must come before SetMaster, which replaces the master: afterwards the index would point
        // to the new master, and he would be demoted instead of the old one.
        if (cPlayer* old = MemberHere(guild.Info().masterIdx))
            SetPlayerGuild(*old, &guild, GUILD_GRADE_MEMBER);
        char16_t name[17];
        std::memcpy(name, member->name, sizeof(name));
        guild.SetMaster(characterIdx, name);
    }
    // Written after SetMaster, so the member's row ends with the confirmed grade in both cases.
    member->grade = grade;
    if (cPlayer* player = MemberHere(characterIdx))
        SetPlayerGuild(*player, &guild, grade);
    const MsgGuildPosition notice{{NM_GUILD, NM_GUILD_POSITION}, characterIdx, grade};
    SendToMembers(guild, &notice, sizeof(notice));
}

// ======== The database's answers ========

bool cGuildManager::CreateResult(cPlayer* player, const sGuildCreateRecord& record)
{
    // A refusal by the database counts as dealt with and returns true. False is kept for a
    // confirmed creation that could not be applied here.
    const std::int32_t result = record.result;
    const std::uint32_t self = static_cast<std::uint32_t>(record.characterIdx);
    if (result != 0)
    {
        EventLine(self, 0, 0, "FAIL - SQL_GAME_PROCESS_GUILD_CREATE retvalue(%d)", result);
        // Puts back the fee that RequestCreate took from the purse. The database's code then goes
        // to the player unchanged.
        if (player)
            player->Items().Restore({}, true);
        Result(player, NM_NPC, NM_NPC_GUILD_CREATE_RESULT, static_cast<std::uint32_t>(result));
        return true;
    }
    const sGuildInfo& row = record.guild;
    const std::uint32_t guildIdx = row.guildIdx;
    // Without the player there is no member row to build, so the guild is not entered here
    // although the database has it. The null test has to come first, because AddGuild takes a
    // reference.
    if (!player || !AddGuild(row, *player))
    {
        Event(self, guildIdx, 0, "fail - SQL_GAME_PROCESS_GUILD_CREATE AddGuild()");
        cServerLog::WriteLog("1 : SQL_GAME_PROCESS_GUILD_CREATE, heroIdx = %u guildIndex = %u", self, guildIdx);
        return false;
    }
    Event(self, guildIdx, 0, "SUCCESS - SQL_GAME_PROCESS_GUILD_CREATE AddGuild()");
    // AddGuild has just succeeded, so the lookup finds the guild. It is needed because the guild
    // was moved into the map.
    cGuild& guild = *FindGuild(guildIdx);
    SetPlayerGuild(*player, &guild, GUILD_GRADE_MASTER);
    // Settles the open change with the money as it stands, since the fee was already taken in
    // RequestCreate; subtracting it here would charge it twice.
    player->Items().Apply({}, player->GetMoney());
    Result(player, NM_NPC, NM_NPC_GUILD_CREATE_RESULT, GUILD_CREATE_DONE);
    const MsgGuildSummary summary = GuildSummaryMessage(guild);
    SendTo(*player, &summary, sizeof(summary));
    if (WorldServices())
        WorldServices()->LogWriter().LogMoneyEvent(self, GUILD_CREATE_FEE, player->GetMoney(), "GUILD_CREATE::Money(=%d)",
                                            -static_cast<std::int32_t>(GUILD_CREATE_FEE));
    // The other channels have no player object for the creator, so his level, job and map travel
    // along; AddGuildPostSyn takes the same values.
    GuildSyncCreate sync{};
    sync.head = {NM_GUILD, GUILD_SYNC_CREATE};
    sync.guild = guild.Info();
    sync.level = player->GetLevel();
    sync.job = static_cast<std::uint16_t>(player->Character().GetCharacterRecord().job);
    sync.mapIdx = player->MapChange().GetFriendMapIndex();
    sync.grade = GUILD_GRADE_MASTER;
    if (!PostSync(&sync, sizeof(sync)))
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILD_CREATE PostGuildCreate()");
    return true;
}

// Makes a confirmed newcomer a member, then tells him first and the others after. False means the
// database holds the membership but this channel could not enter it.
bool cGuildManager::UserAddResult(cPlayer* player, const sGuildUserPositionRecord& record)
{
    const auto self = static_cast<std::uint32_t>(record.characterIdx);
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    if (record.result != 0)
    {
        EventLine(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_ADD retvalue(%d)", record.result);
        Result(player, NM_GUILD, NM_GUILD_ANSWER_RESULT, GUILD_ANSWER_FAILED);
        return true;
    }
    cGuild* guild = FindGuild(guildIdx);
    // The order of the tests matters: player and guild are checked before MemberOf and AddMember
    // use them.
    if (!player || !guild || !guild->AddMember(MemberOf(*player, GUILD_GRADE_MEMBER, ChannelNo())))
    {
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_ADD AddPlayer()");
        cServerLog::WriteLog("1: SQL_GAME_PROCESS_GUILDUSER_ADD, heroIdx = %u guildIndex = %u", self, guildIdx);
        return false;
    }
    Event(self, guildIdx, GUILD_GRADE_MEMBER, "SUCCESS - SQL_GAME_PROCESS_GUILDUSER_ADD AddPlayer()");
    SetPlayerGuild(*player, guild, GUILD_GRADE_MEMBER);
    const MsgGuildJoined joined{{NM_GUILD, NM_GUILD_ANSWER_RESULT}, 0, guildIdx};
    SendTo(*player, &joined, sizeof(joined));
    // Sent after AddMember, so the guild he is shown already counts him.
    SendGuildInfo(*guild, *player);
    // The member was added above, so the pointer is not null. The row is copied, and the members
    // and the other channels get the same values.
    const sGuildUserInfo member = *guild->Member(self);
    ApplyUserAdd(*guild, member);
    if (!PostUserAdd(guildIdx, member))
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_ADD PostGuildUserAdd()");
    return true;
}

// Works without the player too, since he may have disconnected after asking; the guild must lose
// him all the same.
bool cGuildManager::UserOutResult(cPlayer* player, const sGuildUserOutRecord& record)
{
    const auto self = static_cast<std::uint32_t>(record.characterIdx);
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    if (record.result != 0)
    {
        EventLine(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_OUT retvalue(%d)", record.result);
        Result(player, NM_GUILD, NM_GUILD_OUT_RESULT, GUILD_MEMBER_REFUSED);
        return true;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild || !guild->Member(self))
    {
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_OUT DeletePlayer()");
        cServerLog::WriteLog("1: SQL_GAME_PROCESS_GUILDUSER_OUT, heroIdx = %u guildIndex = %u", self, guildIdx);
        return false;
    }
    Event(self, guildIdx, 0, "SUCCESS - SQL_GAME_PROCESS_GUILDUSER_OUT DeletePlayer()");
    RemoveMember(*guild, self, NM_GUILD_USER_OUT);
    if (player)
    {
        // The time comes from the database's answer. Invite reads it later to decide whether
        // another guild may take him yet.
        player->Character().SetGuildLeaveTime(record.left);
        Head(*player, NM_GUILD_OUT_RESULT);
    }
    GuildSyncUserOut sync{};
    sync.head = {NM_GUILD, GUILD_SYNC_USER_OUT};
    sync.guildIdx = guildIdx;
    sync.characterIdx = self;
    if (!PostSync(&sync, sizeof(sync)))
        Event(self, guildIdx, 0, "FAIL - PostGuildUserOut()");
    return true;
}

// The player passed in is the master who asked, while the record names the expelled member. The
// two are informed separately, and either may be absent.
bool cGuildManager::UserCutResult(cPlayer* master, const sGuildUserOutRecord& record)
{
    const auto target = static_cast<std::uint32_t>(record.characterIdx);
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    if (record.result != 0)
    {
        EventLine(target, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_CUT retvalue(%d)", record.result);
        Result(master, NM_GUILD, NM_GUILD_CUT_RESULT, GUILD_MEMBER_REFUSED);
        return true;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild || !guild->Member(target))
    {
        Event(target, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_CUT DeletePlayer()");
        cServerLog::WriteLog("1: SQL_GAME_PROCESS_GUILDUSER_CUT, charaterIdx = %u guildIndex = %u", target,
                               guildIdx);
        return false;
    }
    Event(target, guildIdx, 0, "SUCCESS - SQL_GAME_PROCESS_GUILDUSER_CUT DeletePlayer()");
    Result(master, NM_GUILD, NM_GUILD_CUT_RESULT, GUILD_MEMBER_DONE);
    // He gets his own message because RemoveMember deletes him from the guild before it sends the
    // notice to the members.
    if (cPlayer* expelled = MemberHere(target))
    {
        expelled->Character().SetGuildLeaveTime(record.left);
        Head(*expelled, NM_GUILD_CUT);
    }
    RemoveMember(*guild, target, NM_GUILD_USER_CUT);
    const GuildSyncMember sync{{NM_GUILD, GUILD_SYNC_USER_CUT}, guildIdx, target};
    if (!PostSync(&sync, sizeof(sync)))
        Event(target, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILDUSER_CUT PostGuildUserCut()");
    return true;
}

// The events use the target's index and carry the grade as their value; the reply to a refusal
// goes to the player who asked.
bool cGuildManager::GivePositionResult(cPlayer* player, const sGuildUserPositionRecord& record)
{
    const auto target = static_cast<std::uint32_t>(record.characterIdx);
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const auto grade = static_cast<std::uint8_t>(record.position);
    if (record.result != 0)
    {
        EventLine(target, guildIdx, grade, "FAIL - SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION retvalue(%d)",
                  record.result);
        Result(player, NM_GUILD, NM_GUILD_POSITION_RESULT, GUILD_MEMBER_REFUSED);
        return true;
    }
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
    {
        Event(target, guildIdx, grade, "FAIL - SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION not exist guild");
        return false;
    }
    Event(target, guildIdx, grade, "SUCCESS - SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION");
    // If the target is no longer a member, this call just logs it. The position is sent to the
    // other channels in either case.
    SendGuildChangePosition(*guild, target, grade);
    const GuildSyncPosition sync{{NM_GUILD, GUILD_SYNC_POSITION}, guildIdx, target, grade};
    if (!PostSync(&sync, sizeof(sync)))
        Event(target, guildIdx, grade, "FAIL - PostGuildGivePosition()");
    return true;
}

// Serves both kinds of guild, and beginner selects the texts. A refused beginner deletion is
// recorded as an event without a reply to the player, while a refused ordinary one sends him the
// database's code.
bool cGuildManager::ApplyDelete(cPlayer* master, const sGuildDeleteRecord& record, bool beginner)
{
    const auto self = static_cast<std::uint32_t>(record.characterIdx);
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    if (record.result != 0)
    {
        if (beginner)
            Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE retvalue != 0");
        else
        {
            EventLine(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILD_DELETE retvalue(%d)", record.result);
            Result(master, NM_GUILD, NM_GUILD_DELETE_RESULT, static_cast<std::uint32_t>(record.result));
        }
        return true;
    }
    if (!DeleteGuild(guildIdx))
    {
        Event(self, guildIdx, 0,
              beginner ? "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE DeleteGuild()"
                       : "FAIL - SQL_GAME_PROCESS_GUILD_DELETE DeleteGuild()");
        return false;
    }
    Event(self, guildIdx, 0,
          beginner ? "SUCCESS - SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE DeleteGuild()"
                   : "SUCCESS - SQL_GAME_PROCESS_GUILD_DELETE DeleteGuild()");
    // Clearing this one player is enough, because Disband and LeaveBeginner ask for deletion only
    // when no other member is left.
    if (master)
        SetPlayerGuild(*master, nullptr, 0);
    Result(master, NM_GUILD, NM_GUILD_DELETE_RESULT, GUILD_MEMBER_DONE);
    const GuildSyncGuild sync{{NM_GUILD, GUILD_SYNC_DELETE}, guildIdx};
    if (!PostSync(&sync, sizeof(sync)))
        Event(self, guildIdx, 0,
              beginner ? "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE PostGuildDelete()"
                       : "FAIL - SQL_GAME_PROCESS_GUILD_DELETE PostGuildDelete()");
    return true;
}

// Fills the member row from the record and not from the player, so the guild is created here even
// if he has disconnected; only the map index then stays 0.
bool cGuildManager::BeginnerCreateResult(cPlayer* player, const sGuildCreateBeginnerRecord& record)
{
    const auto self = static_cast<std::uint32_t>(record.characterIdx);
    if (record.result != 0)
    {
        Event(self, 0, 0, "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE retvalue != 0");
        Result(player, NM_GUILD, NM_GUILD_BEGINNER_RESULT, static_cast<std::uint32_t>(record.result));
        return true;
    }
    sGuildUserInfo member{};
    member.characterIdx = self;
    std::memcpy(member.name, record.name, sizeof(member.name));
    member.level = record.level;
    member.job = record.job;
    member.grade = GUILD_GRADE_MEMBER;
    member.channelNo = ChannelNo();
    member.mapIdx = player ? player->MapChange().GetFriendMapIndex() : 0;
    const std::uint32_t guildIdx = record.guild.guildIdx;
    // Unlike in CreateResult, a guild that cannot be entered still returns true, after the player
    // has been refused and the failure recorded.
    if (!AddBeginnerGuild(record.guild, member))
    {
        Result(player, NM_GUILD, NM_GUILD_BEGINNER_RESULT, GUILD_BEGINNER_REFUSED);
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE AddBeginnerGuild()");
        cServerLog::WriteLog(
            "ERROR - SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE::AddBeginnerGuild fail - CHARACTER_IDX(%u), GUILD_IDX(%u)",
            self, guildIdx);
        return true;
    }
    cGuild& guild = *FindGuild(guildIdx);
    const MsgGuildBeginnerJoined joined{{NM_GUILD, NM_GUILD_BEGINNER_RESULT}, 0, self, guildIdx};
    Event(self, guildIdx, 0, "SUCCESS - SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE AddBeginnerGuild()");
    // The join message goes first, then his guild is set, then the guild's details follow. Without
    // the player these steps fall away, but the guild and the sync below remain.
    if (player)
    {
        SendTo(*player, &joined, sizeof(joined));
        SetPlayerGuild(*player, &guild, GUILD_GRADE_MEMBER);
        SendGuildInfo(guild, *player);
    }
    GuildSyncBeginnerCreate sync{};
    sync.head = {NM_GUILD, GUILD_SYNC_BEGINNER_CREATE};
    sync.guild = guild.Info();
    sync.member = member;
    if (!PostSync(&sync, sizeof(sync)))
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_GUILD_CREATE PostGuildCreate()");
    return true;
}

// Joins the player to an existing beginner guild from the values in the record. A refusal by the
// database goes to the server log and the player, not into the events.
bool cGuildManager::BeginnerUserAddResult(cPlayer* player, const sBeginnerGuildUserAddRecord& record)
{
    const auto self = static_cast<std::uint32_t>(record.characterIdx);
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    if (record.result != 0)
    {
        cServerLog::WriteLog("ERROR(%d) - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD - CHARACTER_IDX(%u)",
                               record.result, self);
        Result(player, NM_GUILD, NM_GUILD_BEGINNER_RESULT, static_cast<std::uint32_t>(record.result));
        return true;
    }
    cGuild* guild = FindGuild(guildIdx);
    // The buffer has 17 units and 16 are copied (34 bytes less 2), so the last one stays 0 and
    // ends a name that fills the record's field.
    char16_t name[17] = {};
    std::memcpy(name, record.name, sizeof(name) - sizeof(char16_t));
    // The map index is entered as 0, even when the player is here.
    if (!guild || !guild->AddMember(self, record.level, record.job, 0, name, GUILD_GRADE_MEMBER, ChannelNo()))
    {
        Result(player, NM_GUILD, NM_GUILD_BEGINNER_RESULT, GUILD_BEGINNER_REFUSED);
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD AddPlayer()");
        cServerLog::WriteLog(
            "ERROR - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD::AddPlayer fail - CHARACTER_IDX(%u), GUILD_IDX(%u)", self,
            guildIdx);
        return true;
    }
    Event(self, guildIdx, 0, "SUCCESS - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD AddPlayer()");
    if (player)
    {
        const MsgGuildBeginnerJoined joined{{NM_GUILD, NM_GUILD_BEGINNER_RESULT}, 0, self, guildIdx};
        SendTo(*player, &joined, sizeof(joined));
        SetPlayerGuild(*player, guild, GUILD_GRADE_MEMBER);
        SendGuildInfo(*guild, *player);
    }
    // Read back from the guild after AddMember, so the members and the other channels get the row
    // as it was stored.
    const sGuildUserInfo member = *guild->Member(self);
    ApplyUserAdd(*guild, member);
    if (!PostUserAdd(guildIdx, member))
        Event(self, guildIdx, 0, "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD PostGuildUserAdd()");
    return true;
}
