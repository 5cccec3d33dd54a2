// The game masters' commands through two real world servers: a player who is not a game master is cut off for a
// command, the refusals of the commands answer their codes, a field server lists no rooms, a character's theme
// records are read from the database, money, items and a job change are stored, a timed event added on one channel
// reaches a player on the other, and that player is kicked through his channel.
#include <ctime>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's paid influence and an item of it.
constexpr std::uint32_t MERCHANT_FAVOUR = 20;
constexpr std::uint32_t ITEM = 20004;
constexpr float GM_X = 6000.0f;
constexpr float GM_Y = 6000.0f;
// The events of this test's influence: those of an earlier run would clash with its own, and every channel started
// loads them.
constexpr const char* CLEAR_EVENTS = "DELETE FROM TB_GM_EVENT WHERE influence_idx = 20";

class GameMastersRun : public WorldProgramsRun
{
protected:
    GameMastersRun()
    {
        mChannel = 39;
        mOtherChannels = {40};
        mAccountLevels = {{"g", 1}, {"p", 3}, {"q", 3}};
    }
    static void Stand(std::int32_t character) { PlaceCharacter(character, 1, GM_X, GM_Y); }

    // The code of the next result on `protocol`; -1 when none came.
    static long long Code(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_CHEAT, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        return reply ? static_cast<long long>(reply->result) : -1;
    }
    static LogTimestamp Local(std::time_t at)
    {
        std::tm parts{};
        localtime_r(&at, &parts);
        return LogTimestamp{static_cast<std::uint16_t>(parts.tm_year + 1900), static_cast<std::uint16_t>(parts.tm_mon + 1),
                            static_cast<std::uint16_t>(parts.tm_mday),         static_cast<std::uint16_t>(parts.tm_hour),
                            static_cast<std::uint16_t>(parts.tm_min),          static_cast<std::uint16_t>(parts.tm_sec),
                            0};
    }
    static MsgCheatNameReq Named(std::uint8_t protocol, const std::u16string& name)
    {
        MsgCheatNameReq request{{NM_CHEAT, protocol}, {}};
        name.copy(request.name, CHARACTER_NAME_UNITS);
        return request;
    }
    bool Logged(const std::string& prefix)
    {
        for (const std::string& line : WorldLines())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    cTestConnection mGameDb{"NYRA_GAMEDB"};
};
} // namespace

TEST_F(GameMastersRun, CommandsRefusalsStoresAndEventsAcrossChannels)
{
    ASSERT_TRUE(mGameDb.Connected());
    ASSERT_TRUE(mGameDb.Run(CLEAR_EVENTS));
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld gm = EnteredWorld("g", TaggedName(u"Gm"), mChannel, Stand);
    ASSERT_TRUE(gm.bot) << world.Console();
    cWorldClient& client = gm.bot->Client();

    // A player who is not a game master loses his connection for a command.
    InWorld cheat = EnteredWorld("q", TaggedName(u"Gq"), mChannel);
    ASSERT_TRUE(cheat.bot) << world.Console();
    ASSERT_TRUE(cheat.bot->Client().Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_PVP_POINT}, 5}));
    EXPECT_TRUE(cheat.bot->Client().WaitClosed());
    EXPECT_TRUE(WaitUntil([&] { return Logged("END TASK - SLEVEL(=3) NM_CHEAT::PROTOCOL(=101)"); }));

    // The refusals answer their codes; the last row is accepted.
    struct Case
    {
        std::uint8_t protocol;
        std::uint32_t value;
        std::uint8_t reply;
        long long code;
    };
    const Case cases[] = {
        {NM_CHEAT_CHANNEL_MOVE, 701, NM_CHEAT_CHANNEL_MOVE_DONE, 1},
        {NM_CHEAT_PVP_POINT, 0, NM_CHEAT_PVP_POINT_DONE, 1},
        {NM_CHEAT_PVP_POINT, 10'000, NM_CHEAT_PVP_POINT_DONE, 1},
        {NM_CHEAT_EVENT_END, 0, NM_CHEAT_EVENT_END_DONE, 1},
        {NM_CHEAT_FORCE_POINT, 0, NM_CHEAT_FORCE_POINT_FAIL, 4},
        {NM_CHEAT_PVP_POINT, 9'999, NM_CHEAT_PVP_POINT_DONE, 0},
    };
    for (const Case& c : cases)
    {
        if (c.protocol == NM_CHEAT_CHANNEL_MOVE)
            ASSERT_TRUE(client.Send(MsgCheatChannelMoveReq{{NM_CHEAT, c.protocol}, static_cast<std::uint16_t>(c.value)}));
        else
            ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, c.protocol}, c.value}));
        EXPECT_EQ(Code(client, c.reply), c.code) << "protocol " << int{c.protocol} << " value " << c.value;
    }
    ASSERT_TRUE(client.Send(MsgCheatAreaInfluenceReq{{NM_CHEAT, NM_CHEAT_AREA_INFLUENCE}, GM_X + 3'000.0f, GM_Y,
                                                     MERCHANT_FAVOUR}));
    EXPECT_EQ(Code(client, NM_CHEAT_AREA_INFLUENCE_NONE), 1);
    // Commands on a character who is not here: the summon's 1, the others' 2. A name of 17 units is cut to 16.
    const std::u16string nobody = u"Nobody0123456789X";
    const std::pair<std::uint8_t, std::uint8_t> named[] = {{NM_CHEAT_SUMMON, NM_CHEAT_SUMMON_DONE},
                                                           {NM_CHEAT_GOTO, NM_CHEAT_GOTO_DONE},
                                                           {NM_CHEAT_UNFREEZE, NM_CHEAT_UNFREEZE_DONE}};
    for (const auto& [protocol, reply] : named)
    {
        ASSERT_TRUE(client.Send(Named(protocol, nobody)));
        const auto frame = chat::AwaitFrame(client, NM_CHEAT, reply);
        const auto answer = frame ? RecordAt<MsgCheatNameReply>(*frame, 0) : std::nullopt;
        ASSERT_TRUE(answer) << "protocol " << int{protocol};
        const std::uint32_t code = answer->code;
        EXPECT_EQ(code, protocol == NM_CHEAT_SUMMON ? 1u : 2u) << "protocol " << int{protocol};
        EXPECT_EQ(answer->name[15], u'9');
        EXPECT_EQ(answer->name[16], 0);
    }
    // Every accepted command logged his id and the one it acted on.
    const std::string id = std::to_string(gm.characterIdx);
    const std::string member = std::to_string(mMembers.at("g"));
    EXPECT_TRUE(WaitUntil([&] {
        return WorldServerLogged("CHEAT NM_CHEAT::PROTOCOL(=101):MEMBER_IDX(=" + member + "):GM_IDX(=" + id +
                                 "):TARGET_IDX(=" + id + ")") &&
               WorldServerLogged("CHEAT NM_CHEAT::PROTOCOL(=30):MEMBER_IDX(=" + member + "):GM_IDX(=" + id +
                                 "):TARGET_IDX(=0)");
    })) << world.Console();

    // A field server has no rooms. A character's theme records: 2 for nobody of the name, 3 without a record.
    ASSERT_TRUE(client.Send(MsgHead{NM_CHEAT, NM_CHEAT_ROOM_LIST}));
    const auto rooms = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_ROOM_LIST_DONE);
    ASSERT_TRUE(rooms) << world.Console();
    ASSERT_EQ(rooms->payload.size(), sizeof(MsgCheatRoomListHead));
    const std::uint32_t listed = RecordAt<MsgCheatRoomListHead>(*rooms)->count;
    EXPECT_EQ(listed, 0u);
    const std::string clearRecords = "DELETE FROM TB_THEME_USER WHERE character_idx = " + id;
    ASSERT_TRUE(mGameDb.Run(clearRecords.c_str()));
    ASSERT_TRUE(client.Send(Named(NM_CHEAT_THEME_USERS, nobody)));
    EXPECT_EQ(Code(client, NM_CHEAT_THEME_USERS_DONE), 2);
    ASSERT_TRUE(client.Send(Named(NM_CHEAT_THEME_USERS, TaggedName(u"Gm"))));
    EXPECT_EQ(Code(client, NM_CHEAT_THEME_USERS_DONE), 3);
    const std::string held = "INSERT INTO TB_THEME_USER (character_idx, channel_num, room_idx, mode, enter_date, "
                             "valid_thru) VALUES (" + id + ", 202, 7, 1, '2026-01-02 03:04:05', '2026-01-03 03:04:05')";
    ASSERT_TRUE(mGameDb.Run(held.c_str()));
    ASSERT_TRUE(client.Send(Named(NM_CHEAT_THEME_USERS, TaggedName(u"Gm"))));
    const auto users = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_THEME_USERS_DONE);
    ASSERT_TRUE(users) << world.Console();
    ASSERT_EQ(users->payload.size(), sizeof(MsgCheatThemeUsersHead) + sizeof(MsgCheatThemeUserRow));
    const MsgCheatThemeUsersHead head = *RecordAt<MsgCheatThemeUsersHead>(*users);
    const MsgCheatThemeUserRow row = *RecordAt<MsgCheatThemeUserRow>(*users, sizeof(head));
    EXPECT_EQ(std::to_string(head.result) + " " + std::to_string(head.characterIdx) + " " + std::to_string(head.count),
              "0 " + id + " 1");
    // Copies: the packed record's fields are not aligned.
    const std::uint32_t channel = row.themeChannel, key = row.roomKey, mode = row.mode;
    const std::uint64_t span = row.validThru - row.entered;
    EXPECT_EQ(channel, 202u);
    EXPECT_EQ(key, (202u << 16) | 7u);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(span, 86'400u) << "the two times as calendar seconds";
    ASSERT_TRUE(mGameDb.Run(clearRecords.c_str()));

    // Money and an item are stored; a debit and an amount past 1,000,000,000 are refused.
    const std::string money = "SELECT money FROM TB_CHARACTER WHERE character_idx = " + id;
    const long long before = QueryNumber(mGameDb, money);
    ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_MONEY}, static_cast<std::uint32_t>(-5)}));
    ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_MONEY}, 1'000'000'001}));
    ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_MONEY}, 5'000}));
    EXPECT_TRUE(WaitUntil([&] { return QueryNumber(mGameDb, money) == before + 5'000; })) << world.Console();
    ASSERT_TRUE(client.Send(MsgCheatItemInsertReq{{NM_CHEAT, NM_CHEAT_ITEM_INSERT}, ITEM, 1, 0, {}}));
    ASSERT_TRUE(chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_ITEM_INSERTED)) << world.Console();
    EXPECT_EQ(QueryRows(mGameDb, "SELECT 1 FROM TB_INVENTORY WHERE character_idx = " + id +
                                     " AND item_id = " + std::to_string(ITEM)),
              1);

    // A job off his job's tree is refused; a second job raises him to level 30 and is stored.
    const auto column = [&](const std::string& name) {
        return QueryNumber(mGameDb, "SELECT " + name + " FROM TB_CHARACTER WHERE character_idx = " + id);
    };
    const bool warrior = column("job") == 1000;
    ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_JOB}, warrior ? 2100u : 1100u}));
    EXPECT_EQ(Code(client, NM_CHEAT_JOB_FAIL), 1);
    const std::uint32_t second = warrior ? 1100 : 2100;
    ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_JOB}, second}));
    EXPECT_TRUE(chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_JOB)) << world.Console();
    EXPECT_TRUE(WaitUntil([&] { return column("job") == second && column("level") >= 30; })) << world.Console();

    // A player on the other channel.
    InWorld other = EnteredWorld("p", TaggedName(u"Gp"), mOtherChannels[0]);
    ASSERT_TRUE(other.bot) << World(1).Console();

    // Reversed times get no index from the database; a running event reaches the other channel's player and ends.
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(client.Send(MsgCheatEventAddReq{{NM_CHEAT, NM_CHEAT_EVENT_ADD}, MERCHANT_FAVOUR, Local(now + 7'200),
                                                Local(now + 3'600)}));
    EXPECT_EQ(Code(client, NM_CHEAT_EVENT_ADD_DONE), 4);
    ASSERT_TRUE(client.Send(MsgCheatEventAddReq{{NM_CHEAT, NM_CHEAT_EVENT_ADD}, MERCHANT_FAVOUR, Local(now - 60),
                                                Local(now + 3'600)}));
    EXPECT_EQ(Code(client, NM_CHEAT_EVENT_ADD_DONE), 0) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(other.bot->Client(), NM_SKILL, NM_SKILL_INFLUENCE_ADD)) << World(1).Console();
    // The same group's event over the running one clashes.
    ASSERT_TRUE(client.Send(MsgCheatEventAddReq{{NM_CHEAT, NM_CHEAT_EVENT_ADD}, MERCHANT_FAVOUR, Local(now + 600),
                                                Local(now + 1'200)}));
    EXPECT_EQ(Code(client, NM_CHEAT_EVENT_ADD_DONE), 2);
    const long long eventIdx = QueryNumber(mGameDb, "SELECT MAX(event_idx) FROM TB_GM_EVENT WHERE influence_idx = 20");
    ASSERT_TRUE(client.Send(MsgCheatValue{{NM_CHEAT, NM_CHEAT_EVENT_END}, static_cast<std::uint32_t>(eventIdx)}));
    EXPECT_EQ(Code(client, NM_CHEAT_EVENT_END_DONE), 0);
    EXPECT_TRUE(mGameDb.Run(CLEAR_EVENTS));

    // The player on the other channel is kicked through his channel.
    ASSERT_TRUE(client.Send(Named(NM_CHEAT_KICK, TaggedName(u"Gp"))));
    EXPECT_EQ(Code(client, NM_CHEAT_KICK_DONE), 0) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(other.bot->Client(), NM_CHEAT, NM_CHEAT_KICKED)) << World(1).Console();
    EXPECT_TRUE(other.bot->Client().WaitClosed());
}
