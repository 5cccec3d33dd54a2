// A gained title through the real world server and database: stored as a gain stores it, it is listed at the entry,
// worn with the influence it grants, and worn again with that influence after the next login.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's title that grants the buff 11.
constexpr std::uint32_t SLAYER = 2;
constexpr std::uint32_t SLAYER_INFLUENCE = 11;

class TitlesRun : public WorldProgramsRun
{
protected:
    TitlesRun() { mChannel = 10; }

    struct Seen
    {
        std::optional<std::vector<std::uint32_t>> titles; // the owned titles listed (NM_PLAYER 94)
        std::uint32_t granted = 0;                         // the title's influence, once granted
    };
    // Reads on until the owned titles were listed and the character holds the influence, or 30 s passed; the entry
    // may have kept either already (the grant listed among the entry's influences), and a quiet read waits on.
    static Seen AfterEntry(cPreGameBot& bot, std::uint32_t influence)
    {
        Seen seen{bot.Titles(), 0};
        const auto noteList = [&](const std::vector<InfluenceListEntry>& entries) {
            for (const InfluenceListEntry& entry : entries)
                if (entry.influenceIdx == influence)
                    seen.granted = influence;
        };
        noteList(bot.Influences());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!seen.titles || seen.granted == 0) && std::chrono::steady_clock::now() < end)
        {
            const auto frame = bot.Client().Read();
            if (!frame)
                continue;
            const auto head = RecordAt<MsgHead>(*frame);
            if (head && head->category == NM_PLAYER && head->protocol == NM_PLAYER_TITLE_LIST)
                seen.titles = ParseTitleList(*frame);
            if (head && head->category == NM_SKILL && head->protocol == NM_SKILL_INFLUENCE_ADD)
                if (const auto added = RecordAt<MsgInfluenceApply>(*frame); added && added->entry.influenceIdx == influence)
                    seen.granted = influence;
        }
        return seen;
    }
};
} // namespace

TEST_F(TitlesRun, AGainedTitleIsOwnedAndWornAgainAfterALogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    InWorld in = EnteredWorld("a", TaggedName(u"Tt"), mChannel, [&](std::int32_t character) {
        const std::string gain = "CALL GP_TITLE_INSERT(" + std::to_string(character) + ", " +
                                 std::to_string(SLAYER) + ", 0)";
        ASSERT_TRUE(gameDb.Run(gain.c_str()));
    });
    ASSERT_TRUE(in.bot) << world.Console();
    EXPECT_EQ(in.bot->Character()->exr.title, 0u);
    const std::optional<std::vector<std::uint32_t>> owned = std::vector<std::uint32_t>{SLAYER};
    const std::optional<std::vector<std::uint32_t>> listed = in.bot->Titles();
    if (!listed)
    {
        const auto frame = chat::AwaitFrame(in.bot->Client(), NM_PLAYER, NM_PLAYER_TITLE_LIST);
        ASSERT_TRUE(frame) << world.Console();
        EXPECT_EQ(ParseTitleList(*frame), owned);
    }
    else
        EXPECT_EQ(listed, owned);

    cWorldClient& client = in.bot->Client();
    ASSERT_TRUE(client.Send(MsgPlayerWord{{NM_PLAYER, NM_PLAYER_TITLE}, SLAYER}));
    const auto answer = chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_TITLE_RESULT);
    const auto code = answer ? RecordAt<MsgResult>(*answer) : std::nullopt;
    ASSERT_TRUE(code) << world.Console();
    EXPECT_EQ(code->result, 0u);

    // The logout stores the worn title with the character.
    client.Frames().Disconnect();
    const std::string stored =
        "SELECT title FROM TB_CHARACTER WHERE character_idx = " + std::to_string(in.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryNumber(gameDb, stored) == SLAYER; })) << world.Console();

    // The next entry wears it again, with its influence, and lists it.
    InWorld again = ReEntered("a", in.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    EXPECT_EQ(again.bot->Character()->exr.title, SLAYER);
    const Seen seen = AfterEntry(*again.bot, SLAYER_INFLUENCE);
    EXPECT_EQ(seen.titles, owned) << world.Console();
    EXPECT_EQ(seen.granted, SLAYER_INFLUENCE) << world.Console();
    again.bot->Client().Frames().Disconnect();
}
