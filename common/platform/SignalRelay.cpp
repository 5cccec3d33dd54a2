#include "common/platform/SignalRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace
{
std::atomic<int> gRelayFd{-1};

void RelayHandler(int signal)
{
    int savedErrno = errno;
    unsigned char number = static_cast<unsigned char>(signal);
    int fd = gRelayFd.load(std::memory_order_relaxed);
    if (fd >= 0)
    {
        ssize_t ignored = write(fd, &number, 1);
        (void)ignored;
    }
    errno = savedErrno;
}
} // namespace

cSignalRelay::cSignalRelay(std::initializer_list<int> signals) : mSignals(signals)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // A full pipe must never block the handler; a lost repeat of a pending signal is harmless.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    int expected = -1;
    if (!gRelayFd.compare_exchange_strong(expected, fds[1]))
    {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    mReadFd = fds[0];
    mWriteFd = fds[1];
    struct sigaction action = {};
    action.sa_handler = RelayHandler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    mPrevious.resize(mSignals.size());
    for (std::size_t i = 0; i < mSignals.size(); ++i)
        sigaction(mSignals[i], &action, &mPrevious[i]);
}

cSignalRelay::~cSignalRelay()
{
    if (mReadFd < 0)
        return;
    for (std::size_t i = 0; i < mSignals.size(); ++i)
        sigaction(mSignals[i], &mPrevious[i], nullptr);
    gRelayFd.store(-1);
    close(mReadFd);
    close(mWriteFd);
}

int cSignalRelay::Wait()
{
    if (mReadFd < 0)
        return 0;
    // Blocks in poll, not in read: the thread sanitizer defers a handler that lands on this thread until the
    // interrupted call returns, and SA_RESTART would resume a read without returning; poll always returns.
    for (;;)
    {
        pollfd ready = {mReadFd, POLLIN, 0};
        int events = poll(&ready, 1, -1);
        if (events < 0 && errno == EINTR)
            continue;
        unsigned char number = 0;
        return events > 0 && read(mReadFd, &number, 1) == 1 ? number : 0;
    }
}

void cSignalRelay::Wake()
{
    if (mWriteFd < 0)
        return;
    unsigned char zero = 0;
    ssize_t ignored = write(mWriteFd, &zero, 1);
    (void)ignored;
}

void cSignalRelay::RaiseDefault(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}
