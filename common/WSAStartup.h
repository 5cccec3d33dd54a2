#pragma once
// Base of every program's process object: the socket layer's start and the host's network parameters.
#include <memory>

#include "common/platform/NetworkParams.h"

class cWSAStartup
{
public:
    cWSAStartup();
    virtual ~cWSAStartup();
    cWSAStartup(const cWSAStartup&) = delete;
    cWSAStartup& operator=(const cWSAStartup&) = delete;

    // Reads the host's name and addresses into mNetworkParams, replacing what an earlier call left there.
    bool FillNetworkParams();

    std::unique_ptr<NetworkParams> mNetworkParams; // empty until filled
};
