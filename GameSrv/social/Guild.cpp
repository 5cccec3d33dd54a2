/*
 * Keeps one guild's row, members and kept values in step in memory; nothing here posts to the
 * database or sends to players. LoadRow belongs before AddKeepSkill, because it writes kept values
 * 2 and 5 from the row and would overwrite what a skill put there. Presence works through the
 * deadline that UpdateInfo renews and GetLostPlayer tests. Times are 32-bit ticks that may wrap.
 */
#include "GameSrv/social/Guild.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/data/GuildScript.h"
#include "GameSrv/social/GuildSkills.h"

namespace
{
// Clears the whole slot before copying, so no tail of a longer old text stays behind; the text
// must therefore not point into the slot itself. At most N - 1 units are taken, and null gives an
// empty text.
template <std::size_t N>
void CopyText(char16_t (&slot)[N], const char16_t* text)
{
    std::size_t length = 0;
    while (text && length + 1 < N && text[length] != 0)
        ++length;
    std::fill(std::begin(slot), std::end(slot), u'\0');
    if (length)
        std::memcpy(slot, text, length * sizeof(char16_t));
}
} // namespace

void cGuild::LoadRow(const sGuildInfo& row)
{
    mInfo = row;
    mKeep[2] = static_cast<std::uint32_t>(static_cast<std::int32_t>(row.capacity));
    mKeep[5] = static_cast<std::uint32_t>(static_cast<std::int32_t>(row.storageSize));
}

bool cGuild::AddKeepSkill(std::uint32_t skillIdx, std::uint16_t step)
{
    // Stored before any check, so SkillStep reports the step even when this returns false.
    mSkills[skillIdx] = step;
    const GuildSkillRecord* skill = GUILDSCRIPT ? GUILDSCRIPT->GetGuildSkill(skillIdx) : nullptr;
    if (!skill)
        return false;
    // A skill of the skill tables keeps no value: its slot's value becomes 0.
    std::uint32_t value = 0;
    if (skill->mKind == GUILD_SKILL_KIND_SCRIPT)
    {
        const GuildSkillLevelRecord* level = GUILDSCRIPT->GetGuildSkillInfo(skillIdx, step);
        if (!level)
            return false;
        value = level->mValue9;
    }
    else if (skill->mKind > GUILD_SKILL_KIND_BEGINNER || !GuildTableSkillStep(skillIdx, step))
        return false;
    // The sign is tested before the cast below, which would turn a negative slot into a huge
    // index.
    if (skill->mValue8 < 0 || skill->mValue8 >= static_cast<std::int32_t>(KEEP_SLOTS))
        return false;
    mKeep[static_cast<std::size_t>(skill->mValue8)] = value;
    return true;
}

void cGuild::SetKeep(std::size_t slot, std::uint32_t value)
{
    if (slot < KEEP_SLOTS)
        mKeep[slot] = value;
}

std::int32_t cGuild::Capacity() const
{
    return IsBeginner() ? mInfo.capacity : static_cast<std::int32_t>(mKeep[2]);
}

void cGuild::SetNotice(const char16_t* text)
{
    CopyText(mInfo.notice, text);
}

bool cGuild::AddMember(const sGuildUserInfo& member)
{
    const std::uint32_t key = member.characterIdx; // not bound by reference inside the packed record
    // A character already listed keeps his old entry, and the result is false.
    return mMembers.emplace(key, member).second;
}

bool cGuild::AddMember(std::uint32_t characterIdx, std::uint8_t level, std::uint32_t job, std::uint16_t mapIdx,
                       const char16_t* name, std::uint8_t grade, std::uint32_t channelNo)
{
    sGuildUserInfo member{};
    member.characterIdx = characterIdx;
    CopyText(member.name, name);
    member.level = level;
    member.job = job;
    member.mapIdx = mapIdx;
    member.grade = grade;
    member.channelNo = channelNo;
    return AddMember(member);
}

bool cGuild::DeletePlayer(std::uint32_t characterIdx)
{
    return mMembers.erase(characterIdx) != 0;
}

sGuildUserInfo* cGuild::Member(std::uint32_t characterIdx)
{
    const auto found = mMembers.find(characterIdx);
    return found == mMembers.end() ? nullptr : &found->second;
}

void cGuild::SetMaster(std::uint32_t characterIdx, const char16_t* name)
{
    if (characterIdx == mInfo.masterIdx)
        return;
    // The old master is looked up while the row still names him, so this must come before
    // masterIdx changes.
    if (sGuildUserInfo* old = Member(mInfo.masterIdx))
        old->grade = GUILD_GRADE_MEMBER;
    if (sGuildUserInfo* master = Member(characterIdx))
        master->grade = GUILD_GRADE_MASTER;
    mInfo.masterIdx = characterIdx;
    CopyText(mInfo.masterName, name);
}

bool cGuild::UpdateDayCheck(std::uint32_t characterIdx, TIMESTAMP_STRUCT next)
{
    sGuildUserInfo* member = Member(characterIdx);
    if (!member)
        return false;
    member->dayCheck = next;
    return true;
}

bool cGuild::UpdateInfo(const GuildPresence& entry, std::uint32_t now)
{
    sGuildUserInfo* member = Member(entry.characterIdx);
    if (!member)
        return false;
    member->level = entry.level;
    member->job = entry.job;
    member->channelNo = entry.channelNo;
    // Never 0, which means no deadline.
    member->deadline = std::max<std::uint32_t>(now + PRESENCE_MS, 1);
    member->changed = 1;
    return true;
}

std::uint32_t cGuild::GetLostPlayer(std::uint32_t now) const
{
    // The signed difference survives a tick wrap: with now 4294967290 and a deadline of 100 it is
    // -106, so not yet passed. The same member is returned again until his deadline moves or he is
    // removed.
    for (const auto& [index, member] : mMembers)
        if (member.deadline != 0 && static_cast<std::int32_t>(now - member.deadline) >= 0)
            return index;
    return 0;
}

void cGuild::CountWithdrawal(std::uint32_t amount, std::uint32_t now)
{
    mWithdrawn += amount;
    // The limit compares signed, as the settings' field is stored.
    if (static_cast<std::int64_t>(mWithdrawn) >= static_cast<std::int32_t>(mInfo.invenLimit))
    {
        // The count is not reset when a lock runs out. With a limit of 1000, withdrawals of 600
        // and 400 lock the money, and a later one of 1 starts the 600 s anew.
        mMoneyLocked = true;
        mMoneyLockEnd = now + MONEY_LOCK_MS;
    }
}
