/*
 * Loads the per-item drop limits and answers lookups by item. For each row the reader multiplies
 * the period by two fractions to get a delay window, draws a delay inside it and stores the result
 * under the item. Loading adds to the rows already held, so loading the same items again needs
 * Release first, or they count as repeated.
 */
#include "GameSrv/skill/DropScript.h"

#include <cmath>

#include "GameSrv/core/pools/RandomTable.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/ScriptTrace.h"

namespace
{
// The period taken as unsigned times the fraction in single precision, truncated toward zero; false when the
// product is not a 32-bit value.
bool DelayBound(int32_t period, float fraction, int32_t& bound)
{
    // A period of 3600000 with fraction 0.5 gives 1800000. The upper test excludes 2147483648
    // itself, since single precision cannot hold 2147483647 and converting a value out of range is
    // undefined.
    const float product = static_cast<float>(static_cast<uint32_t>(period)) * fraction;
    if (!std::isfinite(product) || product < -2147483648.0f || product >= 2147483648.0f)
        return false;
    bound = static_cast<int32_t>(product);
    return true;
}

// The minimum plus a draw of the million table modulo the window's width; the maximum for an empty window.
int32_t DrawDelay(int32_t low, int32_t high)
{
    // Taken in 64 bits because the difference of two 32-bit bounds may not fit 32. With bounds
    // 1000 and 4000, a draw of 250500 leaves 1500 and returns 2500; the upper bound itself is not
    // reached while the window is open.
    const int64_t width = static_cast<int64_t>(high) - low;
    if (width < 1)
        return high;
    cRandomTable* random = RANDOMTABLE;
    const uint32_t draw = static_cast<uint32_t>((random ? random->Next() : 0.0) * 1000000.0);
    return static_cast<int32_t>(low + static_cast<int64_t>(draw % static_cast<uint64_t>(width)));
}
} // namespace

DropScript::DropScript()
{
    if (!RegisterInstance())
        ScriptTrace("DropScript new error");
}

DropScript::~DropScript() = default;

bool DropScript::LoadItemDropLimit(const char* path)
{
    ClearLoadError();
    return LoadRows(path, [this](cTableReader& reader) { return ReadItemDropLimit(reader); });
}

bool DropScript::ReadItemDropLimit(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        DropLimit limit{};
        float low = 0.0f;
        float high = 0.0f;
        if (!reader.Int(limit.mItemIdx) || !reader.Int(limit.mPeriod) || !reader.Real(low) || !reader.Real(high) ||
            !reader.Real(limit.mDayFactor) || !reader.Real(limit.mNightFactor))
            return false;
        if (!DelayBound(limit.mPeriod, low, limit.mDelayMin) || !DelayBound(limit.mPeriod, high, limit.mDelayMax))
            return reader.Fail("drop limit of item %d: the delay window does not fit 32 bits", limit.mItemIdx);
        limit.mDelay = DrawDelay(limit.mDelayMin, limit.mDelayMax);
        if (!mDropLimits.emplace(limit.mItemIdx, limit).second)
            return reader.Fail("drop limit of item %d repeated", limit.mItemIdx);
    }
    return true;
}

void DropScript::Release()
{
    mDropLimits.clear();
}

const DropLimit* DropScript::GetDropLimit(int32_t itemIdx) const
{
    return FindRecord(mDropLimits, itemIdx);
}
