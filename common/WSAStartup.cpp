#include "common/WSAStartup.h"

#include <cstdio>

#include "common/platform/SocketLayer.h"

cWSAStartup::cWSAStartup()
{
    StartSocketLayer();
}

cWSAStartup::~cWSAStartup() = default;

bool cWSAStartup::FillNetworkParams()
{
    auto params = std::make_unique<NetworkParams>();
    bool ok = ReadNetworkParams(*params);
    mNetworkParams = std::move(params);
    return ok;
}

void cWSAStartup::PrintIdentity(const std::string& userName) const
{
    const auto yesNo = [](bool value) { return value ? "YES" : "NO"; };
    // No NetBIOS and no WINS here: the scope is the host's DNS domain, and no host is a WINS proxy.
    std::printf("User Name............: %s \n", userName.c_str());
    std::printf("Host Name............: %s \n", mNetworkParams->hostName.c_str());
    std::printf("NetBIOS Scope ID.....: %s \n", mNetworkParams->domainName.c_str());
    std::printf("IP Routing Enabled...: %s \n", yesNo(mNetworkParams->ipRouting));
    std::printf("WINS Proxy Enabled...: %s \n", yesNo(false));
    std::fflush(stdout);
}
