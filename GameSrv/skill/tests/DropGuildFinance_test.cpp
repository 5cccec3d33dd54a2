// A kill's money paid to a guild member: his guild's finance is asked to take its share of it. The world here has
// no database path, so the share's post fails, and its log line names the guild and the share.
#include <gtest/gtest.h>

#include <string>

#include "GameSrv/data/GuildScript.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
// Guild level 1 takes 60 % of a member's money into the finance.
const GuildManageRecord LEVEL_ONE{1, 1000, 50, 1000.0f, 10.0f, 60.0f};

class DropGuildFinance : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        ASSERT_TRUE(drop.Init());
        guilds.SetLevelTable([](std::int8_t level) { return level == 1 ? &LEVEL_ONE : nullptr; });
        sGuildInfo row{};
        row.guildIdx = 7;
        row.level = 1;
        ASSERT_TRUE(guilds.AddLoadedGuild(row, 0));
    }
    void TearDown() override
    {
        drop.Release();
        MonsterWorld::TearDown();
    }

    cGuildManager guilds;
    cDrop drop;
};

TEST_F(DropGuildFinance, TheKillersMoneyFillsHisGuildsFinanceAndAGuildlessKillerFillsNone)
{
    const std::string share = "cGuildManager::UpdateGuildFinance - SendSQL error [7,";
    const struct
    {
        std::uint32_t guild;
        std::string posted; // empty: no share asked for
    } cases[] = {
        {7, share + "3]"}, // every draw 0: the kind's lowest money, 5, of which 60 %
        {0, ""},
    };
    std::uint32_t id = 7100;
    for (const auto& c : cases)
    {
        log.clear();
        cPlayer* killer = AddPlayer(id - 7000, 12000.0f, 12100.0f);
        ASSERT_NE(killer, nullptr);
        killer->Character().SetGuild(c.guild, c.guild != 0 ? 6 : 0);
        cMonster* monster = objects.AddMonster(id, TEST_MONSTER, 0, 1, 0);
        ASSERT_NE(monster, nullptr);
        monster->SetPosition(12000.0f, 12000.0f);
        monster->AddTakeDamage(killer->GetObjectKey(), monster->GetMaxHP(), 0, eTAKEDAMAGE_HIT);
        drop.Drop(id, killer->GetObjectId(), 0);
        EXPECT_EQ(Logged(share), !c.posted.empty()) << c.guild;
        if (!c.posted.empty())
        {
            EXPECT_TRUE(Logged(c.posted)) << c.guild;
        }
        ++id;
    }
}
} // namespace
