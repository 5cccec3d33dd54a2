/*
 * Posts go to mTasks under the lock, and Drain moves them as a whole batch to mRunning, so tasks
 * run unlocked and may post again.
 */
#include "common/TaskInbox.h"

bool cTaskInbox::Post(Task task)
{
    {
        std::lock_guard lock(mLock);
        if (mClosed)
            return false;
        mTasks.push_back(std::move(task));
    }
    mArrived.notify_one();
    return true;
}

std::size_t cTaskInbox::Drain()
{
    std::size_t run = 0;
    for (;;)
    {
        // A batch left over from a task that threw is finished before newer posts are fetched.
        if (mRunning.empty())
        {
            std::lock_guard lock(mLock);
            if (mTasks.empty())
                return run;
            mRunning.swap(mTasks);
        }
        // Taken out before it runs: a task that throws leaves the rest of its batch first in the next drain.
        while (!mRunning.empty())
        {
            Task task = std::move(mRunning.front());
            mRunning.pop_front();
            ++run;
            task();
        }
    }
}

bool cTaskInbox::WaitUntil(Deadline deadline)
{
    std::unique_lock lock(mLock);
    return mArrived.wait_until(lock, deadline, [this] { return !mTasks.empty(); });
}

void cTaskInbox::Close()
{
    // Declared outside the locked block so the dropped tasks are destroyed after mLock is
    // released; their destructors may then use the inbox.
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mLock);
        mClosed = true;
        dropped.swap(mTasks);
    }
}

std::size_t cTaskInbox::Waiting()
{
    std::lock_guard lock(mLock);
    return mTasks.size();
}
