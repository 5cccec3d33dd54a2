#pragma once
// What the client endpoint needs from the rest of the login server: the two database pools, the UDP sender's
// server messages and the log records. The program object provides it; tests provide doubles.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/IoContextPool.h"
#include "common/net/SocketContextPool.h"

// The three counts of a context pool.
struct sContextCounts
{
    std::uint32_t busy = 0;
    std::uint32_t free = 0;
    std::uint32_t total = 0;
};

class iLoginPeers
{
public:
    virtual ~iLoginPeers() = default;
    // Hands a job (iParam = job code, buffer = record, offset = record length) to the web pool (codes 4097 to
    // 4100) or the member pool (8193 to 8203); the pool posts the same context back with the same key. False when
    // it was not posted (no such pool): the caller still owns the context.
    virtual bool PostJob(PerSocketContext* key, PerIoContext* job) = 0;

    virtual bool RequestServerStatus() = 0;
    virtual bool SendServerStatus(std::uint32_t channelId, std::uint8_t state) = 0;
    virtual bool SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels) = 0;
    virtual bool KickSession(std::uint32_t memberIdx) = 0;

    virtual bool LogText(const std::string& text) = 0;
    virtual bool LogMember(std::uint8_t audit, std::uint8_t event, std::uint32_t memberIdx, const char* address,
                           const std::string& text) = 0;
    virtual bool LogConcurrent(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                               const std::string& text) = 0;

    // The context pools of the link's sender and receiver (zero for a part that does not run), for the lines
    // that follow a fault of the frame phase.
    virtual void GetLinkContextCounts(sContextCounts& sender, sContextCounts& recver) = 0;
};
