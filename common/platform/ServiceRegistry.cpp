/*
 * Keeps each service as two small text files in one root folder and derives its live state by
 * comparing the recorded process with the running one. Install, Uninstall, Start and ReportStatus
 * hold cRegistryLock from their first check to their last write. Query, ReadConfig, Enumerate and
 * Stop take no lock and rely on records being replaced by rename, so they read an old or a new
 * record, not a half-written one. Start calls ReadConfig, Query and WriteStatus while it holds the
 * lock, so none of these may take it: flock on a second descriptor would block its own process
 * forever.
 */
#include "common/platform/ServiceRegistry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/platform/DetachedProcess.h"
#include "common/platform/ProcessIdentity.h"

extern char** environ;

namespace fs = std::filesystem;

namespace
{
// Exclusive lock of the whole registry for one change.
class cRegistryLock
{
public:
    // A failure to create the folder is ignored here because the open below then fails and
    // supplies the error.
    explicit cRegistryLock(const fs::path& root)
    {
        std::error_code ignored;
        fs::create_directories(root, ignored);
        // O_CLOEXEC matters because an flock lock lasts until the last copy of its descriptor is
        // closed; a started service that inherited it would keep the registry locked.
        mFd = open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (mFd < 0)
        {
            mError = errno;
            return;
        }
        // A signal can interrupt the wait, so EINTR tries again; other errors leave no descriptor
        // open and are kept for Error().
        while (flock(mFd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                mError = errno;
                close(mFd);
                mFd = -1;
                return;
            }
        }
    }
    ~cRegistryLock()
    {
        if (mFd >= 0)
            close(mFd); // releases the lock
    }
    cRegistryLock(const cRegistryLock&) = delete;
    cRegistryLock& operator=(const cRegistryLock&) = delete;

    // Nonzero means the lock is not held, so callers must check it before touching a record.
    int Error() const { return mError; }

private:
    int mFd = -1;
    int mError = 0;
};

int ReadText(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return errno == 0 ? ENOENT : errno;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return 0;
}

// Returns 0 or an errno value; on failure the record at path stays as it was and the side file is
// removed.
int WriteTextAtomically(const fs::path& path, const std::string& text)
{
    fs::path aside = path;
    // The side file sits in the same folder, since rename cannot cross file systems. The process
    // id keeps two processes apart, and a name like "a.service.tmp41" has the extension ".tmp41",
    // so Enumerate passes over it.
    aside += ".tmp" + std::to_string(getpid());
    int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from the bytes already done.
    while (done < text.size())
    {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            int error = errno;
            close(fd);
            unlink(aside.c_str());
            return error;
        }
        done += static_cast<std::size_t>(written);
    }
    // A failed close can report a late write error, so the rename runs only after close succeeds.
    if (close(fd) != 0 || rename(aside.c_str(), path.c_str()) != 0)
    {
        int error = errno;
        unlink(aside.c_str());
        return error;
    }
    return 0;
}

// Copies this process's environment but replaces the two service variables. A service that starts
// another one would otherwise pass on its own name next to the new one.
std::vector<std::string> ServiceEnvironment(const fs::path& root, const std::string& name)
{
    std::vector<std::string> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        std::string_view text(*entry);
        std::string_view key = text.substr(0, text.find('='));
        if (key != SERVICE_ROOT_VARIABLE && key != SERVICE_NAME_VARIABLE)
            out.emplace_back(text);
    }
    out.push_back(std::string(SERVICE_ROOT_VARIABLE) + "=" + root.string());
    out.push_back(std::string(SERVICE_NAME_VARIABLE) + "=" + name);
    return out;
}
} // namespace

cServiceRegistry::cServiceRegistry(fs::path root)
{
    std::error_code error;
    // Fixing the path now keeps the registry in place if the process changes its working directory
    // later; the path as given is used only when that fails.
    mRoot = fs::absolute(root, error);
    if (error)
        mRoot = std::move(root);
}

fs::path cServiceRegistry::DefaultRoot()
{
    const char* configured = std::getenv(SERVICE_ROOT_VARIABLE);
    if (configured != nullptr && configured[0] != '\0')
        return fs::path(configured);
    std::string module = GetModuleFileName();
    if (!module.empty())
    {
        std::error_code error;
        // Climbs from the executable's folder: for /a/b/bin/prog with /a/.git it tries /a/b/bin,
        // /a/b, then /a, and returns /a/var/services.
        for (fs::path folder = fs::path(module).parent_path(); !folder.empty(); folder = folder.parent_path())
        {
            if (fs::exists(folder / ".git", error))
                return folder / "var" / "services";
            // The parent of "/" is "/" itself, so without this check the climb would never end.
            if (folder == folder.parent_path())
                break;
        }
    }
    return fs::path("var") / "services";
}

// The name becomes part of a file name. As '/' is refused, a checked name cannot lead to another
// folder, which is why the public operations check it before building a record path.
bool cServiceRegistry::IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > 256 || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

fs::path cServiceRegistry::LogFile(const std::string& name) const
{
    // The log folder is a sibling of the root: /x/var/services gives /x/var/log/<name>.out.
    return mRoot.parent_path() / "log" / (name + ".out");
}

fs::path cServiceRegistry::ConfigPath(const std::string& name) const
{
    return mRoot / (name + ".service");
}

fs::path cServiceRegistry::StatusPath(const std::string& name) const
{
    return mRoot / (name + ".status");
}

int cServiceRegistry::WriteStatus(const std::string& name, const ServiceStatusRecord& record) const
{
    return WriteTextAtomically(StatusPath(name), FormatServiceStatus(record));
}

int cServiceRegistry::Install(const ServiceConfig& config)
{
    // The empty test must come before command[0] is read.
    if (!IsValidName(config.name) || config.command.empty() || !fs::path(config.command[0]).is_absolute())
        return EINVAL;
    for (const std::string* value : {&config.displayName, &config.description})
        if (!IsValidServiceValue(*value))
            return EINVAL;
    for (const std::string& word : config.command)
        if (!IsValidServiceValue(word))
            return EINVAL;
    for (const std::string& dependency : config.dependencies)
        if (!IsValidName(dependency))
            return EINVAL;

    // The existence check and the write share one lock, so two installers of the same name cannot
    // both find it free.
    cRegistryLock lock(mRoot);
    if (int error = lock.Error())
        return error;
    std::error_code error;
    if (fs::exists(ConfigPath(config.name), error))
        return EEXIST;
    return WriteTextAtomically(ConfigPath(config.name), FormatServiceConfig(config));
}

int cServiceRegistry::Uninstall(const std::string& name)
{
    if (!IsValidName(name))
        return EINVAL;
    cRegistryLock lock(mRoot);
    if (int error = lock.Error())
        return error;
    // The configuration goes first because its presence is what makes a service installed; if this
    // fails, the status is kept too. A missing status file is no error, since a service never
    // started has none.
    if (unlink(ConfigPath(name).c_str()) != 0)
        return errno;
    unlink(StatusPath(name).c_str());
    return 0;
}

int cServiceRegistry::ReadConfig(const std::string& name, ServiceConfig& config) const
{
    if (!IsValidName(name))
        return EINVAL;
    std::string text;
    if (int error = ReadText(ConfigPath(name), text))
        return error;
    return ParseServiceConfig(text, config) ? 0 : EIO;
}

int cServiceRegistry::Query(const std::string& name, ServiceStatus& status, std::int32_t& pid) const
{
    pid = 0;
    status = ServiceStatus();
    if (!IsValidName(name))
        return EINVAL;
    std::error_code missing;
    if (!fs::exists(ConfigPath(name), missing))
        return ENOENT;

    ServiceStatusRecord record;
    std::string text;
    // Without a readable status record the service counts as never started, which is a normal
    // result and not an error.
    if (ReadText(StatusPath(name), text) != 0)
    {
        status.serviceType = SERVICE_WIN32_OWN_PROCESS;
        status.currentState = SERVICE_STOPPED;
        return 0;
    }
    if (!ParseServiceStatus(text, record))
        return EIO;
    status = record.status;

    std::uint64_t startTime = 0;
    // A process id can be reused after its owner ends, so the start time must match too. Record
    // 500 with start time 9000 is not alive if process 500 now started at 12000.
    bool alive = ReadProcessStartTime(record.pid, startTime) && startTime == record.startTime;
    if (!alive)
    {
        // A stop the program reported itself keeps its exit code; only a process that vanished in
        // another state gets the aborted code.
        if (status.currentState != SERVICE_STOPPED)
        {
            status.currentState = SERVICE_STOPPED;
            status.win32ExitCode = SERVICE_EXIT_PROCESS_ABORTED;
        }
        status.controlsAccepted = 0;
        status.checkPoint = 0;
        status.waitHint = 0;
        return 0;
    }
    pid = record.pid;
    // The process outlives its reported stop for a moment. Showing stop pending makes Start return
    // EALREADY until it is gone, so two instances do not overlap.
    if (status.currentState == SERVICE_STOPPED)
    {
        status.currentState = SERVICE_STOP_PENDING;
        status.controlsAccepted = 0;
        status.waitHint = SERVICE_ENDING_WAIT_HINT;
    }
    return 0;
}

int cServiceRegistry::Start(const std::string& name)
{
    if (!IsValidName(name))
        return EINVAL;
    cRegistryLock lock(mRoot);
    if (int error = lock.Error())
        return error;
    ServiceConfig config;
    if (int error = ReadConfig(name, config))
        return error;
    if (config.command.empty())
        return EINVAL;
    ServiceStatus current;
    std::int32_t running = 0;
    if (int error = Query(name, current, running))
        return error;
    if (current.currentState != SERVICE_STOPPED)
        return EALREADY;

    fs::path log = LogFile(name);
    std::error_code ignored;
    fs::create_directories(log.parent_path(), ignored);
    // O_APPEND keeps the output of earlier runs.
    int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (output < 0)
        return errno;
    std::int32_t pid = 0;
    // The lock stays held from here until the start record is written; released sooner, the
    // program's own report could be overwritten by start pending.
    int error = SpawnDetached(config.command, ServiceEnvironment(mRoot, name),
                              fs::path(config.command[0]).parent_path().string(), output, pid);
    close(output);

    ServiceStatusRecord record;
    record.status.serviceType = config.serviceType;
    // A failed spawn is recorded as stopped with the error as its exit code, so a later Query
    // shows why: error 2 reads as win32ExitCode 2. The spawn error is returned whatever the write
    // gives.
    if (error != 0)
    {
        record.status.currentState = SERVICE_STOPPED;
        record.status.win32ExitCode = static_cast<std::uint32_t>(error);
        WriteStatus(name, record);
        return error;
    }
    record.status.currentState = SERVICE_START_PENDING;
    record.status.waitHint = SERVICE_START_WAIT_HINT;
    record.pid = pid;
    ReadProcessStartTime(pid, record.startTime); // stays 0 when it has ended already: then it reads stopped
    return WriteStatus(name, record);
}

// Only sends the signal and writes no record; the state changes when the program reports or its
// process ends.
int cServiceRegistry::Stop(const std::string& name, ServiceStatus& status)
{
    std::int32_t pid = 0;
    if (int error = Query(name, status, pid))
        return error;
    if (pid == 0)
        return ESRCH;
    if ((status.controlsAccepted & SERVICE_ACCEPT_STOP) == 0)
        return EAGAIN;
    return kill(pid, SIGTERM) == 0 ? 0 : errno;
}

std::vector<ServiceEntry> cServiceRegistry::Enumerate() const
{
    std::vector<ServiceEntry> out;
    std::error_code error;
    // With the error_code overload a root that does not exist gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& file : fs::directory_iterator(mRoot, error))
    {
        if (file.path().extension() != ".service")
            continue;
        ServiceEntry entry;
        entry.name = file.path().stem().string();
        ServiceConfig config;
        // A service whose records cannot be read, perhaps because it was uninstalled during the
        // walk, is left out without failing the whole list.
        if (ReadConfig(entry.name, config) != 0 || Query(entry.name, entry.status, entry.pid) != 0)
            continue;
        entry.displayName = config.displayName;
        out.push_back(std::move(entry));
    }
    // Directory order is unspecified, so sorting gives callers a stable result.
    std::sort(out.begin(), out.end(), [](const ServiceEntry& a, const ServiceEntry& b) { return a.name < b.name; });
    return out;
}

// Finds direct dependents only: if c needs b and b needs a, asking for a returns b and not c. The
// service itself must have a readable configuration, otherwise the list stays empty and the error
// is returned.
int cServiceRegistry::EnumerateDependents(const std::string& name, bool activeOnly,
                                          std::vector<ServiceEntry>& dependents) const
{
    dependents.clear();
    ServiceConfig own;
    if (int error = ReadConfig(name, own))
        return error;
    for (ServiceEntry& entry : Enumerate())
    {
        ServiceConfig config;
        if (ReadConfig(entry.name, config) != 0)
            continue;
        bool depends = std::find(config.dependencies.begin(), config.dependencies.end(), name) !=
                       config.dependencies.end();
        if (depends && !(activeOnly && entry.status.currentState == SERVICE_STOPPED))
            dependents.push_back(std::move(entry));
    }
    return 0;
}

// Must run inside the service's own process, because getpid and its start time are what Query
// later compares.
int cServiceRegistry::ReportStatus(const std::string& name, const ServiceStatus& status)
{
    if (!IsValidName(name))
        return EINVAL;
    cRegistryLock lock(mRoot);
    if (int error = lock.Error())
        return error;
    std::error_code missing;
    // Checked under the lock, so a late report cannot leave a status file behind after Uninstall.
    if (!fs::exists(ConfigPath(name), missing))
        return ENOENT;
    ServiceStatusRecord record;
    record.status = status;
    record.pid = getpid();
    ReadProcessStartTime(record.pid, record.startTime);
    return WriteStatus(name, record);
}
