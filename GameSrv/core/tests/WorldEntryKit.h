#pragma once
// The way of a bot into the world on the real programs: log in at the login server, be handed over to the world
// server, create a character, choose it (a server move back to the same channel) and enter the world.
#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/PreGameBot.h"

class WorldEntryRun : public WorldProgramsRun
{
protected:
    struct HandOver
    {
        std::string host;
        std::uint16_t port = 0;
        std::uint32_t loginIdx = 0;
        std::uint32_t memberIdx = 0;
    };
    // Account `suffix` logged in and handed over to the world server by the login server.
    std::optional<HandOver> LogIn(const std::string& suffix)
    {
        auto client = std::make_unique<cLoginClient>(*mKeys, 10'000);
        if (!client->Connect(mLoginAddress) || !client->IdLogin(mAccount + suffix, mPasswords[suffix]))
            return std::nullopt;
        const auto reply = client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
        const auto login = reply ? reply->As<sLoginResult>() : std::nullopt;
        if (!login || login->code != 0 || !client->ChooseServer(1))
            return std::nullopt;
        const auto handOver = client->ReadHandOver();
        if (!handOver)
            return std::nullopt;
        mLogins.push_back(std::move(client));
        return HandOver{DottedText(handOver->address), handOver->port, login->loginIdx, login->memberIdx};
    }
    static std::string DottedText(std::uint32_t address)
    {
        char text[INET_ADDRSTRLEN] = {};
        const in_addr addr{address};
        ::inet_ntop(AF_INET, &addr, text, sizeof(text));
        return text;
    }

    // Starts the world server with the scramble table and waits until the login server lists its channel.
    void StartWorld()
    {
        std::string error;
        const auto table = LoadScrambleTable(std::string(NYRA_SOURCE_DIR) + "/data/Script/PayloadScramble.txt", error);
        ASSERT_TRUE(table) << error;
        mTable = *table;
        ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService}));
        ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
        ASSERT_TRUE(logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_"); }, 60)) << world.Console();
    }

    // Through the character screen into the world with a new character named `name`; its index.
    // `beforeChoice` runs with the character's index before the character is chosen.
    std::int32_t EnterWorld(const std::string& suffix, const std::u16string& name,
                            const std::function<void(std::int32_t)>& beforeChoice = {})
    {
        const auto handOver = LogIn(suffix);
        EXPECT_TRUE(handOver);
        if (!handOver)
            return 0;
        EXPECT_EQ(handOver->host, mWorldAddress);
        cPreGameBot screen(mTable, handOver->loginIdx, handOver->memberIdx);
        EXPECT_TRUE(screen.Enter(handOver->host, handOver->port)) << screen.LastError();
        EXPECT_EQ(screen.Create(name, 0, 1000), 0);
        const auto list = screen.List();
        EXPECT_TRUE(list && list->size() == 1);
        if (!list || list->empty())
            return 0;
        const std::int32_t character = list->front().characterIdx;
        char16_t listed[CHARACTER_NAME_UNITS];
        std::memcpy(listed, list->front().name, sizeof(listed));
        EXPECT_EQ(std::u16string(listed), name);
        if (beforeChoice)
            beforeChoice(character);

        // The choice is a server move, here to this very channel; the member check then names the character.
        const auto move = screen.Choose(mChannel, static_cast<std::uint32_t>(character));
        EXPECT_TRUE(move) << screen.LastError();
        if (!move)
            return 0;
        EXPECT_EQ(DottedText(move->address), mWorldAddress);
        auto bot = std::make_unique<cPreGameBot>(mTable, handOver->loginIdx, handOver->memberIdx);
        EXPECT_TRUE(bot->Enter(DottedText(move->address), move->port)) << bot->LastError();
        const auto in = bot->GameIn(5);
        EXPECT_TRUE(in) << bot->LastError();
        if (in)
        {
            EXPECT_EQ(in->result, 0u);
            EXPECT_EQ(in->channelNo, mChannel);
        }
        mBots.push_back(std::move(bot));
        return character;
    }

    ScrambleTable mTable{};
    std::vector<std::unique_ptr<cLoginClient>> mLogins;
    std::vector<std::unique_ptr<cPreGameBot>> mBots;
};
