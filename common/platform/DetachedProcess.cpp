#include "common/platform/DetachedProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace
{
// Between fork and exec only async-signal-safe calls are allowed: the caller may have other threads.
[[noreturn]] void FailChild(int errorPipe)
{
    int error = errno;
    ssize_t ignored = write(errorPipe, &error, sizeof(error));
    (void)ignored;
    _exit(127);
}

std::vector<char*> Pointers(const std::vector<std::string>& words)
{
    std::vector<char*> out;
    out.reserve(words.size() + 1);
    for (const std::string& word : words)
        out.push_back(const_cast<char*>(word.c_str()));
    out.push_back(nullptr);
    return out;
}

bool ReadWhole(int fd, void* data, std::size_t size, std::size_t& got)
{
    got = 0;
    while (got < size)
    {
        ssize_t n = read(fd, static_cast<char*>(data) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        got += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

int SpawnDetached(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                  const std::string& workingDir, int outputFd, std::int32_t& pid)
{
    pid = 0;
    if (command.empty())
        return EINVAL;
    std::vector<char*> argv = Pointers(command);
    std::vector<char*> envp = Pointers(environment);

    int pidPipe[2];
    int errorPipe[2];
    if (pipe2(pidPipe, O_CLOEXEC) != 0)
        return errno;
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
    {
        int error = errno;
        close(pidPipe[0]);
        close(pidPipe[1]);
        return error;
    }

    pid_t first = fork();
    if (first == 0)
    {
        close(pidPipe[0]);
        close(errorPipe[0]);
        setsid();
        pid_t second = fork();
        if (second < 0)
            FailChild(errorPipe[1]);
        if (second == 0)
        {
            close(pidPipe[1]);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            int input = open("/dev/null", O_RDONLY);
            if (input < 0 || dup2(input, 0) < 0 || dup2(outputFd, 1) < 0 || dup2(outputFd, 2) < 0 ||
                chdir(workingDir.c_str()) != 0)
                FailChild(errorPipe[1]);
            close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            execve(argv[0], argv.data(), envp.data());
            FailChild(errorPipe[1]);
        }
        ssize_t ignored = write(pidPipe[1], &second, sizeof(second));
        (void)ignored;
        _exit(0);
    }
    int forkError = first < 0 ? errno : 0;
    close(pidPipe[1]);
    close(errorPipe[1]);
    if (first > 0)
    {
        int status = 0;
        while (waitpid(first, &status, 0) < 0 && errno == EINTR)
        {
        }
    }

    pid_t child = 0;
    std::size_t got = 0;
    ReadWhole(pidPipe[0], &child, sizeof(child), got);
    bool havePid = got == sizeof(child);
    int execError = 0;
    ReadWhole(errorPipe[0], &execError, sizeof(execError), got);
    bool failed = got == sizeof(execError);
    close(pidPipe[0]);
    close(errorPipe[0]);

    if (forkError != 0)
        return forkError;
    if (failed)
        return execError != 0 ? execError : ECHILD;
    if (!havePid)
        return ECHILD;
    pid = child;
    return 0;
}

bool ReadProcessStartTime(std::int32_t pid, std::uint64_t& startTime)
{
    if (pid <= 0)
        return false;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    // The command name in parentheses may hold anything, spaces included: the fields follow the last ')'.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    fields >> state;
    if (!fields || state == "Z" || state == "X" || state == "x")
        return false;
    std::string skipped;
    for (int i = 0; i < 18 && fields; ++i) // fields 4 to 21
        fields >> skipped;
    return static_cast<bool>(fields >> startTime);
}
