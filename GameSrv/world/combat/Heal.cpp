// Hit points of one heal and of one heal-over-time tick (no constants), floored at 0.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/combat/DamageCalc.h"

// The healer's percent scales the base heal before his flat bonus joins; the target's two percents
// are then summed into one multiplier over that result, and both target flats come last, unscaled.
// With heal 200, healPercent 10 and healFlat 30, own is 250; target percents 20 and 5 make it
// 312.5, and flats 4 and 6 give 322.5, returned as 322.
std::int32_t cDamageCalc::HealHP1200(std::int32_t heal, std::int32_t healFlat, std::int32_t healPercent,
                                     std::int32_t targetHealFlat, std::int32_t targetHealPercent,
                                     std::int32_t targetItemHealFlat, std::int32_t targetItemHealPercent) const
{
    const float own = static_cast<float>(heal) * (100.0f + static_cast<float>(healPercent)) / 100.0f +
                      static_cast<float>(healFlat);
    float c = own * (100.0f + static_cast<float>(targetHealPercent) + static_cast<float>(targetItemHealPercent)) /
                  100.0f +
              static_cast<float>(targetItemHealFlat) + static_cast<float>(targetHealFlat);
    cVerbose::Print("HealHP C[%.2f]", c);
    if (c < 0.0f)
    {
        cServerLog::WriteLog("cDamageCalc::HealHP1200 valueC < 0.0f[%f][%d,%d,%d,%d,%d,%d,%d]", c, heal, healFlat,
                               healPercent, targetHealFlat, targetHealPercent, targetItemHealFlat,
                               targetItemHealPercent);
        c = 0.0f;
    }
    return TruncToInt(c);
}

// Spreads the scaled heal over the ticks but adds healFlat in full to each one. Heal 1000 with
// healPercent 20 over a total of 10000 and a tick of 4000 is 1200 / 2.5 = 480, plus a healFlat of
// 5 gives 485.
std::int32_t cDamageCalc::DotHealHP1230(std::int32_t heal, std::int32_t healFlat, std::int32_t healPercent,
                                        std::uint32_t dotTotalTime, std::uint32_t dotTickTime) const
{
    float ticks = 1.0f;
    // The integer quotient is 0 when the tick is longer than the whole duration; ticks then stays
    // 1, so one tick carries the full heal and nothing divides by 0.
    if (dotTotalTime == 0 || dotTickTime == 0 || dotTotalTime / dotTickTime == 0)
        cServerLog::WriteLog("cDamageCalc::DotHealHP1230 dotTotalTime == 0[%d,%d,%d,%d,%d]", heal, healFlat,
                               healPercent, dotTotalTime, dotTickTime);
    else
        ticks = static_cast<float>(dotTotalTime) / static_cast<float>(dotTickTime);
    float d = static_cast<float>(heal) * (100.0f + static_cast<float>(healPercent)) / 100.0f / ticks +
              static_cast<float>(healFlat);
    cVerbose::Print("DotHealHP D[%.2f] ", d);
    if (d < 0.0f)
    {
        cServerLog::WriteLog("cDamageCalc::DotHealHP1230 valueD < 0.0f[%f,%d,%d,%d,%d,%d]", d, heal, healFlat,
                               healPercent, dotTotalTime, dotTickTime);
        d = 0.0f;
    }
    return TruncToInt(d);
}
