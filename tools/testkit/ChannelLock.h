#pragma once
// The member database's channel rows are shared by every end-to-end run against one database instance, so runs
// on the same channel number take turns: each holds an exclusive lock on a file named after the database and the
// channel from its start to its end. Locks are taken in ascending channel order, so runs on overlapping sets of
// channels cannot wait on each other in a circle.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

class cChannelLock
{
public:
    explicit cChannelLock(std::uint32_t channel)
    {
        const char* database = std::getenv("NYRA_DB_SECRET");
        const auto key = std::hash<std::string>{}(database != nullptr ? database : "");
        const auto path = std::filesystem::temp_directory_path() /
                          ("nyra-e2e-" + std::to_string(key) + "-channel-" + std::to_string(channel) + ".lock");
        // Close-on-exec: a started program must not inherit the lock and hold it past the run.
        mFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mFd < 0)
            return;
        int result;
        while ((result = ::flock(mFd, LOCK_EX)) != 0 && errno == EINTR)
        {
        }
        if (result != 0)
        {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~cChannelLock()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    cChannelLock(const cChannelLock&) = delete;
    cChannelLock& operator=(const cChannelLock&) = delete;

    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};
