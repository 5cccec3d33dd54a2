/*
 * Keeps a player's learned skills in a hash map by skill index and runs their learning, undoing
 * and cool times. Find sends the normal attacks to the shared entry of skill 1, while Insert
 * stores under the index as given. Learn and Grant change the map at once, and RollBack and
 * Ungrant take those changes back. Restore fills the map from loaded rows, and CoolTimesToSave and
 * List read it out. A pointer from Find stays valid through inserts, but not once its own entry is
 * erased.
 */
#include "GameSrv/skill/PlayerHaveSkills.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Normal attacks below 99 share the entry of skill 1; 99 has its own.
std::uint32_t EntryOf(std::uint32_t skillIdx)
{
    // Index 98 leads to entry 1, while 99 and above lead to their own.
    return skillIdx < cHaveSkillObject::NORMAL_ATTACK_LAST ? cPlayerHaveSkills::BASIC_SKILL : skillIdx;
}
} // namespace

cHaveSkillObject* cPlayerHaveSkills::Find(std::uint32_t skillIdx)
{
    const auto found = mSkills.find(EntryOf(skillIdx));
    return found == mSkills.end() ? nullptr : &found->second;
}

const cHaveSkillObject* cPlayerHaveSkills::Find(std::uint32_t skillIdx) const
{
    const auto found = mSkills.find(EntryOf(skillIdx));
    return found == mSkills.end() ? nullptr : &found->second;
}

bool cPlayerHaveSkills::Insert(std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime, std::uint32_t now)
{
    return mSkills.try_emplace(skillIdx, skillIdx, step, coolTime, now).second;
}

std::uint8_t cPlayerHaveSkills::Learn(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step,
                                      std::uint32_t coolTime, std::uint32_t now)
{
    cHaveSkillObject* held = Find(skillIdx);
    if (step == 0)
    {
        if (held)
        {
            cServerLog::WriteLog("AddPlayerHaveSkill -alreay have skill[%d](mSkillStep[%d]) skillStep[%d]", skillIdx,
                                   held->GetStep(), step);
            return LEARN_REFUSED_STEP;
        }
        if (!Insert(skillIdx, step, coolTime, now))
        {
            cServerLog::WriteLog("AddPlayerHaveSkill[%d,%d,%d] - mPlayerHaveSkillMap.Insert error", playerId,
                                   skillIdx, step);
            return LEARN_REFUSED_STEP;
        }
        return 0;
    }
    // A later step needs a held entry, and StepUp decides whether this step may follow the held
    // one.
    return held && held->StepUp(step, coolTime, now) ? 0 : LEARN_REFUSED_STEP;
}

bool cPlayerHaveSkills::RollBack(std::uint32_t skillIdx)
{
    cHaveSkillObject* held = Find(skillIdx);
    if (!held)
        return false;
    // Undoes one Learn: a skill at step 2 goes back to 1, and one at step 0 was new and is
    // removed.
    if (held->GetStep() > 0)
        held->StepDown();
    else
        mSkills.erase(held->GetSkillIdx());
    return true;
}

std::uint8_t cPlayerHaveSkills::Grant(std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime,
                                      std::uint32_t now)
{
    cHaveSkillObject* held = Find(skillIdx);
    if (!held)
    {
        Insert(skillIdx, step, coolTime, now);
        return 0;
    }
    // Taken before SetStep overwrites it. The added 1 leaves 0 free for "not held": step 2 gives
    // 3, and Ungrant turns 3 back into step 2.
    const auto heldLevel = static_cast<std::uint8_t>(held->GetStep() + 1);
    held->SetStep(step, coolTime, now);
    return heldLevel;
}

void cPlayerHaveSkills::Ungrant(std::uint32_t skillIdx, std::uint8_t heldLevel)
{
    cHaveSkillObject* held = Find(skillIdx);
    if (!held)
        return;
    if (heldLevel == 0)
        mSkills.erase(held->GetSkillIdx());
    else
        held->RestoreStep(static_cast<std::uint8_t>(heldLevel - 1));
}

bool cPlayerHaveSkills::Restore(std::span<const SkillCoolTimeEntry> rows, bool skipHeld, std::uint32_t now)
{
    // The result is ignored on purpose: if skill 1 is already there, its entry stays untouched.
    Insert(BASIC_SKILL, 0, 0, now);
    for (const SkillCoolTimeEntry& row : rows)
    {
        // Copies: the packed row's members are not aligned.
        const std::uint32_t skillIdx = row.skillIdx;
        const std::int32_t coolTime = row.coolTime;
        if (skipHeld && Find(skillIdx))
            continue;
        // Without the floor at 0 a stored -1 would become a cool time of 4,294,967,295 ms.
        if (!Insert(skillIdx, row.step, static_cast<std::uint32_t>(std::max(coolTime, 0)), now))
        {
            cServerLog::WriteLog("cSkillManager::RestorePlayerSkill pPlayerHaveSkillMap.Insert duplicate");
            return false;
        }
    }
    return true;
}

void cPlayerHaveSkills::StartCoolTime(std::uint32_t skillIdx, std::uint8_t step, float speed, std::uint32_t now,
                                      const cSkillCoolTimeRules& rules)
{
    cHaveSkillObject* used = Find(skillIdx);
    if (!used)
        return;
    const std::uint32_t coolTime = rules.StepCoolTime(skillIdx, step);
    used->UpdateCoolTime(coolTime, speed, now);
    const std::uint32_t group = rules.CoolTimeGroup(skillIdx).value_or(0);
    if (group == 0)
        return;
    for (auto& [index, other] : mSkills)
    {
        // Compared by address, since a normal attack's index differs from the key of the entry it
        // used.
        if (&other == used)
            continue;
        const std::optional<std::uint32_t> otherGroup = rules.CoolTimeGroup(index);
        if (!otherGroup)
        {
            cServerLog::WriteLog("cSkillManager::UpdateSkillCoolTime pInfo==NULL");
            continue;
        }
        // If the used step has 10,000 ms, a group member whose own step has 4,000 gets 4,000 and
        // one with 30,000 gets 10,000.
        if (*otherGroup == group)
            other.UpdateCoolTime(std::min(coolTime, rules.StepCoolTime(index, other.GetStep())), speed, now);
    }
}

std::vector<SkillCoolTimeEntry> cPlayerHaveSkills::CoolTimesToSave(std::uint32_t now) const
{
    std::vector<SkillCoolTimeEntry> entries;
    for (const auto& [index, held] : mSkills)
        if (const std::uint32_t left = held.GetRemainCoolTime(now);
            index > cHaveSkillObject::NORMAL_ATTACK_LAST && left > SAVED_ABOVE_MS)
            entries.push_back({index, held.GetStep(), static_cast<std::int32_t>(left)});
    return entries;
}

std::vector<SkillHaveEntry> cPlayerHaveSkills::List(std::uint32_t now) const
{
    std::vector<SkillHaveEntry> entries;
    for (const auto& [index, held] : mSkills)
        if (index != 0)
            entries.push_back({index, held.GetStep(), held.GetRemainCoolTime(now)});
    return entries;
}
