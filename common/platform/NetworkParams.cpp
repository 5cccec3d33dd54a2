#include "common/platform/NetworkParams.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>

bool ReadNetworkParams(NetworkParams& params)
{
    params = NetworkParams();
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return false;
    params.hostName = name;
    std::size_t dot = params.hostName.find('.');
    if (dot != std::string::npos)
    {
        params.domainName = params.hostName.substr(dot + 1);
        params.hostName.resize(dot);
    }

    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return true; // the name alone still identifies the host
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr)
            params.addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return true;
}
