#include "common/db/SelfConnect.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct cSocket
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ~cSocket() { ::close(fd); }
};

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

std::uint16_t BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool Connect(int fd, std::uint16_t port)
{
    const sockaddr_in to = Loopback(port);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
}
} // namespace

// A socket bound to a port and connected to that same port is connected to itself (TCP simultaneous open), as a
// database connect to a local port nobody listens on can be; one connected to a listener is not.
TEST(SelfConnect, ItselfAndAListenerAreTold)
{
    cSocket self;
    const sockaddr_in any = Loopback(0);
    ASSERT_EQ(::bind(self.fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)), 0);
    ASSERT_TRUE(Connect(self.fd, BoundPort(self.fd)));
    EXPECT_TRUE(IsSelfConnected(self.fd));

    cSocket listener;
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)), 0);
    ASSERT_EQ(::listen(listener.fd, 1), 0);
    cSocket client;
    ASSERT_TRUE(Connect(client.fd, BoundPort(listener.fd)));
    EXPECT_FALSE(IsSelfConnected(client.fd));
    EXPECT_FALSE(IsSelfConnected(listener.fd));

    // A listening server is another: the trial connection reaches it.
    EXPECT_TRUE(ReachesOtherThanItself("127.0.0.1", BoundPort(listener.fd), 1000));
}
