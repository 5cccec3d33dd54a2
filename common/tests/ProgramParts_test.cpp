// The parts list of the program shell: start order, reverse stop, a part that does not start stops the ones
// before it in reverse at once, and the program ends with its own failure code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ServiceCommands.h"
#include "common/ServiceHost.h"
#include "common/app/ProgramParts.h"

namespace
{
struct sProbe
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    ~sProbe() { log->push_back("destroy " + name); }
};

std::unique_ptr<sProbe> MakeProbe(std::vector<std::string>& log, const std::string& name)
{
    log.push_back("make " + name);
    auto probe = std::make_unique<sProbe>();
    probe->name = name;
    probe->log = &log;
    return probe;
}

// Declares parts A to D; the part numbered failAt does not start (makeFails: its object cannot be made).
void Declare(cProgramParts& parts, std::vector<std::string>& log, int failAt, bool makeFails)
{
    for (int i = 0; i < 4; ++i)
    {
        const std::string name(1, static_cast<char>('A' + i));
        parts.Add<sProbe>(
            name,
            [&log, name, i, failAt, makeFails]() -> std::unique_ptr<sProbe> {
                if (i != failAt || !makeFails)
                    return MakeProbe(log, name);
                log.push_back("make " + name);
                return nullptr;
            },
            [&log, i, failAt](sProbe& probe) {
                log.push_back("start " + probe.name);
                return i != failAt;
            },
            [&log](sProbe& probe) { log.push_back("stop " + probe.name); });
    }
}

TEST(ProgramParts, StartInOrderStopInReverseAndAFailureStopsWhatStarted)
{
    const struct
    {
        int failAt;
        bool makeFails;
        std::vector<std::string> expected;
    } cases[] = {
        {-1, false, {"make A", "start A", "make B", "start B", "make C", "start C", "make D", "start D",
                     "stop D", "stop C", "stop B", "stop A",
                     "destroy D", "destroy C", "destroy B", "destroy A"}},
        {0, false, {"make A", "start A", "stop A", "destroy A"}},
        {2, false, {"make A", "start A", "make B", "start B", "make C", "start C", "stop C", "stop B", "stop A",
                    "destroy C", "destroy B", "destroy A"}},
        {3, true, {"make A", "start A", "make B", "start B", "make C", "start C", "make D", "stop C", "stop B",
                   "stop A", "destroy C", "destroy B", "destroy A"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failAt);
        std::vector<std::string> log;
        {
            cProgramParts parts;
            Declare(parts, log, c.failAt, c.makeFails);
            EXPECT_EQ(parts.Start(), c.failAt < 0);
            EXPECT_EQ(parts.Failed(), c.failAt < 0 ? "" : std::string(1, static_cast<char>('A' + c.failAt)));
            EXPECT_FALSE(c.failAt >= 0 && parts.Start()); // a failed list does not start again
            parts.Stop();
            parts.Stop(); // once only
        }
        EXPECT_EQ(log, c.expected);
    }
}

// Parts whose dependencies are not a chain: the stop order names the parts that stop (C is made only), the
// release order differs from both, a release step runs before its object goes; a failed start may be left to the
// release, which then stops nothing.
void DeclareOrdered(cProgramParts& parts, std::vector<std::string>& log, int failAt)
{
    for (int i = 0; i < 4; ++i)
    {
        const std::string name(1, static_cast<char>('A' + i));
        parts.Add<sProbe>(
            name,
            [&log, name] { return MakeProbe(log, name); },
            [&log, i, failAt](sProbe& probe) {
                log.push_back("start " + probe.name);
                return i != failAt;
            },
            [&log](sProbe& probe) { log.push_back("stop " + probe.name); },
            [&log](sProbe& probe) { log.push_back("release " + probe.name); });
    }
    ASSERT_TRUE(parts.SetStopOrder({"D", "B", "A"}));
    ASSERT_TRUE(parts.SetReleaseOrder({"D", "A", "B"}));
    ASSERT_FALSE(parts.SetStopOrder({"D", "X"})); // an unknown name keeps the order
}

TEST(ProgramParts, ExplicitStopAndReleaseOrders)
{
    const struct
    {
        int failAt;
        bool leaveFailedStart;
        std::vector<std::string> expected;
    } cases[] = {
        {-1, false, {"make A", "start A", "make B", "start B", "make C", "start C", "make D", "start D",
                     "stop D", "stop B", "stop A",
                     "release D", "destroy D", "release A", "destroy A", "release B", "destroy B", "release C",
                     "destroy C"}},
        {2, false, {"make A", "start A", "make B", "start B", "make C", "start C", "stop B", "stop A",
                    "release A", "destroy A", "release B", "destroy B", "release C", "destroy C"}},
        {2, true, {"make A", "start A", "make B", "start B", "make C", "start C",
                   "release A", "destroy A", "release B", "destroy B", "release C", "destroy C"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failAt);
        std::vector<std::string> log;
        {
            cProgramParts parts;
            DeclareOrdered(parts, log, c.failAt);
            if (c.leaveFailedStart)
                parts.LeaveFailedStartToRelease();
            EXPECT_EQ(parts.Start(), c.failAt < 0);
            if (c.failAt < 0)
            {
                parts.Stop();
                parts.Stop(); // once only
            }
        }
        EXPECT_EQ(log, c.expected);
    }
}

// A program on the shell: its failure code comes out of the console mode, and what started is stopped.
class cProbeProgram : public cServiceHost
{
public:
    explicit cProbeProgram(int failAt) : mFailAt(failAt) {}
    int Initialize(int, char**) override
    {
        Declare(mParts, log, mFailAt, false);
        return mParts.Start() ? 0 : 3;
    }
    std::vector<std::string> log;

protected:
    void StopParts() override { mParts.Stop(); }
    const char* ServiceName() const override { return "ProbeProgram"; }

private:
    int mFailAt;
    cProgramParts mParts;
};

TEST(ProgramParts, AProgramWhosePartFailsEndsWithItsCode)
{
    cProbeProgram program(1);
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunConsoleMode(program, 1, argv), 3);
    EXPECT_EQ(program.log, (std::vector<std::string>{"make A", "start A", "make B", "start B", "stop B", "stop A"}));
}
} // namespace
