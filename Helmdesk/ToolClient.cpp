/*
 * Keeps the console's TCP connections and turns their byte streams into frames and back. Create
 * registers a connection and starts the connect; once that succeeds, reads follow one another, and
 * TakeIn cuts what has arrived into frames for the events object. Outgoing frames wait in a queue
 * per connection and are written one at a time. DropSocket raises the connection's generation, and
 * the connect, read and write completions compare it with the value they captured, so results of
 * an earlier socket are ignored. Nothing is locked: calls must come from the thread that runs the
 * io_context.
 */
#include "Helmdesk/ToolClient.h"

#include <cstring>

#include <asio.hpp>

#include "common/net/HelmdeskMessages.h"
#include "common/net/NetAddress.h"
#include "common/net/PacketHeader.h"

namespace
{
constexpr std::uint8_t kConsoleVer = 1; // with HLEN 8: header byte 0x81

// The frame kinds whose payload the console reads; every other complete frame is skipped.
bool IsReplyTos(std::uint8_t tos) { return tos == 2 || tos == kTosReply || tos == kTosConsole; }
} // namespace

cToolClient::cToolClient(asio::io_context& io, iToolEvents& events, sToolPorts ports, cPeerNetworks allowed,
                         cToolClock clock)
    : mIo(io), mEvents(events), mPorts(ports), mAllowed(std::move(allowed)), mClock(std::move(clock))
{
}

cToolClient::~cToolClient()
{
    // Sockets are closed without OnClosed, so the events object is not called during destruction.
    for (auto& list : mLists)
        for (auto& connection : list)
            DropSocket(*connection);
}

// Returns null for an unknown kind, an unreadable address or one outside the allowed networks,
// before anything is registered. The returned pointer stays valid while the list grows, because
// the list holds owning pointers and not the connections themselves. OnConnected cannot come
// before the return, as asio does not run a completion inside async_connect.
sToolConnection* cToolClient::Create(std::uint16_t kind, const std::string& address, sToolConnection* agent,
                                     const std::string& serviceName)
{
    sockaddr_in peer{};
    if (kind >= TOOL_KINDS || !ParseIpv4(address.c_str(), peer) || !mAllowed.Allows(peer))
        return nullptr;
    peer.sin_port = htons(mPorts.ForKind(kind));
    auto connection = std::make_unique<sToolConnection>();
    connection->id = mNextId++;
    connection->kind = kind;
    connection->peer = peer;
    connection->address = address;
    connection->port = mPorts.ForKind(kind);
    connection->agent = agent;
    // FindServer compares with this shortened name.
    connection->serviceName = serviceName.substr(0, sToolConnection::MAX_SERVICE_NAME);
    sToolConnection& created = *connection;
    mLists[kind].push_back(std::move(connection));
    Connect(created);
    return &created;
}

// The search starts at TOOL_LOGIN and so leaves out agents. Agents are compared by pointer, which
// lets two of them list a service of the same name.
sToolConnection* cToolClient::FindServer(const sToolConnection* agent, const std::string& serviceName)
{
    for (std::uint16_t kind = TOOL_LOGIN; kind < TOOL_KINDS; ++kind)
        for (auto& connection : mLists[kind])
            if (connection->agent == agent && connection->serviceName == serviceName)
                return connection.get();
    return nullptr;
}

// Puts the connection back to its closed state and may be called when it is closed already. The
// mark and the reconnect counters survive. It reports nothing; Close is the variant that tells the
// events object.
void cToolClient::DropSocket(sToolConnection& connection)
{
    if (connection.socket)
    {
        asio::error_code ignored;
        connection.socket->close(ignored);
        connection.socket.reset();
    }
    // Completions of the closed socket still arrive, with an abort error or with a result queued
    // earlier. One that captured 4 now finds 5 and returns.
    ++connection.generation;
    connection.connecting = false;
    connection.connected = false;
    // SendFrame increments before use, so the first frame on the next socket carries number 1.
    connection.sendSeq = 0;
    connection.restLength = 0;
    connection.sendQueue.clear();
    connection.writing = false;
}

// A connect still pending on an earlier socket is abandoned: each attempt starts on a fresh socket.
void cToolClient::Connect(sToolConnection& connection)
{
    DropSocket(connection);
    connection.socket = std::make_unique<asio::ip::tcp::socket>(mIo);
    connection.connecting = true;
    // Must be read after DropSocket, which raises it; an earlier value would make the completion
    // ignore its own connect.
    const std::uint64_t generation = connection.generation;
    connection.socket->async_connect(ToTcpEndpoint(connection.peer),
                                     [this, &connection, generation](const asio::error_code& error) {
                                         if (generation == connection.generation)
                                             ConnectDone(connection, error);
                                     });
}

// A failed connect leaves the connection closed for the reconnect pass.
void cToolClient::ConnectDone(sToolConnection& connection, const asio::error_code& error)
{
    if (error)
    {
        // No OnClosed is raised here, since OnConnected was never reported for this attempt.
        DropSocket(connection);
        return;
    }
    // Set before the callback, so that the events object can already send from OnConnected.
    connection.connected = true;
    const std::uint64_t generation = connection.generation;
    mEvents.OnConnected(connection);
    // The callback may have dropped or replaced the socket; a replacement starts its own reading
    // when its connect is done.
    if (generation == connection.generation)
        StartRead(connection);
}

void cToolClient::StartRead(sToolConnection& connection)
{
    const std::uint64_t generation = connection.generation;
    // New bytes go behind the unfinished frame. There is always room for at least one, because
    // TakeIn leaves less than a whole frame and no accepted frame is longer than the buffer.
    connection.socket->async_read_some(
        asio::buffer(connection.rest.data() + connection.restLength, connection.rest.size() - connection.restLength),
        [this, &connection, generation](const asio::error_code& error, std::size_t bytes) {
            if (generation != connection.generation)
                return;
            // The peer's orderly close arrives here too, as an end-of-file error.
            if (error)
            {
                Close(connection, false);
                return;
            }
            connection.restLength += bytes;
            TakeIn(connection);
            if (generation == connection.generation)
                StartRead(connection);
        });
}

// Whole frames are handed on; a malformed header drops everything buffered, and a frame longer than the buffer
// closes the connection (it could never be received whole).
void cToolClient::TakeIn(sToolConnection& connection)
{
    const std::uint64_t generation = connection.generation;
    std::size_t position = 0;
    // With 150 bytes buffered and frames of 100 and 80 bytes, the first is handed on, the 50 bytes
    // left are moved to the front, and the next read appends at offset 50.
    while (connection.restLength - position >= sizeof(PacketHeader))
    {
        const PacketHeader header = ReadPacketHeader(connection.rest.data() + position);
        // A length below the header's size has to be refused here, since a length of 0 would never
        // advance the position and the loop would not end. The connection stays open and reading
        // resumes with an empty buffer.
        if (header.Hlen() != kFrameHlen || header.tlen < sizeof(PacketHeader))
        {
            connection.restLength = 0;
            return;
        }
        if (header.tlen > connection.rest.size())
        {
            Close(connection, true);
            return;
        }
        if (header.tlen > connection.restLength - position)
            break;
        // The payload points into the receive buffer and holds only during the call; a receiver
        // that needs it longer must copy it.
        if (IsReplyTos(header.tos))
            mEvents.OnMessage(connection, connection.rest.data() + position + sizeof(PacketHeader),
                              header.tlen - sizeof(PacketHeader));
        // If the callback dropped the socket, the buffer has been reset, and the position no
        // longer means anything.
        if (generation != connection.generation)
            return;
        position += header.tlen;
    }
    std::memmove(connection.rest.data(), connection.rest.data() + position, connection.restLength - position);
    connection.restLength -= position;
}

void cToolClient::Close(sToolConnection& connection, bool error)
{
    // Dropped first, so that OnClosed sees a closed connection and may reconnect it at once
    // without the new socket being torn down here.
    DropSocket(connection);
    mEvents.OnClosed(connection, error);
}

bool cToolClient::Send(sToolConnection& connection, const void* payload, std::size_t length)
{
    return SendFrame(connection, kTosConsole, payload, length);
}

bool cToolClient::SendFrame(sToolConnection& connection, std::uint8_t tos, const void* payload, std::size_t length)
{
    // The length limit keeps a whole frame within 4,096 bytes, which also fits the header's 16-bit
    // length. A refused frame uses up no sequence number.
    if (!connection.connected || length > sToolConnection::BUFFER_SIZE - sizeof(PacketHeader) ||
        connection.sendQueue.size() >= MAX_QUEUED_FRAMES)
        return false;
    std::vector<char> frame(sizeof(PacketHeader) + length);
    WritePacketHeader(frame.data(), kConsoleVer, tos, static_cast<std::uint16_t>(frame.size()), ++connection.sendSeq);
    if (length > 0)
        std::memcpy(frame.data() + sizeof(PacketHeader), payload, length);
    connection.sendQueue.push_back(std::move(frame));
    // Only one write may be under way per socket, or the bytes of two frames could mix; otherwise
    // the completion of the current write takes up the queue.
    if (!connection.writing)
        StartWrite(connection);
    return true;
}

// A failed write is left to the read side, which sees the same fault and closes the connection.
void cToolClient::StartWrite(sToolConnection& connection)
{
    // The handler shares ownership of the frame, so its bytes outlive the write even when
    // DropSocket clears the queue meanwhile. The frame has left the queue, so MAX_QUEUED_FRAMES
    // counts only those behind it.
    auto frame = std::make_shared<std::vector<char>>(std::move(connection.sendQueue.front()));
    connection.sendQueue.pop_front();
    connection.writing = true;
    const std::uint64_t generation = connection.generation;
    asio::async_write(*connection.socket, asio::buffer(*frame),
                      [this, &connection, generation, frame](const asio::error_code& error, std::size_t) {
                          if (generation != connection.generation)
                              return;
                          connection.writing = false;
                          if (!error && !connection.sendQueue.empty())
                              StartWrite(connection);
                      });
}

// The kind indexes the lists directly and must be below TOOL_KINDS. Connections that are not
// connected are passed over and keep their mark.
void cToolClient::SendKind(std::uint16_t kind, const void* payload, std::size_t length, bool markedOnly)
{
    for (auto& connection : mLists[kind])
    {
        if (!connection->connected)
            continue;
        if (!markedOnly || connection->marked)
            Send(*connection, payload, length);
        connection->marked = false;
    }
}

// Since it goes through SendKind, it also clears the marks of the connected servers.
void cToolClient::SendAll(const void* payload, std::size_t length)
{
    for (std::uint16_t kind = TOOL_AGENT; kind < TOOL_KINDS; ++kind)
        SendKind(kind, payload, length, false);
}

void cToolClient::SendKeepAlive()
{
    for (auto& list : mLists)
        for (auto& connection : list)
            if (connection->connected)
            {
                // The frame is a bare header but takes the next sequence number like any other.
                SendFrame(*connection, kTosKeepAlive, nullptr, 0);
                connection->marked = false;
            }
}

// A connect still pending from the last pass is dropped and begun anew. If passes came each second
// from 0, attempts would run at 0 to 4 seconds, the last setting the restart time to 34 seconds;
// passes before that skip the connection, and the one at 34 clears the count and tries again.
void cToolClient::ReconnectPass(std::uint16_t kind)
{
    const std::uint64_t now = mClock();
    for (auto& connection : mLists[kind])
    {
        if (connection->connected)
            continue;
        if (connection->attempts >= MAX_ATTEMPTS)
        {
            if (now < connection->restartTime)
                continue;
            connection->attempts = 0;
            connection->restartTime = 0;
        }
        Connect(*connection);
        ++connection->attempts;
        connection->restartTime = now + RESTART_MS;
    }
}

// Leaves the attempt count and restart time as they are, so the next pass goes on from its own
// state.
void cToolClient::Reconnect(sToolConnection& connection)
{
    if (!connection.connected)
        Connect(connection);
}
