// Fuzz target: the reliable link's receiving half (datagram header checks, the per-origin reorder ring, gap
// skipping, restarts, resend requests and answers, delivery, expiry) on any sequence of datagrams from four
// origins. The input is a list of chunks {u8 control, u16 length, length bytes}: the control's low two bits pick
// the origin, the rest advances the clock by that many 40 ms steps. The receiver's own backend thread does not
// run: the passes run here on the input's clock, so a run is reproducible.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/net/Recver.h"
#include "common/net/Sender.h"

namespace
{
class cFuzzRecver : public cRecver
{
public:
    using cRecver::cRecver;
    ~cFuzzRecver() override { Shutdown(~0u); }
    void BackendThread() override {}
    void BatchComplete(char* /*payload*/, std::uint32_t length, std::uint8_t tos) override
    {
        if (length > 0xFFFF || !IsMessage(tos))
            std::abort();
        ++delivered;
    }
    using cRecver::ProcessPass;
    std::uint64_t delivered = 0;
};

struct sLink
{
    sLink()
    {
        sender.SetPacing(0);
        recver.SetLog([](const std::string&) {});
        if (!sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000) || !recver.Initialize("127.0.0.1", 0, 1, 0x8000))
            std::abort();
    }
    cSender sender{{}, 0};
    cFuzzRecver recver{sender};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static sLink link;
    static std::uint64_t now = 1'000'000;
    for (std::size_t at = 0; size - at >= 3;)
    {
        const std::uint8_t control = data[at];
        std::uint16_t length = 0;
        std::memcpy(&length, data + at + 1, sizeof(length));
        at += 3;
        length = static_cast<std::uint16_t>(std::min<std::size_t>(length, size - at));
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(0x7F000001);
        // Ports no program listens on: the resend requests the receiver sends there go nowhere.
        source.sin_port = htons(static_cast<std::uint16_t>(1 + (control & 3)));
        link.recver.QueueDatagram(reinterpret_cast<const char*>(data + at), length, source);
        at += length;
        now += 40u * (control >> 2);
        link.recver.ProcessPass(now);
    }
    // Every origin is forgotten before the next input.
    now += kOriginExpireMs + 1;
    link.recver.ProcessPass(now);
    if (link.recver.GetOriginCount() != 0)
        std::abort();
    return 0;
}
