#pragma once
// What the login server's two database pools share: jobs come from the client endpoint's own contexts (key =
// the connection record, or 0 for server jobs) and go back to its completion port when done; the pools' log lines
// go out as log records.
#include <atomic>

#include "common/db/SQLRequestPool.h"

class cLoginProcess;

class cLoginJobPool : public cSQLRequestPool
{
public:
    static constexpr std::uint32_t OWN_CONTEXT_BUFFER = 256; // the pool's own contexts go unused

    // A job whose result a waiting client is answered with gives up after this long in a database outage.
    static constexpr std::uint32_t OUTAGE_WAIT_MS = 5'000;

    cLoginJobPool(const char* name, const cSQLCatalogue& catalogue) : cSQLRequestPool(name, true, &catalogue) {}

    // Starts the workers and makes one connection, so that an unreachable database or a wrong login fails the
    // start.
    bool Open(const char* dataSource, const char* user, const char* password, std::uint32_t threadsPerProcessor);
    // Hands a job of the client endpoint to a worker.
    bool Post(void* key, PerIoContext* job);
    void SetResultTarget(cLoginProcess* process);
    void SetOutageWait(std::uint32_t milliseconds) { mOutageWaitMs = milliseconds; }

protected:
    // The checks, the member login and the hand-over are answered to a waiting client, with a failure code after a
    // bounded wait; logouts, session refreshes and the server table's jobs wait for the database.
    std::uint32_t MaxOutageWait(const PerIoContext& context) const override;

private:
    std::atomic<std::uint32_t> mOutageWaitMs{OUTAGE_WAIT_MS};
};
