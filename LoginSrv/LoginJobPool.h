#pragma once
// What the login server's two database pools share: jobs come from the client endpoint's own contexts (key =
// the connection record, or 0 for server jobs) and go back to its completion port when done; the pools' log lines
// go out as log records.
#include "common/db/SQLRequestPool.h"

class cLoginProcess;

class cLoginJobPool : public cSQLRequestPool
{
public:
    static constexpr std::uint32_t OWN_CONTEXT_BUFFER = 256; // the pool's own contexts go unused

    cLoginJobPool(const char* name, const cSQLCatalogue& catalogue) : cSQLRequestPool(name, true, &catalogue) {}

    // Starts the workers and makes one connection, so that an unreachable database or a wrong login fails the
    // start.
    bool Open(const char* dataSource, const char* user, const char* password, std::uint32_t threadsPerProcessor);
    // Hands a job of the client endpoint to a worker.
    bool Post(void* key, PerIoContext* job);
    void SetResultTarget(cLoginProcess* process);
};
