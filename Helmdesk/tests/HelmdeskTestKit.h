#pragma once
// What the console's tests share: a peer that accepts the console's connections on loopback and records every
// frame it receives (standing in for an agent or a server, or answering as one), a console with an injected
// clock whose thread is the test's own, and frame builders.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Helmdesk/HelmdeskDlg.h"
#include "common/OperatorAllow.h"
#include "common/net/HelmdeskMessages.h"
#include "common/net/PacketHeader.h"

struct sRecordedFrame
{
    PacketHeader header;
    std::string payload;
};

class cRecordingPeer
{
public:
    cRecordingPeer() : mAcceptor(mIo, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0))
    {
        Accept();
        mThread = std::thread([this] { mIo.run(); });
    }
    ~cRecordingPeer()
    {
        mIo.stop();
        mThread.join();
    }

    std::uint16_t Port() const { return mAcceptor.local_endpoint().port(); }
    int Accepted() const { return mAccepted; }

    std::vector<sRecordedFrame> Frames()
    {
        std::lock_guard guard(mLock);
        return mFrames;
    }

    // Bytes to the latest accepted connection.
    void Send(std::string bytes)
    {
        asio::post(mIo, [this, bytes = std::move(bytes)] {
            asio::error_code ignored;
            if (mSocket)
                asio::write(*mSocket, asio::buffer(bytes), ignored);
        });
    }
    void SendFrame(std::uint8_t tos, const std::string& payload, std::uint32_t seq = 1)
    {
        std::string frame(sizeof(PacketHeader) + payload.size(), '\0');
        WritePacketHeader(frame.data(), 1, tos, static_cast<std::uint16_t>(frame.size()), seq);
        std::memcpy(frame.data() + sizeof(PacketHeader), payload.data(), payload.size());
        Send(frame);
    }
    void CloseConnection()
    {
        asio::post(mIo, [this] {
            if (mSocket)
                mSocket->close();
        });
    }

private:
    void Accept()
    {
        mAcceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
            if (error)
                return;
            mSocket = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
            mReceived.clear();
            ++mAccepted;
            Read(mSocket);
            Accept();
        });
    }
    void Read(std::shared_ptr<asio::ip::tcp::socket> socket)
    {
        auto buffer = std::make_shared<std::array<char, 4096>>();
        socket->async_read_some(asio::buffer(*buffer), [this, socket, buffer](const asio::error_code& error,
                                                                              std::size_t bytes) {
            if (error || socket != mSocket)
                return;
            mReceived.append(buffer->data(), bytes);
            while (mReceived.size() >= sizeof(PacketHeader))
            {
                const PacketHeader header = ReadPacketHeader(mReceived.data());
                if (header.tlen < sizeof(PacketHeader) || header.tlen > mReceived.size())
                    break;
                std::lock_guard guard(mLock);
                mFrames.push_back({header, mReceived.substr(sizeof(PacketHeader), header.tlen - sizeof(PacketHeader))});
                mReceived.erase(0, header.tlen);
            }
            Read(socket);
        });
    }

    asio::io_context mIo;
    asio::ip::tcp::acceptor mAcceptor;
    std::shared_ptr<asio::ip::tcp::socket> mSocket;
    std::string mReceived;
    std::atomic<int> mAccepted{0};
    std::mutex mLock;
    std::vector<sRecordedFrame> mFrames;
    std::thread mThread;
};

// A console on the test's thread: its io_context runs only inside Pump, and its clock moves only when told.
struct sConsoleUnderTest
{
    explicit sConsoleUnderTest(sToolPorts ports, cPeerNetworks allowed = LoopbackOnly())
        : dialog(io, ports, std::move(allowed), [this] { return now.load(); })
    {
    }

    // Runs the console's completions until the condition holds; false after a bound.
    template <typename Condition>
    bool Pump(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Moves the clock by `total` in steps of at most `step`, running the timers after each step.
    void Advance(std::uint64_t total, std::uint64_t step = 1'000)
    {
        for (std::uint64_t moved = 0; moved < total;)
        {
            const std::uint64_t delta = std::min(step, total - moved);
            now += delta;
            moved += delta;
            dialog.RunTimers();
        }
    }

    sToolConnection& Agent(std::size_t index = 0) { return *dialog.Client().List(TOOL_AGENT).at(index); }

    std::atomic<std::uint64_t> now{5'000'000};
    asio::io_context io;
    CHelmdeskDlg dialog;
};

inline std::string Bytes(const void* record, std::size_t size)
{
    return std::string(static_cast<const char*>(record), size);
}

// An agent's server list of (service name, address) entries.
inline std::string ServerList(const std::vector<std::pair<std::string, std::string>>& servers,
                              std::uint8_t count = 0xFF)
{
    const sAgentServerListHead head{{kCategoryHelmdesk, NM_HELMDESK_SERVER_LIST},
                                    count == 0xFF ? static_cast<std::uint8_t>(servers.size()) : count};
    std::string payload = Bytes(&head, sizeof(head));
    for (const auto& [name, address] : servers)
    {
        sAgentServerListEntry entry{};
        std::memcpy(entry.serviceName, name.data(), std::min(name.size(), sizeof(entry.serviceName)));
        std::memcpy(entry.address, address.data(), std::min(address.size(), sizeof(entry.address)));
        payload += Bytes(&entry, sizeof(entry));
    }
    return payload;
}
