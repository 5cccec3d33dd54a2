// Theme rooms and the tutorial on the real programs. A party of two on a field server asks the arena herald to
// enter the theme channel once it is open, both land in one room of the Sunken Keep, where the keep's gate stands
// closed and which alone the theme server lists to the leader, a game master; killing the keep's warden opens the gate and the hall portal to both (too far to be taken from the gate);
// as they leave, their room entries are gone. A new character chosen for the tutorial lands in a tutorial room, where
// the instructor offers the tutorial's quest and the room's herb patch is gathered, and leaves it for the field's
// start.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/PartyKit.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/protocol/QuestProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/ThemeProtocol.h"
#include "GameSrv/protocol/TutorialProtocol.h"
#include "tools/worldclient/MapChangeKit.h"
#include "tools/worldclient/MonsterWatch.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t HERALD = 2002; // the arena herald, map 2, who names theme channel 200
constexpr float HERALD_X = 9800.0f, HERALD_Y = 9900.0f;
constexpr std::uint32_t THEME_CHANNEL = 200;
constexpr std::uint32_t WARDEN = 1014;
constexpr std::uint32_t KEEP_GATE = 2;
constexpr std::uint32_t HALL_PORTAL = 120001;
constexpr std::uint32_t KEEP_BLOW = 101; // the power strike
// A room's players enter at the keep's gate; the warden stands 100 units north of it (the blow reaches 150).
constexpr float ENTRY_X = 2000.0f, ENTRY_Y = 2000.0f;

// Reads until the server moves the client (its address and port), or a result of the protocol refuses (its code in
// `refusal`); nothing when neither came in time.
std::optional<MsgServerMove> AwaitMove(cWorldClient& client, std::uint8_t category, std::uint8_t protocol,
                                       std::uint32_t& refusal)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        const auto frame = client.Read();
        if (!frame)
            return std::nullopt;
        if (frame->header.tos == TOS_SERVER_MOVE)
            return RecordAt<MsgServerMove>(*frame);
        if (IsMessage(frame->payload, category, protocol))
        {
            refusal = RecordAt<MsgResult>(*frame)->result;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

class ThemeRoomRun : public WorldProgramsRun
{
protected:
    ThemeRoomRun()
    {
        mChannel = 12;
        mOtherChannels = {THEME_CHANNEL};
        mLinkFromOwnAddress = true;
        // The leader is a game master: he lists the theme server's rooms.
        mAccountLevels = {{"a", 1}, {"b", 3}};
        // The keep holds only its warden, with one hit point, standing still north of the gate from the room's
        // first second on; players land on the gate's point itself; the blow always lands.
        mContentFiles["MonsterRegen200_0.txt"] =
            "2 {\t1\t0\t0\t0\t0\t0\t0\n\t1014\t2000\t2100\t225\t1000\t0\t0\t0\n}\n";
        std::string monsters = Shipped("MonsterList.txt");
        monsters = WithColumn(monsters, "1014\t", 9, "1");
        monsters = WithColumn(WithColumn(WithColumn(monsters, "1014\t", 23, "100"), "1014\t", 24, "0"), "1014\t", 25,
                              "0");
        mContentFiles["MonsterList.txt"] = monsters;
        mContentFiles["MapChangePos.txt"] = WithColumn(Shipped("MapChangePos.txt"), "220001\t", 6, "0");
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(Shipped("SkillList_Sub.txt"), "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
    }

    static cWorldClient& Client(cPreGameBot& bot) { return bot.Client(); }

    // The level mode chosen until the field server has heard that the theme channel is open; then the move there is
    // followed. The bot in the room, or none.
    std::unique_ptr<cPreGameBot> EnterTheme(InWorld& in)
    {
        std::optional<MsgServerMove> move;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!move && std::chrono::steady_clock::now() < until)
        {
            const MsgThemeReadyAccept accept{{NM_THEME, NM_THEME_READY_ACCEPT_REQ}, THEME_CHANNEL, 0};
            EXPECT_TRUE(Client(*in.bot).Send(accept));
            std::uint32_t refusal = 0;
            move = AwaitMove(Client(*in.bot), NM_THEME, NM_THEME_READY_RESULT, refusal);
            if (!move)
            {
                // Until the theme server's first status the channel counts as down, then closed until it opens.
                const bool waiting = refusal == static_cast<std::uint32_t>(eThemeReadyResult::Down) ||
                                     refusal == static_cast<std::uint32_t>(eThemeReadyResult::Closed);
                EXPECT_TRUE(waiting) << refusal << world.Console();
                if (!waiting)
                    return nullptr;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
        if (!move)
            return nullptr;
        EXPECT_EQ(mapchange::MoveAddress(*move), WorldAddress(1));
        auto next = std::make_unique<cPreGameBot>(mScramble, in.bot->LoginIdx(), in.bot->MemberIdx());
        const auto entered = mapchange::FollowMove(*next, *move);
        if (!entered || entered->result != 0 || entered->channelNo != THEME_CHANNEL)
        {
            ADD_FAILURE() << "no entry on the theme channel: " << next->LastError() << WorldLog(1);
            return nullptr;
        }
        return next;
    }

    // The doors of a door list (category 22, 0).
    static std::vector<std::uint32_t> Doors(const ReceivedFrame& frame)
    {
        std::vector<std::uint32_t> doors;
        if (frame.payload.size() < 3)
            return doors;
        const auto count = static_cast<std::uint8_t>(frame.payload[2]);
        for (std::uint8_t i = 0; i < count; ++i)
            if (const auto door = RecordAt<std::uint32_t>(frame, 3 + 4 * i))
                doors.push_back(*door);
        return doors;
    }
    // The door list at the room's entry.
    static std::vector<std::uint32_t> DoorsAtEntry(cPreGameBot& bot)
    {
        const auto frame = chat::AwaitFrame(Client(bot), NM_OBSTRUCTION, NM_OBSTRUCTION_LIST);
        return frame ? Doors(*frame) : std::vector<std::uint32_t>{};
    }

    static std::optional<std::uint32_t> GateId(cPreGameBot& bot, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(Client(bot), category, protocol);
        const auto opened = frame ? RecordAt<MsgGateId>(*frame) : std::nullopt;
        if (!opened)
            return std::nullopt;
        const std::uint32_t id = opened->id; // a copy: the packed record's field is not aligned
        return id;
    }
};

TEST_F(ThemeRoomRun, APartyEntersOneRoomOpensItsGateByKillingItsWardenAndLeaves)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::u16string memberName = TaggedName(u"Tm");
    InWorld a = EnteredWorld("a", TaggedName(u"Tl"), Channel(0), [](std::int32_t c) {
        LearnSkill(c, KEEP_BLOW);
        PlaceCharacter(c, 2, HERALD_X, HERALD_Y);
    });
    ASSERT_TRUE(a.bot) << world.Console();
    InWorld b = EnteredWorld("b", memberName, Channel(0),
                             [](std::int32_t c) { PlaceCharacter(c, 2, HERALD_X, HERALD_Y); });
    ASSERT_TRUE(b.bot) << world.Console();
    MsgPartyAddReq invite{{NM_PARTY, NM_PARTY_ADD_REQ}, ePARTY_TYPE_NORMAL, {}};
    std::memcpy(invite.name, memberName.data(), memberName.size() * sizeof(char16_t));
    ASSERT_TRUE(Client(*a.bot).Send(invite));
    ASSERT_TRUE(chat::AwaitFrame(Client(*b.bot), NM_PARTY, NM_PARTY_INVITED)) << world.Console();
    ASSERT_TRUE(Client(*b.bot).Send(MsgPartyByteReq{{NM_PARTY, NM_PARTY_REP_REQ}, PARTY_ANSWER_ACCEPT}));
    ASSERT_EQ(partykit::Members(Client(*a.bot)).size(), 2u) << world.Console();

    // The herald answers with the party's theme records.
    ASSERT_TRUE(Client(*a.bot).Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, HERALD}));
    const auto talk = chat::AwaitFrame(Client(*a.bot), NM_NPC, NM_NPC_TALK_RESULT);
    ASSERT_TRUE(talk && RecordAt<MsgNpcTalkResult>(*talk)->result == 0) << world.Console();
    ASSERT_TRUE(Client(*a.bot).Send(MsgNpcThemeJoinReq{{NM_NPC, NM_NPC_THEME_JOIN_REQ}, HERALD}));
    const auto status = chat::AwaitFrame(Client(*a.bot), NM_THEME, NM_THEME_PARTY_STATUS);
    ASSERT_TRUE(status) << world.Console();
    EXPECT_EQ(RecordAt<MsgThemePartyStatus>(*status)->themeChannel, THEME_CHANNEL);

    // A level mode without map data is refused.
    ASSERT_TRUE(Client(*a.bot).Send(MsgThemeReadyAccept{{NM_THEME, NM_THEME_READY_ACCEPT_REQ}, THEME_CHANNEL, 1}));
    const auto noMap = chat::AwaitFrame(Client(*a.bot), NM_THEME, NM_THEME_READY_RESULT);
    ASSERT_TRUE(noMap) << world.Console();
    EXPECT_EQ(RecordAt<MsgResult>(*noMap)->result, static_cast<std::uint32_t>(eThemeReadyResult::NoMap));

    // The leader makes the room, where the warden stands, the member joins it; each sees the keep's gate closed.
    auto leader = EnterTheme(a);
    ASSERT_TRUE(leader);
    monster::cMonsterWatch watch;
    std::optional<std::vector<std::uint32_t>> leaderDoors;
    std::uint32_t warden = 0;
    ASSERT_TRUE(monster::cMonsterWatch::ReadUntil(
        Client(*leader),
        [&](const ReceivedFrame& frame) {
            watch.Take(frame);
            if (IsMessage(frame.payload, NM_OBSTRUCTION, NM_OBSTRUCTION_LIST))
                leaderDoors = Doors(frame);
            for (const auto& [id, seen] : watch.Monsters())
                if (seen.kind == WARDEN)
                    warden = id;
            return leaderDoors && warden != 0;
        },
        20'000))
        << WorldLog(1);
    EXPECT_EQ(*leaderDoors, std::vector<std::uint32_t>{KEEP_GATE});
    auto member = EnterTheme(b);
    ASSERT_TRUE(member);
    EXPECT_EQ(DoorsAtEntry(*member), std::vector<std::uint32_t>{KEEP_GATE});
    EXPECT_TRUE(leader->SeesEntering(static_cast<std::uint32_t>(b.characterIdx))) << World(1).Console();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const auto roomOf = [&](std::int32_t character) {
        return QueryNumber(gameDb, "SELECT room_idx FROM TB_THEME_USER WHERE channel_num = 200 AND character_idx = " +
                                       std::to_string(character));
    };
    EXPECT_GT(roomOf(a.characterIdx), 0);
    EXPECT_EQ(roomOf(a.characterIdx), roomOf(b.characterIdx));
    ASSERT_TRUE(Client(*leader).Send(MsgHead{NM_CHEAT, NM_CHEAT_ROOM_LIST}));
    const auto rooms = chat::AwaitFrame(Client(*leader), NM_CHEAT, NM_CHEAT_ROOM_LIST_DONE);
    ASSERT_TRUE(rooms) << World(1).Console();
    ASSERT_EQ(rooms->payload.size(), sizeof(MsgCheatRoomListHead) + sizeof(std::uint32_t));
    const std::uint32_t listed = RecordAt<MsgCheatRoomListHead>(*rooms)->count;
    EXPECT_EQ(listed, 1u);
    EXPECT_EQ(static_cast<long long>(*RecordAt<std::uint32_t>(*rooms, sizeof(MsgCheatRoomListHead))),
              roomOf(a.characterIdx));

    // The warden falls to one blow: the gate and the hall portal open for both.
    ASSERT_TRUE(Client(*leader).Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, KEEP_BLOW, 0, 1,
                                                           ObjectKey{eOBJECTTYPE_MONSTER, warden}, ENTRY_X, ENTRY_Y}));
    for (cPreGameBot* bot : {leader.get(), member.get()})
    {
        EXPECT_EQ(GateId(*bot, NM_OBSTRUCTION, NM_OBSTRUCTION_OPEN), KEEP_GATE) << World(1).Console();
        EXPECT_EQ(GateId(*bot, NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_OPENED), HALL_PORTAL) << World(1).Console();
    }

    // The hall portal is open now, but too far from the gate to be taken there.
    ASSERT_TRUE(Client(*leader).Send(MsgGateId{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE_REQ}, HALL_PORTAL}));
    const auto used = chat::AwaitFrame(Client(*leader), NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE);
    ASSERT_TRUE(used) << World(1).Console();
    EXPECT_EQ(RecordAt<MsgTeleportPortalUse>(*used)->code,
              static_cast<std::uint32_t>(eTeleportPortalResult::OutOfReach));

    // Leaving the theme server ends both room entries.
    for (cPreGameBot* bot : {leader.get(), member.get()})
        Client(*bot).Frames().Disconnect();
    EXPECT_TRUE(logtest::WaitUntil([&] { return roomOf(a.characterIdx) == -1 && roomOf(b.characterIdx) == -1; }, 60))
        << World(1).Console();
}

// The tutorial's quest, and the training grounds' herb patch.
constexpr std::uint32_t TUTORIAL_QUEST = 500;
constexpr std::uint32_t TUTORIAL_HERB = 1;
constexpr float TUTORIAL_HERB_X = 2000.0f, TUTORIAL_HERB_Y = 2100.0f;

class TutorialRun : public WorldProgramsRun
{
protected:
    TutorialRun()
    {
        mChannel = 11;
        mOtherChannels = {501};
        mLinkFromOwnAddress = true;
        // The herb is gathered in half a second.
        mContentFiles["GatheringList.txt"] = WithColumn(Shipped("GatheringList.txt"), "1\t0\t0\t", 16, "500");
    }
};

TEST_F(TutorialRun, ANewCharacterGoesThroughTheTutorialAndArrivesOnTheField)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    const auto handOver = HandedOver("a");
    ASSERT_TRUE(handOver);
    cPreGameBot screen(mScramble, handOver->loginIdx, handOver->memberIdx);
    ASSERT_TRUE(screen.Enter(handOver->host, handOver->port)) << screen.LastError();
    ASSERT_EQ(screen.Create(TaggedName(u"Tu"), 0, 1000), 0) << screen.LastError();
    const auto list = screen.List();
    ASSERT_TRUE(list && list->size() == 1) << screen.LastError();
    const auto character = static_cast<std::uint32_t>(list->front().characterIdx);

    // Chosen with the tutorial flag, the character goes to the tutorial server, whatever channel was named.
    const auto toTutorial = screen.Choose(Channel(0), character, true);
    ASSERT_TRUE(toTutorial) << screen.LastError();
    EXPECT_EQ(mapchange::MoveAddress(*toTutorial), WorldAddress(1));
    cPreGameBot pupil(mScramble, handOver->loginIdx, handOver->memberIdx);
    const auto inTutorial = mapchange::FollowMove(pupil, *toTutorial);
    ASSERT_TRUE(inTutorial && inTutorial->result == 0) << pupil.LastError() << World(1).Console();
    EXPECT_EQ(inTutorial->channelNo, 501u);
    ASSERT_TRUE(pupil.Character());
    EXPECT_EQ(pupil.Character()->map, 501);

    // The instructor offers the tutorial's quest; the room's herb patch stands beside the start.
    std::vector<std::uint32_t> offered;
    std::optional<std::uint32_t> patch;
    ASSERT_TRUE(monster::cMonsterWatch::ReadUntil(
        pupil.Client(),
        [&](const ReceivedFrame& frame) {
            if (IsMessage(frame.payload, NM_QUEST, NM_QUEST_NPC_LIST))
                for (std::uint16_t i = 0; i < RecordAt<MsgQuestOfferHead>(frame)->count; ++i)
                    offered.push_back(*RecordAt<std::uint32_t>(frame, sizeof(MsgQuestOfferHead) + 4 * i));
            const auto appear = RecordAt<MsgGatheringAppear>(frame);
            if (appear && (IsMessage(frame.payload, NM_GATHERING, NM_GATHERING_APPEAR) ||
                           IsMessage(frame.payload, NM_GATHERING, NM_GATHERING_SIGHT)))
            {
                EXPECT_EQ(std::uint32_t{appear->gatheringIdx}, TUTORIAL_HERB);
                EXPECT_EQ(float{appear->x}, TUTORIAL_HERB_X);
                EXPECT_EQ(float{appear->y}, TUTORIAL_HERB_Y);
                patch = std::uint32_t{appear->objectId};
            }
            return !offered.empty() && patch;
        },
        20'000))
        << World(1).Console();
    EXPECT_NE(std::find(offered.begin(), offered.end(), TUTORIAL_QUEST), offered.end());
    ASSERT_TRUE(pupil.Client().Send(MsgGatheringStartReq{{NM_GATHERING, NM_GATHERING_START_REQ}, *patch}));
    const auto started = chat::AwaitFrame(pupil.Client(), NM_GATHERING, NM_GATHERING_START_RESULT);
    ASSERT_TRUE(started) << World(1).Console();
    EXPECT_EQ(RecordAt<MsgResult>(*started)->result, 0u);
    const auto won = chat::AwaitFrame(pupil.Client(), NM_GATHERING, NM_GATHERING_WON);
    ASSERT_TRUE(won) << World(1).Console();
    EXPECT_EQ(std::uint32_t{RecordAt<MsgGatheringEnd>(*won)->characterIdx}, character);
    EXPECT_EQ(std::uint32_t{RecordAt<MsgGatheringEnd>(*won)->objectId}, *patch);

    // A living character has nothing to stand up from.
    ASSERT_TRUE(pupil.Client().Send(MsgHead{NM_TUTORIAL, NM_TUTORIAL_REVIVAL_REQ}));
    const auto revival = chat::AwaitFrame(pupil.Client(), NM_TUTORIAL, NM_TUTORIAL_REVIVAL);
    ASSERT_TRUE(revival) << World(1).Console();
    EXPECT_EQ(RecordAt<MsgResult>(*revival)->result, static_cast<std::uint32_t>(eTutorialRevivalResult::Refused));

    // Leaving the tutorial moves the character to the field channel it came from, at the field's start.
    ASSERT_TRUE(pupil.Client().Send(MsgHead{NM_TUTORIAL, NM_TUTORIAL_LEAVE_REQ}));
    const auto left = chat::AwaitFrame(pupil.Client(), NM_TUTORIAL, NM_TUTORIAL_LEAVE);
    ASSERT_TRUE(left) << World(1).Console();
    EXPECT_EQ(RecordAt<MsgResult>(*left)->result, static_cast<std::uint32_t>(eTutorialLeaveResult::Done));
    std::uint32_t refusal = 0;
    const auto toField = AwaitMove(pupil.Client(), NM_TUTORIAL, NM_TUTORIAL_LEAVE, refusal);
    ASSERT_TRUE(toField) << refusal << World(1).Console();
    EXPECT_EQ(mapchange::MoveAddress(*toField), WorldAddress(0));
    cPreGameBot settler(mScramble, handOver->loginIdx, handOver->memberIdx);
    const auto onField = mapchange::FollowMove(settler, *toField);
    ASSERT_TRUE(onField && onField->result == 0) << settler.LastError() << world.Console();
    EXPECT_EQ(onField->channelNo, Channel(0));
    ASSERT_TRUE(settler.Character());
    EXPECT_EQ(settler.Character()->map, 1);
    EXPECT_NEAR(settler.Character()->x, 6000.0f, 200.0f);
    EXPECT_NEAR(settler.Character()->y, 6000.0f, 200.0f);
}
} // namespace
