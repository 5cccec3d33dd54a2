#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "GameSrv/protocol/SkillUseProtocol.h"
#include "tools/worldclient/MonsterWatch.h"

namespace
{
template <class Message> ReceivedFrame FrameOf(const Message& message)
{
    ReceivedFrame frame{};
    frame.header.tos = TOS_SERVER_MESSAGE;
    frame.payload.resize(sizeof(message));
    std::memcpy(frame.payload.data(), &message, sizeof(message));
    return frame;
}

constexpr ObjectKey PLAYER{eOBJECTTYPE_PLAYER, 7};
constexpr ObjectKey MONSTER{eOBJECTTYPE_MONSTER, 42};
} // namespace

// A monster's death reaches the bot either as the quiet death or as the die notice of the hit that killed it; a
// player's die notice is none of the monster messages.
TEST(MonsterWatch, ReadsAMonstersDeathFromEitherMessage)
{
    struct Case
    {
        const char* name;
        ReceivedFrame frame;
        std::optional<std::uint32_t> died;
    };
    const Case cases[] = {
        {"quiet death", FrameOf(MsgMonsterId{{NM_MONSTER, NM_MONSTER_DIE}, 42}), 42},
        {"killed by a hit", FrameOf(MsgSkillDieNotice{{NM_SKILL, NM_SKILL_DIE_NOTICE}, PLAYER, MONSTER, 1}), 42},
        {"a player killed", FrameOf(MsgSkillDieNotice{{NM_SKILL, NM_SKILL_DIE_NOTICE}, MONSTER, PLAYER, 1}), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto event = monster::Read(c.frame);
        ASSERT_EQ(event.has_value(), c.died.has_value());
        if (!event)
            continue;
        EXPECT_EQ(event->kind, monster::eSeen::Die);
        EXPECT_EQ(event->monsterId, *c.died);
    }

    // A truncated die notice is no event.
    ReceivedFrame cut = FrameOf(MsgSkillDieNotice{{NM_SKILL, NM_SKILL_DIE_NOTICE}, PLAYER, MONSTER, 1});
    cut.payload.pop_back();
    EXPECT_FALSE(monster::Read(cut));

    // The watch forgets the killed monster.
    monster::cMonsterWatch watch;
    MsgMonsterAppear appear{};
    appear.head = {NM_MONSTER, NM_MONSTER_APPEAR};
    appear.record.monsterId = 42;
    appear.record.monsterIdx = 1013;
    ASSERT_TRUE(watch.Take(FrameOf(appear)));
    ASSERT_NE(watch.Find(42), nullptr);
    ASSERT_TRUE(watch.Take(FrameOf(MsgSkillDieNotice{{NM_SKILL, NM_SKILL_DIE_NOTICE}, PLAYER, MONSTER, 1})));
    EXPECT_EQ(watch.Find(42), nullptr);
}
