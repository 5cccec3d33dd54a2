#pragma once
// The console's main view: the login-server list and the game-server list (game, PvP, theme and tutorial
// servers) with what each reply writes into them, the summary box, the operators' commands (start and stop
// through the agents, the login mode) and the three periodic timers. It runs on the console's one thread.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <asio.hpp>

#include "Helmdesk/ToolClient.h"

// One row of either list, found by its connection, never by position.
struct sServerRow
{
    sToolConnection* connection = nullptr;
    std::string ping = "0";
    std::string state = "OFF";
    std::string agent = "OFF";
    std::string users; // login list: UserIn ("OFF", then the login mode); game list: User
    std::string description;
};

// A message for the operator (the dialogs' message boxes).
struct sNotice
{
    std::uint32_t id = 0;
    std::string caption;
    std::string text;
};

class CHelmdeskDlg : public iToolEvents
{
public:
    static constexpr std::size_t MAX_ROWS = 255;
    static constexpr std::uint64_t PING_MS = 1'000;
    static constexpr std::uint64_t RECONNECT_MS = 30'000;
    static constexpr std::uint64_t KEEP_ALIVE_MS = 60'000;
    static constexpr std::uint64_t SECOND_LIST_DELAY_MS = 1'500;
    static constexpr std::size_t MAX_NOTICES = 32;

    CHelmdeskDlg(asio::io_context& io, sToolPorts ports, cPeerNetworks allowed, cToolClock clock);

    // Titles the console and connects to every agent of the list; starts the timers.
    void OnInitDialog(const std::string& title, const std::vector<std::string>& agents);
    // Runs every timer and delayed command that is due.
    void RunTimers();

    // The commands; rows are named by their connection's id and unknown ids are passed over.
    void ServerOn(const std::vector<std::uint32_t>& loginIds, const std::vector<std::uint32_t>& gameIds);
    void ServerOff(const std::vector<std::uint32_t>& loginIds, const std::vector<std::uint32_t>& gameIds);
    // protocol: NM_HELMDESK_LOGIN_MODE_0 to NM_HELMDESK_LOGIN_MODE_2.
    void LoginMode(std::uint8_t protocol, const std::vector<std::uint32_t>& loginIds);
    // The agent list's reconnect: every named agent that is not connected starts a new connect at once.
    void ReconnectAgents(const std::vector<std::uint32_t>& agentIds);

    // Everything the page shows.
    nlohmann::json State() const;

    cToolClient& Client() { return mClient; }
    const std::vector<sServerRow>& LoginRows() const { return mLoginRows; }
    const std::vector<sServerRow>& GameRows() const { return mGameRows; }
    const std::string& Summary() const { return mSummary; }
    const std::string& Title() const { return mTitle; }
    const std::deque<sNotice>& Notices() const { return mNotices; }

    void OnConnected(sToolConnection& connection) override;
    void OnClosed(sToolConnection& connection, bool error) override;
    void OnMessage(sToolConnection& connection, const char* payload, std::size_t length) override;

private:
    struct sTimer
    {
        std::uint64_t period;
        std::uint64_t due;
    };
    struct sDelayedCommand
    {
        std::uint64_t due;
        std::uint8_t protocol; // start or stop service
        std::vector<std::uint32_t> ids;
    };

    void OnTimer(std::uint64_t id);
    void ReadServerList(sToolConnection& agent, const char* payload, std::size_t length);
    void AddServer(sToolConnection& agent, const std::string& name, const std::string& address);
    void PingReply(sToolConnection& connection, const char* payload, std::size_t length);
    void ServiceState(sToolConnection& agent, const char* payload, std::size_t length);
    // Start or stop request to the agent of each named row of the list.
    void ServiceCommand(std::uint8_t protocol, std::vector<sServerRow>& rows, const std::vector<std::uint32_t>& ids);
    void RewriteSummary();
    void SetAgentColumn(const sToolConnection& agent, const char* text);
    void Notice(const std::string& caption, const std::string& text);

    sServerRow* RowOf(const sToolConnection& connection);
    std::vector<sServerRow>& ListOf(std::uint16_t kind) { return kind == TOOL_LOGIN ? mLoginRows : mGameRows; }

    cToolClock mClock;
    cToolClient mClient;
    std::string mTitle = "Helmdesk";
    std::vector<sServerRow> mLoginRows;
    std::vector<sServerRow> mGameRows;
    std::string mSummary;
    std::vector<sTimer> mTimers;
    std::vector<sDelayedCommand> mDelayed;
    std::deque<sNotice> mNotices;
    std::uint32_t mNextNotice = 1;
};
