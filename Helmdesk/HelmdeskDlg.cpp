/*
 * Keeps the rows, notices and summary of a console that watches servers, and passes the operator's
 * commands on. A connected agent is asked for its server list, and each accepted entry becomes a
 * connection in mClient and a row that points to it. Connection events, ping replies and service
 * states then update that row, and State() turns everything into JSON. Start and stop requests
 * travel through the server's agent, not to the server itself. OnInitDialog has to run first
 * because it sets up the timers, and RunTimers has to be called again and again, since pings,
 * reconnects, keep-alives and delayed commands all depend on it.
 */
#include "Helmdesk/HelmdeskDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <asio.hpp>

#include "common/net/HelmdeskMessages.h"

namespace
{
// The bytes are copied, so the payload needs no alignment. A longer payload is accepted and its
// rest ignored; a shorter one leaves the record untouched.
template <typename Record>
bool ReadRecord(const char* payload, std::size_t length, Record& record)
{
    if (length < sizeof(Record))
        return false;
    std::memcpy(&record, payload, sizeof(Record));
    return true;
}

// A text slot of a peer's record: up to its first NUL, never past the slot.
std::string SlotText(const char* slot, std::size_t size) { return std::string(slot, strnlen(slot, size)); }

// The format must take exactly one long; a 64-bit value needs at most 20 characters, which fits
// with the NUL.
std::string Format(const char* format, long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The kind of a server-list entry from its service name; false for a service the console does not watch.
bool ServerKindOf(const std::string& name, std::uint16_t& kind)
{
    // Matching ignores case. The cast to unsigned char is needed because tolower is undefined for
    // negative char values.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const struct
    {
        const char* prefix;
        std::uint16_t kind;
    } kPrefixes[] = {{"login", TOOL_LOGIN}, {"game", TOOL_GAME}, {"pvp", TOOL_PVP}, {"them", TOOL_THEME},
                     {"tutorial", TOOL_TUTORIAL}};
    // rfind with position 0 tests the start of the name only, so "GameSrv2" is a game server and
    // "MyGame" is not. Without a match, kind keeps its value.
    for (const auto& entry : kPrefixes)
        if (lower.rfind(entry.prefix, 0) == 0)
        {
            kind = entry.kind;
            return true;
        }
    return false;
}

// PingReply shows this text in the column where other servers show their user count.
const char* LoginModeText(std::uint32_t mode)
{
    switch (mode)
    {
    case 0:
        return "GM";
    case 1:
        return "PF";
    case 2:
        return "USER";
    default:
        return "Error";
    }
}

// States 1 and 3 both read as stopped, 6 and 7 both as paused. An unlisted state gives an empty
// text, which blanks the row's description.
const char* ServiceStateText(std::uint32_t state)
{
    switch (state)
    {
    case 1:
    case 3:
        return "서비스 정지";
    case 2:
        return "서비스 시작중";
    case 4:
        return "서비스 실행중";
    case 5:
        return "서비스 재시작";
    case 6:
    case 7:
        return "서비스 일시정지";
    default:
        return "";
    }
}
} // namespace

CHelmdeskDlg::CHelmdeskDlg(asio::io_context& io, sToolPorts ports, cPeerNetworks allowed, cToolClock clock)
    : mClock(clock), mClient(io, *this, ports, std::move(allowed), clock)
{
}

void CHelmdeskDlg::OnInitDialog(const std::string& title, const std::vector<std::string>& agents)
{
    mTitle = title;
    // An agent that is turned down only leaves a notice; the remaining addresses are still tried.
    for (const std::string& address : agents)
        if (!mClient.Create(TOOL_AGENT, address, nullptr))
            Notice("ERROR", "Agent " + address + " is outside the operators' networks");
    const std::uint64_t now = mClock();
    // Each timer first fires one full period from now. The period also serves as the timer's id in
    // OnTimer, so the three must differ.
    mTimers = {{PING_MS, now + PING_MS}, {RECONNECT_MS, now + RECONNECT_MS}, {KEEP_ALIVE_MS, now + KEEP_ALIVE_MS}};
}

// A timer that fell behind fires once and is due again one period after its last due time.
void CHelmdeskDlg::RunTimers()
{
    const std::uint64_t now = mClock();
    for (sTimer& timer : mTimers)
    {
        if (now < timer.due)
            continue;
        // With a period of 1000 and a due time of 1000, a call at 3500 fires once and moves the
        // due time to 4000.
        while (timer.due <= now)
            timer.due += timer.period;
        OnTimer(timer.period);
    }
    while (true)
    {
        // The search starts over after each command, because erasing invalidates the iterators.
        // The clock value read at the top is kept, so the loop ends once nothing is due by then.
        const auto due = std::find_if(mDelayed.begin(), mDelayed.end(),
                                      [now](const sDelayedCommand& command) { return command.due <= now; });
        if (due == mDelayed.end())
            break;
        // The command is moved out before its entry is erased, so its ids are still there to use.
        const sDelayedCommand command = std::move(*due);
        mDelayed.erase(due);
        // The protocol alone tells the list: a delayed start comes from ServerOn and concerns game
        // rows, a delayed stop comes from ServerOff and concerns login rows.
        ServiceCommand(command.protocol, command.protocol == NM_HELMDESK_START_SERVICE_REQ ? mGameRows : mLoginRows,
                       command.ids);
    }
}

void CHelmdeskDlg::OnTimer(std::uint64_t id)
{
    switch (id)
    {
    case PING_MS:
    {
        // The low 32 bits of the clock travel along and come back as the echo, from which
        // PingReply works out the round trip.
        const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, static_cast<std::uint32_t>(mClock())};
        mClient.SendAll(&ping, sizeof(ping));
        break;
    }
    case RECONNECT_MS:
        for (std::uint16_t kind = TOOL_AGENT; kind < TOOL_KINDS; ++kind)
            mClient.ReconnectPass(kind);
        break;
    case KEEP_ALIVE_MS:
        mClient.SendKeepAlive();
        break;
    default:
        break;
    }
}

// Login servers are started at once and game servers SECOND_LIST_DELAY_MS later. Only ids are
// stored, so the rows are looked up when the delay is over.
void CHelmdeskDlg::ServerOn(const std::vector<std::uint32_t>& loginIds, const std::vector<std::uint32_t>& gameIds)
{
    ServiceCommand(NM_HELMDESK_START_SERVICE_REQ, mLoginRows, loginIds);
    mDelayed.push_back({mClock() + SECOND_LIST_DELAY_MS, NM_HELMDESK_START_SERVICE_REQ, gameIds});
}

// The order is the reverse of ServerOn: game servers stop first, login servers after the delay.
void CHelmdeskDlg::ServerOff(const std::vector<std::uint32_t>& loginIds, const std::vector<std::uint32_t>& gameIds)
{
    ServiceCommand(NM_HELMDESK_STOP_SERVICE_REQ, mGameRows, gameIds);
    mDelayed.push_back({mClock() + SECOND_LIST_DELAY_MS, NM_HELMDESK_STOP_SERVICE_REQ, loginIds});
}

// The outer loop runs over the rows, so an id given twice sends one request, and an id without a
// row in this list is ignored.
void CHelmdeskDlg::ServiceCommand(std::uint8_t protocol, std::vector<sServerRow>& rows,
                                  const std::vector<std::uint32_t>& ids)
{
    const bool start = protocol == NM_HELMDESK_START_SERVICE_REQ;
    for (sServerRow& row : rows)
    {
        sToolConnection& server = *row.connection;
        if (std::find(ids.begin(), ids.end(), server.id) == ids.end())
            continue;
        if (start)
        {
            // The reset happens before the send and does not depend on it, so it also takes effect
            // when the agent is offline.
            server.attempts = 0;
            server.restartTime = 0;
        }
        // The record starts zeroed, so the name, copied without its NUL, is followed by zeros.
        sServiceRequest request{};
        request.root = {kCategoryHelmdesk, protocol};
        std::memcpy(request.serviceName, server.serviceName.data(), server.serviceName.size());
        // Without a connected agent the request is dropped, not queued. The line is printed only
        // when Send reports success.
        if (server.agent && server.agent->connected && mClient.Send(*server.agent, &request, sizeof(request)))
            std::printf("Helmdesk: %s %s through the agent %s\n", start ? "start" : "stop", server.serviceName.c_str(),
                        server.agent->address.c_str());
    }
}

void CHelmdeskDlg::LoginMode(std::uint8_t protocol, const std::vector<std::uint32_t>& loginIds)
{
    // Another protocol is dropped before any row is marked.
    if (protocol < NM_HELMDESK_LOGIN_MODE_0 || protocol > NM_HELMDESK_LOGIN_MODE_2)
        return;
    for (sServerRow& row : mLoginRows)
        if (std::find(loginIds.begin(), loginIds.end(), row.connection->id) != loginIds.end())
            row.connection->marked = true;
    const sHelmdeskRoot request{kCategoryHelmdesk, protocol};
    mClient.SendKind(TOOL_LOGIN, &request, sizeof(request), true);
}

void CHelmdeskDlg::ReconnectAgents(const std::vector<std::uint32_t>& agentIds)
{
    for (const auto& agent : mClient.List(TOOL_AGENT))
        if (std::find(agentIds.begin(), agentIds.end(), agent->id) != agentIds.end())
            mClient.Reconnect(*agent);
}

void CHelmdeskDlg::OnConnected(sToolConnection& connection)
{
    if (connection.kind == TOOL_AGENT)
    {
        // An agent has no row of its own; its state shows in the rows of the servers it reported.
        SetAgentColumn(connection, "ON");
        const sHelmdeskRoot request{kCategoryHelmdesk, NM_HELMDESK_SERVER_LIST_REQ};
        mClient.Send(connection, &request, sizeof(request));
        return;
    }
    if (sServerRow* row = RowOf(connection))
    {
        row->state = "ON";
        // The description tells of an earlier service state and no longer fits once the server is
        // connected.
        row->description.clear();
    }
    if (IsWorldKind(connection.kind))
    {
        // The answer carries the server and channel numbers, which OnMessage stores in the
        // connection.
        const sHelmdeskRoot request{kCategoryHelmdesk, NM_HELMDESK_SERVER_INFO_REQ};
        mClient.Send(connection, &request, sizeof(request));
    }
}

void CHelmdeskDlg::OnClosed(sToolConnection& connection, bool error)
{
    const char* text = error ? "Error" : "OFF";
    if (connection.kind == TOOL_AGENT)
    {
        SetAgentColumn(connection, text);
        return;
    }
    if (sServerRow* row = RowOf(connection))
        row->state = text;
    // After an ordinary close the agent is asked for the state of the service, and ServiceState
    // puts the answer into the row's description. After an error only "Error" is shown.
    if (!error && connection.agent)
    {
        sServiceRequest request{};
        request.root = {kCategoryHelmdesk, NM_HELMDESK_SERVICE_STATE_REQ};
        std::memcpy(request.serviceName, connection.serviceName.data(), connection.serviceName.size());
        mClient.Send(*connection.agent, &request, sizeof(request));
    }
}

void CHelmdeskDlg::OnMessage(sToolConnection& connection, const char* payload, std::size_t length)
{
    // The length check comes first, since both header bytes are read from the payload. Each kind
    // of message below counts only from the kind of peer that may send it, so a server cannot
    // deliver a server list.
    if (length < sizeof(sHelmdeskRoot) || static_cast<std::uint8_t>(payload[0]) != kCategoryHelmdesk)
        return;
    switch (static_cast<std::uint8_t>(payload[1]))
    {
    case NM_HELMDESK_PING_REPLY:
        if (connection.kind != TOOL_AGENT)
            PingReply(connection, payload, length);
        break;
    case NM_HELMDESK_SERVER_LIST:
        if (connection.kind == TOOL_AGENT)
            ReadServerList(connection, payload, length);
        break;
    case NM_HELMDESK_SERVER_INFO:
    {
        sConsoleServerInfo info;
        // A short record is dropped and the numbers stored before stay.
        if (!IsWorldKind(connection.kind) || !ReadRecord(payload, length, info))
            break;
        connection.serverNo = info.serverNo;
        connection.channelNo = info.channelNo;
        break;
    }
    case NM_HELMDESK_SERVICE_STATE:
        if (connection.kind == TOOL_AGENT)
            ServiceState(connection, payload, length);
        break;
    default:
        break;
    }
}

// NM_HELMDESK 1 {u32 echo, u32 users, u32 login mode, u32 0}
void CHelmdeskDlg::PingReply(sToolConnection& connection, const char* payload, std::size_t length)
{
    sConsolePingReply reply;
    sServerRow* row = RowOf(connection);
    // A server without a row or a reply that is too short changes nothing, not even the summary.
    if (!row || !ReadRecord(payload, length, reply))
        return;
    // Unsigned 32-bit subtraction stays right when the clock wraps: an echo of 4294967290 and a
    // clock of 4 give 10.
    row->ping = Format("%ld", static_cast<std::int32_t>(static_cast<std::uint32_t>(mClock()) - reply.echo));
    if (connection.kind == TOOL_LOGIN)
        row->users = LoginModeText(reply.loginMode);
    else
        row->users = Format("%ld", static_cast<std::int32_t>(reply.userCount));
    RewriteSummary();
}

// NM_HELMDESK 3 {u8 count, count x {service name[260], address[50], u8 state}}: only the entries that lie whole
// within the frame are read.
void CHelmdeskDlg::ReadServerList(sToolConnection& agent, const char* payload, std::size_t length)
{
    sAgentServerListHead head;
    if (!ReadRecord(payload, length, head))
        return;
    // ReadRecord has made sure that length covers the head, so the subtraction cannot go below
    // zero. If the head announces 3 entries and only 2 lie whole in the frame, 2 are read.
    const std::size_t present = (length - sizeof(head)) / sizeof(sAgentServerListEntry);
    const std::size_t count = std::min<std::size_t>(head.count, present);
    for (std::size_t i = 0; i < count; ++i)
    {
        sAgentServerListEntry entry;
        // Entries follow the head without padding, so each is copied out instead of being read in
        // place.
        std::memcpy(&entry, payload + sizeof(head) + i * sizeof(entry), sizeof(entry));
        AddServer(agent, SlotText(entry.serviceName, sToolConnection::MAX_SERVICE_NAME),
                  SlotText(entry.address, sizeof(entry.address) - 1));
    }
}

void CHelmdeskDlg::AddServer(sToolConnection& agent, const std::string& name, const std::string& address)
{
    std::uint16_t kind = TOOL_AGENT;
    // An agent sends its list again after each reconnect, so a known name is passed over instead
    // of getting a second row. Services that ServerKindOf does not recognise are passed over
    // silently.
    if (mClient.FindServer(&agent, name) || !ServerKindOf(name, kind))
        return;
    std::vector<sServerRow>& rows = ListOf(kind);
    // The limit is checked before Create, so no connection is opened that could not get a row.
    if (rows.size() >= MAX_ROWS)
    {
        Notice("ERROR", kind == TOOL_LOGIN ? "Max LoginServer Overflow" : "Max ChannelServer Overflow");
        return;
    }
    sToolConnection* server = mClient.Create(kind, address, &agent, name);
    if (!server)
    {
        Notice("ERROR", name + " at " + address + " is outside the operators' networks");
        return;
    }
    sServerRow row;
    // The row only points to the connection, and RowOf finds it by that address.
    row.connection = server;
    // Game rows start with "0" because RewriteSummary adds these texts up as numbers.
    row.users = kind == TOOL_LOGIN ? "OFF" : "0";
    rows.push_back(std::move(row));
    // This must follow push_back, since SetAgentColumn only reaches rows already in a list.
    SetAgentColumn(agent, "ON");
}

// NM_HELMDESK 13 {service name[260], u32 state}
void CHelmdeskDlg::ServiceState(sToolConnection& agent, const char* payload, std::size_t length)
{
    sServiceStateReply reply;
    if (!ReadRecord(payload, length, reply))
        return;
    sToolConnection* server =
        mClient.FindServer(&agent, SlotText(reply.serviceName, sToolConnection::MAX_SERVICE_NAME));
    // A name that this agent never reported finds no server, and the reply is ignored.
    if (sServerRow* row = server ? RowOf(*server) : nullptr)
        row->description = ServiceStateText(reply.state);
}

void CHelmdeskDlg::SetAgentColumn(const sToolConnection& agent, const char* text)
{
    for (auto* rows : {&mLoginRows, &mGameRows})
        for (sServerRow& row : *rows)
            if (row.connection->agent == &agent)
                row.agent = text;
}

// The result points into a vector that AddServer may enlarge, so use it at once and do not keep
// it.
sServerRow* CHelmdeskDlg::RowOf(const sToolConnection& connection)
{
    if (connection.kind == TOOL_AGENT)
        return nullptr;
    for (sServerRow& row : ListOf(connection.kind))
        if (row.connection == &connection)
            return &row;
    return nullptr;
}

void CHelmdeskDlg::RewriteSummary()
{
    // The arrays are indexed by kind, and the text prints indexes 0 to 5 as agent, login, channel,
    // PvP, theme and tutorial, so the order of the kinds must match these labels.
    int connected[TOOL_KINDS] = {};
    int total[TOOL_KINDS] = {};
    for (std::uint16_t kind = TOOL_AGENT; kind < TOOL_KINDS; ++kind)
        for (const auto& connection : mClient.List(kind))
        {
            ++total[kind];
            connected[kind] += connection->connected ? 1 : 0;
        }
    long users = 0;
    // The total is summed from the column texts: "12" and "30" give 42. Login rows are left out
    // because theirs holds a mode.
    for (const sServerRow& row : mGameRows)
        users += std::atol(row.users.c_str());
    char text[512];
    std::snprintf(text, sizeof(text),
                  "\r\n  [ CONNECTION COUNT ]\r\n\r\n＊AGENT\t   : %2d / %d \r\n＊LOGIN\t   : %2d / %d \r\n\r\n"
                  "＊CHANNEL: %2d / %d \r\n＊PVP\t   : %2d / %d \r\n＊THEMA\t   : %2d / %d \r\n"
                  "＊TUTORIAL: %2d / %d \r\n\r\n\r\n＊USER TOTAL: %d \r\n",
                  connected[0], total[0], connected[1], total[1], connected[2], total[2], connected[3], total[3],
                  connected[4], total[4], connected[5], total[5], static_cast<int>(users));
    mSummary = text;
}

void CHelmdeskDlg::Notice(const std::string& caption, const std::string& text)
{
    std::printf("Helmdesk: %s: %s\n", caption.c_str(), text.c_str());
    // Ids keep counting up when old notices are dropped, so a reader can tell new ones from those
    // already seen.
    mNotices.push_back({mNextNotice++, caption, text});
    if (mNotices.size() > MAX_NOTICES)
        mNotices.pop_front();
}

nlohmann::json CHelmdeskDlg::State() const
{
    // The fields common to both lists are built here. "state" is the text of the last event, while
    // "connected" is read from the connection at the time of the call.
    auto base = [](const sServerRow& row) {
        const sToolConnection& server = *row.connection;
        return nlohmann::json{{"id", server.id},
                              {"kind", server.kind},
                              {"ping", row.ping},
                              {"state", row.state},
                              {"agent", row.agent},
                              {"connected", server.connected},
                              {"agentConnected", server.agent && server.agent->connected},
                              {"address", server.address + " : " + std::to_string(server.port)},
                              {"addressText", server.address},
                              {"description", row.description}};
    };
    nlohmann::json logins = nlohmann::json::array();
    for (const sServerRow& row : mLoginRows)
    {
        nlohmann::json item = base(row);
        item["userIn"] = row.users;
        logins.push_back(std::move(item));
    }
    nlohmann::json games = nlohmann::json::array();
    for (const sServerRow& row : mGameRows)
    {
        nlohmann::json item = base(row);
        item["srvNo"] = row.connection->serverNo;
        item["chnNo"] = row.connection->channelNo;
        item["name"] = row.connection->serviceName;
        item["user"] = row.users;
        games.push_back(std::move(item));
    }
    nlohmann::json agents = nlohmann::json::array();
    // Agents have no rows, so their entries are taken from mClient directly.
    for (const auto& agent : mClient.List(TOOL_AGENT))
        agents.push_back({{"id", agent->id}, {"address", agent->address}, {"state", agent->connected ? "ON" : "OFF"}});
    nlohmann::json notices = nlohmann::json::array();
    for (const sNotice& notice : mNotices)
        notices.push_back({{"id", notice.id}, {"caption", notice.caption}, {"text", notice.text}});
    return {{"title", mTitle}, {"logins", logins}, {"games", games},
            {"agents", agents}, {"summary", mSummary}, {"notices", notices}};
}
