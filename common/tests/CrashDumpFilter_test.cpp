/*
 * Checks the crash filter by direct calls, for calendar times, file names and exception codes, and
 * by real crashes. A crash ends its process, so CrashInChild forks, installs the filter in the
 * child and hands the wait status back to the parent. The child works in a scratch folder, where
 * the parent then finds the dump and the stack walk and matches their names and contents. The
 * crashing functions are looked up by name in the walks, so renaming or inlining them breaks the
 * tests.
 */
#include "common/CrashDumpFilter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/tests/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// The single-digit parts show the zero padding: this time becomes 20100303_040506 in a dump's
// name.
const CrashTime MARCH_3_2010{2010, 3, 3, 4, 5, 6};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            out.push_back(entry.path());
    return out;
}

char* gNowhere = nullptr;

// A real fault for the filter: the undefined-behaviour check would stop the child before the signal.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
    // Volatile keeps the compiler from dropping the store, which has no other visible effect.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

// A fault inside a shared library that the sanitizers do not intercept: the walk starts in the library's frame.
[[gnu::noinline]] void WriteThroughNullInLibrary()
{
    uuid_t id{};
    // The pointer is read through a volatile access, so the compiler cannot see that it is null.
    // The library then faults when it writes its text there.
    uuid_unparse(id, *static_cast<char* volatile*>(&gNowhere));
}

// Kept out of line so that it has a frame of its own for the stack walk to name.
[[gnu::noinline]] void ThrowUncaught()
{
    // The message looks like a password so that the test can prove the record leaves exception
    // texts out.
    throw std::runtime_error("password=hunter2");
}

// On a thread of its own, where no handler (not even the test framework's) can catch it.
void ThrowOnThread()
{
    std::thread(ThrowUncaught).join();
}

[[gnu::noinline]] void KillSelf()
{
    // The signal is sent rather than caused by a memory access, so it carries a sender and no
    // fault address.
    kill(getpid(), SIGSEGV);
}

// Runs the crash in a child process whose working directory is the folder; returns its wait status.
int CrashInChild(const fs::path& folder, void (*crash)(), pid_t* childId = nullptr)
{
    pid_t child = fork();
    if (childId)
        *childId = child;
    if (child == 0)
    {
        // Keeps the system from writing a core file for the deliberate crash. The limit is set in
        // the child only, so the test process keeps its own.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The folder is entered before the crash because the files are expected in the working
        // directory. Exit code 2 means that this setup failed and 3 that the crash function
        // returned; WIFSIGNALED is false for both.
        if (chdir(folder.c_str()) != 0 || !InstallCrashDumpFilter("CrashTest", true))
            _exit(2);
        crash();
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

mode_t Mode(const fs::path& path)
{
    struct stat info{};
    stat(path.c_str(), &info);
    // Drops the file type bits, so the result can be compared with plain permissions such as 0600.
    return info.st_mode & 0777;
}
} // namespace

TEST(CrashDumpFilterTest, CalendarTimeOfAMoment)
{
    struct Case
    {
        std::int64_t seconds;
        std::int64_t offset;
        CrashTime expected;
    };
    // An offset is added before the split into a date: 04:05:06 on 3 March less 5 hours is
    // 23:05:06 on 2 March. One second after 23:59:59 on 29 February 2000 comes 1 March, which
    // covers the leap day. The negative case lies before 1970 and needs rounding down to the
    // previous day, not towards zero.
    for (const Case& c : {Case{1267589106, 0, {2010, 3, 3, 4, 5, 6}},
                          Case{1267589106, 9 * 3600, {2010, 3, 3, 13, 5, 6}},
                          Case{1267589106, -5 * 3600, {2010, 3, 2, 23, 5, 6}},
                          Case{951868799, 0, {2000, 2, 29, 23, 59, 59}},
                          Case{951868799, 1, {2000, 3, 1, 0, 0, 0}},
                          Case{-3600, 0, {1969, 12, 31, 23, 0, 0}}})
    {
        CrashTime t = CrashTimeOf(c.seconds, c.offset);
        EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  (std::vector<int>{c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                    c.expected.minute, c.expected.second}))
            << c.seconds << " " << c.offset;
    }
}

TEST(CrashDumpFilterTest, FileNamesFromAFixedTime)
{
    CrashException readOfNull;
    readOfNull.code = EXCEPTION_ACCESS_VIOLATION;
    readOfNull.address = 0x401A2B;
    readOfNull.parameterCount = 2;
    char name[CRASH_FILE_NAME_SIZE];
    // Behind the time, the name lists the code, the address, the parameter count and two
    // parameters. Both parameters are zero here because the test leaves them unset.
    std::size_t length = FormatDumpFileName(name, sizeof(name), "GameServer", MARCH_3_2010, readOfNull);
    EXPECT_STREQ(name, "GameServer_20100303_040506(0xC0000005 0x0000000000401A2B 0x02 0x0000 0x00000000).dmp");
    EXPECT_EQ(length, std::string(name).size());

    // This name stops at the minute, so two walks of one program within the same minute have the
    // same name.
    FormatStackWalkFileName(name, sizeof(name), "GameServer", MARCH_3_2010);
    EXPECT_STREQ(name, "GameServer_20100303_0405.StackWalk");

    char small[16];
    // The result is the length written, not the length needed: 15 characters and the terminator
    // fill the 16 bytes.
    EXPECT_EQ(FormatStackWalkFileName(small, sizeof(small), "GameServer", MARCH_3_2010), 15u);
    EXPECT_STREQ(small, "GameServer_2010");
}

TEST(CrashDumpFilterTest, SignalsBecomeExceptionCodes)
{
    struct Case
    {
        int signal;
        int code;
        std::uint32_t expected;
        std::uint32_t parameters;
    };
    // The signal alone does not settle the exception code: SIGBUS, SIGFPE and SIGILL each appear
    // twice, told apart by the signal's own code. The two cases with parameters are the access
    // violation and the in-page error.
    for (const Case& c : {Case{SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION, 2},
                          Case{SIGBUS, BUS_ADRALN, EXCEPTION_DATATYPE_MISALIGNMENT, 0},
                          Case{SIGBUS, BUS_ADRERR, EXCEPTION_IN_PAGE_ERROR, 2},
                          Case{SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO, 0},
                          Case{SIGFPE, FPE_FLTOVF, EXCEPTION_FLT_OVERFLOW, 0},
                          Case{SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION, 0},
                          Case{SIGILL, ILL_PRVOPC, EXCEPTION_PRIV_INSTRUCTION, 0},
                          Case{SIGABRT, SI_TKILL, EXCEPTION_ABORT, 0}})
    {
        // 0x1234 is where the code was running, 0x10 the memory it touched, and 1 stands for a
        // write.
        CrashException e = cFatalSignal::DescribeSignal(c.signal, c.code, 0x1234, 0x10, 1);
        EXPECT_EQ(e.code, c.expected) << c.signal << " " << c.code;
        EXPECT_EQ(e.address, 0x1234u);
        EXPECT_EQ(e.parameterCount, c.parameters);
        // The kind of access comes first and the touched address second; codes without parameters
        // must leave both at zero.
        EXPECT_EQ(e.parameters[0], c.parameters == 2 ? 1u : 0u);
        EXPECT_EQ(e.parameters[1], c.parameters == 2 ? 0x10u : 0u);
    }
}

TEST(CrashDumpFilterTest, FaultInAChildLeavesBothFilesForTheOwnerOnly)
{
    cTempFolder folder("nyra_crash");
    int status = CrashInChild(folder.Path(), WriteThroughNull);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // The child must still die by the original signal after the files are written, so that its
    // parent sees a crash and not a normal exit.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::vector<fs::path> dumps = FilesWithExtension(folder.Path(), ".dmp");
    std::vector<fs::path> walks = FilesWithExtension(folder.Path(), ".StackWalk");
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(walks.size(), 1u);
    // Time and code address change from run to run, so only their shape is checked. The fixed end
    // says two parameters, a write (0x0001) to address zero.
    EXPECT_TRUE(std::regex_match(dumps[0].filename().string(),
                                 std::regex(R"(CrashTest_\d{8}_\d{6}\(0xC0000005 0x[0-9A-F]{16} 0x02 0x0001 0x00000000\)\.dmp)")))
        << dumps[0];
    EXPECT_TRUE(std::regex_match(walks[0].filename().string(), std::regex(R"(CrashTest_\d{8}_\d{4}\.StackWalk)")))
        << walks[0];
    EXPECT_EQ(Mode(dumps[0]), 0600u);
    EXPECT_EQ(Mode(walks[0]), 0600u);

    std::string record = ReadFile(dumps[0]);
    EXPECT_NE(record.find("Signal: 11\n"), std::string::npos);
    EXPECT_NE(record.find("ExceptionCode: 0xC0000005\n"), std::string::npos);
    EXPECT_NE(record.find("FaultAddress: 0x00000000\n"), std::string::npos);
    EXPECT_NE(record.find("\nRIP 0x"), std::string::npos);
    EXPECT_NE(record.find("Memory map:\n"), std::string::npos);
    EXPECT_NE(record.find("[stack]"), std::string::npos);

    std::string walk = ReadFile(walks[0]);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check.
    ASSERT_EQ(walk.rfind(STACK_WALK_HEADER, 0), 0u) << walk;
    std::string firstFrame = walk.substr(std::string(STACK_WALK_HEADER).size());
    firstFrame = firstFrame.substr(0, firstFrame.find('\n'));
    EXPECT_TRUE(std::regex_search(firstFrame, std::regex(R"(^[0-9A-F]{8,} [0-9A-F]{8,} [0-9A-F]{4}:[0-9A-F]{8} /)")))
        << firstFrame;
    // The walk must begin at the faulting function itself, not at the frames of the signal
    // handling above it.
    EXPECT_NE(firstFrame.find("WriteThroughNull"), std::string::npos) << firstFrame;
    EXPECT_NE(firstFrame.find("CrashDumpFilter_test.cpp line "), std::string::npos) << firstFrame;
    EXPECT_NE(walk.find("CrashInChild"), std::string::npos) << walk;
}

TEST(CrashDumpFilterTest, FaultInsideALibraryLeavesTheStackWalkFromItsFrame)
{
    cTempFolder folder("nyra_crash");
    const int status = CrashInChild(folder.Path(), WriteThroughNullInLibrary);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_EQ(FilesWithExtension(folder.Path(), ".dmp").size(), 1u);
    const std::vector<fs::path> walks = FilesWithExtension(folder.Path(), ".StackWalk");
    ASSERT_EQ(walks.size(), 1u);
    const std::string walk = ReadFile(walks[0]);
    std::string firstFrame = walk.substr(std::string(STACK_WALK_HEADER).size());
    firstFrame = firstFrame.substr(0, firstFrame.find('\n'));
    // The first frame belongs to the library; the two checks below show that the walk gets from
    // there back into the test's own functions.
    EXPECT_NE(firstFrame.find("libuuid"), std::string::npos) << walk;
    EXPECT_NE(walk.find("WriteThroughNullInLibrary"), std::string::npos) << walk;
    EXPECT_NE(walk.find("CrashInChild"), std::string::npos) << walk;
}

TEST(CrashDumpFilterTest, UncaughtExceptionLeavesOneRecordWithoutItsText)
{
    cTempFolder folder("nyra_crash");
    int status = CrashInChild(folder.Path(), ThrowOnThread);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // An uncaught exception ends in abort, hence SIGABRT here and not SIGSEGV.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    std::vector<fs::path> dumps = FilesWithExtension(folder.Path(), ".dmp");
    ASSERT_EQ(dumps.size(), 1u); // the abort that follows writes nothing more
    EXPECT_NE(dumps[0].filename().string().find("(0xE06D7363 0x"), std::string::npos) << dumps[0];
    std::string record = ReadFile(dumps[0]);
    EXPECT_NE(record.find("ExceptionType: std::runtime_error\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("hunter2"), std::string::npos);
    std::vector<fs::path> walks = FilesWithExtension(folder.Path(), ".StackWalk");
    ASSERT_EQ(walks.size(), 1u);
    // The throwing function is still found in the walk, so the stack is recorded as it stood at
    // the throw.
    EXPECT_NE(ReadFile(walks[0]).find("ThrowUncaught"), std::string::npos);
}

// A signal sent with kill is no fault: the record names the sender instead of an address.
TEST(CrashDumpFilterTest, SignalSentByAProcessNamesItsSender)
{
    cTempFolder folder("nyra_crash");
    pid_t child = 0;
    int status = CrashInChild(folder.Path(), KillSelf, &child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::vector<fs::path> dumps = FilesWithExtension(folder.Path(), ".dmp");
    ASSERT_EQ(dumps.size(), 1u);
    // A sent signal has no access to describe, so the parameter count and both parameters are zero
    // even though the signal is SIGSEGV.
    EXPECT_NE(dumps[0].filename().string().find(" 0x00 0x0000 0x00000000).dmp"), std::string::npos) << dumps[0];
    const std::string record = ReadFile(dumps[0]);
    // Code 0 is what Linux gives a signal sent with kill.
    EXPECT_NE(record.find("SignalCode: 0\n"), std::string::npos) << record;
    // The child signals itself, so the sender is the child and not the test process; that is why
    // CrashInChild hands out its id.
    EXPECT_NE(record.find("SentByProcess: " + std::to_string(child) + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("SentByUser: " + std::to_string(getuid()) + "\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("FaultAddress"), std::string::npos) << record;
}
