#pragma once
// A start-up without databases or login server for the benchmarks that run a game process in their own process.
#include <cstdint>
#include <iterator>
#include <string>

#include "GameSrv/core/GameProcess.h"

// The databases and the login server as they answer a start-up that goes through.
class cInstantStart : public cGameStartRequests
{
public:
    explicit cInstantStart(cGameProcess& game) : mGame(game) {}
    bool Post(PerSocketContext*, std::uint32_t code, const void*, std::uint32_t, std::uint32_t) override
    {
        static constexpr std::uint32_t TABLES[] = {0x2015, 0x2016, 0x2017, 0x2018, 0x2019, 0x201A, 0x201B,
                                                   0x201C, 0x201D, 0x201E, 0x201F, 0x20B5, 0x20EE, 0x20F2};
        for (std::uint32_t bit = 0; bit < std::size(TABLES); ++bit)
            if (code == TABLES[bit])
                mGame.mTableLoaded |= 1u << bit;
        if (code == 0x202B)
            mGame.mStartStage |= START_DEFAULT_ITEMS;
        if (code == 0x2002)
            mGame.mRunStage |= RUN_SHUTDOWN;
        if (code == 0x1001)
            mGame.mRunStage |= RUN_SERVERDOWN;
        return true;
    }
    bool RequestChannelCheck(std::uint32_t, std::uint32_t, const std::string&, std::uint32_t, std::uint16_t) override
    {
        mGame.mStartStage |= START_CHANNEL_CHECKED;
        return true;
    }
    bool RequestInit(std::uint32_t) override
    {
        mGame.mStartStage |= START_DB_INITIALISED;
        mGame.mChannelStatus = CHANNEL_STATUS_READY;
        mGame.mRunStage |= RUN_ECHO;
        return true;
    }
    bool RequestCaptchaOffset() override
    {
        mGame.mRunStage |= RUN_CAPTCHA;
        return true;
    }
    bool SendChannelStatus(std::uint32_t, std::uint8_t) override { return true; }

private:
    cGameProcess& mGame;
};
