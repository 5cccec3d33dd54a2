#pragma once
// One peer of the console: an agent, a login server or a world server, kept from its creation to the end of the
// program; a closed one is connected again by the reconnect pass.
#include <asio.hpp>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

enum eToolKind : std::uint16_t
{
    TOOL_AGENT = 0,
    TOOL_LOGIN = 1,
    TOOL_GAME = 2,
    TOOL_PVP = 3,
    TOOL_THEME = 4,
    TOOL_TUTORIAL = 5,
    TOOL_KINDS = 6,
};

inline bool IsWorldKind(std::uint16_t kind) { return kind >= TOOL_GAME && kind < TOOL_KINDS; }

struct sToolConnection
{
    static constexpr std::size_t BUFFER_SIZE = 4'096;
    static constexpr std::size_t MAX_SERVICE_NAME = 259;

    std::uint32_t id = 0; // names the connection to the page; unique for the program's life
    std::uint16_t kind = TOOL_AGENT;
    std::unique_ptr<asio::ip::tcp::socket> socket; // none when closed
    std::uint64_t generation = 0;                  // completions of an earlier socket carry an older value
    sockaddr_in peer{};
    std::string address; // the peer's IPv4 address as text
    std::uint16_t port = 0;
    bool connecting = false; // a socket is open and a connect was issued
    bool connected = false;  // the connection can send
    std::uint32_t sendSeq = 0;
    sToolConnection* agent = nullptr; // servers: the agent whose list named it
    bool marked = false;              // a target of the next login-mode command
    std::string serviceName;          // servers only
    std::uint32_t attempts = 0;       // reconnect attempts since the last pause or start command
    std::uint64_t restartTime = 0;    // after it, a connection out of attempts is tried again
    std::uint32_t serverNo = 0;       // world servers, from their server information
    std::uint32_t channelNo = 0;
    std::array<char, BUFFER_SIZE> rest{}; // the incomplete rest of the received bytes
    std::size_t restLength = 0;
    std::deque<std::vector<char>> sendQueue; // front one on the wire while `writing`
    bool writing = false;
};
