#pragma once
// The guild runs' common steps over the world programs: talking to an NPC, founding a guild at the guild NPC,
// inviting a member who accepts, and reading the member list of the guild information.
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "tools/worldclient/TalkKit.h"

class GuildRun : public WorldProgramsRun
{
protected:
    // The guild master NPC of the sample map and where it stands.
    static constexpr std::uint32_t GUILD_NPC = 1004;
    static constexpr float NPC_X = 6400.0f;
    static constexpr float NPC_Y = 5700.0f;

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    static void TalkTo(InWorld& in, std::uint32_t npc)
    {
        ASSERT_TRUE(Client(in).Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, npc}));
        const auto talk = AwaitRecord<MsgNpcTalkResult>(in, NM_NPC, NM_NPC_TALK_RESULT);
        ASSERT_TRUE(talk) << Client(in).LastError();
        ASSERT_EQ(talk->result, NPCTALK_OK);
    }
    // Gives a new character the level and money a guild costs (run it from EnteredWorld's `beforeChoice`).
    static void CanFound(std::int32_t character)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "UPDATE TB_CHARACTER SET level = 20, money = 50000 WHERE character_idx = " +
                            std::to_string(character));
    }
    // A founder standing by the guild NPC.
    static void Founder(std::int32_t character)
    {
        PlaceCharacter(character, 1, NPC_X - 100.0f, NPC_Y);
        CanFound(character);
    }
    // A name no earlier run took: `prefix` and the clock.
    static std::u16string NewGuildName(char16_t prefix)
    {
        const std::string tag = std::to_string(std::time(nullptr) % 10'000'000);
        return prefix + std::u16string(tag.begin(), tag.end());
    }

    // The founder (in reach of the guild NPC) founds guild `name`; its summary, none on any failure (reported).
    static std::optional<MsgGuildSummary> Found(InWorld& founder, const std::u16string& name)
    {
        TalkTo(founder, GUILD_NPC);
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        MsgGuildCreateReq create{{NM_NPC, NM_NPC_GUILD_CREATE_REQ}, GUILD_NPC, {}};
        std::memcpy(create.name, name.data(), name.size() * sizeof(char16_t));
        EXPECT_TRUE(Client(founder).Send(create));
        const auto created = AwaitRecord<MsgResult>(founder, NM_NPC, NM_NPC_GUILD_CREATE_RESULT);
        if (!created || created->result != GUILD_CREATE_DONE)
        {
            ADD_FAILURE() << "no guild: " << (created ? std::to_string(created->result) : Client(founder).LastError());
            return std::nullopt;
        }
        const auto summary = AwaitRecord<MsgGuildSummary>(founder, NM_GUILD, NM_GUILD_SUMMARY);
        EXPECT_TRUE(summary) << Client(founder).LastError();
        return summary;
    }
    // The inviter invites `name` (the member's character, on the same channel), who accepts; the guild index the
    // member was told, none on any failure (reported).
    static std::optional<std::uint32_t> Joined(InWorld& inviter, InWorld& member, const std::u16string& name)
    {
        MsgGuildInviteReq invite{{NM_GUILD, NM_GUILD_INVITE_REQ}, {}};
        std::memcpy(invite.name, name.data(), name.size() * sizeof(char16_t));
        EXPECT_TRUE(Client(inviter).Send(invite));
        const auto sent = AwaitRecord<MsgResult>(inviter, NM_GUILD, NM_GUILD_INVITE_RESULT);
        if (!sent || sent->result != GUILD_INVITE_SENT)
        {
            ADD_FAILURE() << "not invited: " << (sent ? std::to_string(sent->result) : Client(inviter).LastError());
            return std::nullopt;
        }
        if (!AwaitRecord<MsgGuildInvited>(member, NM_GUILD, NM_GUILD_INVITED) ||
            !Client(member).Send(MsgGuildByteReq{{NM_GUILD, NM_GUILD_ANSWER_REQ}, GUILD_ANSWER_ACCEPT}))
        {
            ADD_FAILURE() << "no invitation: " << Client(member).LastError();
            return std::nullopt;
        }
        const auto joined = AwaitRecord<MsgGuildJoined>(member, NM_GUILD, NM_GUILD_ANSWER_RESULT);
        if (!joined)
        {
            ADD_FAILURE() << "not joined: " << Client(member).LastError();
            return std::nullopt;
        }
        const std::uint32_t guildIdx = joined->guildIdx; // a packed field: copied before it is returned
        return guildIdx;
    }

    // The next guild information: its head and its members by character index, with their channels.
    struct GuildShown
    {
        MsgGuildInfo info{};
        std::map<std::uint32_t, std::uint32_t> members;
    };
    static std::optional<GuildShown> Shown(InWorld& in)
    {
        const auto frame = chat::AwaitFrame(Client(in), NM_GUILD, NM_GUILD_INFO);
        if (!frame || frame->payload.size() < sizeof(MsgGuildInfo))
            return std::nullopt;
        GuildShown shown;
        std::memcpy(&shown.info, frame->payload.data(), sizeof(shown.info));
        for (std::size_t at = sizeof(MsgGuildInfo); at + sizeof(GuildMemberEntry) <= frame->payload.size();
             at += sizeof(GuildMemberEntry))
        {
            GuildMemberEntry entry;
            std::memcpy(&entry, frame->payload.data() + at, sizeof(entry));
            shown.members[entry.characterIdx] = entry.channelNo;
        }
        return shown;
    }
    static std::map<std::uint32_t, std::uint32_t> Members(InWorld& in)
    {
        const auto shown = Shown(in);
        return shown ? shown->members : std::map<std::uint32_t, std::uint32_t>{};
    }
};
