// Helmdesk, the operators' console: reads the agent list "Helmdesk.txt" of its working directory, connects to
// the agents and the servers they report, and serves its page until the page's CLOSE or Ctrl-C. The page's address
// with this start's token goes to "Helmdesk.page" (mode 0600) and, on a terminal, to the console; never to a log.
// It runs in the program frame (crash filter, socket layer) with its dialog and page as its parts.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <asio.hpp>

#include "Helmdesk/AgentList.h"
#include "Helmdesk/HelmdeskDlg.h"
#include "Helmdesk/HelmdeskWeb.h"
#include "common/Clock.h"
#include "common/OperatorAllow.h"
#include "common/app/ProgramFrame.h"
#include "common/app/ProgramOptions.h"
#include "common/app/ProgramParts.h"
#include "common/net/NetAddress.h"
#include "common/platform/ProcessIdentity.h"
#include "common/platform/SignalSafeText.h"

namespace
{
constexpr const char* kAgentListFile = "Helmdesk.txt";
constexpr const char* kPageFile = "Helmdesk.page";
constexpr std::uint16_t kDefaultPagePort = 8889;
constexpr auto kTimerTick = std::chrono::milliseconds(100);

struct sOptions
{
    std::string pageAddress = "127.0.0.1";
    std::uint16_t pagePort = kDefaultPagePort;
    std::string allow; // empty: loopback and the agents' networks
    std::string webRoot = (std::filesystem::path(GetModuleFileName()).parent_path() / "web").string();
};

void PrintUsage(const char* program)
{
    std::printf("usage: %s [-HTTP address[:port]] [-ALLOW a.b.c.d[/bits],...] [-WEB folder]\n"
                "  serves the console page on 127.0.0.1:%u by default; port 0 takes a free port\n"
                "  -ALLOW: the networks the console may connect to (default: loopback and the agents' networks)\n",
                program, kDefaultPagePort);
}

// "address[:port]" of -HTTP; false for a port that is no number up to 65535.
bool ReadPageAddress(const std::string& value, sOptions& options)
{
    const std::size_t colon = value.find(':');
    options.pageAddress = value.substr(0, colon);
    if (colon == std::string::npos)
        return true;
    const std::string digits = value.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) > 65535)
        return false;
    options.pagePort = static_cast<std::uint16_t>(std::stoul(digits));
    return true;
}

bool ParseOptions(int argc, char** argv, sOptions& options)
{
    const auto text = [](std::string& target) {
        return [&target](const char* value) {
            target = value;
            return true;
        };
    };
    return ParseProgramOptions(argc, argv, 1,
                               {{"-HTTP", nullptr, [&options](const char* value) { return ReadPageAddress(value, options); }},
                                {"-ALLOW", nullptr, text(options.allow)},
                                {"-WEB", nullptr, text(options.webRoot)}},
                               eOptionReading::Strict);
}

// Where the console may connect: the configured networks, else loopback and the networks of the listed agents.
bool AllowedNetworks(const sOptions& options, const sAgentList& list, cPeerNetworks& allowed)
{
    if (!options.allow.empty())
        return ParseOperatorAllow(options.allow, allowed);
    allowed = LoopbackOnly();
    for (const std::string& agent : list.agents)
    {
        sockaddr_in address{};
        if (ParseIpv4(agent.c_str(), address) && !allowed.Allows(address))
            allowed.AddNetworksOf(address);
    }
    return true;
}

bool WritePageFile(const std::string& address)
{
    cSignalSafeFile file;
    const std::string line = address + "\n";
    return file.Create(kPageFile) && file.Write(line.data(), line.size());
}

// The console's body: its parts are the dialog and the page on top of it.
int Console(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    sOptions options;
    if (!ParseOptions(argc, argv, options))
    {
        PrintUsage(argv[0]);
        return 1;
    }
    sAgentList list;
    std::string error;
    if (!ReadAgentList(kAgentListFile, list, error))
    {
        std::printf("ERROR: Helmdesk.txt Error\n");
        return 1;
    }
    cPeerNetworks allowed;
    if (!AllowedNetworks(options, list, allowed))
    {
        std::printf("ERROR: -ALLOW %s is no list of networks\n", options.allow.c_str());
        return 1;
    }

    asio::io_context io;
    cProgramParts parts;
    cProgramPart<CHelmdeskDlg>& dialog = parts.Add<CHelmdeskDlg>("CHelmdeskDlg", [&io, &allowed] {
        return std::make_unique<CHelmdeskDlg>(io, sToolPorts{}, allowed, [] { return TickMs(); });
    });
    cProgramPart<cHelmdeskWeb>& web = parts.Add<cHelmdeskWeb>(
        "cHelmdeskWeb", [&io, &dialog] { return std::make_unique<cHelmdeskWeb>(io, *dialog.Get(), [&io] { io.stop(); }); },
        [&options, &error](cHelmdeskWeb& page) {
            if (page.Start(options.pageAddress, options.pagePort, options.webRoot, error))
                return true;
            std::printf("ERROR: %s\n", error.c_str());
            return false;
        },
        [](cHelmdeskWeb& page) { page.Stop(); });
    if (!parts.Start())
        return 1;
    dialog->OnInitDialog(list.title, list.agents);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&io](const asio::error_code&, int) { io.stop(); });
    asio::steady_timer timer(io);
    std::function<void()> tick = [&] {
        timer.expires_after(kTimerTick);
        timer.async_wait([&](const asio::error_code& failed) {
            if (failed)
                return;
            dialog->RunTimers();
            tick();
        });
    };
    tick();

    if (!WritePageFile(web->PageAddress()))
    {
        std::printf("ERROR: cannot write %s\n", kPageFile);
        return 1;
    }
    std::printf("Helmdesk \"%s\": %zu agent(s), connecting only within %s\nHelmdesk page: %s\n", list.title.c_str(),
                list.agents.size(), allowed.ToString().c_str(),
                ::isatty(STDOUT_FILENO) ? web->PageAddress().c_str() : "its address with the token is in Helmdesk.page");
    io.run();
    parts.Stop();
    std::printf("Helmdesk closed.\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgramFrame({"Helmdesk", false, true}, argc, argv, Console);
}
