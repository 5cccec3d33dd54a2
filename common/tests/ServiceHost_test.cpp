/*
 * Checks the order in which cServiceHost initializes, reports its status and stops, both as a
 * console program and as a service. A recording subclass keeps these steps as a list of events
 * that tests wait for or compare. The console tests call the control handler, Stop and Run
 * directly or send SIGINT. The service tests install an entry in a temporary registry, set the two
 * environment variables and run the dispatcher in this process, while a second thread sends
 * SIGTERM as the stop control once running has been reported.
 */
#include "common/ServiceHost.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/ConsoleControl.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/TempFolder.h"

namespace
{
constexpr const char* NAME = "ShellTest";

class cTestHost : public cServiceHost
{
public:
    // True reports stopped before the parts stop, false after they have stopped.
    explicit cTestHost(bool reportStopFirst = true) { mReportStopFirst = reportStopFirst; }

    // Zero lets the service go on to report running; with 1 it reports stopped with exit code 1.
    int Initialize(int, char**) override
    {
        Record("initialize");
        return mInitializeResult;
    }
    void StopParts() override
    {
        ++mStopCount;
        // Recorded before the wait, so a test can tell that a stop has begun while it is still
        // held. Record must have released mLock by the time it is taken below, since the mutex is
        // not recursive.
        Record("stop parts");
        std::unique_lock lock(mLock);
        // The wait gives up mLock, so Events, Record and HoldStop still work from other threads
        // during a held stop.
        mChanged.wait(lock, [&] { return !mHoldStop; });
    }
    const char* ServiceName() const override { return NAME; }
    bool ReportServiceStatus() override
    {
        // An event reads as state, then exit code: "report 4 0" is running, "report 1 1" is
        // stopped with exit code 1.
        Record("report " + std::to_string(mServiceStatus.currentState) + " " +
               std::to_string(mServiceStatus.win32ExitCode));
        return cServiceHost::ReportServiceStatus();
    }

    void Record(const std::string& event)
    {
        std::lock_guard lock(mLock);
        mEvents.push_back(event);
        mChanged.notify_all();
    }
    bool WaitFor(const std::string& event)
    {
        std::unique_lock lock(mLock);
        // The whole history is searched, so an event that came before the call counts too. The
        // time limit turns a missing event into false.
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(mEvents.begin(), mEvents.end(), event) != mEvents.end();
        });
    }
    void HoldStop(bool hold)
    {
        std::lock_guard lock(mLock);
        mHoldStop = hold;
        mChanged.notify_all();
    }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(mLock);
        return mEvents;
    }
    std::uint8_t Running() const { return mRunning; }

    int mInitializeResult = 0;
    // Atomic, because the stop may run on another thread than the one that checks the count.
    std::atomic<int> mStopCount{0};

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mEvents;
    bool mHoldStop = false;
};

// The dispatcher takes a plain function, which can't carry the host, so RunService leaves it here
// for ServiceMain.
cTestHost* gHost = nullptr;

void ServiceMain(int argc, char** argv)
{
    gHost->ServiceStart(argc, argv);
}

// Runs a host in service mode under a real dispatcher, with this process taking the place of a started service.
class ServiceModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceConfig config;
        config.name = NAME;
        // Never run here; Install just demands a command with an absolute path.
        config.command = {"/bin/true"};
        ASSERT_EQ(mRegistry.Install(config), 0);
        setenv(SERVICE_ROOT_VARIABLE, mRegistry.Root().c_str(), 1);
        // With this name and the root set, the dispatcher accepts this process as the started
        // service.
        setenv(SERVICE_NAME_VARIABLE, NAME, 1);
    }
    void TearDown() override
    {
        unsetenv(SERVICE_ROOT_VARIABLE);
        unsetenv(SERVICE_NAME_VARIABLE);
        gHost = nullptr;
    }

    // Blocks until the service has ended. The result is the dispatcher's error number, not the
    // exit code of the service.
    int RunService(cTestHost& host)
    {
        gHost = &host;
        return cServiceDispatcher::Start(NAME, ServiceMain);
    }

    cTempFolder mFolder{"nyra_shell"};
    cServiceRegistry mRegistry{mFolder.Path() / "services"};
};
} // namespace

TEST(ServiceHostConsoleTest, EventWithoutProcessObjectIsNotHandled)
{
    ASSERT_EQ(cServiceHost::Process(), nullptr);
    // These are the events that do stop a host in the next test, so the refusal comes from the
    // missing object alone.
    for (std::uint32_t event : {0u, 1u, 2u, 5u, 6u})
        EXPECT_FALSE(cServiceHost::ConsoleCtrlHandler(event)) << event;
    {
        // The constructor makes the host the current one and the destructor clears it again, as
        // the checks inside and after the block show.
        cTestHost host;
        EXPECT_EQ(cServiceHost::Process(), &host);
    }
    EXPECT_EQ(cServiceHost::Process(), nullptr);
    EXPECT_FALSE(cServiceHost::ConsoleCtrlHandler(0));
}

TEST(ServiceHostConsoleTest, EventsThatStopAndEventsThatDoNot)
{
    struct Case
    {
        std::uint32_t event;
        bool handled;
    };
    // 3 and 4 lie between handled numbers and 7 just past them, so a plain range check would fail
    // here.
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}, Case{5, true},
                   Case{6, true}, Case{7, false}})
    {
        // Each case needs a fresh host, because a host stops its parts only once.
        cTestHost host;
        EXPECT_EQ(cServiceHost::ConsoleCtrlHandler(c.event), c.handled) << c.event;
        EXPECT_EQ(host.mStopCount, c.handled ? 1 : 0) << c.event;
    }
}

TEST(ServiceHostConsoleTest, CtrlCTwiceStopsThePartsOnce)
{
    cTestHost host;
    // The handler may run before or after this thread enters Run; the join must return in both
    // cases.
    std::thread loop([&] { host.Run(); });
    EXPECT_TRUE(cServiceHost::ConsoleCtrlHandler(CTRL_C_EVENT));
    // The repeated event still counts as handled, though it stops nothing more.
    EXPECT_TRUE(cServiceHost::ConsoleCtrlHandler(CTRL_C_EVENT));
    loop.join();
    EXPECT_EQ(host.mStopCount, 1);
    EXPECT_EQ(host.Running(), 0);
}

TEST(ServiceHostConsoleTest, SecondStopOnAnotherThreadReturnsAtOnce)
{
    cTestHost host;
    host.HoldStop(true);
    std::thread first([&] { host.Stop(); });
    // Only now is the first stop known to be inside StopParts, so the next call really overlaps
    // it.
    ASSERT_TRUE(host.WaitFor("stop parts"));
    host.Stop(); // would wait for the held first stop if it ran the body again
    EXPECT_EQ(host.mStopCount, 1);
    // Without this release the first thread would stay in StopParts and the join would hang.
    host.HoldStop(false);
    first.join();
    EXPECT_EQ(host.mStopCount, 1);
}

TEST(ServiceHostConsoleTest, RunEnteredAfterStopReturns)
{
    cTestHost host;
    host.Stop();
    host.Run(); // a stop that came before the loop must not be lost
    EXPECT_EQ(host.mStopCount, 1);
}

TEST(ServiceHostConsoleTest, SignalsArriveAsConsoleEvents)
{
    cTestHost host;
    // Registered before the signal is sent, since SIGINT would otherwise end the test process. The
    // same handler can't be added twice.
    ASSERT_TRUE(cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true));
    EXPECT_FALSE(cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true));
    std::thread loop([&] { host.Run(); });
    kill(getpid(), SIGINT);
    loop.join();
    // The handler belongs to the process, not to the host, so it is removed before the host goes
    // away.
    EXPECT_TRUE(cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, false));
    EXPECT_EQ(host.mStopCount, 1);
}

TEST_F(ServiceModeTest, StopControlReportsStoppedBeforeThePartsStop)
{
    cTestHost host;
    std::thread control([&] {
        // The stop is sent only after running has been reported, which fixes the order of the
        // events compared below.
        if (host.WaitFor("report 4 0"))
            kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(RunService(host), 0);
    control.join();
    // With the default order, state 1 (stopped) is reported while the parts have yet to stop.
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"initialize", "report 4 0", "report 1 0", "stop parts"}));
    EXPECT_EQ(host.Running(), 0);

    // The record holds the stopped report; this process still lives, so it reads as ending.
    ServiceStatus status;
    std::int32_t pid = 0;
    ASSERT_EQ(mRegistry.Query(NAME, status, pid), 0);
    EXPECT_EQ(status.currentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(status.win32ExitCode, 0u);
    EXPECT_EQ(pid, getpid());
}

TEST_F(ServiceModeTest, LoginServerOrderStopsBeforeItReports)
{
    // The flag turns the last two events round; all else matches the test before.
    cTestHost host(false);
    std::thread control([&] {
        if (host.WaitFor("report 4 0"))
            kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(RunService(host), 0);
    control.join();
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"initialize", "report 4 0", "stop parts", "report 1 0"}));
}

TEST_F(ServiceModeTest, FailingInitializeReportsStoppedOnceWithExitCode1)
{
    cTestHost host;
    host.mInitializeResult = 1;
    EXPECT_EQ(RunService(host), 0); // returns only because no run loop was entered
    // No running report comes between, and stopped is not reported a second time on the way out.
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"initialize", "report 1 1"}));
    EXPECT_EQ(host.mStopCount, 0);
    ServiceStatus status;
    std::int32_t pid = 0;
    ASSERT_EQ(mRegistry.Query(NAME, status, pid), 0);
    EXPECT_EQ(status.win32ExitCode, 1u);
}

TEST_F(ServiceModeTest, ProgramNotStartedByTheRegistryCannotDispatch)
{
    // Takes back what SetUp set. The service is still installed, so the missing name alone makes
    // the dispatcher refuse, before it calls ServiceMain.
    unsetenv(SERVICE_NAME_VARIABLE);
    cTestHost host;
    EXPECT_EQ(RunService(host), ENOTCONN);
    EXPECT_TRUE(host.Events().empty());

    // Without a dispatcher the control handler cannot be registered: no report, no Initialize.
    host.ServiceStart(0, nullptr);
    EXPECT_TRUE(host.Events().empty());
}
