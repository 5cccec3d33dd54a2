#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "LoginSrv/ServerManager.h"
#include "common/net/ServerMessages.h"
#include "common/Clock.h"

namespace
{
// Records what the table asks of its neighbours.
struct cRecordingEvents : iServerEvents
{
    std::vector<std::string> db, sent, logs, sms;
    void PostChannelUpdate(std::uint32_t s, std::uint32_t c, std::uint8_t st) override
    {
        db.push_back("update " + std::to_string(s) + "/" + std::to_string(c) + "=" + std::to_string(st));
    }
    void PostServerDown(std::uint32_t s, std::uint32_t c) override
    {
        db.push_back("down " + std::to_string(s) + "/" + std::to_string(c));
    }
    void PostSms(const std::string& text) override { sms.push_back(text); }
    void PostConcurrentUser(std::uint32_t s) override { db.push_back("users " + std::to_string(s)); }
    void SendServerStatus(std::uint32_t id, std::uint8_t state) override
    {
        sent.push_back(std::to_string(id) + "=" + std::to_string(state));
    }
    void SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& list) override
    {
        sent.push_back("list " + std::to_string(list.size()));
    }
    void LogLine(const std::string& text) override { logs.push_back(text); }
    void LogConcurrentUsers(std::uint32_t s, std::uint32_t mn, std::uint32_t mx, const std::string& text) override
    {
        logs.push_back(std::to_string(s) + " " + std::to_string(mn) + "-" + std::to_string(mx) + " " + text);
    }
};

sServerListRow Row(std::int32_t number, const char16_t* name, std::uint8_t age)
{
    sServerListRow row{};
    row.number = number;
    std::u16string n(name);
    std::copy(n.begin(), n.end(), row.name);
    row.ageLimit = age;
    return row;
}

// The source endpoint of a world server's datagrams: 127.0.0.1 at that port.
sockaddr_in Endpoint(std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endpoint.sin_port = htons(port);
    return endpoint;
}

struct ServerTable : testing::Test
{
    cManualClock clock;
    cRecordingEvents events;
    cServerManager table{events};
    // A status from the channel's own process (one endpoint per channel id), with the member database confirming
    // the registration of a channel the table does not hold yet.
    void Report(std::uint32_t id, std::uint8_t status)
    {
        table.ChannelStatus(id, status, Own(id), clock.Now());
        table.ChannelRegistered(id, true, clock.Now());
    }
    static sockaddr_in Own(std::uint32_t id)
    {
        return Endpoint(std::uint16_t(20'000 + (id >> 16) * 100 + (id & 0xFF)));
    }
    void SetUp() override
    {
        const sServerListRow rows[] = {Row(1, u"Alpha", 0), Row(2, u"Beta", 18), Row(23, u"Out", 0), Row(0, u"Zero", 0)};
        table.LoadServerList(rows, 4);
    }
};
} // namespace

TEST_F(ServerTable, FirstStatusAddsRepeatOnlyMovesDeadline)
{
    const std::uint32_t id = ChannelId(1, 3);
    Report(id, 3);
    EXPECT_EQ(events.db, std::vector<std::string>{"update 1/3=3"});
    EXPECT_EQ(events.sent, std::vector<std::string>{std::to_string(id) + "=3"});
    EXPECT_EQ(events.logs, std::vector<std::string>{"cLoginProcess::ChannelStatus:S(01)CH(03)=_RUNNING_S2_"});

    events = {};
    clock.Advance(50'000);
    Report(id, 3);
    EXPECT_TRUE(events.db.empty());
    EXPECT_TRUE(events.logs.empty());
    // The deadline moved: 60,000 ms after the first report nothing steps yet.
    clock.Advance(20'000);
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(table.FindChannel(id)->state, 3);

    // Status 1 has the whole server's list sent with the next sweep; out-of-range servers are critical errors and
    // add nothing.
    events = {};
    Report(ChannelId(1, 4), 1);
    EXPECT_TRUE(events.sent.empty());
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(events.sent, std::vector<std::string>{"list 2"});
    Report(ChannelId(23, 1), 2);
    Report(ChannelId(0, 1), 2);
    EXPECT_EQ(events.logs.back(), "cLoginProcess::ChannelStatus:S(00)CH(01)=_CRITICAL_ERROR_");
    EXPECT_EQ(table.ChannelsInUse(), 2u);
}

// Forged reports cannot grow the table or the traffic: channel numbers exist from 1 to 42 and the instanced ones
// only, and however many
// channels report status 1 within one pass, each server's list goes out once.
TEST_F(ServerTable, ChannelNumbersAreBoundedAndTheListGoesOutOncePerPass)
{
    for (const std::uint32_t channel : {0u, 43u, 100u, 103u, 199u, 204u, 500u, 502u, 701u, 0xFFFFu})
    {
        Report(ChannelId(1, channel), 1);
        char text[32];
        std::snprintf(text, sizeof(text), "S(01)CH(%02u)", channel);
        EXPECT_EQ(events.logs.back(), "cLoginProcess::ChannelStatus:" + std::string(text) + "=_CRITICAL_ERROR_");
    }
    EXPECT_EQ(table.ChannelsInUse(), 0u);
    // The instanced channels' world servers need the answer to their start as every other.
    for (const std::uint32_t channel : {101u, 102u, 200u, 203u, 501u})
    {
        Report(ChannelId(1, channel), 1);
        EXPECT_NE(table.FindChannel(ChannelId(1, channel)), nullptr) << channel;
    }
    EXPECT_EQ(table.ChannelsInUse(), 5u);
    for (const std::uint32_t channel : {101u, 102u, 200u, 203u, 501u})
        table.RemoveChannel(ChannelId(1, channel));

    for (std::uint32_t channel = 1; channel <= kMaxChannelNumber; ++channel)
        for (const std::uint32_t server : {1u, 2u})
            Report(ChannelId(server, channel), CHANNEL_RUNABLE);
    EXPECT_EQ(table.ChannelsInUse(), 2 * kMaxChannelNumber);
    events = {};
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(events.sent, (std::vector<std::string>{"list 42", "list 42"}));
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(events.sent.size(), 2u);
}

TEST_F(ServerTable, SilentChannelStepsDownAtSixtySecondSteps)
{
    const std::uint32_t id = ChannelId(2, 1);
    Report(id, 2);
    events = {};
    const std::uint8_t expected[] = {7, 8, 9};
    for (std::uint8_t state : expected)
    {
        clock.Advance(cServerManager::STEP_MS + 1);
        table.UpdateProcess(clock.Now());
        ASSERT_NE(table.FindChannel(id), nullptr);
        EXPECT_EQ(table.FindChannel(id)->state, state);
        // Nothing more happens before the next step is due.
        table.UpdateProcess(clock.Now() + 1000);
        EXPECT_EQ(table.FindChannel(id)->state, state);
    }
    clock.Advance(cServerManager::STEP_MS + 1);
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(table.FindChannel(id), nullptr);
    const std::string sid = std::to_string(id);
    EXPECT_EQ(events.sent, (std::vector<std::string>{sid + "=7", sid + "=8", sid + "=9", sid + "=10", sid + "=0"}));
    EXPECT_EQ(events.sms, (std::vector<std::string>{"S(02)CH(01)=_FIN_WAIT2_", "S(02)CH(01)=_DELETE_"}));
    EXPECT_EQ(events.db, std::vector<std::string>{"down 2/1"});
    EXPECT_EQ(events.logs.back(), "cServerManager::UpdateProcess:S(02)CH(01)=_DELETE_");
    EXPECT_EQ(table.ChannelsInUse(), 0u);
}

TEST_F(ServerTable, ReportRevivesAWaitingChannelAndClosingRemovesAtOnce)
{
    const std::uint32_t id = ChannelId(1, 1);
    Report(id, 2);
    clock.Advance(cServerManager::STEP_MS + 1);
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(table.FindChannel(id)->state, CHANNEL_FIN_WAIT1);
    events = {};
    Report(id, 2);
    EXPECT_EQ(table.FindChannel(id)->state, 2);
    EXPECT_EQ(events.db, std::vector<std::string>{"update 1/1=2"});

    Report(id, CHANNEL_CLOSING);
    EXPECT_EQ(table.FindChannel(id), nullptr);
    EXPECT_EQ(events.logs.back(), "cLoginProcess::ChannelStatus:S(01)CH(01)=_CLOSING_");
    Report(id, 42);
    EXPECT_EQ(events.logs.back(), "cLoginProcess::ChannelStatus:S(01)CH(01)=_UNKNOWN_");
}

TEST_F(ServerTable, SmsTextsStopAtThirtyTwoPerServer)
{
    for (std::uint32_t channel = 1; channel <= 20; ++channel)
        Report(ChannelId(1, channel), 2);
    for (int step = 0; step < 4; ++step)
    {
        clock.Advance(cServerManager::STEP_MS + 1);
        table.UpdateProcess(clock.Now());
    }
    EXPECT_EQ(events.sms.size(), cServerManager::MAX_SMS); // 40 were due
    EXPECT_EQ(table.ChannelsInUse(), 0u);
}

TEST_F(ServerTable, LoadByteThresholds)
{
    const std::uint32_t id = ChannelId(1, 1);
    Report(id, 2);
    const struct
    {
        std::uint32_t users;
        std::uint8_t status;
    } cases[] = {{0, 2}, {1499, 2}, {1500, 3}, {2299, 3}, {2300, 4}, {9000, 4}};
    for (const auto& c : cases)
    {
        table.SetUsers(1, c.users);
        table.UpdateProcess(clock.Now());
        EXPECT_EQ(table.GetServer(id)->status, c.status) << c.users;
    }
    clock.Advance(cServerManager::STEP_MS + 1);
    table.UpdateProcess(clock.Now()); // state 7: still listed, no longer running
    EXPECT_EQ(table.GetServer(id)->status, 0);
    const auto list = table.BuildServerList(0);
    ASSERT_EQ(list.size(), sizeof(sServerListHead) + sizeof(sServerListEntry));
}

TEST_F(ServerTable, ServerListAndChannelPick)
{
    Report(ChannelId(2, 1), 2);
    Report(ChannelId(2, 2), 2);
    Report(ChannelId(5, 1), 2); // never defined: holds channels, never listed
    table.UpdateProcess(clock.Now());

    const auto payload = table.BuildServerList(2);
    sServerListHead head;
    std::memcpy(&head, payload.data(), sizeof(head));
    EXPECT_EQ(head.root.category, kCategoryUser);
    EXPECT_EQ(head.root.protocol, NM_USER_SERVER_LIST);
    EXPECT_EQ(head.lastServer, 2u);
    ASSERT_EQ(head.count, 1u); // Alpha has no channel, server 5 was never defined
    sServerListEntry entry;
    std::memcpy(&entry, payload.data() + sizeof(head), sizeof(entry));
    EXPECT_EQ(entry.server, 2u);
    EXPECT_EQ(std::u16string(entry.name), u"Beta");
    EXPECT_EQ(entry.ageLimit, 18);
    EXPECT_EQ(entry.status, 2);

    EXPECT_EQ(table.PickChannel(ChannelId(2, 1)), ChannelId(2, 1));  // last channel still runs
    EXPECT_EQ(table.PickChannel(ChannelId(2, 9)), ChannelId(2, 2));  // else the newest channel
    EXPECT_EQ(table.PickChannel(ChannelId(2, 0)), ChannelId(2, 2));
    EXPECT_EQ(table.PickChannel(ChannelId(1, 0)), 0u);               // no channel
    EXPECT_EQ(table.PickChannel(ChannelId(23, 0)), 0u);              // out of range

    // An instanced channel takes no login, even as the newest or the last one.
    Report(ChannelId(2, 101), 2);
    Report(ChannelId(2, 501), 2);
    EXPECT_EQ(table.PickChannel(ChannelId(2, 0)), ChannelId(2, 2));
    EXPECT_EQ(table.PickChannel(ChannelId(2, 501)), ChannelId(2, 2));
    Report(ChannelId(3, 200), 2);
    EXPECT_EQ(table.PickChannel(ChannelId(3, 0)), 0u);               // only an instanced channel
    EXPECT_EQ(table.GetServerByNumber(65537), nullptr);              // would wrap to server 1 once shifted
}

TEST_F(ServerTable, ConcurrentUserPassKeepsMinimumAndMaximum)
{
    Report(ChannelId(1, 1), 2);
    table.SetUsers(1, 40);
    table.ConcurrentUsers();
    table.SetUsers(1, 10);
    table.ConcurrentUsers();
    ASSERT_EQ(events.logs.size(), 3u);
    EXPECT_EQ(events.logs[1], "1 0-40 User(=40)/Channel(=1)/Status(0)");
    EXPECT_EQ(events.logs[2], "1 10-40 User(=10)/Channel(=1)/Status(0)");
    EXPECT_EQ(events.db.back(), "users 1");
}

// A peer that holds the link key cannot take a channel off the list or change its state: only the process the
// channel is held for (the endpoint its states came from) does; others are refused with a line.
TEST_F(ServerTable, OnlyTheChannelsOwnProcessChangesOrRemovesIt)
{
    const std::uint32_t id = ChannelId(1, 1);
    Report(id, 3);
    const sockaddr_in other = Endpoint(40'000);
    events = {};
    for (const std::uint8_t status : {std::uint8_t(CHANNEL_CLOSING), std::uint8_t(CHANNEL_ERROR), std::uint8_t(2),
                                      std::uint8_t(CHANNEL_RUNABLE)})
    {
        table.ChannelStatus(id, status, other, clock.Now());
        ASSERT_NE(table.FindChannel(id), nullptr) << int(status);
        EXPECT_EQ(table.FindChannel(id)->state, 3) << int(status);
    }
    EXPECT_TRUE(events.db.empty());
    EXPECT_TRUE(events.sent.empty());
    ASSERT_EQ(events.logs.size(), 4u);
    EXPECT_EQ(events.logs[0], "cLoginProcess::ChannelStatus:S(01)CH(01)=_CLOSING_ from 127.0.0.1:40000 refused: the "
                              "channel reports from 127.0.0.1:20101");

    // A world server killed and started again reports from a new endpoint: once the old one has been silent for a
    // step, the new one's claim is checked with the member database and takes the channel over.
    clock.Advance(cServerManager::STEP_MS + 1);
    table.UpdateProcess(clock.Now());
    ASSERT_EQ(table.FindChannel(id)->state, CHANNEL_FIN_WAIT1);
    events = {};
    table.ChannelStatus(id, CHANNEL_RUNABLE, other, clock.Now());
    EXPECT_EQ(events.db, std::vector<std::string>{"update 1/1=1"});
    EXPECT_EQ(table.FindChannel(id)->state, CHANNEL_FIN_WAIT1); // not before the database's answer
    table.ChannelStatus(id, 2, other, clock.Now());              // the claim's process goes on meanwhile
    table.ChannelRegistered(id, true, clock.Now());
    EXPECT_EQ(table.FindChannel(id)->state, 2);
    EXPECT_EQ(events.db, (std::vector<std::string>{"update 1/1=1", "update 1/1=2"}));
    table.ChannelStatus(id, CHANNEL_CLOSING, Own(id), clock.Now());
    EXPECT_EQ(table.FindChannel(id)->state, 2);
    table.ChannelStatus(id, CHANNEL_CLOSING, other, clock.Now());
    EXPECT_EQ(table.FindChannel(id), nullptr);
}

// A status brings in only a channel that the member database knows as registered; until its answer the channel is
// neither listed nor picked, and one claim at a time is checked per channel.
TEST_F(ServerTable, AStatusDoesNotCreateAChannelThatNeverRegistered)
{
    const std::uint32_t id = ChannelId(2, 5);
    table.ChannelStatus(id, 2, Own(id), clock.Now());
    table.ChannelStatus(id, 3, Endpoint(40'000), clock.Now());
    EXPECT_EQ(events.db, std::vector<std::string>{"update 2/5=2"});
    EXPECT_EQ(table.PickChannel(id), 0u);
    EXPECT_EQ(table.ChannelsInUse(), 0u);
    table.ChannelRegistered(id, false, clock.Now());
    EXPECT_EQ(table.FindChannel(id), nullptr);
    EXPECT_EQ(events.logs.back(),
              "cLoginProcess::ChannelStatus:S(02)CH(05)=_RUNNING_S1_ from 127.0.0.1:20205 refused: the channel is "
              "not registered");
    EXPECT_TRUE(events.sent.empty());

    // A claim whose answer never comes is dropped after a step, so the next report is checked again.
    table.ChannelStatus(id, 2, Own(id), clock.Now());
    clock.Advance(cServerManager::STEP_MS + 1);
    table.UpdateProcess(clock.Now());
    table.ChannelStatus(id, 2, Own(id), clock.Now());
    EXPECT_EQ(events.db.size(), 3u);
}

// States outside 1 to 6 and 11 change nothing; a flood of refused statuses writes ten lines a minute and a count.
TEST_F(ServerTable, StatesOutsideTheSetAreDroppedWithBoundedLines)
{
    const std::uint32_t id = ChannelId(1, 2);
    Report(id, 4);
    events = {};
    for (const std::uint8_t status : {0, 7, 8, 9, 10, 12, 255})
    {
        table.ChannelStatus(id, status, Own(id), clock.Now());
        EXPECT_EQ(table.FindChannel(id)->state, 4) << int(status);
    }
    EXPECT_TRUE(events.db.empty());
    EXPECT_TRUE(events.sent.empty());
    EXPECT_EQ(events.logs.back(), "cLoginProcess::ChannelStatus:S(01)CH(02)=_UNKNOWN_");
    for (int i = 0; i < 1000; ++i)
        table.ChannelStatus(id, 0, Own(id), clock.Now());
    EXPECT_EQ(events.logs.size(), 10u);
    clock.Advance(60'001);
    table.UpdateProcess(clock.Now());
    EXPECT_EQ(events.logs[10], "cLoginProcess::ChannelStatus: 997 more channel statuses refused, not written one by "
                               "one");
}
