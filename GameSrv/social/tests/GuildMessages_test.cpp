// The guild's client messages as bytes: the guild information with one entry per member and the receiver's own
// grade, the skill list, the union list of the allies known here, and the member updates of the changed members.
#include <gtest/gtest.h>

#include <cstring>

#include "GameSrv/social/GuildMessages.h"

namespace
{
cGuild MakeGuild(std::uint8_t kind = 0)
{
    sGuildInfo row{};
    row.guildIdx = 9;
    row.kind = kind;
    row.level = 3;
    row.capacity = 20;
    row.markDate = {1900, 1, 1, 0, 0, 0, 0};
    cGuild guild;
    guild.LoadRow(row);
    guild.AddMember(10, 30, 0x10004B0, 7, u"Ayla", GUILD_GRADE_MASTER, 1);
    guild.AddMember(11, 12, 1200, 8, u"Bren", GUILD_GRADE_MEMBER, 0);
    return guild;
}

TEST(GuildMessages, TheInformationCarriesEveryMemberAndTheReceiversGrade)
{
    cGuild guild = MakeGuild();
    const std::string bytes = GuildInfoMessage(guild, 11);
    ASSERT_EQ(bytes.size(), 373u + 2 * 48u);
    MsgGuildInfo head{};
    std::memcpy(&head, bytes.data(), sizeof(head));
    EXPECT_EQ(head.head.category, NM_GUILD);
    EXPECT_EQ(head.head.protocol, NM_GUILD_INFO);
    EXPECT_EQ(head.memberCount, 2);
    EXPECT_EQ(head.guild.guildIdx, 9u);
    EXPECT_EQ(head.grade, GUILD_GRADE_MEMBER);
    EXPECT_EQ(head.keep[2], 20u);
    EXPECT_EQ(head.markValid, 0); // 1900 is no calendar time
    GuildMemberEntry first{};
    std::memcpy(&first, bytes.data() + 373, sizeof(first));
    EXPECT_EQ(first.characterIdx, 10u);
    EXPECT_EQ(first.job, 0x04B0); // the low 16 bits
    EXPECT_EQ(first.channelNo, 1u);
    EXPECT_EQ(first.name[0], u'A');
    std::memcpy(&head, GuildInfoMessage(guild, 99).data(), sizeof(head));
    EXPECT_EQ(head.grade, GUILD_GRADE_NONE);
    EXPECT_EQ(head.dayCheck, 0);
}

TEST(GuildMessages, SkillsAndAlliesKnownHereAreListed)
{
    cGuild guild = MakeGuild();
    guild.AddKeepSkill(500, 2); // unknown to the guild script: the step is still kept
    EXPECT_EQ(GuildSkillMessage(guild).size(), 12u);
    guild.AddUnion(40);
    guild.AddUnion(41);
    cGuild ally = MakeGuild(GUILD_KIND_BEGINNER);
    const auto find = [&](std::uint32_t index) { return index == 41 ? &ally : nullptr; };
    const std::string unions = GuildUnionMessage(guild, find);
    ASSERT_EQ(unions.size(), 6u + 140u);
    GuildUnionEntry entry{};
    std::memcpy(&entry, unions.data() + 6, sizeof(entry));
    EXPECT_EQ(entry.guildIdx, 41u);
    EXPECT_EQ(entry.memberCount, 2);
    EXPECT_EQ(entry.markValid, 1); // a beginner guild's empty date counts as valid
    EXPECT_EQ(GuildUnionMessage(guild, [](std::uint32_t) -> const cGuild* { return nullptr; }).size(), 6u);
}

TEST(GuildMessages, OnlyChangedMembersAreUpdatedAndOnlyOnce)
{
    cGuild guild = MakeGuild();
    EXPECT_TRUE(GuildUpdateMessage(guild).empty());
    guild.UpdateInfo({11, 13, 1201, 4}, 0);
    const std::string update = GuildUpdateMessage(guild);
    ASSERT_EQ(update.size(), 3u + 13u);
    GuildMemberUpdate entry{};
    std::memcpy(&entry, update.data() + 3, sizeof(entry));
    EXPECT_EQ(entry.characterIdx, 11u);
    EXPECT_EQ(entry.level, 13);
    EXPECT_EQ(entry.channelNo, 4u);
    EXPECT_TRUE(GuildUpdateMessage(guild).empty());
}
} // namespace
