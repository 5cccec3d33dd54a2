#include "common/PeerNetworksSetting.h"

#include "common/net/PeerNetworks.h"

bool ReadPeerNetworksSetting(const cConfigLines& lines, std::size_t from, std::string& networks, std::string& error)
{
    for (std::size_t i = from; i < lines.Size(); ++i)
    {
        if (!lines.KeyIs(i, "PEER_NETWORKS:"))
            continue;
        // The list may hold blanks after its commas: every word after the key belongs to it.
        const std::vector<std::string>& words = lines.Words(i);
        std::string list;
        for (std::size_t w = 1; w < words.size(); ++w)
            list += (w > 1 ? " " : "") + words[w];
        cPeerNetworks check;
        if (!check.Parse(list) || check.Empty())
        {
            error = "PEER_NETWORKS: needs a comma-separated list of IPv4 addresses or networks";
            return false;
        }
        networks = list;
    }
    return true;
}
