#pragma once
// The agent's console endpoint (TCP 8888): it takes the console's plain frames and keep-alives, dispatches the
// category 14 commands on its backend thread, and runs service starts and stops as jobs on its completion
// workers. Services are reached only through the service registry, and only the managed ones, whose display
// name marks them as services of this system.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/net/IocpServer.h"
#include "common/net/PeerNetworks.h"
#include "common/platform/ServiceRegistry.h"

// One "MANAGE_SERVER:" line; the list is fixed once the endpoint runs and records are never removed.
struct sManagedServer
{
    std::uint32_t state = 0; // last known service state; 0 until the registry reported one
    std::string name;
    std::string address; // passed on to the console only
};

class AgentProcess : public cIocpServer
{
public:
    static constexpr std::uint16_t kConsolePort = 8888;
    static constexpr std::uint32_t kThreadsPerProcessor = 2;
    static constexpr std::uint32_t kBufferSize = 65'536;
    static constexpr std::uint32_t kJobStart = 4097;
    static constexpr std::uint32_t kJobStop = 4098;
    static constexpr std::uint32_t kJobBytes = 316; // the byte count a job is posted with
    static constexpr std::uint64_t kStopLimitMs = 30'000;
    static constexpr const char* kDisplayPrefix = "NYRA ON LINE";

    // ownServiceName is the agent's own service, never one it manages.
    AgentProcess(std::string ownServiceName, cPeerNetworks operatorAllow, bool verbose, bool packet);
    ~AgentProcess() override;

    void AddManagedServer(const std::string& name, const std::string& address);
    // Fills the records' states from the registry, once at start.
    void FindManagedServices();
    // Refreshes one record's state from the registry; false when the query failed (the record keeps its state).
    bool UpdateServiceCtrl(sManagedServer& record);
    bool StartManagedService(const std::string& name);
    bool StopManagedService(const std::string& name);
    // Stops the running dependants of a service that are managed services of this system, within 30,000 ms;
    // true when none is left running by this call's fault.
    bool StopDependentServices(const std::string& name);

    // One whole frame from a connection's message buffer (backend thread, endpoint lock held); false closes.
    bool BatchComplete(PerSocketContext* connection, const char* frame, std::uint16_t tlen);

    bool AcceptComplete(PerSocketContext* connection) override;
    bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override;
    bool CallbackComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override;
    void BackendThread() override;

private:
    struct sJob
    {
        std::uint32_t code; // kJobStart or kJobStop
        sockaddr_in peer;   // the console that asked
    };
    // The commands of one service: one runs at a time, the others wait in order.
    struct sServiceJobs
    {
        std::mutex lock;
        bool running = false;
        std::deque<sJob> waiting;
    };

    void DispatchFrames(PerSocketContext* connection);
    void SendServerList(PerSocketContext* connection);
    void SendServiceState(PerSocketContext* connection, const std::string& name);
    void QueueJob(PerSocketContext* connection, std::uint32_t job, const std::string& name);
    // Runs the job, or queues it behind the one of its service that runs; the worker that runs a service's job
    // also runs the jobs queued behind it, so no worker waits for another.
    void RunJob(const std::string& name, const sJob& job);
    void ExecuteJob(const std::string& name, const sJob& job);
    bool IsManaged(const std::string& name) const;
    // A managed name whose registry entry carries this system's display-name prefix and is not the agent itself.
    bool IsSystemService(const std::string& name);
    // The service's status, as the registry reports it; false (and the failure printed) when it cannot.
    bool QueryStatus(const std::string& name, ServiceStatus& status);
    // Polls while the service stays in `pending`, a tenth of its wait hint apart; false when a query fails.
    // `stalled` is set when its check point made no progress within its wait hint.
    bool WaitPending(const std::string& name, std::uint32_t pending, ServiceStatus& status, bool& stalled);
    // Polls until the service reports stopped; false when a query fails or the stop limit from `start` passes
    // (then `timedOut` is set).
    bool WaitStopped(const std::string& name, ServiceStatus& status, std::uint64_t start, bool& timedOut);
    // "call (code): text" with -VERBOSE.
    void PrintFailure(const char* call, int error) const;

    const std::string mOwnServiceName;
    const cPeerNetworks mOperatorAllow;
    const bool mVerbose;
    const bool mPacket;
    cServiceRegistry mRegistry;
    std::vector<sManagedServer> mManaged;
    // Per managed name; fixed once the endpoint runs.
    std::map<std::string, std::unique_ptr<sServiceJobs>> mServiceJobs;
};
