#include "common/WSAStartup.h"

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
