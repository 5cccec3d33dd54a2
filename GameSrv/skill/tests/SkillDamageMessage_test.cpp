// NM_SKILL 55 at its byte offsets, and NM_SKILL 56 made from it for a target who sees only his party's hits.
#include "GameSrv/skill/SkillDamageMessage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Copies the bytes out instead of casting the pointer, because fields such as the 16-bit one at
// offset 29 are unaligned. The offset is not checked, so the size has to be asserted first.
template <class T> T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

TEST(SkillDamageMessageTest, TheAttackersViewAtItsOffsets)
{
    cSkillDamageMessage message(77, eOBJECTTYPE_PLAYER, 201, 0, 0, 1);
    message.AddTarget({eOBJECTTYPE_PLAYER, 5});
    // The -8 travels as unsigned 16 bits and is read back as signed at offset 34.
    message.AddHit({120, 2, 10, static_cast<std::uint16_t>(-8), 0});
    message.AddHit({80, 1, 0, 0, 4});
    // Marks the target added last, so it must come before the next AddTarget; the mark is expected
    // at byte 28, in the first target's entry.
    message.SetFlag();
    message.AddTarget({eOBJECTTYPE_MONSTER, 9});
    const auto& bytes = message.Bytes();

    // 21 bytes of header, 8 for each target and 9 for each hit: 21 + 8 + 18 + 8 = 55.
    ASSERT_EQ(21u + 8 + 2 * 9 + 8, bytes.size());
    EXPECT_EQ(NM_SKILL, bytes[0]);
    EXPECT_EQ(NM_SKILL_DAMAGE, bytes[1]);
    EXPECT_EQ(bytes.size(), At<std::uint16_t>(bytes, 2));
    EXPECT_EQ(77u, At<std::uint32_t>(bytes, 4));
    EXPECT_EQ(0u, bytes[8]);
    EXPECT_EQ(eOBJECTTYPE_PLAYER, bytes[9]);
    EXPECT_EQ(201u, At<std::uint32_t>(bytes, 10));
    EXPECT_EQ(0u, At<std::uint32_t>(bytes, 14));
    EXPECT_EQ(0u, bytes[18]);
    EXPECT_EQ(1u, bytes[19]);
    EXPECT_EQ(2u, bytes[20]);
    // The first target: key, 0, two hits, flag.
    EXPECT_EQ(eOBJECTTYPE_PLAYER, bytes[21]);
    EXPECT_EQ(5u, At<std::uint32_t>(bytes, 22));
    EXPECT_EQ(0u, bytes[26]);
    EXPECT_EQ(2u, bytes[27]);
    EXPECT_EQ(1u, bytes[28]);
    EXPECT_EQ(120u, At<std::uint16_t>(bytes, 29));
    EXPECT_EQ(2u, bytes[31]);
    EXPECT_EQ(10u, At<std::uint16_t>(bytes, 32));
    EXPECT_EQ(-8, At<std::int16_t>(bytes, 34));
    // The second hit starts at 29 + 9 = 38 and its last field lies 7 bytes in, at 45.
    EXPECT_EQ(4u, At<std::uint16_t>(bytes, 45));
    // The second: no hits.
    EXPECT_EQ(eOBJECTTYPE_MONSTER, bytes[47]);
    EXPECT_EQ(0u, bytes[53]);
}

TEST(SkillDamageMessageTest, ATargetSeesOnlyHisOwnAndHisPartysHits)
{
    cSkillDamageMessage message(1, eOBJECTTYPE_PLAYER, 201, 0, 0, 0);
    const ObjectKey me{eOBJECTTYPE_PLAYER, 5};
    const ObjectKey stranger{eOBJECTTYPE_PLAYER, 6};
    const ObjectKey monster{eOBJECTTYPE_MONSTER, 9};
    for (const ObjectKey& key : {stranger, me, monster})
    {
        message.AddTarget(key);
        message.AddHit({50, 1, 0, 0, 0});
    }
    // The predicate alone decides whose hits stay. A target it refuses keeps its 8-byte entry with
    // a hit count of 0, so the next target starts at 21 + 8 = 29.
    const auto view = message.TargetView([&me](const ObjectKey& key) { return key == me; });
    ASSERT_EQ(21u + 8 + (8 + 9) + 8, view.size());
    EXPECT_EQ(NM_SKILL_DAMAGE_TARGET, view[1]);
    EXPECT_EQ(view.size(), At<std::uint16_t>(view, 2));
    EXPECT_EQ(3u, view[20]);
    EXPECT_EQ(6u, At<std::uint32_t>(view, 22));
    EXPECT_EQ(0u, view[27]) << "the stranger's hits are left out";
    EXPECT_EQ(5u, At<std::uint32_t>(view, 30));
    EXPECT_EQ(1u, view[35]);
    EXPECT_EQ(50u, At<std::uint16_t>(view, 37));
    EXPECT_EQ(eOBJECTTYPE_MONSTER, view[46]);
    EXPECT_EQ(0u, view[52]);
    EXPECT_EQ(message.Bytes().size(), At<std::uint16_t>(message.Bytes(), 2)) << "the attacker's view is unchanged";
}
} // namespace
