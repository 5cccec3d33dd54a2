#pragma once
// What the programs send to a collector's LOG_PORT, seen from beside it: the link's datagrams to that port reach
// every socket bound to it with SO_REUSEADDR when they go to the broadcast address, so a tap counts them without
// taking any from the collector. Records (TOS 5 and 9) are counted by kind; each origin's numbers that never
// reached the tap are counted as missed, so that a tap that lost datagrams is told from a collector that did.
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/net/LinkKey.h"

class cLogTap
{
public:
    // With the link's key, a datagram counts only with its valid code behind it (as the programs send them when a
    // key is set); without, it must end where its TLEN says.
    explicit cLogTap(std::shared_ptr<const cLinkKey> key = nullptr) : mKey(std::move(key)) {}

    // One datagram as it came from `source` (the sending program's own endpoint).
    void Take(const sockaddr_in& source, const char* datagram, std::uint32_t bytes);

    std::uint64_t Records(std::uint8_t kind) const { return mRecords[kind]; }
    // Records of the kinds first to last.
    std::uint64_t Records(std::uint8_t first, std::uint8_t last) const;
    std::uint64_t Missed() const { return mMissed; }
    std::uint64_t Malformed() const { return mMalformed; }
    std::size_t Origins() const { return mNext.size(); }

private:
    std::shared_ptr<const cLinkKey> mKey;
    std::array<std::uint64_t, 256> mRecords{};
    std::map<std::uint64_t, std::uint64_t> mNext; // per origin (address and port): the position expected next
    std::uint64_t mMissed = 0;
    std::uint64_t mMalformed = 0;
};

// A socket that receives the broadcasts to `port` beside other receivers of it; -1 with `error` on failure.
int OpenTapSocket(std::uint16_t port, std::string& error);
// Waits up to `timeoutMs` for one datagram on the socket and gives it to the tap; false when none came.
bool TapOne(int socket, cLogTap& tap, int timeoutMs);
