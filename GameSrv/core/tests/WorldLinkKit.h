#pragma once
// A world server's link for the tests: a sender that sends to three test peers
// standing for the login server (LOGIN_PORT), the other world servers (GAME_PORT) and the log collector
// (LOG_PORT), and the log lines collected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/link/GameRecver.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "tools/testkit/LinkPeer.h"

// The game process's requests: only the channel status goes out, through the link's sender.
class cLinkStatusRequests : public cGameStartRequests
{
public:
    explicit cLinkStatusRequests(cGameSender& sender) : mSender(sender) {}
    bool Post(PerSocketContext*, std::uint32_t, const void*, std::uint32_t, std::uint32_t) override { return false; }
    bool RequestChannelCheck(std::uint32_t, std::uint32_t, const std::string&, std::uint32_t, std::uint16_t) override
    {
        return false;
    }
    bool RequestInit(std::uint32_t) override { return false; }
    bool RequestCaptchaOffset() override { return false; }
    bool SendChannelStatus(std::uint32_t originId, std::uint8_t status) override
    {
        return mSender.SendServerStatus(originId, status);
    }

private:
    cGameSender& mSender;
};

class WorldLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(login.Open());
        ASSERT_TRUE(world.Open());
        ASSERT_TRUE(collector.Open());
        mSender = std::make_unique<cGameSender>(login.Port(), world.Port(), collector.Port());
        mSender->SetPacing(0);
        ASSERT_TRUE(mSender->Initialize("127.0.0.1", "127.0.0.1", 1, 32'768));
        mPreviousSink = SetLogSink([this](std::string_view line) {
            log.emplace_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        SetLogSink(std::move(mPreviousSink));
    }

    // A game process of server 1 whose channel check has been answered, its status at `status`.
    std::unique_ptr<cGameProcess> StartedGame(std::uint32_t channel, std::uint32_t status = CHANNEL_RUNABLE)
    {
        auto game = std::make_unique<cGameProcess>(1, channel, "127.0.0.1");
        game->Link().SetLink(mSender.get(), "link-host");
        game->SetStartRequests(std::make_unique<cLinkStatusRequests>(*mSender));
        game->StartUp().mStartStage |= START_CHANNEL_CHECKED;
        game->StartUp().mChannelStatus = status;
        return game;
    }
    // Through the switch as the game thread runs it: holding the game lock.
    static bool Switch(const std::string& payload)
    {
        cGameProcess* game = NETWORK2;
        if (game == nullptr)
            return cGameRecver::MessageSwitch(payload.data(), static_cast<std::uint32_t>(payload.size()));
        cCSLock lock(game->Lock());
        return cGameRecver::MessageSwitch(payload.data(), static_cast<std::uint32_t>(payload.size()));
    }
    // A message of `type` from `origin` with its record's length, the body zero.
    static std::string Message(std::uint8_t type, std::uint32_t origin)
    {
        std::string payload(ServerMessageMinLength(type), '\0');
        const sServerMessageHead head{type, origin};
        payload.replace(0, sizeof(head), cLinkPeer::Bytes(head));
        return payload;
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    cLinkPeer login, world, collector;
    std::vector<std::string> log;

    std::unique_ptr<cGameSender> mSender;

private:
    LogSink mPreviousSink;
};

// A world server whose log records go over the link to the fake collector.
class WorldLogLink : public WorldLink
{
protected:
    void SetUp() override
    {
        WorldLink::SetUp();
        game.Link().SetLink(mSender.get(), "log-host");
    }
    // The next record at the log collector.
    std::string NextRecord()
    {
        const auto datagram = collector.Receive();
        EXPECT_TRUE(datagram);
        if (!datagram)
            return {};
        EXPECT_EQ(datagram->Header().tos, TOS_WORLD_LOG_RECORD);
        return datagram->Payload();
    }

    cGameProcess game{4, 9, "127.0.0.1"};
};
