#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <asio.hpp>

#include "tools/worldclient/PreGameBot.h"

namespace
{
// A world server stand-in on loopback: after the welcome it sends a notice every 20 ms and answers only the second
// world-entry request, the first having come before the character was loaded. It gives up after 10 s and closes.
void NoisyServer(asio::ip::tcp::acceptor& acceptor)
{
    asio::ip::tcp::socket peer(acceptor.get_executor());
    acceptor.accept(peer);
    std::uint32_t seq = 0;
    const auto send = [&](std::uint8_t tos, const std::string& payload) {
        const auto length = static_cast<std::uint16_t>(sizeof(PacketHeader) + payload.size());
        asio::write(peer, asio::buffer(cFrameClient::BuildFrame(kFrameHlen, tos, length, ++seq, payload)));
    };
    const auto record = [](const auto& value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); };
    send(TOS_SERVER_WELCOME, {});
    int requests = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until)
    {
        while (peer.available() >= sizeof(PacketHeader))
        {
            PacketHeader header;
            asio::read(peer, asio::buffer(&header, sizeof(header)));
            std::string payload(header.tlen - sizeof(header), '\0');
            asio::read(peer, asio::buffer(payload));
            if (header.tos != kTosKeepAlive)
                ++requests;
        }
        if (requests >= 2)
        {
            send(TOS_SERVER_MESSAGE, record(MsgGameIn{{NM_USER, NM_USER_GAMEIN}, 0, 22}));
            return;
        }
        send(TOS_SERVER_MESSAGE, record(MsgHead{NM_PLAYER, 0}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
} // namespace

TEST(PreGameBotGameIn, AsksAgainWhileOtherFramesKeepComing)
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    std::thread server([&] { NoisyServer(acceptor); });
    // A zero table leaves payloads as they are.
    cPreGameBot bot(ScrambleTable{}, 1, 2, 10'000);
    ASSERT_TRUE(bot.Client().Connect("127.0.0.1", acceptor.local_endpoint().port())) << bot.LastError();
    const auto in = bot.GameIn(3, std::chrono::milliseconds(200));
    server.join();
    ASSERT_TRUE(in) << bot.LastError();
    EXPECT_EQ(in->channelNo, 22u);
}
