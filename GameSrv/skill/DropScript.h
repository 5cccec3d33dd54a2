#pragma once
// The drop tables. Built so far: the per-item drop limits (item_droplimit.txt), which the table upload reads.
#include <cstdint>
#include <map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

inline constexpr const char* ITEM_DROPLIMIT_PATH = "./Script/resource/item_droplimit.txt";

// One row of item_droplimit.txt with the delay window computed from it.
struct DropLimit
{
    int32_t mItemIdx;
    int32_t mPeriod;     // milliseconds
    int32_t mDelayMin;   // period x fraction 1
    int32_t mDelayMax;   // period x fraction 2
    int32_t mDelay;      // drawn between the two when the file was loaded
    float mDayFactor;
    float mNightFactor;
};

class DropScript : public cScriptError, public tSingleInstance<DropScript>
{
public:
    using DropLimitMap = std::map<int32_t, DropLimit>;

    // The first instance becomes the global one; a second one logs "DropScript new error" and works unregistered.
    DropScript();
    ~DropScript();
    DropScript(const DropScript&) = delete;
    DropScript& operator=(const DropScript&) = delete;

    // Rows of six tokens: item, period, fraction 1, fraction 2, day factor, night factor. A repeated item, a cut
    // row or a window that does not fit 32 bits fails the load. The delay draws from the million random table.
    bool LoadItemDropLimit(const char* path = ITEM_DROPLIMIT_PATH);
    void Release();

    const DropLimit* GetDropLimit(int32_t itemIdx) const;
    const DropLimitMap& GetDropLimitMap() const { return mDropLimits; }

private:
    bool ReadItemDropLimit(cTableReader& reader);

    DropLimitMap mDropLimits;
};

#define DROPSCRIPT DropScript::GetInstance()
