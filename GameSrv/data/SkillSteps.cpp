// The step file (SkillList_Sub.txt) and the influence file (SkillList_Effect.txt) of cSkillScript.
#include <cstring>
#include <unordered_set>

#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/TableReader.h"

namespace
{
// A step with this status code needs the skill's value C.
constexpr uint16_t kCodeNeedingValueC = 582;
// Kind A of a special skill whose steps name an influence each, with its kinds B.
constexpr uint32_t kSpecialKindA = 8;

// Both ends are included, so 605 and 608 themselves are guarded. ReadSkillListEffect uses this for
// codes J and L, whose values K and M may not be negative while flag F is 0.
bool IsGuardedCode(uint16_t code)
{
    return code >= 605 && code <= 608;
}

// Fills columns 3 to 31 of a row; the caller has already taken the skill index and step index as
// columns 1 and 2. The operand order below is the column order, so swapping two operands swaps
// their values without an error, and the chain stops at the first column that fails to read.
bool ReadStep(cTableReader& reader, sSkillStep& s)
{
    // Starts at 0 because the conversion to float below runs even when the chain stopped before
    // reaching column 17.
    uint32_t value17 = 0;
    const bool read =
        reader.Int(s.mValue3) && reader.Int(s.mValue4) && reader.Int(s.mValue5) && reader.Int(s.mValue6) &&
        reader.Int(s.mValue7) && reader.Int(s.mValue8) && reader.Int(s.mValue9) && reader.Int(s.mValue10) &&
        reader.Int(s.mValue11) && reader.Int(s.mValue12) && reader.Int(s.mValue13) && reader.Int(s.mValue14) &&
        reader.Int(s.mValue15) && reader.Int(s.mValue16) && reader.Int(value17) && reader.Int(s.mValue18) &&
        reader.Int(s.mValue19) && reader.Int(s.mValue20) && reader.Int(s.mValue21) && reader.Int(s.mValue22) &&
        reader.Int(s.mValue23) && reader.Int(s.mValue24) && reader.Int(s.mValue25) && reader.Int(s.mCodeD) &&
        reader.Int(s.mValueD) && reader.Int(s.mCodeE) && reader.Int(s.mValueE) && reader.Int(s.mInfluenceIdx) &&
        reader.Int(s.mValue31);
    // The column is read as an integer and kept as a float, which is exact up to 16777216;
    // 16777217 would be rounded.
    s.mValue17 = static_cast<float>(value17);
    return read;
}
} // namespace

bool cSkillScript::LoadSkillListSub(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadSkillListSub(reader); });
}

// The player skills must already be loaded, since each row is checked against its skill. On
// failure, the skills attached before the bad row keep their steps.
bool cSkillScript::ReadSkillListSub(cTableReader& reader)
{
    // Rows of one skill follow each other; they are attached when the skill index changes or the text ends.
    std::vector<sSkillStep> steps;
    uint32_t current = 0;
    while (!reader.AtEnd())
    {
        uint32_t skillIdx = 0;
        uint8_t stepIdx = 0;
        sSkillStep step{};
        if (!reader.Int(skillIdx) || !reader.Int(stepIdx) || !ReadStep(reader, step))
            return false;
        // An empty buffer means the first row, when current does not yet name a skill. With rows
        // (7,0), (7,1), (9,0), the third row attaches two steps to skill 7 and empties the buffer,
        // so that step 0 of skill 9 again matches position 0.
        if (!steps.empty() && skillIdx != current)
        {
            if (!AttachSteps(reader, current, steps))
                return false;
            steps.clear();
        }
        current = skillIdx;

        if (IsExclusivePair(step.mCodeD, step.mCodeE))
            return reader.Fail("skill %u step %u: codes 405 and 406 together", skillIdx, stepIdx);
        auto skill = mPlayerSkills.find(skillIdx);
        if (skill == mPlayerSkills.end())
            return reader.Fail("skill %u step %u: no such player skill", skillIdx, stepIdx);
        if ((step.mCodeD == kCodeNeedingValueC || step.mCodeE == kCodeNeedingValueC) && skill->second.mValueC == 0)
            return reader.Fail("skill %u step %u: code %u needs value C of the skill", skillIdx, stepIdx,
                               kCodeNeedingValueC);
        // A step's row must stand at its own position, or step i would read another step's values.
        if (stepIdx != steps.size())
            return reader.Fail("skill %u: step %u stands at position %zu", skillIdx, stepIdx, steps.size());
        // The count ends up in the 8-bit mStepCount, so kMaxSteps must not exceed 255: 256 steps
        // would be stored as 0.
        if (steps.size() >= kMaxSteps)
            return reader.Fail("skill %u: more than %u steps", skillIdx, kMaxSteps);
        // Keeps the influence index of each step under the skill for kind A 8 with kind B 6 or 7.
        // The position check above has already ruled out a repeated step index within this run of
        // rows.
        if (skill->second.mKindA == kSpecialKindA && (skill->second.mKindB == 6 || skill->second.mKindB == 7))
            mSubSkills[skillIdx].try_emplace(stepIdx, step.mInfluenceIdx);
        steps.push_back(step);
    }
    // The last skill has no following row to trigger its attachment, so it is attached here. A
    // text without rows succeeds and attaches nothing.
    return steps.empty() || AttachSteps(reader, current, steps);
}

// Gives the skill its own array of exactly steps.size() entries and leaves the buffer untouched
// for the caller to clear. Both callers pass at least one step.
bool cSkillScript::AttachSteps(cTableReader& reader, uint32_t skillIdx, std::vector<sSkillStep>& steps)
{
    auto skill = mPlayerSkills.find(skillIdx);
    if (skill == mPlayerSkills.end())
        return reader.Fail("skill %u: no such player skill", skillIdx);
    // A second run of rows for one skill would replace the steps of the first.
    if (skill->second.mSteps)
        return reader.Fail("skill %u: steps split over the file", skillIdx);
    skill->second.mSteps = std::make_unique<sSkillStep[]>(steps.size());
    // The byte copy requires sSkillStep to stay trivially copyable; a std::string or an owning
    // pointer added to it would need std::copy instead.
    std::memcpy(skill->second.mSteps.get(), steps.data(), steps.size() * sizeof(sSkillStep));
    skill->second.mStepCount = static_cast<uint8_t>(steps.size());
    return true;
}

bool cSkillScript::LoadSkillListEffect(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) {
        // The kind checks wait until the rows are read, because an influence can clash with one
        // further down. They also need the steps from LoadSkillListSub: run earlier, they would
        // find no step that names an influence.
        return ReadSkillListEffect(reader) && CheckInfluenceKinds(reader);
    });
}

bool cSkillScript::ReadSkillListEffect(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        sInfluenceInfo s{};
        if (!reader.Int(s.mInfluenceIdx) || !reader.Token(s.mName) || !reader.Int(s.mValue3) ||
            !reader.Int(s.mValue4) || !reader.Int(s.mValue5) || !reader.Int(s.mKind) || !reader.Int(s.mFlagF) ||
            !reader.Int(s.mValue8) || !reader.Int(s.mValue9) || !reader.Int(s.mValue10) || !reader.Int(s.mValue11) ||
            !reader.Int(s.mValueG) || !reader.Int(s.mGroup) || !reader.Int(s.mValue14) || !reader.Int(s.mFlagH) ||
            !reader.Int(s.mValueI) || !reader.Int(s.mValue17) || !reader.Int(s.mCodeJ) || !reader.Int(s.mValue19) ||
            !reader.Int(s.mValueK) || !reader.Int(s.mCodeL) || !reader.Int(s.mValue22) || !reader.Int(s.mValueM) ||
            !reader.Int(s.mCodeN) || !reader.Int(s.mValue25))
            return false;
        // The index is copied now because s is moved into the map below, while the messages and
        // kind lists still need it.
        const uint32_t id = s.mInfluenceIdx;
        if (s.mFlagH == 0 && s.mValueI < -1)
            return reader.Fail("influence %u: value I %d below -1", id, s.mValueI);
        if (s.mFlagH != 0 && s.mValueI == -1)
            return reader.Fail("influence %u: value I -1 with flag H set", id);
        // With flag F 0, code J 606 and value K -5 the row is refused; with flag F 1 the same row
        // passes this check.
        if (s.mFlagF == 0 && ((IsGuardedCode(s.mCodeJ) && s.mValueK < 0) || (IsGuardedCode(s.mCodeL) && s.mValueM < 0)))
            return reader.Fail("influence %u: negative value for codes 605 to 608", id);
        if (s.mValueG == 0 && s.mGroup == 0 && s.mValueI != 0)
            return reader.Fail("influence %u: value I %d without value G or group", id, s.mValueI);
        const uint8_t kind = s.mKind;
        // emplace does not overwrite, so a repeated index keeps the first record and fails the
        // load.
        if (!mInfluences.emplace(id, std::move(s)).second)
            return reader.Fail("influence %u repeated", id);
        // The lists hold indices, not pointers; CheckInfluenceKinds looks the records up again.
        // They are filled after the emplace, so each listed index has a record.
        if (kind == 12)
            mKind12.push_back(id);
        else if (kind == 14)
            mKind14.push_back(id);
        else if (kind == 13)
            mKind13.push_back(id);
    }
    return true;
}

bool cSkillScript::CheckInfluenceKinds(cTableReader& reader) const
{
    std::unordered_set<uint32_t> stepInfluences;
    for (const auto& [skillIdx, skill] : mPlayerSkills)
    {
        // The 8-bit counter can pass the largest possible count, 255, without wrapping, since the
        // loop ends when i equals mStepCount.
        for (uint8_t i = 0; i < skill.mStepCount; ++i)
            stepInfluences.insert(skill.mSteps[i].mInfluenceIdx);
    }
    // Two influences of one group would replace each other; kind 13 belongs to both the 12 and the 14 family.
    auto groupTaken = [this](const sInfluenceInfo& influence, const std::vector<uint32_t>& family) {
        for (uint32_t other : family)
        {
            // The influence may itself be in the family list, so it is skipped by index. Group 0
            // is compared like the others: two kind 12 influences with group 0 count as sharing
            // it.
            if (other != influence.mInfluenceIdx && mInfluences.at(other).mGroup == influence.mGroup)
                return true;
        }
        return false;
    };
    for (const std::vector<uint32_t>* list : {&mKind12, &mKind14, &mKind13})
    {
        for (uint32_t id : *list)
        {
            const sInfluenceInfo& influence = mInfluences.at(id);
            if (stepInfluences.count(id))
                return reader.Fail("influence %u of kind %u is named by a skill step", id, influence.mKind);
            // Kind 13 is tested against both lists. A kind 12 and a kind 13 influence of group 5
            // are caught on the turn of the kind 13 one, which is why that list is walked too.
            const bool family12 = influence.mKind == 12 || influence.mKind == 13;
            const bool family14 = influence.mKind == 14 || influence.mKind == 13;
            if ((family12 && groupTaken(influence, mKind12)) || (family14 && groupTaken(influence, mKind14)))
                return reader.Fail("influence %u of kind %u shares group %u", id, influence.mKind, influence.mGroup);
        }
    }
    return true;
}
