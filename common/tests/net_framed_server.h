#pragma once
// A TCP server for the network tests: it applies the frame layer, takes TOS 10 (data) and 11 (keep-alive),
// buffers data frames in each connection's receive block and lets the test wait for what happened.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/net/IocpServer.h"

inline constexpr std::uint8_t kTosData = 10;
// A data frame with this text passes the server's admission.
inline constexpr std::string_view kAdmitMe = "admit me";

class cFramedServer : public cIocpServer
{
public:
    ~cFramedServer() override { Shutdown(~0u); }

    bool AcceptComplete(PerSocketContext* /*connection*/) override
    {
        Notify([&] { ++mAccepted; });
        return mAcceptAll;
    }

    bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override
    {
        return RecvFrames(connection, context, bytes, [this](PerSocketContext* c, char* frame, const PacketHeader& h) {
            if (h.tos == kTosKeepAlive)
                return KeepAlive(c, h);
            if (h.tos != kTosData || !BufferFrame(c, frame, h.tlen))
                return false;
            // The owner's check passes for a peer that says so.
            if (std::string_view(frame + sizeof(PacketHeader), h.tlen - sizeof(PacketHeader)) == kAdmitMe)
                Admit(c);
            Notify([&] { mFrames.emplace_back(frame + sizeof(PacketHeader), h.tlen - sizeof(PacketHeader)); });
            return true;
        });
    }

    // Every completion that ended its connection's operation (a late one of a released record too).
    void Close(PerSocketContext* connection, PerIoContext* context) override
    {
        cIocpServer::Close(connection, context);
        Notify([&] { ++mClosedCompletions; });
    }
    bool WaitClosedCompletions(int count)
    {
        return WaitFor([&] { return mClosedCompletions >= count; });
    }

    void SendFailed(PerSocketContext* /*connection*/, int error) override
    {
        Notify([&] { mSendErrors.push_back(error); });
    }
    bool WaitSendError()
    {
        return WaitFor([&] { return !mSendErrors.empty(); });
    }
    std::vector<int> SendErrors()
    {
        std::lock_guard lock(mMutex);
        return mSendErrors;
    }

    void FlushSendQueue() override
    {
        if (!mHoldSends)
            cIocpServer::FlushSendQueue();
        Notify([&] { ++mBackendPasses; });
    }

    // Waits (bounded) until `ready` holds under the test lock.
    template <class Pred> bool WaitFor(Pred ready, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, limit, ready);
    }
    bool WaitFrames(std::size_t count)
    {
        return WaitFor([&] { return mFrames.size() >= count; });
    }
    // Two whole backend passes after the call, so a deadline check has seen the current clock.
    bool WaitBackendPasses()
    {
        std::uint64_t start;
        {
            std::lock_guard lock(mMutex);
            start = mBackendPasses;
        }
        return WaitFor([&] { return mBackendPasses >= start + 2; });
    }
    bool WaitBusyConnections(std::uint32_t count)
    {
        for (int pass = 0; pass < 500; ++pass)
        {
            std::uint32_t busy = 0, free = 0, total = 0;
            GetSocketContextCount(busy, free, total);
            if (busy == count)
                return true;
            WaitBackendPasses();
        }
        return false;
    }
    std::vector<std::string> Frames()
    {
        std::lock_guard lock(mMutex);
        return mFrames;
    }
    int Accepted()
    {
        std::lock_guard lock(mMutex);
        return mAccepted;
    }

    bool mAcceptAll = true;
    std::atomic<bool> mHoldSends{false};

private:
    template <class Fn> void Notify(Fn fn)
    {
        {
            std::lock_guard lock(mMutex);
            fn();
        }
        mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mFrames;
    std::vector<int> mSendErrors;
    int mAccepted = 0;
    int mClosedCompletions = 0;
    std::uint64_t mBackendPasses = 0;
};
