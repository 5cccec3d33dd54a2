#pragma once
// A multi-producer task queue drained by one consumer thread: any thread posts, the owner runs the tasks in
// arrival order. The owner drains at fixed points of its loop and waits on the queue instead of sleeping, so a
// task posted while it waits runs at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class cTaskInbox
{
public:
    using Task = std::function<void()>;
    using Deadline = std::chrono::steady_clock::time_point;

    // False once the inbox is closed: the task is dropped.
    bool Post(Task task);
    // Runs every task posted before the call and those they post, in arrival order; the number run.
    std::size_t Drain();
    // Waits until a task is waiting or the deadline has passed; true when one is waiting.
    bool WaitUntil(Deadline deadline);
    // Refuses further posts; the tasks still waiting are dropped.
    void Close();
    std::size_t Waiting();

private:
    std::mutex mLock;
    std::condition_variable mArrived;
    std::deque<Task> mTasks;   // guarded by mLock
    bool mClosed = false;      // guarded by mLock
    std::deque<Task> mRunning; // the consumer's batch; only the consumer touches it
};
