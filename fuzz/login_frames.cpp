// Fuzz target: the bytes a game client sends the login server, through the frame layer (header checks, lengths,
// frame numbers, frames cut at any point) and the login server's frame step (deciphering TOS 1 with the row its
// header names, plain console frames, keep-alives, buffering for the request dispatch). The first byte sets the
// piece size the stream is cut into.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginClientInfo.h"
#include "LoginSrv/LoginPeers.h"
#include "LoginSrv/LoginProcess.h"
#include "fuzz/FrameFeed.h"
#include "common/tests/TestPaths.h"

namespace
{
// No database and no link: nothing is posted or sent.
struct cNoPeers : iLoginPeers
{
    bool PostJob(PerSocketContext*, PerIoContext*) override { return false; }
    bool RequestServerStatus() override { return false; }
    bool SendServerStatus(std::uint32_t, std::uint8_t) override { return false; }
    bool SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>&) override { return false; }
    bool KickSession(std::uint32_t) override { return false; }
    bool LogText(const std::string&) override { return false; }
    bool LogMember(std::uint8_t, std::uint8_t, std::uint32_t, const char*, const std::string&) override
    {
        return false;
    }
    bool LogConcurrent(std::uint32_t, std::uint32_t, std::uint32_t, const std::string&) override { return false; }
    void GetLinkContextCounts(sContextCounts&, sContextCounts&) override {}
};

sLoginKeyTable Keys()
{
    std::string error;
    auto keys = cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error);
    if (!keys)
        std::abort();
    return *keys;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static cNoPeers peers;
    static tFrameFeed<cLoginProcess> process(Keys(), peers, sLoginProcessSettings{});
    process.Feed(data + 1, size - 1, std::size_t{data[0]} * 8 + 1, sizeof(loginClientInfo));
    return 0;
}
