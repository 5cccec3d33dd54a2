#pragma once
// The game thread's helpers within a frame (the monsters' decisions, the frame's output): a pass hands the indices of
// its list out in short runs to the workers and the calling thread, and returns once every index is done (the
// barrier). With one worker everything runs on the calling thread, and no thread is started.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class cWorkerPool
{
public:
    // Workers counting the calling thread; at least 1.
    explicit cWorkerPool(std::uint32_t workers);
    ~cWorkerPool();
    cWorkerPool(const cWorkerPool&) = delete;
    cWorkerPool& operator=(const cWorkerPool&) = delete;

    std::uint32_t GetWorkers() const { return static_cast<std::uint32_t>(mThreads.size()) + 1; }
    // body(i) once for every i below count, on any worker, `run` indices at a time; returns when all are done. The
    // first exception a body threw is thrown again here.
    void Run(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t run = RUN);
    // Indices a worker claims at once by default: long enough to keep the shared counter quiet, short enough to even
    // out.
    static constexpr std::size_t RUN = 32;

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
    std::size_t mRun = RUN;
    std::atomic<std::size_t> mNext{0};
    std::exception_ptr mError;
};
