#pragma once
// A program's receiving side of the reliable link for the network tests: its receiver collects what it delivers
// and the lines it logs; its own sender asks for missing datagrams.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/net/Recver.h"
#include "common/net/Sender.h"
#include "common/tests/WaitUntil.h"

class cCollectingRecver : public cRecver
{
public:
    using cRecver::cRecver;
    ~cCollectingRecver() override { Shutdown(~0u); }

    void BatchComplete(char* payload, std::uint32_t length, std::uint8_t /*tos*/) override
    {
        {
            std::lock_guard lock(mMutex);
            mDelivered.emplace_back(payload, length);
        }
        mChanged.notify_all();
    }

    bool WaitDelivered(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, limit, [&] { return mDelivered.size() >= count; });
    }
    std::vector<std::string> Delivered()
    {
        std::lock_guard lock(mMutex);
        return mDelivered;
    }
    std::size_t DeliveredCount()
    {
        std::lock_guard lock(mMutex);
        return mDelivered.size();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mDelivered;
};

// A receiving program on 127.0.0.1: a sender without destinations (it only asks for resends) and a receiver.
struct cReceivingProgram
{
    // `originPort` is the port origins know this program by (its receive port unless a relay stands between).
    explicit cReceivingProgram(std::uint16_t port = 0, const cPeerNetworks* networks = nullptr,
                               std::uint16_t originPort = 0, cLinkTrace trace = {},
                               std::shared_ptr<const cLinkKey> key = nullptr)
        : sender({}, originPort)
    {
        if (networks)
            recver.SetPeerNetworks(*networks);
        trace.print = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            traced.push_back(line);
        };
        recver.SetTrace(trace);
        sender.SetTrace(trace);
        sender.SetPacing(0);
        // The log is set before the receiver's thread starts, which may log at once.
        const NetLogSink collect = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        recver.SetLog(collect);
        recver.SetLinkKey(key, collect);
        sender.SetLinkKey(key, collect);
        ok = sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000) &&
             recver.Initialize("127.0.0.1", port, 1, 0x8000);
    }
    ~cReceivingProgram()
    {
        recver.Shutdown(~0u);
        sender.Shutdown(~0u);
    }
    std::vector<std::string> Log()
    {
        std::lock_guard lock(logMutex);
        return log;
    }
    std::vector<std::string> Traced()
    {
        std::lock_guard lock(logMutex);
        return traced;
    }

    cSender sender;
    cCollectingRecver recver{sender};
    bool ok = false;
    std::mutex logMutex;
    std::vector<std::string> log;
    std::vector<std::string> traced;
};
