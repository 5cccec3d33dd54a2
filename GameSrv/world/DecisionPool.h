#pragma once
// The monsters' decision workers: a pass hands the indices of its list out in short runs to the workers and the
// calling thread, and returns once every index is done (the barrier). With one worker everything runs on the
// calling thread, and no thread is started.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class cDecisionPool
{
public:
    // Workers counting the calling thread; at least 1.
    explicit cDecisionPool(std::uint32_t workers);
    ~cDecisionPool();
    cDecisionPool(const cDecisionPool&) = delete;
    cDecisionPool& operator=(const cDecisionPool&) = delete;

    std::uint32_t GetWorkers() const { return static_cast<std::uint32_t>(mThreads.size()) + 1; }
    // body(i) once for every i below count, on any worker; returns when all are done. The first exception a
    // body threw is thrown again here.
    void Run(std::size_t count, const std::function<void(std::size_t)>& body);

private:
    void Work();
    void Take();

    std::vector<std::thread> mThreads;
    std::mutex mLock;
    std::condition_variable mStart;
    std::condition_variable mDone;
    std::uint64_t mGeneration = 0;
    bool mStop = false;
    std::uint32_t mBusy = 0; // threads still taking runs of the current pass
    const std::function<void(std::size_t)>* mBody = nullptr;
    std::size_t mCount = 0;
    std::atomic<std::size_t> mNext{0};
    std::exception_ptr mError;
};
