/*
 * Listens on a UDP port and tallies the log records that arrive, along with damaged datagrams and
 * gaps in the numbering. OpenTapSocket makes the socket, and each TapOne call moves at most one
 * datagram from it into cLogTap::Take, which checks it, follows its sender's sequence and counts
 * its record kind. Records then sums those counts over a range of kinds.
 */
#include "tools/logtap/LogTap.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/net/LinkSeq.h"
#include "common/net/UdpPacketHeader.h"

namespace
{
constexpr std::uint8_t TOS_LOGIN_RECORD = 5;
constexpr std::uint8_t TOS_RECORD = 9;
constexpr int RECEIVE_BUFFER = 8 << 20; // a burst of a thousand players' records waits here, not lost
} // namespace

void cLogTap::Take(const sockaddr_in& source, const char* datagram, std::uint32_t bytes)
{
    UdpPacketHeader header;
    if (mKey)
    {
        cLinkKey::Mac mac{};
        // Checked before the subtraction, since bytes is unsigned and would wrap to a huge length.
        if (bytes < kLinkMacBytes)
        {
            ++mMalformed;
            return;
        }
        // The code sits at the end of the datagram; cutting it off here lets the header check
        // below see only the part it covers.
        bytes -= kLinkMacBytes;
        std::memcpy(mac.data(), datagram + bytes, mac.size());
        if (!mKey->Verify(datagram, bytes, mac))
        {
            ++mMalformed;
            return;
        }
    }
    if (!ReadWholeDatagram(datagram, bytes, header) || header.verHlen != kUdpVerHlen || header.seq == 0)
    {
        ++mMalformed;
        return;
    }
    // Address and port stay in network byte order, as the value serves only as a distinct key for
    // each sender.
    const std::uint64_t origin = (std::uint64_t{source.sin_addr.s_addr} << 16) | source.sin_port;
    const auto known = mNext.find(origin);
    // A sender's first datagram sets its starting point, so whatever it sent earlier is not
    // counted as missed.
    const std::uint64_t at = known == mNext.end() ? FirstPosition(header.seq) : PositionOf(header.seq, known->second);
    if (known == mNext.end())
        mNext.emplace(origin, at + 1);
    else if (at >= known->second)
    {
        // With 5 expected, an 8 adds 3 missed (5, 6 and 7) and makes 9 the next; a late 6 then
        // brings the count down to 2. The total is shared by all senders.
        mMissed += at - known->second;
        known->second = at + 1;
    }
    else if (mMissed > 0)
        --mMissed; // a late one fills a gap counted before
    // The length test makes sure there is a kind byte after the header, and the cast keeps kinds
    // above 127 from becoming negative indexes.
    if ((header.tos == TOS_RECORD || header.tos == TOS_LOGIN_RECORD) && bytes > kUdpHlen)
        ++mRecords[static_cast<std::uint8_t>(datagram[kUdpHlen])];
}

std::uint64_t cLogTap::Records(std::uint8_t first, std::uint8_t last) const
{
    std::uint64_t sum = 0;
    // The counter is wider than the kinds: a std::uint8_t could never pass a last of 255, and the
    // loop would not end.
    for (unsigned kind = first; kind <= last; ++kind)
        sum += mRecords[kind];
    return sum;
}

int OpenTapSocket(std::uint16_t port, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &RECEIVE_BUFFER, sizeof(RECEIVE_BUFFER)) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0)
    {
        // Saved before close, which may change errno.
        error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// True means a datagram was handed to Take, even if it was counted as malformed; a timeout and a
// failed poll or receive all give false.
bool TapOne(int socket, cLogTap& tap, int timeoutMs)
{
    pollfd wait{socket, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) != 1)
        return false;
    // Larger than the biggest UDP payload, so no datagram is cut short.
    char datagram[65536];
    sockaddr_in source{};
    socklen_t length = sizeof(source);
    const ssize_t bytes =
        ::recvfrom(socket, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (bytes < 0)
        return false;
    tap.Take(source, datagram, static_cast<std::uint32_t>(bytes));
    return true;
}
