/*
 * Runs an asio loop on one background thread. Open and Close are called from the test's thread and
 * post their work to that loop, so the acceptor and the links are not changed by two threads while
 * it runs. Each accepted client gets its own connection to the server and two pumps, one for each
 * direction.
 */
#pragma once
// A TCP forwarder in front of the database server: closing it is, for whoever connects through it, an outage
// of the database (open connections break, new ones are refused); opening it again ends the outage. Loopback
// only.
#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class cDbProxy
{
public:
    explicit cDbProxy(std::uint16_t serverPort) : mServerPort(serverPort) {}
    ~cDbProxy()
    {
        // Close needs the loop still running to do its posted work, so it comes before the stop;
        // the join then keeps the thread from using members that are being destroyed.
        Close();
        mIo.stop();
        if (mThread.joinable())
            mThread.join();
    }

    // Listens on `port` (0: a free one) and returns the port.
    std::uint16_t Open(std::uint16_t port = 0)
    {
        // Cleared before the work is posted, so the wait below ends on the port of this call and
        // not on that of an earlier one.
        mPort = 0;
        asio::post(mIo, [this, port] {
            mAcceptor = std::make_unique<asio::ip::tcp::acceptor>(mIo);
            const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
            mAcceptor->open(at.protocol());
            // Lets the same port be bound again while connections of the previous opening still
            // linger in the system.
            mAcceptor->set_option(asio::socket_base::reuse_address(true));
            mAcceptor->bind(at);
            mAcceptor->listen();
            // For port 0 the system has chosen the number by now; storing it releases the waiting
            // Open.
            mPort = mAcceptor->local_endpoint().port();
            Accept();
        });
        if (!mThread.joinable())
            mThread = std::thread([this] {
                // Keeps run() from returning while nothing is pending, as between a Close and the
                // next Open, which reuses this thread.
                auto guard = asio::make_work_guard(mIo);
                mIo.run();
            });
        while (mPort == 0)
            std::this_thread::yield();
        return mPort;
    }

    // Stops listening and breaks every forwarded connection.
    void Close()
    {
        std::promise<void> done;
        auto closed = done.get_future();
        asio::post(mIo, [this, &done] {
            if (mAcceptor)
                mAcceptor->close();
            mAcceptor.reset();
            for (auto& link : mLinks)
            {
                asio::error_code ignored;
                link->client.close(ignored);
                link->server.close(ignored);
            }
            mLinks.clear();
            done.set_value();
        });
        // The posted work refers to the local promise, so a running loop must be done with it
        // before this returns; the outage has then begun.
        if (mThread.joinable())
            closed.wait();
    }

private:
    struct sLink
    {
        explicit sLink(asio::io_context& io) : client(io), server(io) {}
        asio::ip::tcp::socket client;
        asio::ip::tcp::socket server;
        char up[16384];
        char down[16384];
    };

    void Accept()
    {
        auto link = std::make_shared<sLink>(mIo);
        mAcceptor->async_accept(link->client, [this, link](const asio::error_code& error) {
            // Closing the acceptor ends the pending accept with an error, which stops the chain of
            // accepts.
            if (error)
                return;
            asio::error_code failed;
            link->server.connect({asio::ip::make_address("127.0.0.1"), mServerPort}, failed);
            // When the server refuses, the link is not kept: its last reference goes with this
            // handler and the client's socket closes.
            if (!failed)
            {
                mLinks.push_back(link);
                Pump(link, link->client, link->server, link->up);
                Pump(link, link->server, link->client, link->down);
            }
            Accept();
        });
    }

    // Moves bytes one way: a read, the write of what it got, then the next read, so the buffer is
    // not overwritten while it is being sent. The handlers hold the link, which keeps its sockets
    // and buffers alive after Close empties the list.
    void Pump(std::shared_ptr<sLink> link, asio::ip::tcp::socket& from, asio::ip::tcp::socket& to, char* buffer)
    {
        from.async_read_some(asio::buffer(buffer, sizeof(sLink::up)),
                             [this, link, &from, &to, buffer](const asio::error_code& error, std::size_t bytes) {
                                 if (error)
                                 {
                                     asio::error_code ignored;
                                     // Closing the other socket makes the opposite pump's read
                                     // fail too, so both directions end together.
                                     to.close(ignored);
                                     return;
                                 }
                                 asio::async_write(to, asio::buffer(buffer, bytes),
                                                   [this, link, &from, &to, buffer](const asio::error_code& failed,
                                                                                    std::size_t) {
                                                       if (!failed)
                                                           Pump(link, from, to, buffer);
                                                   });
                             });
    }

    const std::uint16_t mServerPort;
    // Declared before the acceptor and the links, and so destroyed after them, because their
    // sockets belong to it.
    asio::io_context mIo;
    std::thread mThread;
    std::unique_ptr<asio::ip::tcp::acceptor> mAcceptor;
    std::list<std::shared_ptr<sLink>> mLinks;
    std::atomic<std::uint16_t> mPort{0};
};
