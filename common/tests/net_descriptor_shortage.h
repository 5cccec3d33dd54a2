#pragma once
// Runs the process short of file descriptors for a test: the limit is lowered and every descriptor below it is
// taken; the destructor gives everything back.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

class cDescriptorShortage
{
public:
    cDescriptorShortage()
    {
        if (getrlimit(RLIMIT_NOFILE, &mSaved) != 0)
            return;
        // Its own source of copies: standard input may be closed where the tests run.
        mSource = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (mSource < 0)
            return;
        rlimit low = mSaved;
        low.rlim_cur = static_cast<rlim_t>(mSource) + 64;
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            return;
        mLowered = true;
        for (int fd = fcntl(mSource, F_DUPFD_CLOEXEC, 0); fd >= 0; fd = fcntl(mSource, F_DUPFD_CLOEXEC, 0))
            mTaken.push_back(fd);
    }
    ~cDescriptorShortage()
    {
        for (int fd : mTaken)
            close(fd);
        if (mSource >= 0)
            close(mSource);
        if (mLowered)
            setrlimit(RLIMIT_NOFILE, &mSaved);
    }
    cDescriptorShortage(const cDescriptorShortage&) = delete;
    cDescriptorShortage& operator=(const cDescriptorShortage&) = delete;

    bool Active() const { return mLowered && !mTaken.empty(); }

private:
    rlimit mSaved{};
    int mSource = -1;
    bool mLowered = false;
    std::vector<int> mTaken;
};
