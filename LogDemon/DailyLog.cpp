/*
 * Builds a file name and a stamped line from one reading of the local clock, then appends the line
 * with a single write. The file is opened and closed for each line, so there is no shared handle
 * to lock and a new day's file appears with its first line.
 */
#include "LogDemon/DailyLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

std::string cDailyLog::WarningFileName(const char* serviceName, const std::tm& local)
{
    char name[300];
    // tm_year counts from 1900 and tm_mon from 0, so 126, 0 and 5 give 2026_01_05.
    std::snprintf(name, sizeof(name), "%s_%04d_%02d_%02d.log", serviceName, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday);
    return name;
}

std::string cDailyLog::FailureFileName(const std::tm& local)
{
    char name[32];
    std::snprintf(name, sizeof(name), "L%04d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return name;
}

bool cDailyLog::WriteWarning(const char* serviceName, const std::string& text)
{
    // Name and stamp share this reading; two readings around midnight could put a line into the
    // wrong day's file.
    const std::tm local = Now();
    char head[40];
    std::snprintf(head, sizeof(head), "%04d %02d %02d::%02d %02d %02d : ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return AppendLine(WarningFileName(serviceName, local), head + text + "\n");
}

bool cDailyLog::WriteFailure(const std::string& text)
{
    const std::tm local = Now();
    char head[40];
    std::snprintf(head, sizeof(head), "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return AppendLine(FailureFileName(local), head + text + "\n");
}

bool cDailyLog::AppendLine(const std::string& path, const std::string& line)
{
    // O_APPEND makes each write land whole at the file's end, also against other processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0)
        return false;
    ssize_t written;
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    ::close(fd);
    // A short write counts as failure and is not continued, since a second append could land
    // behind another writer's line.
    return written == static_cast<ssize_t>(line.size());
}

std::tm cDailyLog::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
