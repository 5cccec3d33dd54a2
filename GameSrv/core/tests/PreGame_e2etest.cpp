// Two scripted clients through the real login server into the world: log in with the cipher, choose the server,
// get handed over, pass the member check, create a character, see it listed, choose it (a server move back to the
// same channel), pass the member check again with the character, and enter the world; then log out.
#include <chrono>
#include <thread>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/PreGameBot.h"

namespace
{
class PreGameRun : public WorldProgramsRun
{
protected:
    PreGameRun() { mChannel = 4; }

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
    // Through the character screen into the world with a new character named `name`; its index.
    std::int32_t EnterWorld(const std::string& suffix, const std::u16string& name)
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
} // namespace

TEST_F(PreGameRun, TwoClientsCreateChooseAndEnterTheWorldThroughTheLoginServer)
{
    std::string error;
    const auto table = LoadScrambleTable(std::string(NYRA_SOURCE_DIR) + "/data/Script/PayloadScramble.txt", error);
    ASSERT_TRUE(table) << error;
    mTable = *table;
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
    ASSERT_TRUE(logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_"); }, 60)) << world.Console();

    const std::string tag = std::to_string(::getpid() % 100000);
    const std::int32_t first = EnterWorld("a", u"Pa" + std::u16string(tag.begin(), tag.end()));
    const std::int32_t second = EnterWorld("b", u"Pb" + std::u16string(tag.begin(), tag.end()));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);

    // Logging out: the connections close and the world server lets the members go.
    for (auto& bot : mBots)
        bot->Client().Frames().Disconnect();
    world.Signal(SIGTERM);
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
}
