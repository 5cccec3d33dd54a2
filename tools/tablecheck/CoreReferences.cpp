/*
 * Walks the loaded core tables and looks up each id they hold in the table that should define it.
 * Each lookup goes through one collector, which counts it and keeps the text of the first failure,
 * so a run covers all tables even after something is found missing. The tables are only read, and
 * they must be loaded before the check is called. Ids that lead into the content tables, such as
 * portal destinations, are left to the check that has those tables.
 */
#include "tools/tablecheck/CoreReferences.h"

#include <cstdarg>
#include <cstdio>

#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StatusTable.h"

namespace
{
// Collects the outcome of many checks into one result: a running count and the first error text.
// Messages are in printf form, so the text is built only for the failure that is kept.
class cReferenceCheck
{
public:
    // Counts one reference; records the first that fails.
    void Expect(bool found, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        ++mResult.mCount;
        if (found || !mResult.mError.empty())
            return;
        // A longer message is cut to 255 characters and still ends in a zero, since vsnprintf is
        // given the buffer's size.
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        mResult.mError = text;
    }

    // Success is simply that no error text was recorded, so every message passed to Expect has to
    // produce some text.
    TableResult Finish()
    {
        mResult.mLoaded = mResult.mError.empty();
        return mResult;
    }

private:
    TableResult mResult;
};

// A job has base stats of its own or through one of its ancestors.
bool HasStatusBase(const cStatusTable& status, uint32_t job)
{
    if (status.GetStatusBase(job))
        return true;
    // Null means the job is not in the job tree at all. With no row of its own either, it has no
    // stats.
    const std::vector<uint32_t>* ancestors = status.GetJobTree(job);
    if (!ancestors)
        return false;
    // One ancestor with a row is enough. The list is taken as complete, so the ancestors of an
    // ancestor are not followed.
    for (uint32_t ancestor : *ancestors)
    {
        if (status.GetStatusBase(ancestor))
            return true;
    }
    return false;
}
} // namespace

// Runs every check to the end whatever fails, so the count does not depend on where the first
// error lies.
TableResult CheckCoreReferences(const cStatusTable& status, const cMonsterTable& monsters, const cSkillScript& skills)
{
    cReferenceCheck check;

    // The two status tables follow different rules: base stats may come from an ancestor, but the
    // per-level row must exist for the job itself and for each ancestor.
    for (const auto& [job, ancestors] : status.GetJobTreeMap())
    {
        check.Expect(HasStatusBase(status, job), "job %u of PlayerJobTree.txt has no statusbase.txt row", job);
        check.Expect(status.GetStatusMultipl(job) != nullptr, "job %u has no statusmultipl.txt row", job);
        for (uint32_t ancestor : ancestors)
            check.Expect(status.GetStatusMultipl(ancestor) != nullptr, "job %u has no statusmultipl.txt row",
                         ancestor);
    }

    for (const auto& [idx, monster] : monsters.GetMonsterScriptMap())
    {
        check.Expect(skills.GetMonsterSkill(idx) != nullptr, "monster %u has no attack in SkillList_Mon.txt", idx);
        // Not a reference but a range check, counted the same way: a scale of zero or less fails.
        check.Expect(monster.mScale > 0.0f, "monster %u has the scale %g", idx, monster.mScale);
    }
    for (const auto& [key, skill] : skills.GetSkillMap())
        check.Expect(monsters.GetMonsterScript(skill.mMonsterIdx) != nullptr,
                     "SkillList_Mon.txt names monster %u that MonsterList.txt lacks", skill.mMonsterIdx);
    // The getter gives null when zone 0 has no entries loaded, and the block then adds nothing to
    // the count.
    if (const cMonsterTable::RegenInfoMap* entries = monsters.GetRegenInfoMap(0))
    {
        for (const auto& [key, entry] : *entries)
        {
            check.Expect(monsters.GetMonsterScript(entry.mMonsterIdx) != nullptr,
                         "regeneration entry %u names monster %u that MonsterList.txt lacks", key, entry.mMonsterIdx);
            // Pattern 0 means that the entry has no movement pattern, so it passes without a
            // lookup.
            check.Expect(entry.mPatternIdx == 0 || monsters.GetMonsterPattern(0, entry.mPatternIdx),
                         "regeneration entry %u names movement pattern %u that map %u lacks", key, entry.mPatternIdx,
                         entry.mMapNumber);
        }
    }
    if (const cMonsterTable::RegenGroupMap* groups = monsters.GetRegenGroupMap(0))
    {
        for (const auto& [key, group] : *groups)
        {
            // Links are looked up in the same map that is being walked, so a group may link to one
            // that comes later in it.
            for (uint32_t linked : group.mLinkedGroups)
                check.Expect(groups->count(linked) != 0, "regeneration group %u links group %u that does not exist",
                             key, linked);
        }
    }
    for (const auto& [summonIdx, summon] : monsters.GetSummonMonsterMap())
    {
        for (const sSummonChoice& choice : summon.mChoices)
            check.Expect(monsters.GetMonsterScript(choice.mMonsterIdx) != nullptr,
                         "summon %u names monster %u that MonsterList.txt lacks", summonIdx, choice.mMonsterIdx);
    }

    for (const auto& [idx, skill] : skills.GetPlayerSkillMap())
    {
        // A skill without steps is reported here; the loop below then simply does not run for it.
        check.Expect(skill.mStepCount > 0, "player skill %u has no steps in SkillList_Sub.txt", idx);
        for (uint8_t step = 0; step < skill.mStepCount; ++step)
        {
            const uint32_t influence = skill.mSteps[step].mInfluenceIdx;
            // A rush's step names its follow-up skill there.
            const uint32_t followUp = skills.GetSubSkill(idx, step);
            // The order of the cases matters: a follow-up skill is tested first, then portals are
            // left out, and only what remains is read as an influence id, where 0 means none.
            if (followUp != 0)
                check.Expect(skills.GetPlayerSkill(followUp) != nullptr,
                             "rush %u step %u names follow-up skill %u that SkillList_PC.txt lacks", idx, step,
                             followUp);
            // A portal's names its destination, which the content tables check.
            else if (SkillType(skill) != SKILL_TYPE_PORTAL)
                check.Expect(influence == 0 || skills.GetInfluenceInfo(influence),
                             "skill %u step %u names influence %u that SkillList_Effect.txt lacks", idx, step,
                             influence);
        }
        // A skill without a class list is accepted. Where there is a list, each job must have base
        // stats, and those of an ancestor count too.
        if (const std::vector<uint32_t>* jobs = skills.GetSkillClassList(idx))
        {
            for (uint32_t job : *jobs)
                check.Expect(HasStatusBase(status, job), "SkillList_Class.txt gives skill %u to job %u without stats",
                             idx, job);
        }
    }
    for (const auto& [treeIdx, tree] : skills.GetSkillTreeMap())
    {
        // Element 0 of a position is the skill id; the rest of the position is not checked.
        for (const auto& position : tree.mPositions)
            check.Expect(skills.GetPlayerSkill(position[0]) != nullptr,
                         "skill tree %u places skill %u that SkillList_PC.txt lacks", treeIdx, position[0]);
    }
    return check.Finish();
}
