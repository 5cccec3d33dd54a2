#pragma once
// The numbers behind characters' statuses and combat results: base and per-level stats per job, extended
// status values and multipliers, the damage-formula constants and the job tree.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.
// One row of statusbase.txt (whole numbers 0 to 255) or statusmultipl.txt (per-level increases).
struct StatusRecord
{
    uint32_t mJob;
    float mValue[5];
};

class cStatusTable : public cScriptError, public tSingleInstance<cStatusTable>
{
public:
    using JobTreeMap = std::unordered_map<uint32_t, std::vector<uint32_t>>;

    // The first instance becomes the global one (STATUSTABLE) until it is destroyed.
    cStatusTable();
    ~cStatusTable();
    cStatusTable(const cStatusTable&) = delete;
    cStatusTable& operator=(const cStatusTable&) = delete;

    // Loads the six status files in order; false at the first that fails.
    bool LoadAll();
    void Clear();

    const StatusRecord* GetStatusBase(uint32_t job) const;
    const StatusRecord* GetStatusMultipl(uint32_t job) const;
    // The value filed for (stat, job), else the nearest ancestor's set value; 0.0 for an unknown stat.
    float GetStatusExtBase(uint32_t stat, uint32_t job) const;
    float FindInheritedExtBase(uint32_t stat, uint32_t job) const;
    // 0.0 for an unknown key or an index outside 0 to 5.
    float GetStatusExtMultipl(uint32_t key, int32_t index) const;
    float GetDamageCalc(uint32_t id) const;
    // Ancestors of the job, root first and parent last (the job itself not included); null for a root or an
    // unknown job.
    const std::vector<uint32_t>* GetJobTree(uint32_t job) const;
    uint32_t GetJobTreeCount(uint32_t job) const;
    const JobTreeMap& GetJobTreeMap() const { return mJobTree; }

    size_t GetStatusBaseCount() const { return mStatusBase ? mStatusBase->size() : 0; }
    size_t GetStatusMultiplCount() const { return mStatusMultipl ? mStatusMultipl->size() : 0; }
    size_t GetStatusExtBaseCount() const;
    size_t GetStatusExtMultiplCount() const { return mStatusExtMultipl ? mStatusExtMultipl->size() : 0; }
    size_t GetDamageCalcCount() const { return mDamageCalc.size(); }

    bool LoadStatusBase(const char* path);
    bool LoadStatusMultipl(const char* path);
    bool LoadStatusExtBase(const char* path);
    bool LoadStatusExtMultipl(const char* path);
    bool LoadDamageCalc(const char* path);
    bool LoadJobTree(const char* path);

private:
    using StatusMap = std::unordered_map<uint32_t, StatusRecord>;
    using ExtBaseMap = std::unordered_map<uint32_t, std::unordered_map<uint32_t, float>>;
    using ExtMultiplMap = std::unordered_map<uint32_t, std::array<float, 6>>;

    bool ReadStatusRows(cTableReader& reader, StatusMap& map, bool wholeNumbers);
    bool ReadExtBase(cTableReader& reader);
    bool ReadExtMultipl(cTableReader& reader);
    bool ReadDamageCalc(cTableReader& reader);
    // `visited` holds the jobs whose ancestors are being walked, so contradicting rows that make a job its own
    // ancestor end the walk instead of looping.
    float ExtBaseOf(uint32_t stat, uint32_t job, std::vector<uint32_t>& visited) const;
    float InheritedExtBase(uint32_t stat, uint32_t job, std::vector<uint32_t>& visited) const;

    std::unique_ptr<StatusMap> mStatusBase;
    std::unique_ptr<StatusMap> mStatusMultipl;
    std::unique_ptr<ExtBaseMap> mStatusExtBase;
    std::unique_ptr<ExtMultiplMap> mStatusExtMultipl;
    std::unordered_map<uint16_t, float> mDamageCalc;
    JobTreeMap mJobTree;
};

#define STATUSTABLE cStatusTable::GetInstance()
