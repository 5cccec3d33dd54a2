// The statistics of a player's skill requests: zeroed when he is set up, and written as one line when he is
// destroyed, only after more than ten refusals in either form.
#include <optional>
#include <string>

#include "GameSrv/player/tests/PlayerTestKit.h"

namespace
{
using PlayerSkillUseCounts = PlayerTest;

struct CountCase
{
    const char* name;
    std::uint32_t humanRefusals;
    std::uint32_t formRefusals;
    bool reported;
};

constexpr CountCase CASES[] = {
    {"ten human-form refusals", 10, 0, false},
    {"eleven human-form refusals", 11, 0, true},
    {"ten monster-form refusals", 0, 10, false},
    {"eleven monster-form refusals", 10, 11, true},
};
} // namespace

TEST_F(PlayerSkillUseCounts, TheLineLeavesTheDestroyedPlayerOnlyAfterMoreThanTenRefusalsInAForm)
{
    for (const CountCase& c : CASES)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        std::optional<cPlayer> player(std::in_place);
        player->Init(41, 7, 0, 0, "account");
        // Counts from before the set-up are not the new character's.
        player->SkillUseCounts().Human().refusals = 99;
        player->Init(41, 7, 0, 0, "account");
        SkillUseTally& human = player->SkillUseCounts().Human();
        SkillUseTally& form = player->SkillUseCounts().MonsterForm();
        human.requests = 20;
        human.successes = 5;
        human.refusals = c.humanRefusals;
        form.requests = 13;
        form.successes = 2;
        form.refusals = c.formRefusals;
        now += 4'500;
        player.reset();
        const std::string line = "skill log player[7][4500][20,5," + std::to_string(c.humanRefusals) + "][13,2," +
                                 std::to_string(c.formRefusals) + "]";
        EXPECT_EQ(Logged(line), c.reported);
        EXPECT_EQ(log.size(), c.reported ? 1u : 0u);
    }
}
