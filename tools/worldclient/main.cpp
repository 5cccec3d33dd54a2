// worldclient: connects to a world server, shows its welcome frame, keeps the connection for a while with
// keep-alives and, with -c, asks for the channel list and prints it. `worldclient play` and `worldclient load`
// go through the login server into the world (PlayCommands.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "GameSrv/protocol/UserProtocol.h"
#include "tools/worldclient/PlayCommands.h"
#include "tools/worldclient/WorldClient.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: worldclient [-k scramble-file] [-p port] [-n keep-alives] [-i interval-ms] [-c] host\n"
                         "       worldclient play ... | load ... (worldclient play -? says more)\n");
    return 2;
}

// The payload is read as a MsgChannelList head followed directly by MsgChannelEntry records. Each
// is copied out with memcpy because the payload is a plain byte buffer with no promise of
// alignment. A payload shorter than the head prints nothing.
void PrintChannels(const ReceivedFrame& frame)
{
    MsgChannelList head{};
    if (frame.payload.size() < sizeof(head))
        return;
    std::memcpy(&head, frame.payload.data(), sizeof(head));
    std::printf("channel list of channel %u: %u entries\n", head.channelNo, head.count);
    // The bytes received bound the loop, not head.count: a count of 5 with room for two entries
    // prints two lines. A partial entry at the end is left out.
    for (std::size_t at = sizeof(head); at + sizeof(MsgChannelEntry) <= frame.payload.size();
         at += sizeof(MsgChannelEntry))
    {
        MsgChannelEntry entry{};
        std::memcpy(&entry, frame.payload.data() + at, sizeof(entry));
        std::printf("  channel %u status %u\n", entry.channelNo, entry.status);
    }
}
} // namespace

int main(int argc, char** argv)
{
    // The subcommands are matched only as the first argument, ahead of the option loop, and get
    // the full argc and argv. In `worldclient -c play`, "play" is therefore taken as the host.
    if (argc > 1 && std::strcmp(argv[1], "play") == 0)
        return PlayCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "load") == 0)
        return LoadCommand(argc, argv);
    std::string keyFile = SCRAMBLE_FILE, host;
    std::uint16_t port = 14600;
    int keepAlives = 3, intervalMs = 1000;
    bool channels = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // A value option given last has no value, so it matches no branch above the host test,
        // fails that too because of its '-', and ends in Usage().
        const bool hasValue = i + 1 < argc;
        if (arg == "-k" && hasValue)
            keyFile = argv[++i];
        else if (arg == "-p" && hasValue)
            port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
        else if (arg == "-n" && hasValue)
            keepAlives = std::atoi(argv[++i]);
        else if (arg == "-i" && hasValue)
            intervalMs = std::atoi(argv[++i]);
        else if (arg == "-c")
            channels = true;
        else if (host.empty() && arg[0] != '-')
            host = arg;
        else
            return Usage();
    }
    if (host.empty())
        return Usage();
    std::string error;
    const auto table = LoadScrambleTable(keyFile, error);
    if (!table)
    {
        std::fprintf(stderr, "worldclient: %s: %s\n", keyFile.c_str(), error.c_str());
        return 1;
    }
    cWorldClient client(*table);
    if (!client.Connect(host, port))
    {
        std::fprintf(stderr, "worldclient: %s:%u: %s\n", host.c_str(), port, client.LastError().c_str());
        return 1;
    }
    const PacketHeader& welcome = client.Welcome();
    std::printf("welcome: byte0 0x%02x tos %u tlen %u seq %u\n", welcome.verHlen, welcome.tos, welcome.tlen,
                welcome.seq);
    // A missing list is only reported; the keep-alives still run and the exit status does not
    // change.
    if (channels)
    {
        const MsgUserPlain request{NM_USER, NM_USER_CHANNEL_LIST_REQ};
        client.Send(request);
        if (const auto reply = client.ReadMessage(NM_USER, NM_USER_CHANNEL_LIST))
            PrintChannels(*reply);
        else
            std::printf("no channel list: %s\n", client.LastError().c_str());
    }
    // Each round sleeps before it sends, so the defaults hold the connection for about 3 x 1000
    // ms. With -n 0 the loop is skipped and the program ends at once.
    for (int i = 0; i < keepAlives; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        if (!client.KeepAlive())
        {
            std::fprintf(stderr, "worldclient: the server closed the connection\n");
            return 1;
        }
    }
    std::printf("kept the connection with %d keep-alives\n", keepAlives);
    return 0;
}
