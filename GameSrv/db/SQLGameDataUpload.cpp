// The table uploads of the data managers' rows: each opens its own connection, empties its table and inserts one
// call per row; the first call that does not succeed exactly (or answers a result other than 0) ends it.
#include <vector>

#include "GameSrv/db/GameUploadData.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/UploadCall.h"

using namespace maintenance;

namespace
{
// Classes run from 0 to 9; UploadDefaultSkill asks the skill script for a list under each of these
// numbers.
constexpr uint8_t kJobClasses = 10;

RowValue I8(int64_t value)
{
    return Int(eRowColumn::I8, value);
}
RowValue I16(int64_t value)
{
    return Int(eRowColumn::I16, value);
}
RowValue I32(int64_t value)
{
    return Int(eRowColumn::I32, value);
}
RowValue U32(int64_t value)
{
    return Int(eRowColumn::U32, value);
}

// The skill slots (0, 1, 2) that a slot type opens, one bit each.
uint8_t SlotsOf(uint8_t slotType)
{
    // Bit n stands for slot n. Type 0 opens all three slots, types 1 to 3 one slot each, and types
    // 4 to 6 a pair: type 5 gives 0b101, slots 0 and 2. A type of 7 or more opens none, so its
    // skill yields no rows and still counts as success.
    static constexpr uint8_t kSlots[] = {0b111, 0b001, 0b010, 0b100, 0b011, 0b101, 0b110};
    return slotType < sizeof(kSlots) ? kSlots[slotType] : 0;
}

// The default-skill rows of one skill of a job class; false when a call fails or the skill's records are missing.
bool InsertDefaultSkill(Link& link, const cSkillScript& skills, uint8_t jobClass, uint32_t skillIdx)
{
    const sPlayerSkill* skill = skills.GetPlayerSkill(skillIdx);
    if (!skill)
        return false;
    // A skill without steps has no rows to give and is no failure. This test comes before the one
    // on mSteps, so a null step array fails the upload only when steps were announced.
    if (skill->mStepCount == 0)
        return true;
    if (!skill->mSteps)
        return false;
    // The first step's mValue5 is the key of the job list; reading element 0 relies on the two
    // tests above.
    const std::vector<uint32_t>* classJobs = skills.GetSkillClassList(skill->mSteps[0].mValue5);
    // Without a list, or with an empty one, a single job 0 takes its place, so the skill still
    // gets one row for each open slot.
    std::vector<uint32_t> jobs = classJobs && !classJobs->empty() ? *classJobs : std::vector<uint32_t>{0};
    const uint8_t slots = SlotsOf(skill->mSlotType);
    for (uint32_t job : jobs)
    {
        for (uint8_t slot = 0; slot < 3; ++slot)
        {
            // One call for each pair of job and open slot: two jobs with slots 0b101 make four
            // calls. The fifth placeholder has no value in the list; it is the result that the
            // final true asks for.
            if ((slots & (1u << slot)) &&
                !CallExactly(link, "{call GP_DEFAULT_SKILL_INSERT(?, ?, ?, ?, ?)}",
                             {U32(jobClass), U32(skillIdx), Int(eRowColumn::U8, slot), U32(job)}, true))
                return false;
        }
    }
    return true;
}
} // namespace

bool cSQLGame::UploadSkillListPC(const char* dataSource, const char* user, const char* password)
{
    // The pointer stays null both before LoadData and when this manager failed to load. It is
    // tested ahead of OpenAndEmpty, so the existing rows survive in either case.
    const cSkillScript* skills = mData ? mData->skillScript.get() : nullptr;
    Link link;
    if (!skills || !OpenAndEmpty(link, {"TB_SKILLLIST_PC"}, dataSource, user, password))
        return false;
    for (const auto& [skillIdx, skill] : skills->GetPlayerSkillMap())
    {
        // Values go to the placeholders by position, so this order is the procedure's parameter
        // order. There are sixteen values for seventeen placeholders, the last being the result.
        // The flag is sent as exactly 1 or 0.
        const RowValues row{I32(skill.mSkillIdx), I32(skill.mValue2),    I32(skill.mValue3),  I8(skill.mSlotType),
                            I8(skill.mValue7),    I8(skill.mValue8),     I32(skill.mValue9),  I32(skill.mKindA),
                            I32(skill.mValue11),  I32(skill.mKindB),     I32(skill.mValueC),  I32(skill.mValue14),
                            I32(skill.mValue16),  I8(skill.mFlag ? 1 : 0), I32(skill.mValue18), I8(skill.mStepCount)};
        if (!CallExactly(link, "{call GP_SKILLLIST_PC_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )}", row,
                         true))
            return false;
    }
    return true;
}

bool cSQLGame::UploadDefaultSkill(const char* dataSource, const char* user, const char* password)
{
    const cSkillScript* skills = mData ? mData->skillScript.get() : nullptr;
    Link link;
    if (!skills || !OpenAndEmpty(link, {"TB_DEFAULT_SKILL"}, dataSource, user, password))
        return false;
    for (uint8_t jobClass = 0; jobClass < kJobClasses; ++jobClass)
    {
        const std::vector<uint32_t>* list = skills->GetDefaultSkillList(jobClass);
        // A class without a list is passed over, whereas a listed skill that the script does not
        // know ends the upload with false.
        if (!list)
            continue;
        for (uint32_t skillIdx : *list)
        {
            if (!InsertDefaultSkill(link, *skills, jobClass, skillIdx))
                return false;
        }
    }
    return true;
}

bool cSQLGame::UploadJobTree(const char* dataSource, const char* user, const char* password)
{
    const cStatusTable* status = mData ? mData->statusTable.get() : nullptr;
    Link link;
    if (!status || !OpenAndEmpty(link, {"TB_JOBTREE"}, dataSource, user, password))
        return false;
    // Each pair of job and ancestor becomes a row: a job 12 with ancestors 1 and 5 gives (12, 1)
    // and (12, 5). A job with no ancestors leaves no trace in the table.
    for (const auto& [job, ancestors] : status->GetJobTreeMap())
    {
        for (uint32_t ancestor : ancestors)
        {
            if (!CallExactly(link, "{call GP_JOBTREE_INSERT(?, ?, ?)}", {U32(job), U32(ancestor)}, true))
                return false;
        }
    }
    return true;
}

bool cSQLGame::UploadQuestDefine(const char* dataSource, const char* user, const char* password)
{
    const cQuestManager* quests = mData ? mData->questManager.get() : nullptr;
    Link link;
    if (!quests || !OpenAndEmpty(link, {"TB_QUEST_DEFINE"}, dataSource, user, password))
        return false;
    for (const auto& [questIdx, define] : quests->GetQuestMap())
    {
        // A null definition stops the upload after the table was emptied, with the quests before
        // it already sent.
        if (!define)
            return false;
        // Ten values for ten placeholders, hence the false below: this procedure has no result
        // parameter. The last value is derived, 1 for a quest whose trigger class is
        // QUEST_TRIGGER_EVENT and 0 for the rest, in addition to the class itself in the third
        // place.
        const RowValues row{I32(define->mQuestIdx),    I32(define->mTitle),       I8(define->mTriggerClass),
                            I16(define->mGroup),       I32(define->mGiveNpc),     I32(define->mTakeNpc),
                            I8(define->mRepeat),       I16(define->mSelectCount),
                            Int(eRowColumn::I64, static_cast<int64_t>(define->mGoal)),
                            I8(define->mTriggerClass == QUEST_TRIGGER_EVENT ? 1 : 0)};
        if (!CallExactly(link, "{call GP_QUEST_DEFINE_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}", row, false))
            return false;
    }
    return true;
}

bool cSQLGame::UploadItemDropLimit(const char* dataSource, const char* user, const char* password)
{
    const DropScript* drops = mData ? mData->dropScript.get() : nullptr;
    Link link;
    // The clear procedure stands in for the truncation.
    if (!drops || !link.Open(dataSource, user, password) ||
        !CallExactly(link, "{call GP_ITEM_DROPLIMIT_CLEAR( ? ) }", {}, true))
        return false;
    // Reached only once the clear procedure succeeded exactly and answered 0. Each row then has
    // seven values, the two factors as reals, and the eighth placeholder takes the result.
    for (const auto& [itemIdx, limit] : drops->GetDropLimitMap())
    {
        const RowValues row{I32(limit.mItemIdx), I32(limit.mPeriod), I32(limit.mDelayMin), I32(limit.mDelayMax),
                            I32(limit.mDelay),   Real(limit.mDayFactor), Real(limit.mNightFactor)};
        if (!CallExactly(link, "{call GP_ITEM_DROPLIMIT_INSERT(?, ?, ?, ?, ?, ?, ?, ?)}", row, true))
            return false;
    }
    return true;
}

bool cSQLGame::UploadGuildExp(const char* dataSource, const char* user, const char* password)
{
    const cGuildScript* guilds = mData ? mData->guildScript.get() : nullptr;
    Link link;
    if (!guilds || !OpenAndEmpty(link, {"TB_GUILD_EXP"}, dataSource, user, password))
        return false;
    for (const auto& step : guilds->GetLevelSteps())
    {
        // The null test must come first, because the argument list reads through step. The point
        // sum goes out as 64 bits while the level takes 32, and the call has no result parameter.
        if (!step || !CallExactly(link, "{call GP_GUILD_EXP_INSERT(?, ?)}",
                                  {I32(step->mLevel), Int(eRowColumn::I64, static_cast<int64_t>(step->mPointSum))},
                                  false))
            return false;
    }
    return true;
}
