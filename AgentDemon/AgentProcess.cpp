/*
 * Serves console commands in two stages, so that a slow service start or stop does not hold the
 * endpoint lock. RecvComplete only buffers data frames; BackendThread walks the busy connections
 * under mLock and passes their frames through DispatchFrames to BatchComplete. List and state
 * requests are answered there, while QueueJob posts starts and stops as completions, which
 * CallbackComplete takes up and hands to RunJob. AddManagedServer has to be called before the
 * endpoint runs, because the job map is later searched without a lock.
 */
#include "AgentDemon/AgentProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "AgentDemon/AgentLog.h"
#include "common/Clock.h"
#include "common/app/ConsoleTrace.h"
#include "common/net/HelmdeskMessages.h"
#include "common/net/NetAddress.h"

namespace
{
constexpr auto kBackendPeriod = std::chrono::milliseconds(16);
// A job context carries the service name behind a reserved word.
constexpr std::uint32_t kJobNameOffset = 4;

// The service name of a command body: read at most to its slot and to the frame's end; false when no name ends
// within the slot.
bool ReadServiceName(const char* body, std::size_t length, std::string& name)
{
    // The end of the frame also ends a name: a 3-byte body "abc" without a NUL gives "abc". Only a
    // name that fills the whole slot, or an empty one, is refused.
    const std::size_t limit = std::min<std::size_t>(length, kServiceNameSlot);
    const std::size_t size = strnlen(body, limit);
    if (size == 0 || size == kServiceNameSlot)
        return false;
    name.assign(body, size);
    return true;
}

// Cuts the text to leave room for the NUL: 60 characters in a 50-byte slot keep the first 49.
// slotSize must be at least 1, or slotSize - 1 wraps around. Bytes after the NUL are left as they
// were.
void CopyText(char* slot, std::size_t slotSize, const std::string& text)
{
    const std::size_t size = std::min(text.size(), slotSize - 1);
    std::memcpy(slot, text.data(), size);
    slot[size] = '\0';
}
} // namespace

AgentProcess::AgentProcess(std::string ownServiceName, cPeerNetworks operatorAllow, bool verbose, bool packet)
    : mOwnServiceName(std::move(ownServiceName)), mOperatorAllow(std::move(operatorAllow)), mVerbose(verbose),
      mPacket(packet)
{
}

// Shutdown is called here because by the time the base destructor runs, the managed list and job
// map are destroyed and this class's overrides are no longer reached.
AgentProcess::~AgentProcess() { Shutdown(~0u); }

// A name added twice gives two records but one shared job entry, so commands for that service
// still run one at a time.
void AgentProcess::AddManagedServer(const std::string& name, const std::string& address)
{
    mManaged.push_back({0, name, address});
    auto& jobs = mServiceJobs[name];
    if (!jobs)
        jobs = std::make_unique<sServiceJobs>();
}

bool AgentProcess::IsManaged(const std::string& name) const { return mServiceJobs.count(name) != 0; }

bool AgentProcess::AcceptComplete(PerSocketContext* connection)
{
    if (mOperatorAllow.Allows(connection->addr))
        return true;
    const std::string peer = FormatAddress(connection->addr);
    ConsoleTrace(mVerbose, "AgentProcess::AcceptComplete - refused console connection from %s\n", peer.c_str());
    AgentLog("AgentProcess::AcceptComplete - Refused a console connection from %s.", peer.c_str());
    return false;
}

bool AgentProcess::RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes)
{
    return RecvFrames(connection, context, bytes, [this](PerSocketContext* c, char* frame, const PacketHeader& h) {
        ConsoleTrace(mPacket, "AgentProcess::RecvComplete::VER:%02x/HLEN:%02x/TOS:%02x/TLEN:%04x/SEQ:%08x\n", h.Ver(),
                     h.Hlen(), h.tos, h.tlen, h.seq);
        // Commands are not carried out here: a data frame waits in the connection's buffer for the
        // backend thread, while a keep-alive is handled at once. Any other TOS yields false.
        switch (h.tos)
        {
        case kTosConsole:
            return BufferFrame(c, frame, h.tlen);
        case kTosKeepAlive:
            return KeepAlive(c, h);
        default:
            return false;
        }
    });
}

void AgentProcess::BackendThread()
{
    while (!mStop)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            cCSLock lock(mLock);
            const std::uint64_t now = TickMs();
            PerSocketContext* connection = mSocketContextPool->GetBusyHead();
            while (connection)
            {
                // Read before the connection can be released, since its links may not be used
                // after that.
                PerSocketContext* next = connection->next;
                if (!(connection->flags & SOCKET_FLAG_CLOSING))
                    DispatchFrames(connection);
                // The flag is tested again because DispatchFrames may have closed the connection.
                // One found closing is marked and released in this same pass; one past its timeout
                // is closed first.
                if (connection->flags & SOCKET_FLAG_CLOSING)
                    connection->flags |= SOCKET_FLAG_RELEASE;
                else if (now > connection->timeout)
                    CloseSocket(connection);
                if (connection->flags & SOCKET_FLAG_RELEASE)
                {
                    ConsoleTrace(
                          mVerbose,
                          "AgentProcess::BackendThread\n\t[SOCKET:%llu] %s (In) the connection has been terminated.\n",
                          static_cast<unsigned long long>(connection->socket), FormatAddress(connection->addr).c_str());
                    mSocketContextPool->ReleaseSocketContext(connection);
                }
                connection = next;
            }
        }
        FlushSendQueue();
        // The period counts from the start of the pass: after 5 ms of work the thread sleeps about
        // 11 ms, after 20 ms it goes on at once.
        std::this_thread::sleep_until(start + kBackendPeriod);
    }
}

void AgentProcess::DispatchFrames(PerSocketContext* connection)
{
    char* block = connection->recvBlock + connection->recvOffset;
    const std::uint32_t length = connection->recvLength;
    std::uint32_t position = 0;
    while (length - position >= sizeof(PacketHeader))
    {
        const PacketHeader header = ReadPacketHeader(block + position);
        // tlen includes the header. A smaller value would make the payload length in BatchComplete
        // wrap around, and a tlen of 0 would never move position forward. The upper bound keeps
        // length - position from going below zero.
        if (header.tlen < sizeof(PacketHeader) || header.tlen > length - position)
            break;
        if (!BatchComplete(connection, block + position, header.tlen))
        {
            CloseSocket(connection);
            break;
        }
        position += header.tlen;
    }
    // Everything buffered is dropped, including frames behind one that ended the loop; nothing is
    // carried into the next pass.
    std::memset(block, 0, length);
    connection->recvLength = 0;
}

bool AgentProcess::BatchComplete(PerSocketContext* connection, const char* frame, std::uint16_t tlen)
{
    const char* payload = frame + sizeof(PacketHeader);
    // Cannot go below zero, because DispatchFrames passes on only frames with tlen of at least the
    // header size.
    const std::size_t length = tlen - sizeof(PacketHeader);
    // A data frame without its category byte and protocol byte is no command.
    if (length < 2)
        return false;
    const std::uint8_t category = static_cast<std::uint8_t>(payload[0]);
    const std::uint8_t protocol = static_cast<std::uint8_t>(payload[1]);
    ConsoleTrace(mPacket, "AgentProcess::BatchComplete:MsgRoot::Category:%d/Protocol:%d\n", category, protocol);
    if (category != kCategoryHelmdesk)
        return false;
    std::string name;
    // From here on the result is true: an unknown protocol, a malformed name or an unmanaged
    // service is ignored without closing the connection.
    switch (protocol)
    {
    case NM_HELMDESK_SERVER_LIST_REQ: // 14/2 no body -> 14/3
        SendServerList(connection);
        break;
    case NM_HELMDESK_START_SERVICE_REQ: // 14/6 service name -> no reply
        if (ReadServiceName(payload + 2, length - 2, name) && IsManaged(name))
            QueueJob(connection, kJobStart, name);
        break;
    case NM_HELMDESK_STOP_SERVICE_REQ: // 14/7 service name -> no reply
        if (ReadServiceName(payload + 2, length - 2, name) && IsManaged(name))
            QueueJob(connection, kJobStop, name);
        break;
    case NM_HELMDESK_SERVICE_STATE_REQ: // 14/12 service name -> 14/13 per record of that exact name
        if (ReadServiceName(payload + 2, length - 2, name))
            SendServiceState(connection, name);
        break;
    default:
        break;
    }
    return true;
}

// Sends the states as last stored, without asking the registry; SendServiceState is what refreshes
// them. A list from cAgentConfig has at most ten entries, so the count fits its byte.
void AgentProcess::SendServerList(PerSocketContext* connection)
{
    std::vector<char> payload(sizeof(sAgentServerListHead) + sizeof(sAgentServerListEntry) * mManaged.size());
    const sAgentServerListHead head{{kCategoryHelmdesk, NM_HELMDESK_SERVER_LIST}, static_cast<std::uint8_t>(mManaged.size())};
    std::memcpy(payload.data(), &head, sizeof(head));
    char* out = payload.data() + sizeof(head);
    for (const sManagedServer& record : mManaged)
    {
        // Zeroed for each record, so the slot bytes behind the copied texts go out as zeros.
        sAgentServerListEntry entry{};
        CopyText(entry.serviceName, sizeof(entry.serviceName), record.name);
        CopyText(entry.address, sizeof(entry.address), record.address);
        entry.state = static_cast<std::uint8_t>(record.state);
        std::memcpy(out, &entry, sizeof(entry));
        out += sizeof(entry);
    }
    SendFrame(connection, kTosReply, payload.data(), static_cast<std::uint16_t>(payload.size()), kReplyVer);
}

void AgentProcess::SendServiceState(PerSocketContext* connection, const std::string& name)
{
    for (sManagedServer& record : mManaged)
    {
        if (record.name != name)
            continue;
        // The result is not checked: after a failed query the reply carries the record's previous
        // state. A name without a record gets no reply.
        UpdateServiceCtrl(record);
        sServiceStateReply reply{};
        reply.root = {kCategoryHelmdesk, NM_HELMDESK_SERVICE_STATE};
        CopyText(reply.serviceName, sizeof(reply.serviceName), record.name);
        reply.state = record.state;
        SendFrame(connection, kTosReply, &reply, sizeof(reply), kReplyVer);
    }
}

void AgentProcess::QueueJob(PerSocketContext* connection, std::uint32_t job, const std::string& name)
{
    // The context keeps the socket and peer address of the moment of the request, which
    // CallbackComplete needs to recognise the console and name it in the log.
    PerIoContext* context = mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_POSTED, connection->addr);
    CopyText(context->buffer + kJobNameOffset, kServiceNameSlot, name);
    context->iParam = job;
    context->offset = kJobBytes;
    PostCompletion(connection, context, kJobBytes);
}

bool AgentProcess::CallbackComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t /*bytes*/)
{
    bool current = false;
    {
        cCSLock lock(mLock);
        // A connection object may serve another console by now, so the socket is compared as well
        // as the pointer. The lock is the one BackendThread holds while it releases connections.
        current = connection && connection->socket == context->socket;
    }
    // A job whose console has gone since it was queued is dropped.
    if (current && (context->iParam == kJobStart || context->iParam == kJobStop))
    {
        const std::string name(context->buffer + kJobNameOffset,
                               strnlen(context->buffer + kJobNameOffset, kServiceNameSlot - 1));
        // sJob holds its own copy of the address, so a job left waiting does not depend on the
        // context released below.
        RunJob(name, sJob{context->iParam, context->addr});
    }
    mIoContextPool->ReleaseIoContext(context);
    return true;
}

void AgentProcess::RunJob(const std::string& name, const sJob& job)
{
    const auto found = mServiceJobs.find(name);
    if (found == mServiceJobs.end())
        return;
    sServiceJobs& jobs = *found->second;
    {
        // Testing and setting running under one lock leaves a single runner per service. If a stop
        // arrives while a start runs, its worker queues it and returns, and the first worker runs
        // it afterwards.
        std::lock_guard lock(jobs.lock);
        if (jobs.running)
        {
            jobs.waiting.push_back(job);
            return;
        }
        jobs.running = true;
    }
    for (sJob next = job;;)
    {
        ExecuteJob(name, next);
        // Taken only after ExecuteJob, so new commands can be queued while one runs. Checking
        // waiting and clearing running under the same lock means no command can slip in between
        // and be left without a runner.
        std::lock_guard lock(jobs.lock);
        // At shutdown the commands still waiting are dropped.
        if (jobs.waiting.empty() || mStop)
        {
            jobs.waiting.clear();
            jobs.running = false;
            return;
        }
        next = jobs.waiting.front();
        jobs.waiting.pop_front();
    }
}

void AgentProcess::ExecuteJob(const std::string& name, const sJob& job)
{
    // Any code other than kJobStart counts as a stop; CallbackComplete lets only the two codes
    // through. The outcome goes to the log alone, as the console gets no reply.
    const bool start = job.code == kJobStart;
    AgentLog("%s - %s requested by %s.", name.c_str(), start ? "Start" : "Stop", FormatAddress(job.peer).c_str());
    AgentLog(start ? "%s - Attempt to start the service." : "%s - Send a stop code to the service.", name.c_str());
    const bool done = start ? StartManagedService(name) : StopManagedService(name);
    AgentLog("%s - The %s of the server has %s.", name.c_str(), start ? "start" : "stop",
             done ? "been completed" : "failed");
}
