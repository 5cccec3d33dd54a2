#pragma once
// Base of every program's process object: the socket layer's start and the host's network parameters.
#include <memory>
#include <string>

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
    // The start-up lines of "-VERBOSE" about the user and the host (user name, host name, NetBIOS scope,
    // IP routing, WINS proxy), once the network parameters are filled.
    void PrintIdentity(const std::string& userName) const;

    std::unique_ptr<NetworkParams> mNetworkParams; // empty until filled
};
