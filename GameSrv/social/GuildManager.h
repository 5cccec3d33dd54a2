#pragma once
// Guilds of this server number as this channel holds them: the registry by index and by name, the start-up load
// and the reload of a single guild, the saves, and the members' presence, guild information and guild talk here.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/player/GuildStatusPort.h"
#include "GameSrv/player/GuildStoragePort.h"
#include "GameSrv/social/Guild.h"
#include "GameSrv/social/GuildGrowth.h"
#include "GameSrv/world/GuildPort.h"
#include "common/SingleInstance.h"

class cPlayer;
struct sGuildSkillAddRecord;
struct sGuildStorageSettingsRecord;
struct sGuildMarkUpdateRecord;
struct sGuildUnionAddRecord;
struct sGuildUnionBreakRecord;
struct GuildStorageSettings;
struct ItemWireRecord;

class cGuildManager : public cSingleInstance<cGuildManager>,
                      public cGuildPort,
                      public cGuildStatusPort,
                      public cGuildStoragePort
{
public:
    using cSingleInstance<cGuildManager>::GetInstance;
    cGuildManager() = default;
    virtual ~cGuildManager() = default;

    bool Init();
    void Release();
    // Saves every guild to the game database (the end phase).
    void SaveAllDb();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A member entered the world here: his channel and map, his guild's looks on him, and the guild information.
    void GuildMapIn(cPlayer* player) override;
    // A player left the world: his pending guild request is dropped.
    void ClearRequest(cPlayer* player) override;
    // Guild talk: to the guild's members here, then mirrored to the other channels (false when that failed).
    void SendGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length, const ItemWireRecord& item);
    // The guild information a member receives (protocols 1, 34 and 45).
    void SendGuildInfo(const cGuild& guild, cPlayer& player);
    bool PostGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length, const ItemWireRecord& item);
    // The character leaves the guild storage's viewers.
    void DeleteGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx) override;
    // A member came into the world (connected 1) or left it: his guild here, and the other channels, learn of it.
    // The member's channel (a member on another channel is taken for offline 180 s after his channel's last
    // announcement); with `notify` the members here get protocol 28.
    void SendGuildUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                              std::uint32_t channelNo, std::uint8_t notify);
    void SendSynUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                            std::uint32_t channelNo, std::uint8_t firstEntry);

    // The registry.
    cGuild* FindGuild(std::uint32_t guildIdx);
    bool GuildSkillAdds(std::uint32_t guildIdx, const GuildSkillWearer& wearer,
                        std::vector<StatusPlusAdd>& adds) override;
    GuildStorageTerms StorageTerms(const cGuild& guild, std::uint32_t now) const override;
    cGuild* FindGuildByName(const char16_t* name);
    std::size_t GuildCount() const { return mGuilds.size(); }
    // A row loaded at start or on a reload: its five-minute saves fall one second later per guild already held.
    bool AddLoadedGuild(const sGuildInfo& row, std::uint32_t now);
    bool DeleteGuild(std::uint32_t guildIdx);
    // Of the beginner guilds with room, the one with the fewest members (under 100); 0 when none.
    std::uint32_t FindBeginnerGuild() const;
    // Whether a member of `requesterGrade` may give `target` of the same guild the grade `grade`.
    static bool CheckChangePosition(std::uint8_t requesterGrade, std::uint8_t targetGrade, std::uint8_t grade);

    // ======== Membership requests (GuildMembership.cpp) ========
    // Each check answers its refusal code, or 0 when the request went on (posted, or for an invitation sent).
    // Creation at the NPC: the name (cut after 12 characters by the caller) and the fee taken from the purse
    // until the database answers.
    std::uint32_t RequestCreate(cPlayer& player, const char16_t* name);
    std::uint32_t Invite(cPlayer& inviter, const char16_t* name);
    // The invited player's answer; `addInFlight` when his member addition is still awaited.
    std::uint32_t Answer(cPlayer& player, std::uint8_t answer, bool addInFlight);
    std::uint32_t Leave(cPlayer& player);
    std::uint32_t Expel(cPlayer& master, std::uint32_t target);
    std::uint32_t Disband(cPlayer& master);
    std::uint32_t ChangeGrade(cPlayer& player, std::uint32_t target, std::uint8_t grade);
    // A beginner guild's last member disbands it (`disbanding` set) instead of leaving.
    std::uint32_t LeaveBeginner(cPlayer& player, bool& disbanding);
    std::uint32_t JoinBeginner(cPlayer& player);
    // The master's new notice (at most 80 characters): kept here, told to the members and the other channels.
    std::uint32_t ChangeNotice(cPlayer& player, const char16_t* text);
    // The notice stored and told to the members here; false for an empty text or an unknown guild.
    bool SendGuildNotice(std::uint32_t guildIdx, const char16_t* text);
    bool IsInvitePending(std::uint32_t characterIdx) const { return mPendingInviters.count(characterIdx) != 0; }

    // The database's answers to them, for the player who asked (null when he is gone). False: a confirmed change
    // could not be applied here, and the player's connection is to close so that his next login reloads it.
    bool CreateResult(cPlayer* player, const sGuildCreateRecord& record);
    bool UserAddResult(cPlayer* player, const sGuildUserPositionRecord& record);
    bool UserOutResult(cPlayer* player, const sGuildUserOutRecord& record);
    bool UserCutResult(cPlayer* master, const sGuildUserOutRecord& record);
    bool GivePositionResult(cPlayer* player, const sGuildUserPositionRecord& record);
    bool DeleteResult(cPlayer* master, const sGuildDeleteRecord& record) { return ApplyDelete(master, record, false); }
    bool BeginnerDeleteResult(cPlayer* player, const sGuildDeleteRecord& record)
    {
        return ApplyDelete(player, record, true);
    }
    bool BeginnerCreateResult(cPlayer* player, const sGuildCreateBeginnerRecord& record);
    bool BeginnerUserAddResult(cPlayer* player, const sBeginnerGuildUserAddRecord& record);

    // A grade change as confirmed (here or on another channel): grade 1 hands the mastership over.
    void SendGuildChangePosition(cGuild& guild, std::uint32_t characterIdx, std::uint8_t grade);
    // The guild, its grade and looks on the player (none when `guild` is null), shown to those around him.
    static void SetPlayerGuild(cPlayer& player, const cGuild* guild, std::uint8_t grade);
    // The guild's looks (name, kind, mark step and date) on the player, told to no one.
    static void TakeGuildLooks(cPlayer& player, const cGuild* guild);
    // A created guild with its creator as master; an announced one with its master from the announcement; a
    // beginner guild with its first member.
    bool AddGuild(const sGuildInfo& row, cPlayer& creator);
    bool AddGuildPostSyn(const sGuildInfo& row, std::uint8_t level, std::uint16_t job, std::uint16_t mapIdx,
                         std::uint8_t grade, std::uint32_t channelNo);
    bool AddBeginnerGuild(const sGuildInfo& row, const sGuildUserInfo& member);
    // The guild script's beginner skills (at most five) kept by the beginner guild; false when one could not be.
    bool AddBeginnerGuildSkill(std::uint32_t guildIdx);

    // ======== Mirroring (GuildMirror.cpp) ========
    // A body to the other channels; false when it could not be queued. Tests may take the bodies instead.
    bool PostSync(const void* body, std::size_t length);
    void SetSyncSink(std::function<bool(const void*, std::size_t)> sink) { mSyncSink = std::move(sink); }
    // Another channel's body: applied only from another channel of this server number.
    void ApplySync(std::uint32_t originId, std::uint32_t ownId, const char* body, std::uint32_t length,
                   std::uint32_t now);
    bool PostUserAdd(std::uint32_t guildIdx, const sGuildUserInfo& member);
    // A finance value: taken (and told to the master here) only when not below the copy's.
    void SendGuildFinance(cGuild& guild, std::uint32_t finance);
    // Every member here, announced to the other channels (each 60 s).
    void PostGuildTTL(const cGuild& guild);

    // Start-up load: the verify count (true when nothing is left to load), then each guild row and its lists.
    // LoadDone() tells whether every guild expected is here once every row asked for has come back.
    bool StartLoad(std::uint32_t expected, std::int32_t rows);
    void GuildRowLoaded(const sGuildSelectRecord& record, bool transportOk, std::uint32_t now);
    void MembersLoaded(const sGuildListSelectRecord& record, const sGuildUserInfo* rows, std::uint32_t count);
    void SkillsLoaded(const sGuildListSelectRecord& record, const sGuildSkillRow* rows, std::uint32_t count);
    void UnionsLoaded(const sGuildListSelectRecord& record, const std::uint32_t* rows, std::uint32_t count);
    std::uint32_t ExpectedCount() const { return mSelectLength; }
    bool LoadComplete() const { return mTotalOffset >= mTotalLength; }
    bool LoadDone() const { return LoadComplete() && mGuilds.size() == mSelectLength; }
    // Asks the game database for the guild again (a character's guild this channel does not hold).
    bool RequestRestore(std::uint32_t guildIdx);
    // The guild's save; without the notice for the five-minute saves.
    bool SaveDBGuild(const cGuild& guild, bool withoutNotice);

    // ======== The guild storage (GuildStorageNotices.cpp) ========
    // The member opened the storage here: he hears of its changes until he closes it.
    void AddGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx);
    // The storage money after a confirmed change: stored (a withdrawal counted against the limit), told to the
    // viewers with the log line (none when it did not come back).
    void SendGuildInvenMoney(std::uint32_t guildIdx, std::int32_t change, std::uint32_t money,
                             const GuildLogEntry* line);
    // A confirmed move inside the storage, or between a member and the storage: the viewers but the mover are told,
    // and their copies follow.
    void SendGuildInvenMove(std::uint32_t guildIdx, std::uint32_t mover, const TB_INVENTORY& moved,
                            const TB_INVENTORY& other);
    void SendGuildInvenMove2(std::uint32_t guildIdx, std::uint32_t mover, std::uint8_t direction, std::uint16_t from,
                             const TB_INVENTORY& item, const GuildLogEntry* line);
    // The same to the other channels (false when it could not be queued), and applied from them.
    bool PostGuildMoney(std::uint32_t guildIdx, std::int32_t change, std::uint32_t money, const GuildLogEntry* line);
    bool PostGuildInvenMove(std::uint32_t guildIdx, std::uint32_t mover, const TB_INVENTORY& moved,
                            const TB_INVENTORY& other);
    bool PostGuildInvenMove2(std::uint32_t guildIdx, std::uint32_t mover, std::uint8_t direction, std::uint16_t from,
                             const TB_INVENTORY& item, const GuildLogEntry* line);
    void ApplyStorageSync(const char* body, std::uint32_t length);

    // ======== Growth (GuildGrowth.cpp) ========
    // Experience from a member's gain (party factor 0 alone), from an influence, and from a member's day check
    // (false when the guild or its table record is missing). A beginner guild does not grow.
    void UpdateGuildExp(std::uint32_t guildIdx, std::uint32_t exp, float partyFactor) override;
    void UpdateGuildExpByInfluence(std::uint32_t guildIdx, std::uint32_t amount);
    bool UpdateGuildExpDayCheck(std::uint32_t guildIdx, std::uint8_t characterLevel);
    // The new level stored with `granted` points; the answer applies it.
    bool SaveGuildLevelup(std::uint32_t guildIdx, std::uint32_t granted, bool byGm);
    // A game master raises his guild by `levels` at once; stored like a grown level, memory put back when the post
    // does not go.
    eCheatGuildLevel CheatGuildLevelUp(std::uint32_t guildIdx, std::uint8_t levels);
    void LevelupResult(const sGuildLevelUpRecord& record, bool transportOk);
    // Points a character earned for his guild (false for a beginner or unknown guild, or a failed post).
    bool PostServerEvent(std::uint32_t characterIdx, std::uint32_t guildIdx, std::uint32_t points);
    void PointAddResult(const sGuildPointAddRecord& record, bool transportOk);
    // The finance's share of a member's money gain, stored (nothing for a beginner or unknown guild, or a share
    // of 0); the stored finance is taken with the changed mark (the master hears of it within 90 s) and mirrored.
    void UpdateGuildFinance(std::uint32_t guildIdx, std::uint32_t money) override;
    void FinanceResult(const sGuildFinanceRecord& record, bool transportOk);
    // The guild level table (the guild script's unless a test gives its own).
    void SetLevelTable(GuildLevelTable table) { mLevelTable = std::move(table); }

    // ======== Features (GuildFeatures.cpp) ========
    // Each check answers its refusal code, or 0 when the request was posted.
    // Whether the member's day check is done until a time still ahead of `now` (calendar seconds).
    bool IsCompleteDayCheck(std::uint32_t guildIdx, std::uint32_t characterIdx, std::int64_t now);
    std::uint32_t DayCheck(cPlayer& player);
    // The database's answer to the player's day check: the answer sent, the experience granted, mirrored.
    void DayCheckResult(cPlayer& player, const sGuildDayCheckRecord& record);
    // The master's request to learn a guild skill's step; the database's answer to it.
    std::uint32_t LearnSkill(cPlayer& player, std::uint32_t skillIdx, std::uint16_t step);
    void SkillAddResult(cPlayer& player, const sGuildSkillAddRecord& record);
    // A learned step kept with the guild's points, told to the members here (false for an unknown skill or step).
    bool SendGuildAddSkill(cGuild& guild, std::uint32_t skillIdx, std::uint16_t step, std::uint32_t remainPoint,
                           std::uint32_t totalPoint);
    // The master's new storage settings (refused while the storage money lock runs), the database's answer, and
    // the confirmed settings kept and told to the members here.
    std::uint32_t ChangeStorageSettings(cPlayer& player, const GuildStorageSettings& settings);
    void StorageSettingsResult(cPlayer& player, const sGuildStorageSettingsRecord& record);
    void SendGuildMoney(cGuild& guild, const GuildStorageSettings& settings);
    // Whether the player may register a new mark for his guild: the master of an ordinary guild (0).
    std::uint32_t CheckMarkUpdate(cPlayer& player);
    // The database's answer to the new mark (false: the guild is not here); a confirmed mark is kept, shown on
    // the members here to those around them, and mirrored.
    bool MarkUpdateResult(cPlayer* player, const sGuildMarkUpdateRecord& record);
    void SendGuildMarkUpdate(cGuild& guild, const TIMESTAMP_STRUCT& date, const std::uint8_t* mark);
    // A guild's mark to the player (false for an unknown or beginner guild).
    bool SendGuildMark(std::uint32_t guildIdx, cPlayer& player);

    // ======== Unions (GuildUnions.cpp) ========
    // Each check answers its refusal code, or 0 when the request went on (posted, or the invitation sent).
    // The master invites the master of the guild named (at most 30 characters) to an alliance.
    std::uint32_t InviteUnion(cPlayer& inviter, const char16_t* name);
    // The invited master's answer (0 accepts); the database's answer to an accepted one.
    std::uint32_t AnswerUnion(cPlayer& player, std::uint8_t answer);
    void UnionAddResult(cPlayer& player, const sGuildUnionAddRecord& record);
    std::uint32_t BreakUnion(cPlayer& player, std::uint32_t allyIdx);
    void UnionBreakResult(cPlayer& player, const sGuildUnionBreakRecord& record);
    // An ally's details with its members (56), at most every 30 s unless forced.
    std::uint32_t SendUnionInfo(cPlayer& player, std::uint32_t allyIdx, bool force, std::uint32_t now);
    // The alliance entered in (left by) the first guild, told to its members here; both must be known to enter.
    void SendGuildAddUnion(std::uint32_t guildIdx, std::uint32_t allyIdx);
    void SendGuildBreakUnion(std::uint32_t guildIdx, std::uint32_t allyIdx);

private:
    const GuildManageRecord* LevelRecord(std::int8_t level) const;
    // A gain applied through the level table; `line` names the caller when the table ends.
    void GrowGuild(cGuild& guild, std::uint32_t gain, const char* line);
    // The 90-second notices and the saves of one ordinary guild.
    void GuildDuties(cGuild& guild, std::uint32_t now);
    bool PostLists(std::uint32_t guildIdx, std::uint8_t restore, bool skills);
    bool InsertGuild(std::unique_ptr<cGuild> guild);
    bool ApplyDelete(cPlayer* master, const sGuildDeleteRecord& record, bool beginner);
    // The member leaves the guild here: his guild data cleared when he is here, the members told by `protocol`.
    void RemoveMember(cGuild& guild, std::uint32_t characterIdx, std::uint8_t protocol);
    void ApplyUserAdd(cGuild& guild, const sGuildUserInfo& member);
    void SynGuildChat(const char* body, std::uint32_t length);

    std::map<std::uint32_t, std::unique_ptr<cGuild>> mGuilds;
    // Invited character -> inviter, and the inviters whose invitation is unanswered.
    std::map<std::uint32_t, std::uint32_t> mInvitations;
    std::set<std::uint32_t> mPendingInviters;
    // When each member here last asked for an ally's details (tick).
    std::map<std::uint32_t, std::uint32_t> mUnionInfoAt;
    std::function<bool(const void*, std::size_t)> mSyncSink;
    GuildLevelTable mLevelTable;
    std::uint32_t mTotalLength = 0;  // guild rows asked for at start
    std::uint32_t mTotalOffset = 0;  // of them, come back
    std::uint32_t mSelectLength = 0; // guilds the start expects
};

#define GUILDMANAGER cGuildManager::GetInstance()
