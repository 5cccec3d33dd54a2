/*
 * Reads the job status, extended status and damage-constant files into hash maps and answers
 * lookups by job, stat, key or constant id. A Load method hands its path and a Read callback to
 * LoadRows; the callback takes tokens until the table ends and refuses the load at a row it cannot
 * accept. Lookups belong after loading: a table that is absent gives null or 0.0 rather than an
 * error. Extended base values also depend on the job tree, since a job without a row of its own
 * takes its value from an ancestor.
 */
#include "GameSrv/data/StatusTable.h"

#include <algorithm>

#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"

namespace
{
// The defence formulas divide by these constants, so a table without them (or with 0) cannot be used.
constexpr uint16_t kDefenceDivisors[] = {401, 431};

// Integer part under the 0.999 rule is not 0.
bool IsSet(float value)
{
    return FloatToInt(value) != 0;
}
} // namespace

cStatusTable::cStatusTable()
{
    RegisterInstance();
}

cStatusTable::~cStatusTable()
{
    Clear();
}

bool cStatusTable::LoadAll()
{
    ClearLoadError();
    // Fresh maps replace the old ones before a file is read, so rows of an earlier load do not
    // count as repeats in these four tables. Record pointers taken from the old maps dangle from
    // here on.
    mStatusBase = std::make_unique<StatusMap>();
    mStatusMultipl = std::make_unique<StatusMap>();
    mStatusExtBase = std::make_unique<ExtBaseMap>();
    mStatusExtMultipl = std::make_unique<ExtMultiplMap>();
    // The && chain stops at the first file that fails: tables before it stay filled, and the files
    // after it are not read.
    return LoadStatusBase("./Script/Resource/statusbase.txt") &&
           LoadStatusMultipl("./Script/Resource/statusmultipl.txt") &&
           LoadStatusExtBase("./Script/Resource/statusextbase.txt") &&
           LoadStatusExtMultipl("./Script/Resource/statusextmultipl.txt") &&
           LoadDamageCalc("./Script/Resource/DamageCalc.txt") && LoadJobTree("./Script/Resource/PlayerJobTree.txt");
}

void cStatusTable::Clear()
{
    mJobTree.clear();
    mStatusBase.reset();
    mStatusMultipl.reset();
    mStatusExtBase.reset();
    mStatusExtMultipl.reset();
}

bool cStatusTable::LoadStatusBase(const char* path)
{
    // Created on demand so that this file can be loaded without LoadAll. An existing map is kept,
    // and a job it already holds then counts as repeated.
    if (!mStatusBase)
        mStatusBase = std::make_unique<StatusMap>();
    return LoadRows(path, [this](cTableReader& reader) { return ReadStatusRows(reader, *mStatusBase, true); });
}

bool cStatusTable::LoadStatusMultipl(const char* path)
{
    if (!mStatusMultipl)
        mStatusMultipl = std::make_unique<StatusMap>();
    return LoadRows(path, [this](cTableReader& reader) { return ReadStatusRows(reader, *mStatusMultipl, false); });
}

bool cStatusTable::LoadStatusExtBase(const char* path)
{
    if (!mStatusExtBase)
        mStatusExtBase = std::make_unique<ExtBaseMap>();
    return LoadRows(path, [this](cTableReader& reader) { return ReadExtBase(reader); });
}

bool cStatusTable::LoadStatusExtMultipl(const char* path)
{
    if (!mStatusExtMultipl)
        mStatusExtMultipl = std::make_unique<ExtMultiplMap>();
    return LoadRows(path, [this](cTableReader& reader) { return ReadExtMultipl(reader); });
}

bool cStatusTable::LoadDamageCalc(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadDamageCalc(reader); });
}

bool cStatusTable::ReadStatusRows(cTableReader& reader, StatusMap& map, bool wholeNumbers)
{
    while (!reader.AtEnd())
    {
        StatusRecord record{};
        if (!reader.Int(record.mJob))
            return false;
        for (float& value : record.mValue)
        {
            if (wholeNumbers)
            {
                // Read through a u8, so the column wraps at 256: 300 is stored as 44.0.
                uint8_t whole = 0;
                if (!reader.Int(whole))
                    return false;
                value = whole;
            }
            else if (!reader.Real(value))
                return false;
        }
        if (!map.emplace(record.mJob, record).second)
            return reader.Fail("job %u repeated", record.mJob);
    }
    return true;
}

bool cStatusTable::ReadExtBase(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t stat = 0;
        uint32_t job = 0;
        float value = 0.0f;
        if (!reader.Int(stat) || !reader.Int(job) || !reader.Real(value))
            return false;
        // The first row of a stat creates its inner map. A repeat means the same stat and job
        // together; one job may appear under many stats.
        if (!(*mStatusExtBase)[stat].emplace(job, value).second)
            return reader.Fail("stat %u of job %u repeated", stat, job);
    }
    return true;
}

bool cStatusTable::ReadExtMultipl(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t key = 0;
        int32_t index = 0;
        float value = 0.0f;
        if (!reader.Int(key) || !reader.Int(index) || !reader.Real(value))
            return false;
        // Tested before the key is added, so a bad index leaves no empty entry behind.
        if (index < 0 || index > 5)
            return reader.Fail("index %d of key %u outside 0 to 5", index, key);
        auto [it, added] = mStatusExtMultipl->try_emplace(key);
        if (added)
            it->second.fill(0.0f);
        // A later row for the same key and index overwrites the earlier one instead of failing. If
        // key 7 has the single row "7 2 1.5", slot 2 holds 1.5 and the other five read 0.0.
        it->second[static_cast<size_t>(index)] = value;
    }
    return true;
}

bool cStatusTable::ReadDamageCalc(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint16_t id = 0;
        float value = 0.0f;
        if (!reader.Int(id) || !reader.Real(value))
            return false;
        if (!mDamageCalc.emplace(id, value).second)
            return reader.Fail("constant %u repeated", id);
    }
    // Checked after the last row because the constants may come in any order. GetDamageCalc gives
    // 0.0 for a missing id, so one comparison covers both cases, and an empty file fails at 401.
    for (uint16_t id : kDefenceDivisors)
    {
        if (GetDamageCalc(id) == 0.0f)
            return reader.Fail("constant %u is missing or 0 (the defence formulas divide by it)", id);
    }
    return true;
}

const StatusRecord* cStatusTable::GetStatusBase(uint32_t job) const
{
    return mStatusBase ? FindRecord(*mStatusBase, job) : nullptr;
}

const StatusRecord* cStatusTable::GetStatusMultipl(uint32_t job) const
{
    return mStatusMultipl ? FindRecord(*mStatusMultipl, job) : nullptr;
}

size_t cStatusTable::GetStatusExtBaseCount() const
{
    // Counts (stat, job) pairs, not stats: one stat with 3 jobs and another with 1 give 4.
    size_t count = 0;
    if (mStatusExtBase)
    {
        for (const auto& [stat, jobs] : *mStatusExtBase)
            count += jobs.size();
    }
    return count;
}

float cStatusTable::GetStatusExtBase(uint32_t stat, uint32_t job) const
{
    std::vector<uint32_t> visited;
    return ExtBaseOf(stat, job, visited);
}

// Skips the job's own row and starts at its ancestors, which shows what the job would get without
// that row.
float cStatusTable::FindInheritedExtBase(uint32_t stat, uint32_t job) const
{
    std::vector<uint32_t> visited;
    return InheritedExtBase(stat, job, visited);
}

float cStatusTable::ExtBaseOf(uint32_t stat, uint32_t job, std::vector<uint32_t>& visited) const
{
    if (!mStatusExtBase)
        return 0.0f;
    const auto* jobs = FindRecord(*mStatusExtBase, stat);
    if (!jobs)
        return 0.0f;
    // A row filed for the asked job wins even when its value is 0.0; ancestors are consulted when
    // there is no row.
    const float* value = FindRecord(*jobs, job);
    return value ? *value : InheritedExtBase(stat, job, visited);
}

// Walks from the parent towards the root and calls back into ExtBaseOf for each ancestor, which
// may in turn walk that one's ancestors. With ancestors {1, 2, 3} for job 4 and {1, 2} for job 3,
// and rows of 20 for job 1 and 0 for job 2, job 3 has no row, job 2 is passed over as unset, and
// job 1 gives 20.
float cStatusTable::InheritedExtBase(uint32_t stat, uint32_t job, std::vector<uint32_t>& visited) const
{
    if (std::find(visited.begin(), visited.end(), job) != visited.end())
        return 0.0f;
    const std::vector<uint32_t>* ancestors = GetJobTree(job);
    if (!ancestors)
        return 0.0f;
    // Entered before the walk and not removed after it, so a job reached again through another
    // branch ends at once with 0.0.
    visited.push_back(job);
    for (auto it = ancestors->rbegin(); it != ancestors->rend(); ++it)
    {
        const float value = ExtBaseOf(stat, *it, visited);
        if (IsSet(value))
            return value;
    }
    return 0.0f;
}

float cStatusTable::GetStatusExtMultipl(uint32_t key, int32_t index) const
{
    if (!mStatusExtMultipl || index < 0 || index > 5)
        return 0.0f;
    const auto* values = FindRecord(*mStatusExtMultipl, key);
    return values ? (*values)[static_cast<size_t>(index)] : 0.0f;
}

float cStatusTable::GetDamageCalc(uint32_t id) const
{
    // Without this test the cast below would wrap: 65937 would become 401 and return another
    // constant's value.
    if (id > 0xFFFF)
        return 0.0f;
    const float* value = FindRecord(mDamageCalc, static_cast<uint16_t>(id));
    return value ? *value : 0.0f;
}

const std::vector<uint32_t>* cStatusTable::GetJobTree(uint32_t job) const
{
    return FindRecord(mJobTree, job);
}

uint32_t cStatusTable::GetJobTreeCount(uint32_t job) const
{
    const std::vector<uint32_t>* ancestors = GetJobTree(job);
    return ancestors ? static_cast<uint32_t>(ancestors->size()) : 0;
}
