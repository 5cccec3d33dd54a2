/*
 * Sends real signals to the test process, or to a forked child, and checks that they reach a
 * console handler as events or a relay as signal numbers. Record and the test thread share the
 * event list under one lock, and a condition variable tells the test when an event has come in.
 * Where the outcome is the end of the process, a child takes the signal and the parent reads its
 * wait status.
 */
#include "common/platform/ConsoleControl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/SignalRelay.h"
#include "common/tests/WaitUntil.h"

namespace
{
std::mutex gLock;
std::condition_variable gChanged;
std::vector<std::uint32_t> gEvents;

// Returning true marks the event as handled, which keeps the signal's default action from ending
// the test process.
bool Record(std::uint32_t event)
{
    std::lock_guard lock(gLock);
    gEvents.push_back(event);
    gChanged.notify_all();
    return true;
}

bool Decline(std::uint32_t)
{
    return false;
}

// True while the thread sleeps in the kernel (the third field of its stat line is S).
bool Sleeps(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in the second field may itself hold spaces and parentheses, so the state is
    // looked for behind the last closing one.
    std::size_t end = line.rfind(')');
    return end != std::string::npos && line.compare(end, 3, ") S") == 0;
}
} // namespace

TEST(ConsoleControlTest, EachSignalArrivesAsItsConsoleEvent)
{
    gEvents.clear();
    ASSERT_TRUE(cConsoleControl::SetHandler(Record, true));
    struct Case
    {
        int signal;
        std::uint32_t event;
    };
    std::vector<std::uint32_t> expected;
    for (Case c : {Case{SIGINT, CTRL_C_EVENT}, Case{SIGQUIT, CTRL_BREAK_EVENT}, Case{SIGHUP, CTRL_CLOSE_EVENT},
                   Case{SIGTERM, CTRL_SHUTDOWN_EVENT}})
    {
        kill(getpid(), c.signal);
        expected.push_back(c.event);
        std::unique_lock lock(gLock);
        // Each event is awaited before the next signal goes out; signals pending together might
        // arrive in another order.
        ASSERT_TRUE(gChanged.wait_for(lock, std::chrono::seconds(20), [&] { return gEvents.size() == expected.size(); }));
    }
    EXPECT_TRUE(cConsoleControl::SetHandler(Record, false));
    EXPECT_EQ(gEvents, expected);
    // The handler is already gone, so removing it again must fail.
    EXPECT_FALSE(cConsoleControl::SetHandler(Record, false));
    EXPECT_EQ(cConsoleControl::EventOfSignal(SIGUSR1), -1);
}

TEST(ConsoleControlTest, RemovedHandlerGivesBackThePreviousAction)
{
    struct sigaction before = {};
    sigaction(SIGHUP, nullptr, &before);
    ASSERT_TRUE(cConsoleControl::SetHandler(Record, true));
    ASSERT_TRUE(cConsoleControl::SetHandler(Record, false));
    struct sigaction after = {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ConsoleControlTest, DeclinedEventTakesTheDefaultAction)
{
    pid_t child = fork();
    if (child == 0)
    {
        if (!cConsoleControl::SetHandler(Decline, true))
            _exit(2);
        kill(getpid(), SIGHUP);
        for (int i = 0; i < 2000; ++i)
            usleep(10'000); // ends long before, by SIGHUP
        // Exit codes 2 and 3 mean a failed setup and a signal that never ended the child; neither
        // passes WIFSIGNALED. The loop above gives up after 2000 waits of 10 ms, 20 seconds.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(SignalRelayTest, OneRelayAtATimeAndWakeReturnsZero)
{
    cSignalRelay relay({SIGUSR2});
    ASSERT_TRUE(relay.IsValid());
    cSignalRelay second({SIGUSR1});
    EXPECT_FALSE(second.IsValid());
    kill(getpid(), SIGUSR2);
    EXPECT_EQ(relay.Wait(), SIGUSR2);
    // No signal has the number 0, so a waiter can tell a wake from a signal.
    relay.Wake();
    EXPECT_EQ(relay.Wait(), 0);
}

TEST(SignalRelayTest, SignalLandingOnTheWaitingThreadIsRelayed)
{
    cSignalRelay relay({SIGUSR2});
    ASSERT_TRUE(relay.IsValid());
    std::atomic<pid_t> waiterId{0};
    std::atomic<int> relayed{-1};
    std::thread waiter([&] {
        waiterId = static_cast<pid_t>(syscall(SYS_gettid));
        relayed = relay.Wait();
    });
    // The id is set just before Wait, so the thread must also be asleep before the signal is aimed
    // at it.
    bool waiting = WaitUntil([&] { return waiterId != 0 && Sleeps(waiterId); });
    if (waiting)
        pthread_kill(waiter.native_handle(), SIGUSR2);
    else
        relay.Wake();
    // Joined before the assertion, since leaving the test with a joinable thread would terminate
    // the program. Wake lets the join finish if the thread was never seen asleep.
    waiter.join();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(relayed, SIGUSR2);
}
