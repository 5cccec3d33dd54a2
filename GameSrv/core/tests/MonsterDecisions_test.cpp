// The monsters' pass decides on its workers and applies on the game thread in a fixed order: the worker pool runs
// every decision exactly once, and the same fight with one worker and with four leaves the same world, frame by
// frame, and sends the same bytes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "GameSrv/skill/SkillManager.h"
#include "common/WorkerPool.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/combat/CombatRandom.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/tests/MonsterFightWorld.h"

namespace
{
constexpr std::uint32_t DECIDING_PLAYERS = 6;
constexpr std::uint32_t DECIDING_MONSTERS = 90; // more than a worker's run of indices, so that the four share them
constexpr std::uint32_t DECIDING_FRAMES = 400;
constexpr std::uint32_t DECIDING_FRAME_MS = 16;

// FNV-1a over the values' bytes.
class cFightDigest
{
public:
    template <class Value>
    void Add(const Value& value)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        for (std::size_t i = 0; i < sizeof(Value); ++i)
            mHash = (mHash ^ bytes[i]) * 0x100000001B3ull;
    }
    void AddBytes(const std::uint8_t* bytes, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
            mHash = (mHash ^ bytes[i]) * 0x100000001B3ull;
    }
    std::uint64_t Value() const { return mHash; }

private:
    std::uint64_t mHash = 0xCBF29CE484222325ull;
};

struct DecidedFight
{
    std::vector<std::uint64_t> frames; // the world's digest after each frame
    std::uint64_t sent = 0;            // every byte sent, with its recipient
    std::size_t messages = 0;
    std::uint32_t hurt = 0;  // players who lost hit points
    std::uint32_t moved = 0; // monsters away from where they stood
};

class MonsterDecisions : public MonsterFightWorld
{
protected:
    std::unique_ptr<cWorkerPool> mWorkers;

    void SetUp() override
    {
        MonsterFightWorld::SetUp();
        LoadMonsterSkills(MonsterSkillRow(0, {{4, "40"}, {5, "40"}, {13, "1500"}}));
    }

    // Players in a row, the monsters spread around them, each monster on a player; DECIDING_FRAMES frames of the monsters'
    // pass and the skill pass with the clock stepped by hand.
    DecidedFight Fight(std::uint32_t workers)
    {
        SetMonsterRandom({});
        SetMonsterSeed(2026);
        CombatRandom().Seed(7);
        mWorkers = std::make_unique<cWorkerPool>(workers);
        objects.SetDecisionWorkers(mWorkers.get());
        std::optional<cSkillManager> skillManager(std::in_place);
        DecidedFight record;
        cFightDigest sent;
        const WorldSendSink old = SetWorldSendSink([&](std::uint64_t to, const std::uint8_t* bytes, std::size_t length) {
            sent.Add(to);
            sent.AddBytes(bytes, length);
            ++record.messages;
        });
        std::vector<cPlayer*> players;
        for (std::uint32_t p = 0; p < DECIDING_PLAYERS; ++p)
        {
            cPlayer* player = AddPlayer(20 + p, 11400.0f + 240.0f * static_cast<float>(p), 12000.0f);
            EXPECT_NE(player, nullptr);
            if (player == nullptr)
                return record;
            player->Vitals().SetMaxHP(4000);
            player->Vitals().SetHP(4000);
            players.push_back(player);
        }
        std::vector<std::pair<float, float>> starts;
        for (std::uint32_t m = 0; m < DECIDING_MONSTERS; ++m)
        {
            cMonster* monster = objects.AddMonster(100 + m, TEST_MONSTER, 0, 1, 0);
            EXPECT_NE(monster, nullptr);
            if (monster == nullptr)
                return record;
            const float x = 11300.0f + 17.0f * static_cast<float>(m % 80);
            const float y = 11600.0f + 97.0f * static_cast<float>(m % 9);
            monster->SetPosition(x, y);
            starts.emplace_back(x, y);
            monster->Movement().SetPathFinder(ai.GetPathFinder(1));
            EXPECT_TRUE(grid.AddMonster(monster));
            const std::uint32_t victim = 20 + m % DECIDING_PLAYERS;
            monster->Targets().AddTakeDamage({eOBJECTTYPE_PLAYER, victim}, 0, 100 + m, THREAT_KIND_AGGRO);
            monster->SetTarget(eOBJECTTYPE_PLAYER, victim);
            monster->ChangeState(eMONSTER_ACTION_FOLLOW);
        }
        std::uint32_t clock = 0;
        for (std::uint32_t frame = 0; frame < DECIDING_FRAMES; ++frame)
        {
            now += DECIDING_FRAME_MS;
            clock += DECIDING_FRAME_MS;
            objects.Process(DECIDING_FRAME_MS, clock);
            skillManager->Process(DECIDING_FRAME_MS, clock);
            cFightDigest world;
            for (std::uint32_t m = 0; m < DECIDING_MONSTERS; ++m)
            {
                cMonster* monster = objects.GetMonster(100 + m);
                if (monster == nullptr)
                    monster = objects.GetDeathMonster(100 + m);
                world.Add(monster != nullptr);
                if (monster == nullptr)
                    continue;
                world.Add(monster->GetX());
                world.Add(monster->GetY());
                world.Add(monster->GetHP());
                world.Add(monster->GetCurrentAction() != nullptr ? monster->GetCurrentAction()->GetType() : 0u);
                world.Add(*monster->GetTargetKey());
                world.Add(monster->Combat().GetCurrentAttackType());
            }
            for (cPlayer* player : players)
            {
                world.Add(player->GetHP());
                world.Add(player->GetStateDie());
            }
            record.frames.push_back(world.Value());
        }
        record.sent = sent.Value();
        for (cPlayer* player : players)
            record.hurt += player->GetHP() < 4000 ? 1 : 0;
        for (std::uint32_t m = 0; m < DECIDING_MONSTERS; ++m)
            if (cMonster* monster = objects.GetMonster(100 + m))
                record.moved += monster->GetX() != starts[m].first || monster->GetY() != starts[m].second ? 1 : 0;
        SetWorldSendSink(old);
        for (std::uint32_t m = 0; m < DECIDING_MONSTERS; ++m)
            if (cMonster* monster = objects.GetMonster(100 + m))
            {
                grid.RemoveMonster(monster);
                objects.RemoveMonster(100 + m);
            }
        for (cPlayer* player : players)
            grid.RemovePlayer(player);
        return record;
    }
};
} // namespace

TEST_F(MonsterDecisions, OneWorkerAndFourGiveTheSameFightFrameByFrame)
{
    const DecidedFight one = Fight(1);
    ASSERT_EQ(objects.GetDecisionWorkers(), 1u);
    // A second world, as the first began.
    TearDown();
    ai.Release();
    SetUp();
    const DecidedFight four = Fight(4);
    ASSERT_EQ(objects.GetDecisionWorkers(), 4u);

    // The fight took place: the monsters chased and struck.
    EXPECT_GT(one.moved, DECIDING_MONSTERS / 2);
    EXPECT_GT(one.hurt, 0u);
    EXPECT_GT(one.messages, 50u);

    ASSERT_EQ(one.frames.size(), DECIDING_FRAMES);
    ASSERT_EQ(four.frames.size(), DECIDING_FRAMES);
    for (std::uint32_t frame = 0; frame < DECIDING_FRAMES; ++frame)
        ASSERT_EQ(one.frames[frame], four.frames[frame]) << "the worlds part at frame " << frame;
    EXPECT_EQ(one.messages, four.messages);
    EXPECT_EQ(one.sent, four.sent);
    EXPECT_EQ(one.hurt, four.hurt);
    EXPECT_EQ(one.moved, four.moved);
}
