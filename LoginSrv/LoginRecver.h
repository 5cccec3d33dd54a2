#pragma once
// The login server's receiver on the reliable link: of the datagrams delivered in order it takes only the world
// servers' channel status (type 2 in TOS 2 or 6) and hands it, with the endpoint it came from, to the client
// endpoint's server table.
#include "common/net/Recver.h"

class cLoginProcess;

class cLoginRecver : public cRecver
{
public:
    cLoginRecver(cSender& sender, cLoginProcess& process);

    void BatchComplete(char* payload, std::uint32_t length, std::uint8_t tos) override;

private:
    cLoginProcess& mProcess;
};
