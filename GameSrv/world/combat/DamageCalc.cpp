// The formula constants by id and the saturating truncation every formula result goes through.
#include "GameSrv/world/combat/DamageCalc.h"

#include <cmath>
#include <limits>

#include "GameSrv/data/StatusTable.h"

float cDamageCalc::Constant(std::uint32_t id) const
{
    const cStatusTable* table = mTable != nullptr ? mTable : STATUSTABLE;
    return table != nullptr ? table->GetDamageCalc(id) : 0.0f;
}

std::int32_t TruncToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
