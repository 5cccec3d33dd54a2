// The derived values: each index's base from the extended status tables (its own base plus the multiplier row of
// the index weighing the effective base stats and the level), combined with the adds and the item-ability block.
#include <algorithm>
#include <vector>

#include "GameSrv/data/StatusTable.h"
#include "GameSrv/player/PlayerStatus.h"
#include "common/NumberParse.h"

namespace
{
// Marks an index without a multiplier row; DerivedBase then leaves its base at the table's own
// value.
constexpr std::int32_t NO_ROW = -1;
// The extended multiplier row of each derived index; indexes 0, 1 and 3 take one row per job class.
constexpr std::int32_t MULTIPLIER_ROWS[DERIVED_COUNT] = {
    0,  3,  9,  6,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 23, 21, 22, 24, 27, 
    NO_ROW, 26, 28, 29, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW,
    NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW, NO_ROW,
};
// The same row that MULTIPLIER_ROWS gives index 8; the two must change together.
constexpr std::uint32_t MAX_MP_ROW = 14;
constexpr float ATTACK_SPEED_LOW = 0.1f;
constexpr float ATTACK_SPEED_HIGH = 1.9f;

// The class of the line the job belongs to (its root job): 0 for 1000 and 5000, 1 for 3000 and 6000, 2 for 2000
// and 4000.
std::int32_t JobClass(const cStatusTable& table, std::uint32_t job)
{
    // A job without a line counts as its own root, and a root not named in the switch falls into
    // class 0.
    const std::vector<std::uint32_t>* line = table.GetJobTree(job);
    const std::uint32_t root = line != nullptr && !line->empty() ? line->front() : job;
    switch (root)
    {
    case 3000:
    case 6000: return 1;
    case 2000:
    case 4000: return 2;
    default: return 0;
    }
}

// The carry limit a larger bag brings.
float BagCarryBonus(std::uint16_t bagEnd)
{
    switch (bagEnd)
    {
    case 82: return 200.0f;
    case 107: return 600.0f;
    case 132: return 1400.0f;
    default: return 0.0f;
    }
}

float AtLeastZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}
} // namespace

void cPlayerStatus::CalcAll(const StatusSubject& subject, const ItemAbilityBlock& block)
{
    CalcBaseStats(subject);
    Recalc(subject, block);
}

// Leaves mBase as CalcBaseStats filled it, so a change of adds or items needs no walk over the
// levels; CalcAll is for a change of job or level.
void cPlayerStatus::Recalc(const StatusSubject& subject, const ItemAbilityBlock& block)
{
    // Cleared first because Combine stores nothing for its default indexes, whose old values would
    // otherwise stay.
    std::fill(std::begin(mAttributes), std::end(mAttributes), 0.0f);
    mSizePercentAdd = 0;
    CollectAdds(subject, block);
    Combine(subject, block);
}

// Sums the table's own base and the weighted inputs. It also writes mBaseMaxHp at index 7 and
// mBaseMaxMp at index 8, so these two are current only once Combine has passed those indexes.
float cPlayerStatus::DerivedBase(std::size_t index, const StatusSubject& subject)
{
    const cStatusTable* table = Table();
    if (table == nullptr)
        return 0.0f;
    // The effective base stats with their adds, and the level as a sixth input.
    float inputs[BASE_STAT_COUNT + 1];
    for (std::size_t i = 0; i < BASE_STAT_COUNT; ++i)
    {
        // The percentage works on the flat add too: a base of 100 with 20 flat and 10 percent
        // gives 120 * 1.1 = 132.
        float stat = mBase[i] + mBaseFlat[i];
        if (mBasePercent[i] != 0.0f)
            stat = stat * (1.0f + mBasePercent[i] * 0.01f);
        inputs[i] = AtLeastZero(stat);
    }
    inputs[BASE_STAT_COUNT] = static_cast<float>(subject.level);

    // Indexes 9 and 10 start from 0 because Combine adds their table base itself, after the
    // percentages; taken here as well, it would count twice.
    const float extBase = index == 9 || index == 10 ? 0.0f : table->GetStatusExtBase(static_cast<std::uint32_t>(index), subject.job);
    float acc = extBase;
    std::int32_t row = MULTIPLIER_ROWS[index];
    // The class picks one of three neighbouring rows: for index 3, a job whose root is 2000 has
    // class 2 and uses row 6 + 2 = 8.
    if (index == 0 || index == 1 || index == 3)
        row += JobClass(*table, subject.job);
    // The loop runs through BASE_STAT_COUNT itself, so the last column weighs the level.
    if (row != NO_ROW)
        for (std::size_t i = 0; i <= BASE_STAT_COUNT; ++i)
            acc += inputs[i] * table->GetStatusExtMultipl(static_cast<std::uint32_t>(row), static_cast<std::int32_t>(i));
    // Only the table's base, without stats or level; a negative value becomes 0 before the cast to
    // unsigned.
    if (index == 7)
        mBaseMaxHp = static_cast<std::uint32_t>(std::max(FloatToInt(extBase), 0));
    else if (index == 8)
    {
        // Weighs the bare mBase values, not the inputs with their adds, and leaves the level out,
        // so neither adds nor items move this figure.
        float mp = extBase;
        for (std::size_t i = 0; i < BASE_STAT_COUNT; ++i)
            mp += mBase[i] * table->GetStatusExtMultipl(MAX_MP_ROW, static_cast<std::int32_t>(i));
        mBaseMaxMp = static_cast<std::uint32_t>(std::max(FloatToInt(mp), 0));
    }
    else if (index == 14)
        acc += BagCarryBonus(subject.bagEnd);
    // The move speed's base is always the table's: a speed computed earlier (with its adds and a game master's
    // factor) never becomes the next base.
    return AtLeastZero(acc);
}

// Gives each index its own formula. The percent adds and the item block's percentage are summed
// before they scale, so 10 and 5 give a factor of 1.15, and flat adds mostly follow unscaled.
void cPlayerStatus::Combine(const StatusSubject& subject, const ItemAbilityBlock& block)
{
    const float* a = block.a;
    const float* b = block.b;
    const float lv = static_cast<float>(subject.level);
    for (std::size_t index = 0; index < DERIVED_COUNT; ++index)
    {
        float base = DerivedBase(index, subject);
        const float flat = mFlat[index];
        const float pct = mPercent[index];
        // Keeps a stored value from going below 0; the cases that write mAttributes directly
        // bypass this.
        auto store = [&](std::uint32_t attribute, float value) { mAttributes[attribute] = AtLeastZero(value); };
        switch (index)
        {
        case 0:
        case 1:
        {
            // With level 10, a constant of 2, b[4] 5, base 30, pct and a[50] 10 each, flat 3 and
            // a[10] 2, the first value is (20 + 5 + 30) * 1.2 + 5 = 71. The second differs only by
            // b[5] and goes into the next attribute, so the two must stay adjacent.
            const float perLevel = Constant(index == 0 ? 301 : 331);
            const float scale = (100.0f + pct + a[50]) / 100.0f;
            const std::uint32_t attribute = index == 0 ? ATTR_MELEE_MIN : ATTR_RANGED_MIN;
            store(attribute, (lv * perLevel + b[4] + base) * scale + flat + a[10]);
            store(attribute + 1, (lv * perLevel + b[5] + base) * scale + flat + a[10]);
            break;
        }
        case 2:
            store(ATTR_PHY_DEFENCE,
                  (b[0] / Constant(402) + base / Constant(401)) * (100.0f + pct + a[52]) / 100.0f + flat + a[12]);
            break;
        case 3:
        {
            const float scale = (100.0f + pct + a[51]) / 100.0f;
            const float own = base / Constant(361);
            store(ATTR_MAGIC_MIN, (lv * Constant(362) + b[6] + own) * scale + flat + a[11]);
            store(ATTR_MAGIC_MAX, (lv * Constant(362) + b[7] + own) * scale + flat + a[11]);
            break;
        }
        case 4:
            store(ATTR_MAG_DEFENCE,
                  (b[1] / Constant(432) + base / Constant(431)) * (100.0f + pct + a[53]) / 100.0f + flat + a[13]);
            break;
        case 5:
        case 6:
            // Stored as is: the critical roll adds the adds itself.
            mAttributes[index] = base;
            break;
        case 7: store(ATTR_MAX_HP, (100.0f + pct + a[60]) / 100.0f * (lv * Constant(20) + base) + flat + a[20]); break;
        case 8: store(ATTR_MAX_MP, (100.0f + pct + a[61]) / 100.0f * base + flat + a[21]); break;
        case 9:
        case 10:
        {
            const cStatusTable* table = Table();
            const float ext = table != nullptr ? table->GetStatusExtBase(static_cast<std::uint32_t>(index), subject.job) : 0.0f;
            const bool hp = index == 9;
            // Only the weighted stats are scaled by the percentages; the table's base is added
            // afterwards with the flat adds.
            store(static_cast<std::uint32_t>(index), Constant(hp ? 1001 : 1101) * base *
                                                         (100.0f + pct + a[hp ? 63 : 64]) / 100.0f +
                                                         a[hp ? 23 : 24] + ext + flat);
            break;
        }
        case 11:
            // The flat adds come in before the constant's factor, so they are scaled by it, while
            // Constant(101) is added last as a fixed part.
            store(ATTR_PHY_HIT, ((100.0f + pct + a[54]) / 100.0f * base + a[14] + flat) * Constant(102) + Constant(101));
            break;
        case 12:
            store(ATTR_MAG_HIT, ((100.0f + pct + a[55]) / 100.0f * base + a[15] + flat) * Constant(132) + Constant(131));
            break;
        case 13: store(ATTR_PHY_DODGE, ((100.0f + pct + a[58]) / 100.0f * base + a[18] + flat) * Constant(102)); break;
        case 14: store(ATTR_CARRY_LIMIT, (100.0f + pct + a[59]) / 100.0f * base + flat + a[19]); break;
        case 15:
        {
            // Percentages only, the flat add is not used: 20 and 5 give 1.25. A result of 0 or
            // less becomes 0.1 and one of 2 or more becomes 1.9, while 1.95 passes unchanged.
            float speed = (100.0f + b[3] + pct + a[65]) / 100.0f;
            if (speed <= 0.0f)
                speed = ATTACK_SPEED_LOW;
            else if (speed >= 2.0f)
                speed = ATTACK_SPEED_HIGH;
            mAttributes[ATTR_ATTACK_SPEED] = speed;
            break;
        }
        case 19:
            // A changed speed replaces only the table's base; the percentages and flat adds still
            // apply to it.
            if (subject.changedMoveSpeed != 0)
                base = static_cast<float>(subject.changedMoveSpeed);
            store(ATTR_MOVE_SPEED, base * (100.0f + pct + a[62]) / 100.0f + flat + a[22]);
            break;
        case 20: store(ATTR_HEAL_POWER, (100.0f + pct + a[69]) / 100.0f * (base + b[8]) + a[29] + flat); break;
        case 22: store(ATTR_MAG_DODGE, ((100.0f + pct + a[73]) / 100.0f * base + a[33] + flat) * Constant(133)); break;
        case 23:
            // The scaled base and the flat adds have a constant each, so a flat point need not
            // weigh as much as a base point.
            store(ATTR_PHY_CRITICAL_RESIST,
                  (100.0f + pct + a[71]) / 100.0f * Constant(203) * base + (flat + a[31]) * Constant(204));
            break;
        case 24:
            store(ATTR_MAG_CRITICAL_RESIST,
                  (100.0f + pct + a[72]) / 100.0f * Constant(233) * base + (flat + a[32]) * Constant(234));
            break;
        case 16:
        case 17:
        case 18: store(static_cast<std::uint32_t>(index), base * (100.0f + pct) / 100.0f + flat); break;
        default: break; // 21 and 25 to 42: only their adds are kept
        }
    }
}
