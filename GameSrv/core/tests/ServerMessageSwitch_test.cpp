// The message switch: the started gate, the type range, the origin rule of every type, short payloads and the
// counts of types 1 and 9.
#include <gtest/gtest.h>

#include <list>
#include <tuple>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/tests/WorldLinkKit.h"

namespace
{
// The server the started game belongs to; the tests use server 2 as the foreign one.
constexpr std::uint32_t kServer = 1;

// One row of the origin table: a game running on ownChannel is handed a message from originServer
// and originChannel, and accepted is the result expected of Switch.
struct OriginCase
{
    std::uint8_t type;
    std::uint32_t ownChannel;
    std::uint32_t originServer;
    std::uint32_t originChannel;
    bool accepted;
    std::uint16_t pvpChannel = 0; // type 10's body
};

// Overwrites the addressed channel in place. As many bytes go in as come out, so the payload keeps
// its length and cannot fail for being short. The payload must already hold a whole
// sPvPListAddMsg.
std::string WithPvPChannel(std::string payload, std::uint16_t pvpChannel)
{
    payload.replace(offsetof(sPvPListAddMsg, pvpChannel), sizeof(pvpChannel), cLinkPeer::Bytes(pvpChannel));
    return payload;
}
} // namespace

TEST_F(WorldLink, NothingIsTakenBeforeTheChannelIsConfirmed)
{
    auto game = StartedGame(3);
    // Takes back the stage StartedGame left, so the game counts as not yet confirmed.
    game->StartUp().mStartStage = 0;
    const std::string request = cLinkPeer::Bytes(sStatusRequestMsg{SERVER_MSG_STATUS_REQUEST});
    EXPECT_FALSE(Switch(request));
    EXPECT_FALSE(Switch(cLinkPeer::StatusList({{ChannelId(kServer, 3), CHANNEL_RUNABLE}})));
    // The refused list must leave no trace in the run stage either, beyond the false result.
    EXPECT_FALSE(game->StartUp().mRunStage & RUN_ECHO);

    // The stage was zero, so this flag alone has to open the gate.
    game->StartUp().mStartStage |= START_CHANNEL_CHECKED;
    // A state the test picks itself, to be recognised in the answer below.
    game->StartUp().mChannelStatus = CHANNEL_RUNNING_S3;
    EXPECT_TRUE(Switch(request));
    // The first channel status the login server receives: nothing went out for the messages before.
    const auto answer = login.ReceiveMessage(SERVER_MSG_CHANNEL_STATUS);
    ASSERT_TRUE(answer);
    const auto status = cLinkPeer::Read<sChannelStatusMsg>(*answer);
    EXPECT_EQ(status.channelId, ChannelId(kServer, 3));
    EXPECT_EQ(status.state, CHANNEL_RUNNING_S3);
}

TEST_F(WorldLink, UnknownTypesAreDroppedAndTheNextMessageIsHandled)
{
    auto game = StartedGame(3);
    // 25 comes right after 24, the highest type in the origin table below; 0x80 and 0xFF would
    // turn negative if the type were read as a signed byte. The 64 zero bytes add length, so that
    // shortness is not what gets them refused.
    for (const std::uint8_t type : {25, 0x7F, 0x80, 0xFF})
        EXPECT_FALSE(Switch(Message(type, ChannelId(kServer, 4)) + std::string(64, '\0'))) << int(type);
    // An empty payload does not even hold the type byte.
    EXPECT_FALSE(Switch(std::string()));
    EXPECT_TRUE(Switch(Message(SERVER_MSG_NOTICE_VALUE, ChannelId(kServer, 4))));
}

TEST_F(WorldLink, EveryTypeTakesOnlyTheOriginsItsRuleNames)
{
    // Several rows sit on both sides of a bound: channel 22 still takes a PvP status and 23 does
    // not, 101 counts as a PvP origin and 100 does not, 203 as a theme origin and 204 not.
    std::vector<OriginCase> cases = {
        // Login server messages: no origin.
        {SERVER_MSG_STATUS_REQUEST, 3, 2, 9, true},
        {SERVER_MSG_KICK_SESSION, 3, 2, 9, true},
        // Channel status: own and other channels of the own server.
        {SERVER_MSG_CHANNEL_STATUS, 3, 1, 3, true},
        {SERVER_MSG_CHANNEL_STATUS, 3, 1, 5, true},
        {SERVER_MSG_CHANNEL_STATUS, 3, 2, 3, false},
        // World chat and item-get notices: the own channel included.
        {SERVER_MSG_WORLD_CHAT, 3, 1, 3, true},
        {SERVER_MSG_WORLD_CHAT, 3, 1, 4, true},
        {SERVER_MSG_WORLD_CHAT, 3, 2, 3, false},
        {SERVER_MSG_ITEM_GET_NOTICE, 3, 1, 3, true},
        {SERVER_MSG_ITEM_GET_NOTICE, 3, 2, 4, false},
        // PvP channels to field channels.
        {SERVER_MSG_PVP_STATUS, 3, 1, 101, true},
        {SERVER_MSG_PVP_STATUS, 22, 1, 102, true},
        {SERVER_MSG_PVP_STATUS, 23, 1, 101, false},
        {SERVER_MSG_PVP_STATUS, 200, 1, 101, false},
        {SERVER_MSG_PVP_STATUS, 3, 1, 100, false},
        {SERVER_MSG_PVP_STATUS, 3, 2, 101, false},
        {SERVER_MSG_PVP_NOTICE, 1, 1, 102, true},
        {SERVER_MSG_PVP_NOTICE, 3, 1, 4, false},
        {SERVER_MSG_PVP_TEAM, 5, 1, 101, true},
        {SERVER_MSG_PVP_TEAM, 101, 1, 101, false},
        // Theme, tutorial and wave channels to field channels.
        {SERVER_MSG_THEME_STATUS, 3, 1, 200, true},
        {SERVER_MSG_THEME_STATUS, 3, 1, 203, true},
        {SERVER_MSG_THEME_STATUS, 3, 1, 501, true},
        {SERVER_MSG_THEME_STATUS, 3, 1, 701, true},
        {SERVER_MSG_THEME_STATUS, 3, 1, 204, false},
        {SERVER_MSG_THEME_STATUS, 3, 1, 101, false},
        {SERVER_MSG_THEME_STATUS, 23, 1, 200, false},
        {SERVER_MSG_THEME_STATUS, 3, 2, 200, false},
        // PvP admission: from channel 1, addressed by the body to this PvP channel.
        {SERVER_MSG_PVP_LIST_ADD, 101, 1, 1, true, 101},
        {SERVER_MSG_PVP_LIST_ADD, 101, 1, 1, false, 102},
        {SERVER_MSG_PVP_LIST_ADD, 101, 1, 2, false, 101},
        {SERVER_MSG_PVP_LIST_ADD, 101, 2, 1, false, 101},
    };
    // Every other type: the own server's other channels only.
    for (const std::uint8_t type : {3, 4, 6, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22, 24})
    {
        // Three rows for each type, seen from channel 3 of server 1: channel 4 of the same server
        // is taken, a message from the own channel is refused, and so is channel 4 of server 2.
        cases.push_back({type, 3, 1, 4, true});
        cases.push_back({type, 3, 1, 3, false});
        cases.push_back({type, 3, 2, 4, false});
    }
    for (const OriginCase& c : cases)
    {
        // A new game for each row, since the own channel differs and nothing an accepted message
        // stored may reach the next row.
        auto game = StartedGame(c.ownChannel);
        std::string payload = Message(c.type, ChannelId(c.originServer, c.originChannel));
        // Only this type is judged by its body as well as its origin, so the addressed channel is
        // patched in after the message is built.
        if (c.type == SERVER_MSG_PVP_LIST_ADD)
            payload = WithPvPChannel(payload, c.pvpChannel);
        EXPECT_EQ(Switch(payload), c.accepted) << "type " << int(c.type) << " on channel " << c.ownChannel
                                               << " from " << c.originServer << "-" << c.originChannel;
    }
}

TEST_F(WorldLink, StatusListEntriesOfOtherServersAreNotStored)
{
    auto game = StartedGame(3);
    // The list as a whole is accepted although one of its entries is skipped.
    EXPECT_TRUE(Switch(cLinkPeer::StatusList({{ChannelId(2, 5), 3}, {ChannelId(kServer, 6), 4}})));
    // The table is indexed by channel number less one and carries no server, so an entry for
    // channel 5 of server 2 would land in slot 4 as if it were the own server's.
    EXPECT_EQ(game->Link().GetChannelTable()[5 - 1].status, 0);
    EXPECT_EQ(game->Link().GetChannelTable()[6 - 1].status, 4);
}

TEST_F(WorldLink, APayloadShorterThanItsTypeIsDroppedWithALogLine)
{
    auto game = StartedGame(3);
    for (std::uint8_t type = 1; type < SERVER_MSG_TYPE_COUNT; ++type)
    {
        // A PvP notice from channel 4 would be refused for its origin too, yet the length line is
        // expected for every type: the length has to be reported whatever the origin.
        const std::string whole = Message(type, ChannelId(kServer, type == SERVER_MSG_PVP_LIST_ADD ? 1 : 4));
        log.clear();
        // One byte less than the whole message is the tightest case of a short payload.
        EXPECT_FALSE(Switch(whole.substr(0, whole.size() - 1))) << int(type);
        EXPECT_TRUE(Logged("Type(=" + std::to_string(type) + ") Length(=" + std::to_string(whole.size() - 1) + ")"))
            << int(type);
    }
}

TEST_F(WorldLink, ListCountsAreBoundedByThePayload)
{
    auto game = StartedGame(3);
    // The list built from these two claims 300 entries, a count whose low byte alone is 44. The
    // four bytes appended to it are too few for a third entry, which needs a 32-bit channel id and
    // a status.
    const std::vector<sChannelStatusEntry> two = {{ChannelId(kServer, 5), 2}, {ChannelId(kServer, 6), 3}};
    // A count of 256 or more, and one the payload does not hold: the entries present are read, nothing beyond.
    EXPECT_TRUE(Switch(cLinkPeer::StatusList(two, 300) + std::string(4, '\x07')));
    EXPECT_EQ(game->Link().GetChannelTable()[5 - 1].status, 2);
    EXPECT_EQ(game->Link().GetChannelTable()[6 - 1].status, 3);
    EXPECT_TRUE(Logged("Type(=1) Count(=300) exceeds the payload, 2 entries read."));
    // A negative count reads none.
    EXPECT_TRUE(Switch(cLinkPeer::StatusList({{ChannelId(kServer, 7), 4}}, 0xFFFFFFFFu)));
    // 0xFFFFFFFF is -1 as a signed count, so the entry for channel 7 stays unread although the
    // payload holds it.
    EXPECT_EQ(game->Link().GetChannelTable()[7 - 1].status, 0);

    // The largest signed 32-bit count: multiplied by the entry size it would overflow, so the
    // bound has to come from the bytes present. The origin is 101 because team messages are taken
    // from PvP channels.
    sPvPTeamHead team{{SERVER_MSG_PVP_TEAM, ChannelId(kServer, 101)}, 0x7FFFFFFF, 0};
    const sPvPTeamEntry entry{3, 77, 1, 1};
    log.clear();
    EXPECT_TRUE(Switch(cLinkPeer::Bytes(team) + cLinkPeer::Bytes(entry)));
    EXPECT_TRUE(Logged("Type(=9) Count(=2147483647) exceeds the payload, 1 entries read."));
}

TEST_F(WorldLink, TimedEventsAreKeptInArrivalOrderAndRemovedByBothIndices)
{
    auto game = StartedGame(3);
    const std::uint32_t origin = ChannelId(kServer, 4);
    // Without events the list is a null pointer, not an empty list.
    EXPECT_EQ(game->Link().GetTimedEventList(), nullptr);
    using Entry = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>;
    // The pair 7 and 70 arrives twice and must be kept twice; the differing end times 300 and 500
    // tell the two apart and show the order.
    for (const auto& [event, influence, end] : {Entry{7, 70, 300}, Entry{8, 80, 400}, Entry{7, 70, 500}})
        EXPECT_TRUE(Switch(cLinkPeer::Bytes(
            sGMEventUpdateMsg{{SERVER_MSG_GM_EVENT_UPDATE, origin}, event, influence, 100, end})));
    const std::list<TimedEvent>* events = game->Link().GetTimedEventList();
    ASSERT_NE(events, nullptr);
    std::vector<std::uint64_t> ends;
    for (const TimedEvent& event : *events)
        ends.push_back(event.end);
    EXPECT_EQ(ends, (std::vector<std::uint64_t>{300, 400, 500}));
    // Every entry of the pair goes, an entry of the same event with another influence stays.
    EXPECT_TRUE(Switch(cLinkPeer::Bytes(sGMEventDeleteMsg{{SERVER_MSG_GM_EVENT_DELETE, origin}, 7, 80})));
    // Event 7 and influence 80 are both in the list but never in one entry, so nothing is removed,
    // and the message still counts as handled.
    EXPECT_EQ(game->Link().GetTimedEventList()->size(), 3u);
    EXPECT_TRUE(Switch(cLinkPeer::Bytes(sGMEventDeleteMsg{{SERVER_MSG_GM_EVENT_DELETE, origin}, 7, 70})));
    // One delete takes both entries of the pair, those ending at 300 and 500. The list is fetched
    // anew after each delete because the pointer can become null.
    ASSERT_EQ(game->Link().GetTimedEventList()->size(), 1u);
    EXPECT_EQ(game->Link().GetTimedEventList()->front().eventIdx, 8u);
    EXPECT_TRUE(Switch(cLinkPeer::Bytes(sGMEventDeleteMsg{{SERVER_MSG_GM_EVENT_DELETE, origin}, 8, 80})));
    // Removing the last entry brings back the null pointer of the start.
    EXPECT_EQ(game->Link().GetTimedEventList(), nullptr);
}
