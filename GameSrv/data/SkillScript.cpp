/*
 * Loads the skill tables into maps keyed by index and answers lookups on them. Each LoadX opens
 * its file through LoadRows and hands the rows to a reader method, which stops at the first bad or
 * repeated row. Load runs them in a fixed order, because the default skill lists are built from
 * steps attached to the player skills. Loading monster skills also writes the shortest reach into
 * the monster table's records. The lookups hand out pointers into the maps, which hold only until
 * the next Clear or Load.
 */
#include "GameSrv/data/SkillScript.h"

#include <algorithm>

#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/ScriptTrace.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"

namespace
{
// Monster skills are keyed monster index x 100 + slot, so a slot of 100 or more would name another monster's,
// and so would a monster index whose key does not fit 32 bits.
constexpr uint32_t kMonsterSkillSlots = 100;
// Gives 42949671: that index with slot 99 makes key 4294967199, which still fits, while index
// 42949672 with slot 99 would wrap.
constexpr uint32_t kMaxSkilledMonsterIdx = (UINT32_MAX - (kMonsterSkillSlots - 1)) / kMonsterSkillSlots;
// Slots below this are the monster's own attack list.
constexpr uint32_t kMonsterAttackSlots = 5;

// The accepted types are a closed list with gaps (4 or 13 is refused), so a new type must be added
// here before a row may use it.
bool IsMonsterSkillType(uint32_t type)
{
    switch (type)
    {
    case 1: case 2: case 3: case 11: case 12: case 21: case 22: case 23: case 31: case 32:
        return true;
    default:
        return false;
    }
}
} // namespace

// A failed registration is only traced; the object is still built and can load tables of its own.
cSkillScript::cSkillScript()
{
    if (!RegisterInstance())
        ScriptTrace("cSkillScript new error");
}

cSkillScript::~cSkillScript()
{
    Clear();
}

// A failure leaves the tables read so far in place until the next Clear or Load. The old error is
// emptied first, since the single loaders do not clear it and an empty error stands for success.
bool cSkillScript::Load()
{
    Clear();
    ClearLoadError();
    if (!LoadSkillListPC("./Script/resource/SkillList_PC.txt") ||
        !LoadSkillListMon("./Script/resource/SkillList_Mon.txt") ||
        !LoadSkillListSub("./Script/resource/SkillList_Sub.txt") ||
        !LoadSkillListEffect("./Script/resource/SkillList_Effect.txt") ||
        !LoadSkillListActive("./script/resource/skilllist_active.txt") ||
        !LoadSkillListClass("./Script/resource/SkillList_Class.txt"))
        return false;
    // Needs the steps of SkillList_Sub.txt, so it cannot move ahead of that load.
    BuildDefaultSkillLists();
    return LoadSkillTree("./Script/Resource/Path_SkillTree.txt") &&
           LoadSkillOverlap("./Script/resource/skilllist_overlap.txt");
}

void cSkillScript::Clear()
{
    mPlayerSkills.clear();
    // These lists point into mMonsterSkills, so the two must be emptied together.
    mMonsterSkillLists.clear();
    mMonsterSkills.clear();
    mSkillClasses.clear();
    mInfluences.clear();
    mActiveSkills.clear();
    mDefaultSkills.clear();
    mOverlaps.clear();
    mSkillTrees.clear();
    mSubSkills.clear();
    mKind12.clear();
    mKind14.clear();
    mKind13.clear();
}

// When the reader method answers false, LoadRows keeps the reader's error as the load error; the
// other loaders work the same way.
bool cSkillScript::LoadSkillListPC(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadSkillListPC(reader); });
}

bool cSkillScript::ReadSkillListPC(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        // Starts with no steps; a skill that gets none keeps a count of 0 and a null step array.
        sPlayerSkill s{};
        // The chain reads the columns from left to right and stops at the first that fails, so its
        // order must match the file's.
        if (!reader.Int(s.mSkillIdx) || !reader.Int(s.mValue2) || !reader.Int(s.mValue3) ||
            !reader.Int(s.mSlotType) || !reader.Int(s.mJobClass) || !reader.Int(s.mValue6) ||
            !reader.Int(s.mValue7) || !reader.Int(s.mValue8) || !reader.Int(s.mValue9) || !reader.Int(s.mKindA) ||
            !reader.Int(s.mValue11) || !reader.Int(s.mKindB) || !reader.Int(s.mValueC) || !reader.Int(s.mValue14) ||
            !reader.Int(s.mValue15) || !reader.Int(s.mValue16) || !reader.FlagNonZero(s.mFlag) ||
            !reader.Int(s.mValue18))
            return false;
        // Copied out because the row is moved into the map, while the index still serves as key
        // and in the message.
        const uint32_t skillIdx = s.mSkillIdx;
        if (!mPlayerSkills.emplace(skillIdx, std::move(s)).second)
            return reader.Fail("skill %u repeated", skillIdx);
    }
    return true;
}

bool cSkillScript::LoadSkillListMon(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadSkillListMon(reader); });
}

bool cSkillScript::ReadSkillListMon(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        sMonsterSkill s{};
        uint32_t range = 0;
        if (!reader.Int(s.mMonsterIdx) || !reader.Int(s.mSlot) || !reader.Token(s.mName) ||
            !reader.Int(s.mValue4) || !reader.Int(s.mValue5) || !reader.Int(s.mAttributeType) ||
            !reader.Int(s.mRangeType) || !reader.Int(s.mValue8) || !reader.Int(s.mValue9) ||
            !reader.Int(s.mValue10) || !reader.Int(s.mValue11) || !reader.Int(s.mValue12) ||
            !reader.Int(s.mValue13) || !reader.Int(range) || !reader.Int(s.mValue15) || !reader.Int(s.mValue16) ||
            !reader.Int(s.mValue17) || !reader.Int(s.mValue18) || !reader.Int(s.mValue19) ||
            !reader.Int(s.mValue20) || !reader.Int(s.mValue21) || !reader.Int(s.mValue22) ||
            !reader.Int(s.mSkillType) || !reader.Int(s.mValue24) || !reader.Int(s.mCodeD) ||
            !reader.Int(s.mValueD) || !reader.Int(s.mCodeE) || !reader.Int(s.mValueE) || !reader.Int(s.mValue29) ||
            !reader.Int(s.mValue30))
            return false;
        s.mRange = static_cast<float>(range);
        if (!IsMonsterSkillType(s.mSkillType))
            return reader.Fail("monster %u slot %u: skill type %u unknown", s.mMonsterIdx, s.mSlot, s.mSkillType);
        // Both codes are required, as 0 is refused too, and their upper limits differ: 442 is
        // accepted here but not as the second code.
        if (s.mCodeD < 401 || s.mCodeD > 442)
            return reader.Fail("monster %u slot %u: code %u outside 401 to 442", s.mMonsterIdx, s.mSlot, s.mCodeD);
        if (s.mCodeE < 401 || s.mCodeE > 441)
            return reader.Fail("monster %u slot %u: code %u outside 401 to 441", s.mMonsterIdx, s.mSlot, s.mCodeE);
        if (IsExclusivePair(s.mCodeD, s.mCodeE))
            return reader.Fail("monster %u slot %u: codes 405 and 406 together", s.mMonsterIdx, s.mSlot);
        // This check and the next must come before the key is computed, since they are what makes
        // each key belong to one monster and slot.
        if (s.mSlot >= kMonsterSkillSlots)
            return reader.Fail("monster %u: slot %u is %u or more", s.mMonsterIdx, s.mSlot, kMonsterSkillSlots);
        if (s.mMonsterIdx > kMaxSkilledMonsterIdx)
            return reader.Fail("monster %u: index above %u", s.mMonsterIdx, kMaxSkilledMonsterIdx);

        // Monster 12 slot 3 gives 1203; without the slot limit, monster 11 slot 103 would give the
        // same key.
        const uint32_t key = s.mMonsterIdx * kMonsterSkillSlots + s.mSlot;
        auto [it, added] = mMonsterSkills.emplace(key, std::move(s));
        // The message reads the stored record, because the new row may already be moved from; an
        // equal key means the same monster and slot.
        if (!added)
            return reader.Fail("monster %u slot %u repeated", it->second.mMonsterIdx, it->second.mSlot);
        // References to elements of an unordered_map survive rehashing, so the attack lists may
        // keep this address while more rows are added.
        const sMonsterSkill& skill = it->second;
        if (skill.mSlot < kMonsterAttackSlots)
            mMonsterSkillLists[skill.mMonsterIdx].push_back(&skill);

        // The monster keeps the reach of its shortest skill.
        if (cMonsterScript* monster = MONSTERTABLE ? MONSTERTABLE->GetMonsterScript(skill.mMonsterIdx) : nullptr)
        {
            // A reach that converts to 0 counts as not yet set, so the first row is taken whatever
            // its range: ranges 50, 30, 40 leave 50, 30, 30. Slots of 5 and more count as well.
            // The monster records must exist before this load, otherwise the step is skipped
            // without an error.
            if (FloatToInt(monster->mMinSkillRange) == 0 || skill.mRange < monster->mMinSkillRange)
            {
                monster->mMinSkillRange = skill.mRange;
                // The type always comes from the same row as the range, so the two must be written
                // together.
                monster->mMinSkillType = static_cast<uint8_t>(skill.mRangeType);
            }
        }
    }
    return true;
}

bool cSkillScript::LoadSkillListActive(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadSkillListActive(reader); });
}

bool cSkillScript::ReadSkillListActive(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        sActiveSkill s{};
        // Columns 7 and 8 go to their fields by name, so the swapped order in the struct does not
        // matter here.
        if (!reader.Int(s.mKey) || !reader.Int(s.mValue2) || !reader.Token(s.mName) || !reader.Int(s.mValue4) ||
            !reader.Int(s.mValue5) || !reader.Int(s.mValue6) || !reader.Int(s.mValue7) || !reader.Int(s.mValue8) ||
            !reader.Real(s.mValue9) || !reader.Int(s.mValue10))
            return false;
        const uint32_t key = s.mKey;
        if (!mActiveSkills.emplace(key, std::move(s)).second)
            return reader.Fail("active skill %u repeated", key);
    }
    return true;
}

bool cSkillScript::LoadSkillListClass(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadSkillListClass(reader); });
}

bool cSkillScript::ReadSkillListClass(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t skillIdx = 0;
        uint32_t jobs[3] = {};
        if (!reader.Int(skillIdx) || !reader.Int(jobs[0]) || !reader.Int(jobs[1]) || !reader.Int(jobs[2]))
            return false;
        std::vector<uint32_t> list;
        for (uint32_t job : jobs)
        {
            // A 0 marks an unused job column: 5, 0, 7 is kept as 5 and 7. A row of three zeros
            // still files an empty list, which no job matches.
            if (job != 0)
                list.push_back(job);
        }
        if (!mSkillClasses.emplace(skillIdx, std::move(list)).second)
            return reader.Fail("class row of skill %u repeated", skillIdx);
    }
    return true;
}

// Files a skill under its job class when its index is above 100 and its first step has 0 in column
// 4. The step count is tested before step 0 is touched. The order within a list follows the hash
// map, not the file, and a second call without Clear would add each skill again.
void cSkillScript::BuildDefaultSkillLists()
{
    for (const auto& [skillIdx, skill] : mPlayerSkills)
    {
        if (skillIdx > 100 && skill.mStepCount > 0 && skill.mSteps[0].mValue4 == 0)
            mDefaultSkills[skill.mJobClass].push_back(skillIdx);
    }
}

bool cSkillScript::LoadSkillOverlap(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadSkillOverlap(reader); });
}

bool cSkillScript::ReadSkillOverlap(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t a = 0;
        uint32_t b = 0;
        if (!reader.Int(a) || !reader.Int(b))
            return false;
        // The pair is filed in one direction: a row "200 305" makes IsOverlapSkill(200, 305) true
        // but not (305, 200). A repeated row is absorbed by the set instead of failing the load.
        mOverlaps[a].insert(b);
    }
    return true;
}

const sPlayerSkill* cSkillScript::GetPlayerSkill(uint32_t skillIdx) const
{
    return FindRecord(mPlayerSkills, skillIdx);
}

const sMonsterSkill* cSkillScript::GetSkill(uint32_t monsterIdx, uint32_t slot) const
{
    // The same limits as at load; without them, asking for monster 11 slot 103 would return the
    // skill of monster 12 slot 3.
    if (slot >= kMonsterSkillSlots || monsterIdx > kMaxSkilledMonsterIdx)
        return nullptr;
    return FindRecord(mMonsterSkills, monsterIdx * kMonsterSkillSlots + slot);
}

const cSkillScript::MonsterSkillList* cSkillScript::GetMonsterSkill(uint32_t monsterIdx) const
{
    return FindRecord(mMonsterSkillLists, monsterIdx);
}

const sInfluenceInfo* cSkillScript::GetInfluenceInfo(uint32_t influenceIdx) const
{
    return FindRecord(mInfluences, influenceIdx);
}

const sActiveSkill* cSkillScript::GetActiveSkill(uint32_t key) const
{
    return FindRecord(mActiveSkills, key);
}

const std::vector<uint32_t>* cSkillScript::GetSkillClassList(uint32_t skillIdx) const
{
    return FindRecord(mSkillClasses, skillIdx);
}

// A skill without a class row is refused for every job. The job itself is looked up first, then
// its ancestors; without a status table only the job itself counts.
bool cSkillScript::IsClassSkill(uint32_t skillIdx, uint32_t job) const
{
    const std::vector<uint32_t>* jobs = GetSkillClassList(skillIdx);
    if (!jobs)
        return false;
    auto holds = [jobs](uint32_t j) { return std::find(jobs->begin(), jobs->end(), j) != jobs->end(); };
    if (holds(job))
        return true;
    const std::vector<uint32_t>* ancestors = STATUSTABLE ? STATUSTABLE->GetJobTree(job) : nullptr;
    return ancestors && std::any_of(ancestors->begin(), ancestors->end(), holds);
}

bool cSkillScript::IsOverlapSkill(uint32_t a, uint32_t b) const
{
    const std::unordered_set<uint32_t>* set = FindRecord(mOverlaps, a);
    return set && set->count(b) != 0;
}

// A missing skill and a missing step both answer 0.
uint32_t cSkillScript::GetSubSkill(uint32_t skillIdx, uint32_t stepIdx) const
{
    const auto* steps = FindRecord(mSubSkills, skillIdx);
    const uint32_t* influence = steps ? FindRecord(*steps, stepIdx) : nullptr;
    return influence ? *influence : 0;
}

const std::vector<uint32_t>* cSkillScript::GetDefaultSkillList(uint8_t jobClass) const
{
    return FindRecord(mDefaultSkills, jobClass);
}

const sSkillTree* cSkillScript::GetSkillTree(uint32_t treeIdx) const
{
    return FindRecord(mSkillTrees, treeIdx);
}

const std::vector<uint32_t>& cSkillScript::GetInfluenceKindList(uint8_t kind) const
{
    // Static, so the reference returned for an unlisted kind stays valid after the call.
    static const std::vector<uint32_t> kNone;
    switch (kind)
    {
    case 12:
        return mKind12;
    case 14:
        return mKind14;
    case 13:
        return mKind13;
    default:
        return kNone;
    }
}

// Counts distinct ordered pairs, so a repeated row adds nothing and a pair listed both ways counts
// as two.
size_t cSkillScript::GetOverlapCount() const
{
    size_t count = 0;
    for (const auto& [skillIdx, set] : mOverlaps)
        count += set.size();
    return count;
}

size_t cSkillScript::GetStepCount() const
{
    size_t count = 0;
    for (const auto& [skillIdx, skill] : mPlayerSkills)
        count += skill.mStepCount;
    return count;
}
