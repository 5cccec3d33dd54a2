/*
 * Runs a TCP client against an echo server on the loopback address and checks connecting, closing,
 * reconnecting and failing to connect. What a test sends comes back from the server into
 * RecvComplete, which appends it to a string that the test thread waits on under a mutex. A client
 * has to be initialized before it connects, and it takes its port from the running server, except
 * where a refusal is wanted.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include <asio.hpp>

#include "common/net/IocpClient.h"
#include "common/net/IocpServer.h"
#include "common/tests/net_descriptor_shortage.h"

namespace
{
// Collects what the server echoes instead of echoing it back again.
class cCollectingClient : public cIocpClient
{
public:
    // Stops the client here, while the mutex, the string and the override still exist; in the base
    // destructor it would be too late for a completion that is still running.
    ~cCollectingClient() override { Shutdown(~0u); }

    bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override
    {
        {
            std::lock_guard lock(mMutex);
            mReceived.append(context->buffer, bytes);
        }
        mChanged.notify_all();
        // Copied first, because the context must not be read once it is back in the pool.
        const SOCKET socket = context->socket;
        IoContextPool().ReleaseIoContext(context);
        // Each receive serves one completion, so without a new one no further bytes would be
        // collected.
        return RecvPost(key, IoContextPool().AllocIoContext(socket, IO_REQUEST_RECV));
    }

    bool Send(const std::string& text)
    {
        // The text must fit the context's buffer; offset then tells SendExec how many bytes to
        // write.
        PerIoContext* context = IoContextPool().AllocIoContext(GetSocket(), IO_REQUEST_SEND);
        std::memcpy(context->buffer, text.data(), text.size());
        context->offset = static_cast<std::uint32_t>(text.size());
        return SendExec(0, context);
    }

    bool WaitReceived(std::size_t bytes)
    {
        std::unique_lock lock(mMutex);
        // The condition also covers bytes that came before the wait began. It asks for at least
        // the number wanted, since TCP may join or split what was sent; after five seconds the
        // result is false.
        return mChanged.wait_for(lock, std::chrono::seconds(5), [&] { return mReceived.size() >= bytes; });
    }
    std::string Received()
    {
        std::lock_guard lock(mMutex);
        return mReceived;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mReceived;
};

class TcpClientTest : public ::testing::Test
{
protected:
    // Port 0 lets the system choose a free one, which tests read through GetListenPort. If this
    // fails, the test body is skipped.
    void SetUp() override { ASSERT_TRUE(mEcho.Initialize("127.0.0.1", 0, 1, 4096)); }
    void TearDown() override { mEcho.Shutdown(~0u); }

    cIocpServer mEcho;
};

TEST_F(TcpClientTest, HostNameIsResolvedAtInitializeAndBytesTravelInOrder)
{
    cCollectingClient client;
    ASSERT_TRUE(client.Initialize("localhost", mEcho.GetListenPort(), 1, 4096));
    EXPECT_EQ(ntohl(client.GetTarget().sin_addr.s_addr) >> 24, 127u);
    ASSERT_TRUE(client.Connect(client.GetTarget()));
    EXPECT_TRUE(client.IsConnected());
    std::string expected;
    for (int i = 0; i < 50; ++i)
    {
        const std::string piece = "piece " + std::to_string(i) + ";";
        expected += piece;
        ASSERT_TRUE(client.Send(piece));
    }
    // Ten pieces of 8 bytes and forty of 9 make 440 bytes, compared as one stream because piece
    // boundaries are not kept.
    ASSERT_TRUE(client.WaitReceived(expected.size()));
    EXPECT_EQ(client.Received(), expected);
}

TEST_F(TcpClientTest, SecondFailureOnAClosingConnectionOnlyReleasesItsContext)
{
    cCollectingClient client;
    ASSERT_TRUE(client.Initialize("127.0.0.1", mEcho.GetListenPort(), 1, 4096));
    ASSERT_TRUE(client.Connect(client.GetTarget()));
    const SOCKET socket = client.GetSocket();
    // Both contexts carry the live connection's identity, like two operations that fail one after
    // the other.
    PerIoContext* first = client.IoContextPool().AllocIoContext(socket, IO_REQUEST_RECV);
    PerIoContext* second = client.IoContextPool().AllocIoContext(socket, IO_REQUEST_RECV);
    client.Close(0, first);
    EXPECT_FALSE(client.IsConnected());
    client.Close(0, second);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetSocket(), INVALID_SOCKET);

    // A new connection gets a new identity; the old one's contexts are stale.
    ASSERT_TRUE(client.Connect(client.GetTarget()));
    // Were the identity the same, a leftover context could act on the new connection.
    EXPECT_NE(client.GetSocket(), socket);
    ASSERT_TRUE(client.Send("again"));
    ASSERT_TRUE(client.WaitReceived(5));
}

TEST_F(TcpClientTest, ConnectWithoutADescriptorLeftFails)
{
    cCollectingClient client;
    ASSERT_TRUE(client.Initialize("127.0.0.1", mEcho.GetListenPort(), 1, 4096));
    // Another thread's passing use can free a descriptor just after the shortage took them all: a connect that
    // got one is not the case under test, so the shortage is made again.
    bool refused = false;
    for (int attempt = 0; attempt < 5 && !refused; ++attempt)
    {
        bool connected = true;
        {
            // The inner scope gives the descriptors back before the result is judged and another
            // attempt starts.
            cDescriptorShortage shortage;
            ASSERT_TRUE(shortage.Active());
            connected = client.Connect(client.GetTarget());
        }
        refused = !connected;
        // A connect that succeeded is closed again, so the next attempt starts without a
        // connection.
        if (refused)
            EXPECT_FALSE(client.IsConnected());
        else
            client.CloseSocket();
    }
    EXPECT_TRUE(refused);
    // The same client connects without a new Initialize, so the refused attempt must leave it
    // usable.
    ASSERT_TRUE(client.Connect(client.GetTarget()));
    ASSERT_TRUE(client.Send("after"));
    EXPECT_TRUE(client.WaitReceived(5));
}

TEST_F(TcpClientTest, ConnectToAClosedPortFails)
{
    // A bound socket that does not listen holds its port, so no other program can take it meanwhile.
    asio::io_context io;
    asio::ip::tcp::socket holder(io);
    holder.open(asio::ip::tcp::v4());
    holder.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    cCollectingClient client;
    // Initialize succeeds although nobody listens; the refusal shows only in Connect.
    ASSERT_TRUE(client.Initialize("127.0.0.1", holder.local_endpoint().port(), 1, 4096));
    EXPECT_FALSE(client.Connect(client.GetTarget()));
    EXPECT_FALSE(client.IsConnected());
}
} // namespace
