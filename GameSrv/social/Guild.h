#pragma once
// One guild as this world server holds it: its stored row, the values its kept guild skills give, its members,
// learned guild skills, allied guilds, the members who have the guild storage open, and the times of its periodic
// duties. Every channel of the server number holds its own copy; the game database is the authority.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "GameSrv/db/GuildRecords.h"

// What a presence announcement of another channel carries for one member.
struct GuildPresence
{
    std::uint32_t characterIdx;
    std::uint8_t level;
    std::uint16_t job;
    std::uint32_t channelNo;
};

class cGuild
{
public:
    // Kept-value slots: 1 the mark step, 2 an ordinary guild's member capacity, 3 the union capacity, 4 the
    // experience bonus factor, 5 the guild storage's slots.
    static constexpr std::size_t KEEP_SLOTS = 7;
    static constexpr std::uint32_t PRESENCE_MS = 180000;

    // The row as stored; the capacity and the storage size become kept values 2 and 5 (sign-extended).
    void LoadRow(const sGuildInfo& row);
    const sGuildInfo& Info() const { return mInfo; }
    sGuildInfo& Info() { return mInfo; }
    std::uint32_t Index() const { return mInfo.guildIdx; }
    bool IsBeginner() const { return mInfo.kind == GUILD_KIND_BEGINNER; }
    std::uint32_t Keep(std::size_t slot) const { return slot < KEEP_SLOTS ? mKeep[slot] : 0; }
    void SetKeep(std::size_t slot, std::uint32_t value);
    // A beginner guild's capacity is stored; an ordinary guild's is kept value 2.
    std::int32_t Capacity() const;

    // The notice from UTF-16 text, cut to 80 characters and terminated.
    void SetNotice(const char16_t* text);

    // Members.
    bool AddMember(const sGuildUserInfo& member);
    bool AddMember(std::uint32_t characterIdx, std::uint8_t level, std::uint32_t job, std::uint16_t mapIdx,
                   const char16_t* name, std::uint8_t grade, std::uint32_t channelNo);
    bool DeletePlayer(std::uint32_t characterIdx);
    sGuildUserInfo* Member(std::uint32_t characterIdx);
    const std::map<std::uint32_t, sGuildUserInfo>& Members() const { return mMembers; }
    std::size_t MemberCount() const { return mMembers.size(); }
    // The old master (if a member) becomes grade 6, the new one (if a member) grade 1; the row names the new one.
    void SetMaster(std::uint32_t characterIdx, const char16_t* name);
    // The member's next day check allowed from `next`; false for an unknown member.
    bool UpdateDayCheck(std::uint32_t characterIdx, TIMESTAMP_STRUCT next);
    // A presence announcement: the member's level, job and channel, his deadline now + 180 s, marked changed.
    bool UpdateInfo(const GuildPresence& entry, std::uint32_t now);
    // The first member whose presence deadline is set and has passed; 0 when none.
    std::uint32_t GetLostPlayer(std::uint32_t now) const;

    // Learned guild skills and allies. A kept skill's step is stored and its value (a step value for kind 0,
    // none for the others) replaces its slot's; false when the guild script does not know the skill or step.
    bool AddKeepSkill(std::uint32_t skillIdx, std::uint16_t step);
    // The learned step, or -1.
    std::int32_t SkillStep(std::uint32_t skillIdx) const
    {
        const auto found = mSkills.find(skillIdx);
        return found == mSkills.end() ? -1 : found->second;
    }
    const std::map<std::uint32_t, std::uint16_t>& Skills() const { return mSkills; }
    void AddUnion(std::uint32_t guildIdx) { mUnions.insert(guildIdx); }
    void RemoveUnion(std::uint32_t guildIdx) { mUnions.erase(guildIdx); }
    bool IsAllied(std::uint32_t guildIdx) const { return mUnions.count(guildIdx) != 0; }
    const std::set<std::uint32_t>& Unions() const { return mUnions; }

    // The guild storage: the members here who have it open, and its money lock. Every withdrawal is counted; once
    // the count reaches the withdrawal limit each further withdrawal locks the money for 600 s to all but the master.
    static constexpr std::uint32_t MONEY_LOCK_MS = 600000;
    std::set<std::uint32_t>& StorageViewers() { return mStorageViewers; }
    const std::set<std::uint32_t>& StorageViewers() const { return mStorageViewers; }
    void CountWithdrawal(std::uint32_t amount, std::uint32_t now);
    bool IsMoneyLocked(std::uint32_t now) const
    {
        return mMoneyLocked && static_cast<std::int32_t>(now - mMoneyLockEnd) < 0;
    }

    // Growth: experience gained within the level marks the guild for the next 90-second notice; a finance set with
    // `changed` tells the master then.
    void AddExp(std::uint32_t amount)
    {
        mInfo.exp += amount;
        mExpChanged = true;
    }
    void SetFinance(std::uint32_t finance, bool changed)
    {
        mInfo.finance = finance;
        mFinanceChanged = mFinanceChanged || changed;
    }

    // Periodic-duty state (ticks).
    std::uint32_t mLastUpdate = 0;
    std::uint32_t mLastFiveMinuteSave = 0;
    std::uint32_t mLastHourlySave = 0;
    std::uint32_t mLastNotice = 0; // the 90-second notices
    bool mExpChanged = false;
    bool mFinanceChanged = false;

private:
    sGuildInfo mInfo{};
    std::array<std::uint32_t, KEEP_SLOTS> mKeep{};
    std::map<std::uint32_t, sGuildUserInfo> mMembers;
    std::map<std::uint32_t, std::uint16_t> mSkills;
    std::set<std::uint32_t> mUnions;
    std::set<std::uint32_t> mStorageViewers;
    std::uint64_t mWithdrawn = 0;
    std::uint32_t mMoneyLockEnd = 0;
    bool mMoneyLocked = false;
};
