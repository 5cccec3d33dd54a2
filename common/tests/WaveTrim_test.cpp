/*
 * Feeds the trim decision a table of releases and passes with made-up times, so no real waiting is
 * needed and the borders of the quiet time are hit exactly.
 */
#include "common/platform/WaveTrim.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A trim comes once per wave, a quiet time after its last release, and never without releases.
TEST(WaveTrim, TrimsOnceAQuietTimeAfterAWave)
{
    constexpr std::uint64_t kQuiet = 1000;
    struct Step
    {
        bool release;      // a release at `at`, else a pass
        std::uint64_t at;
        bool trims;        // what the pass answers
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::uint64_t trims;
    };
    // The quiet time runs from the latest release. After the one at 700, a pass at 1699 is 1 ms
    // early and the one at 1700 trims; 2700 finds no new release. In the third case 1100 is 1000
    // after the first release but only 50 after the second, so the trim waits until 2050.
    const Case cases[] = {
        {"no release, no trim", {{false, 0, false}, {false, 5000, false}}, 0},
        {"a wave: passes during it and before the quiet time do nothing",
         {{true, 100, false}, {false, 600, false}, {true, 700, false}, {false, 1699, false}, {false, 1700, true},
          {false, 2700, false}},
         1},
        {"a release during the quiet time starts it again",
         {{true, 100, false}, {false, 1000, false}, {true, 1050, false}, {false, 1100, false}, {false, 2050, true}},
         1},
        {"two waves, two trims",
         {{true, 100, false}, {false, 1100, true}, {true, 5000, false}, {false, 5999, false}, {false, 6000, true}},
         2},
    };
    for (const Case& c : cases)
    {
        cWaveTrim trim(kQuiet);
        for (const Step& step : c.steps)
        {
            if (step.release)
                trim.Released(step.at);
            else
                EXPECT_EQ(trim.Pass(step.at), step.trims) << c.what << ", pass at " << step.at;
        }
        EXPECT_EQ(trim.Trims(), c.trims) << c.what;
    }
}
} // namespace
